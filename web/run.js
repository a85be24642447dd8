// The one run the page shows: its state, its program and its orders, which
// every part of the page reads here, and the small subscriptions through
// which a part hears of a change another part made.

/**
 * @typedef {'idle'|'loading'|'running'|'waiting-key'|'ended'|'refused'} State
 * @typedef {{data: Uint8Array, name: string|null}} Orders
 */

export const run = {
  /** @type {State} body's data-state: the page's contract */
  state: 'idle',
  /** @type {any} the instance running now; null once it has ended */
  program: null,
  /** @type {Orders|null} the latest run's order file (name null: sales.txt); null in mouse mode */
  orders: null,
  /**
   * The latest instance to start and its order file's bytes (null in mouse
   * mode), kept until the start screen: its files can be saved and shared
   * after its end.
   * @type {{program: any, bytes: Uint8Array|null}|null}
   */
  kept: null,
  /** whether the run's pace is paused, as the pause button shows it */
  paused: false,
  /** @type {number|null} the tick this run jumped to */
  seekedTo: null,
  /** @type {any} the latest takeaway-tick record of this run */
  last: null,
  /** @type {any} the counts of the tick on the canvas, from its first frame (takeaway-shown) */
  shown: null,
  /** from the choice of a way in to the program's end */
  starting: false,
};

/** @type {Map<string, Function[]>} */
const listeners = new Map();

/**
 * Calls f at every event of that name, in the order the parts subscribed:
 * 'state' (a state set, even the same again), 'paused' (the pause shown,
 * even unchanged), 'language', 'start' (a fresh instance before its main),
 * 'reset' (a run's traces to clear), 'tick' and 'shown' (the program's
 * events' details), 'look' (after any of those but reset: what the tools
 * show may have changed).
 * @param {string} name
 * @param {Function} f
 */
export function on(name, f) {
  const fs = listeners.get(name);
  if (fs)
    fs.push(f);
  else
    listeners.set(name, [f]);
}

/**
 * @param {string} name
 * @param {...any} args
 */
export function emit(name, ...args) {
  for (const f of listeners.get(name) || [])
    f(...args);
}

export const look = () => emit('look');

/** @param {State} s */
export function setState(s) {
  const before = run.state;
  run.state = s;
  document.body.dataset.state = s;
  if (s === 'idle')
    run.kept = null;  // back at the start: the ended run's instance may go
  emit('state', s, before);
  look();
}

/** @param {boolean} p */
export function setPaused(p) {
  run.paused = p;
  emit('paused', p);
  look();
}

/**
 * A fresh instance, before its main starts.
 * @param {any} program
 * @param {Uint8Array|null} bytes its order file, null in mouse mode
 */
export function started(program, bytes) {
  run.kept = {program: program, bytes: bytes};
  run.last = run.shown = null;
  run.seekedTo = null;
  emit('start');
  look();
}

// One run at a time: a second choice while one starts is ignored.
export function begin() {
  if (run.starting)
    return false;
  run.starting = true;
  return true;
}

window.addEventListener('takeaway-tick', (e) => {
  run.last = /** @type {CustomEvent} */ (e).detail;
  emit('tick', run.last);
});
window.addEventListener('takeaway-shown', (e) => {
  run.shown = /** @type {CustomEvent} */ (e).detail;
  emit('shown', run.shown);
});
