// The progress line: the tick the canvas shows, the orders completed of the
// book's total and, in file mode, the ticks (and, once a tick has been
// timed, the time) left until the last order is placed.
import {chosenSpeed} from './pace.js';
import {on, run} from './run.js';
import {onShow, progress} from './toolbar.js';
import {words} from './words.js';

/** @type {{at: number, speed: number, paused: boolean}|null} for the time left */
let tickClock = null;
/** @type {number|null} one tick at 1 x, as measured */
let tickSeconds = null;

// The tick the canvas shows: its panel's counts from the tick's first
// frame (takeaway-shown), then the tick's record once it is reported.
export function onCanvas() {
  const shown = run.shown, last = run.last;
  return shown && (!last || shown.time > last.time) ? shown : last;
}

// The time left until the last order is placed, at the speed chosen now.
/** @param {any} d */
function timeLeft(d) {
  const speed = Number(chosenSpeed());
  const ticks = d.last_time + 1 - d.time;
  if (ticks <= 0)
    return words.allPlaced;
  if (speed === 0)
    return words.leftFastest(ticks);
  if (!tickSeconds)
    return words.left(ticks);
  return words.leftTime(ticks, Math.round(ticks * tickSeconds / speed));
}

onShow(() => {
  const d = onCanvas();
  if (!d || run.state === 'idle' || run.state === 'loading') {
    progress.textContent = '';
    return;
  }
  let text = words.progress(d);
  if (run.kept && run.kept.bytes && d.last_time !== null && !d.ended)
    text += words.sep + timeLeft(d);
  progress.textContent = text;
});

// One tick at 1 x, from two ticks in a row that ran at one speed without a
// pause, and not in a jump, which has no waits.
on('tick', (/** @type {any} */ d) => {
  const now = performance.now(), speed = Number(chosenSpeed());
  const jumped = run.seekedTo !== null && d.time <= run.seekedTo;
  if (tickClock && tickClock.speed === speed && !tickClock.paused && speed > 0 && !jumped)
    tickSeconds = (now - tickClock.at) / 1000 * speed;
  tickClock = {at: now, speed: speed, paused: false};
});

on('start', () => {
  tickClock = null;
});
// A pause (or the pause shown again) breaks the pair of ticks being timed;
// so does a state's change while paused.
on('paused', () => {
  if (tickClock)
    tickClock.paused = true;
});
on('state', () => {
  if (tickClock && run.paused)
    tickClock.paused = true;
});
