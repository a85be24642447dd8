// The tools' bar under the pace controls (step and seek, the exports and
// the link, the progress line, the notes), the signs over the canvas, and
// when the tools look again at what they show: at every change of the
// run's state, pause, language or start, and once a frame at most after
// the program's events.
import {$, element} from './dom.js';
import {on} from './run.js';

const button = (/** @type {Record<string, string>} */ attrs) =>
  /** @type {HTMLButtonElement} */ (element('button', {type: 'button', disabled: '', ...attrs}));
const input = (/** @type {Record<string, string>} */ attrs) =>
  /** @type {HTMLInputElement} */ (element('input', attrs));

export const stage = $('stage');
export const stepButton = button({id: 'step'});
export const seekInput = input({id: 'seek', type: 'number', min: '0', step: '1', inputmode: 'numeric'});
export const seekButton = button({id: 'seek-go'});
export const exportReport = button({id: 'export-report'});
export const exportStats = button({id: 'export-stats'});
export const exportOrders = button({id: 'export-orders', hidden: ''});
export const exportOrderTimes = button({id: 'export-order-times'});
// The model view over the canvas: a setting that holds from run to run.
export const modelButton = button({id: 'model', 'aria-pressed': 'false'});
export const share = button({id: 'share'});
export const shareUrl = input({id: 'share-url', type: 'text', readonly: '', hidden: ''});
export const progress = element('div', {id: 'progress', 'aria-live': 'off'});
const notes = element('div', {id: 'notes', role: 'status'});

const group = (/** @type {HTMLElement[]} */ ...items) => {
  const g = element('div', {class: 'group'});
  g.append(...items);
  return g;
};
export const bar = element('div', {id: 'tools'});
bar.append(group(stepButton, seekInput, seekButton, modelButton),
           group(exportReport, exportStats, exportOrderTimes, exportOrders, share), shareUrl, progress, notes);
$('pace').after(bar);

// done: the note tells of something done, not of a fault.
/**
 * @param {string} text
 * @param {boolean} [done]
 */
export function note(text, done) {
  notes.textContent = text;
  notes.classList.toggle('done', !!done);
}

/** @type {(() => void)[]} */
const shows = [];
// f shows a tool as the run now is.
/** @param {() => void} f */
export function onShow(f) {
  shows.push(f);
}

function showControls() {
  for (const f of shows)
    f();
}
on('look', showControls);

// Once a frame: a run at no waits makes many ticks between two.
let showQueued = false;
function queueControls() {
  if (!showQueued) {
    showQueued = true;
    requestAnimationFrame(() => {
      showQueued = false;
      showControls();
    });
  }
}
on('tick', queueControls);
on('shown', queueControls);
