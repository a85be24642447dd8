// What each state of the page shows: the start screen and its choices, the
// prompt, the pace controls or 再来一次, the chart once a run has a tick,
// the notice over the canvas, and where the focus goes.
import {$} from './dom.js';
import {hasTicks} from './chart.js';
import {mustServe} from './files.js';
import {fit} from './layout.js';
import {on} from './run.js';
import {words} from './words.js';

export const choices = /** @type {HTMLButtonElement[]} */ ([$('demo'), $('open'), $('mouse')]);
const againButton = /** @type {HTMLButtonElement} */ ($('again'));
const pauseButton = /** @type {HTMLButtonElement} */ ($('pause'));
const speedSelect = /** @type {HTMLSelectElement} */ ($('speed'));

// --- the notice over the canvas: a refusal, or the order file on its way ----

/** @type {{text: () => string, program: string|null}|null} program: its message word for word */
let notice = null;

function showNotice() {
  const el = $('notice');
  el.hidden = !notice;
  el.textContent = '';
  if (!notice)
    return;
  const strong = document.createElement('strong');
  strong.textContent = notice.text();
  el.appendChild(strong);
  if (notice.program !== null) {
    const says = document.createElement('span');
    says.textContent = words.programSays;
    const text = document.createElement('pre');
    text.className = 'program';
    text.textContent = notice.program;
    el.append(says, text);
  }
}

/**
 * @param {string|(() => string)} text the page's words, or a function giving them in the language of the moment
 * @param {string|null} program the program's message, or null
 */
export function setNotice(text, program) {
  notice = {text: typeof text === 'function' ? text : () => text, program: program};
  showNotice();
}

on('state', (/** @type {string} */ s, /** @type {string} */ before) => {
  $('start').hidden = s !== 'idle';
  for (const c of choices)
    c.disabled = s !== 'idle' || mustServe;
  $('prompt').hidden = s !== 'waiting-key';
  againButton.hidden = s !== 'ended' && s !== 'refused';
  pauseButton.hidden = !againButton.hidden;
  // The pace belongs to a running program.
  pauseButton.disabled = speedSelect.disabled = s !== 'running';
  if (s !== 'refused' && s !== 'loading')
    notice = null;
  showNotice();
  // No chart before a run has a tick to show.
  const chartOff = s === 'idle' || s === 'loading' || (s === 'refused' && !hasTicks());
  if ($('chart').hidden !== chartOff) {
    $('chart').hidden = chartOff;
    fit();
  }
  // A control that hid itself leaves the focus somewhere useful.
  const lost = !document.activeElement || document.activeElement === document.body;
  if (s === 'idle' && before !== 'idle' && (lost || document.activeElement === againButton))
    choices[0].focus();
  else if ((s === 'ended' || s === 'refused') && lost)
    againButton.focus();
});

// Opened from a file, served.js says how to serve the page.
on('language', showNotice);
$('prompt').textContent = TAKEAWAY_SHARED.prompt;  // the program's own words
