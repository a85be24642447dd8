// The status line: the tick and the money the canvas shows, for a screen
// reader, at most once a second: from a tick's first frame
// (takeaway-shown), then its record; at once when the run pauses or ends.
import {$} from './dom.js';
import {on} from './run.js';
import {words} from './words.js';

const STATUS_EVERY = 1000;
const line = $('status');
/** @type {{time: number, money: number}|null} */
let statusTick = null;
let statusShown = -Infinity;
/** @type {number} */
let statusTimer = 0;

/** @param {boolean} now the next tick is shown at once too */
function showStatus(now) {
  clearTimeout(statusTimer);
  statusTimer = 0;
  statusShown = performance.now();
  // The same words again (a tick's record after its first frame) are not
  // set again: a screen reader would say them twice.
  const text = statusTick ? words.status(statusTick.time, statusTick.money) : '';
  if (line.textContent !== text)
    line.textContent = text;
  if (now)
    statusShown = -Infinity;
}

/** @param {{time: number, money: number}} r */
function tickStatus(r) {
  statusTick = {time: r.time, money: r.money};
  const wait = statusShown + STATUS_EVERY - performance.now();
  if (wait <= 0)
    showStatus(false);
  else if (!statusTimer)
    statusTimer = setTimeout(() => showStatus(false), wait);
}

on('shown', tickStatus);
on('tick', tickStatus);  // the same tick as its first frame's, unless that never came

// Paused, the status says at once what the canvas shows.
on('paused', (/** @type {boolean} */ p) => {
  if (p && statusTimer)
    showStatus(false);
});
// At the end, too: no tick is left to come.
on('state', (/** @type {string} */ s) => {
  if ((s === 'waiting-key' || s === 'ended') && statusTimer)
    showStatus(false);
});
on('language', () => showStatus(true));
on('reset', () => {
  statusTick = null;
  showStatus(true);
});
