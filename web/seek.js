// One tick at a time and a jump to a tick: 下一步 while paused, 跳到… (a
// fresh run of the same file that plays with no waits to the end of the
// tick asked for and pauses there), and ?seek=N in the address.
import {chosenSpeed} from './pace.js';
import {rerun} from './program.js';
import {on, run} from './run.js';
import {note, onShow, seekButton, seekInput, stepButton} from './toolbar.js';
import {words} from './words.js';

/** @type {number|null} the tick a fresh run jumps to once it starts */
let seekPending = null;
// The jump in progress (not yet at seekedTo's end), and whether a pause
// holds it: the program's pause ends a jump, which the page takes up again
// when the pause ends (a pause, help or another language in between).
let jumping = false, jumpHeld = false;
/** @type {(() => string)|null} what the address asked for that the first run cannot do */
let startNote = null;

const kept = () => (run.kept ? run.kept.program : null);

stepButton.addEventListener('click', () => {
  const program = kept();
  if (program && run.paused) {
    jumping = jumpHeld = false;  // the step ends the jump, as the program's own keys' step
    program.takeawayStep();
  }
});

// A tick number as the page takes it: a whole number, 0 or more.
/** @param {string} text */
export function tickNumber(text) {
  return /^\d{1,9}$/.test(String(text).trim()) ? Number(text) : null;
}

function seek() {
  const n = tickNumber(seekInput.value);
  if (n === null) {
    note(words.badTick(seekInput.value));
    return;
  }
  jumpTo(n);
}

// A fresh run of the file on the page to the end of tick n, paused there
// (跳到…, a bookmark, 上一步).
/** @param {number} n */
export function jumpTo(n) {
  if (!run.kept || !run.kept.bytes)
    return;
  seekInput.value = String(n);
  seekPending = n;
  rerun(run.kept.bytes, chosenSpeed());
}
seekButton.addEventListener('click', seek);
seekInput.addEventListener('keydown', (e) => {
  if (e.key === 'Enter')
    seek();
});

// A pause during a jump holds it; the pause's end takes it up again.
function holdJump() {
  const program = kept();
  if (run.state !== 'running' || !program) {
    jumping = jumpHeld = false;
  } else if (run.paused) {
    jumpHeld = jumping;
  } else if (jumpHeld) {
    jumpHeld = false;
    program.takeawaySeek(run.seekedTo);
  }
}
on('state', holdJump);
on('paused', holdJump);

on('tick', (/** @type {any} */ d) => {
  if (run.seekedTo !== null && d.time >= run.seekedTo)
    jumping = jumpHeld = false;
});

// A fresh instance: the jump asked for, if any, starts with it.
on('start', () => {
  const program = kept();
  jumping = jumpHeld = false;
  note(startNote ? startNote() : '');
  startNote = null;
  if (seekPending !== null && !run.kept?.bytes)
    note(words.seekFile);
  else if (seekPending !== null) {
    run.seekedTo = seekPending;
    jumping = true;
    program.takeawaySeek(seekPending);
  }
  seekPending = null;
});

onShow(() => {
  const program = kept(), unstarted = run.state === 'idle' || run.state === 'loading' ||
                                       (run.state === 'refused' && !run.last);
  stepButton.disabled = !(run.state === 'running' && program && run.paused);
  seekButton.disabled = !(run.kept && run.kept.bytes && !unstarted);
});

on('language', () => {
  stepButton.textContent = words.step;
  seekInput.setAttribute('aria-label', words.seekLabel);
  seekInput.placeholder = words.seekHint;
  seekButton.textContent = words.seek;
});

// ?seek=N, or &seek=N in a shared link.
function askedSeek() {
  const text = new URLSearchParams(location.search).get('seek') ??
               new URLSearchParams(location.hash.slice(1)).get('seek');
  if (text === null)
    return null;
  const n = tickNumber(text);
  if (n === null)
    startNote = () => words.badTick(text);  // in the language the page has by then
  return n;
}
seekPending = askedSeek();
if (seekPending !== null)
  seekInput.value = String(seekPending);
