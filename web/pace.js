// The pace controls: the speed list and the pause button, kept in step with
// the program's own pace (its keys change it too), and the speeds each mode
// may have.
import {note} from './report.js';
import {look, on, run, setPaused} from './run.js';
import {words} from './words.js';

// The fastest paced speed; mouse mode has no end to hurry to.
const KEY_MAX = TAKEAWAY_SHARED.key_speed_max;
const speedSelect = /** @type {HTMLSelectElement} */ (document.getElementById('speed'));
const pauseButton = /** @type {HTMLButtonElement} */ (document.getElementById('pause'));
const fastest = /** @type {HTMLOptionElement} */ (document.getElementById('fastest'));

export function chosenSpeed() {
  return speedSelect.value;
}

// Shows the program's speed in the list: one of its own speeds, or one
// more option beside them (at most one: the speed the program took).
/** @param {string} value */
function showSpeed(value) {
  let match = null;
  for (const o of speedSelect.options)
    if (Number(o.value) === Number(value))
      match = o;
  for (const o of speedSelect.querySelectorAll('option.extra'))
    if (o !== match)
      o.remove();
  if (!match) {
    match = document.createElement('option');
    match.value = value;
    match.textContent = value + ' ×';
    match.className = 'extra';
    speedSelect.appendChild(match);
  }
  speedSelect.value = match.value;
}

// The speed a run starts at: the address's, else 1 x; never the last run's.
// The list shows the address's speed at once when it is one of its own;
// any other the program reads first, and the list follows what it took.
/** @param {string|null} [asked] */
export function resetSpeed(asked) {
  for (const o of speedSelect.querySelectorAll('option.extra'))
    o.remove();
  speedSelect.value = '1';
  const s = asked !== undefined ? asked : new URLSearchParams(location.search).get('speed');
  for (const o of speedSelect.options)
    if (o.value === s)
      speedSelect.value = s;
  return s !== null ? s : chosenSpeed();
}

// Mouse mode offers the paced speeds only; file mode no waits as well.
/** @param {boolean} mouse */
export function offerSpeeds(mouse) {
  fastest.hidden = fastest.disabled = mouse;
  if (mouse && chosenSpeed() === '0')
    speedSelect.value = '1';
  pendingSpeed = null;
}

// Before main: a speed the program would take but mouse mode cannot have
// (no waits, or past the keys' fastest) becomes the keys' fastest, which a
// call before the program's window wins over its setting; a speed the
// program would not take it refuses itself, in either mode.
/**
 * @param {any} instance
 * @param {string|null} speed
 */
export function mousePace(instance, speed) {
  const f = speed === null ? -1 : instance.ccall('web_parse_speed', 'number', ['string'], [speed]);
  if (f === 0 || f > KEY_MAX) {
    note(words.mouseSpeed(speed, KEY_MAX));
    instance._web_set_speed(KEY_MAX);
  }
}

// The list asks for no waits only in file mode.
/** @param {string} value */
function allowed(value) {
  return run.orders !== null || Number(value) > 0;
}

// A speed chosen while the program still loads waits for its pace.
/** @type {string|null} */
let pendingSpeed = null;
speedSelect.addEventListener('change', () => {
  if (!allowed(chosenSpeed()))
    syncPace();
  else if (run.program)
    run.program._web_set_speed(Number(chosenSpeed()));
  else
    pendingSpeed = chosenSpeed();
  look();
});

// The program's pace is there: a speed chosen before it takes effect.
export function applyPendingSpeed() {
  if (pendingSpeed !== null && run.program) {
    const s = pendingSpeed;
    pendingSpeed = null;
    if (allowed(s))
      run.program._web_set_speed(Number(s));
  }
}

/** @param {boolean} p */
function showPaused(p) {
  pauseButton.textContent = p ? words.resume : words.pause;
  pauseButton.setAttribute('aria-pressed', String(p));
  setPaused(p);
}

// The kit's pace can change from its own keys too: the controls follow it.
export function syncPace() {
  if (!run.program)
    return;
  showPaused(run.program._web_paused() !== 0);
  showSpeed(String(run.program._web_speed()));
}

// The pause as a user's press (help pauses the run so).
export function togglePause() {
  showPaused(!run.paused);
  if (run.program)
    run.program._web_set_paused(run.paused ? 1 : 0);
}
pauseButton.addEventListener('click', togglePause);

on('language', () => showPaused(run.paused));
on('reset', () => showPaused(false));
