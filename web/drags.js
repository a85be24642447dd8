// Notes on the drags of a mouse session that took no order, and why.
import {recordedOrders} from './program.js';
import {on, run} from './run.js';
import {note} from './toolbar.js';
import {words} from './words.js';

const MOUSE_DOWN = 'mouse down: ', MOUSE_UP = 'mouse up: ';
const BOOK_MAX = TAKEAWAY_SHARED.book_max;  // the orders a mouse session takes at most

let recorded = 0;  // orders in the record when the drag notes last looked
let carry = '';  // a part line of the output
let pressSeen = false;  // a press line since the last release line

// Orders recorded so far: the record file's lines.
function recordedCount() {
  let n = 0;
  for (const b of recordedOrders())
    n += b === 10 ? 1 : 0;
  return n;
}

// A taken drag writes its record at once, after its "mouse up" line and
// before the program yields, so the report shows both together: a release
// that left the record as it was took no order.
/** @param {string} text the output's newest part */
function checkDrags(text) {
  if (!run.kept || run.kept.bytes)
    return;
  const fresh = carry + text;
  const cut = fresh.lastIndexOf('\n') + 1;
  carry = fresh.slice(cut);
  const ups = [];  // each release: where, and whether the canvas saw its press
  for (const line of fresh.slice(0, cut).split('\n')) {
    if (line.startsWith(MOUSE_DOWN))
      pressSeen = true;
    else if (line.startsWith(MOUSE_UP)) {
      ups.push({at: line.slice(MOUSE_UP.length), pressed: pressSeen});
      pressSeen = false;
    }
  }
  if (!ups.length)
    return;
  const count = recordedCount(), taken = count - recorded;
  recorded = count;
  const missed = ups.length - taken;
  if (missed <= 0)
    return;
  // Which of several releases shown at once took no order is known only
  // when none did; they come one a frame, so that is the rule.
  const why = count >= BOOK_MAX ? words.bookFull(BOOK_MAX) : words.notHouse;
  if (taken > 0) {
    note(words.someNotTaken(missed, why));
    return;
  }
  const up = ups[ups.length - 1];
  note(words.notTaken(up.at, up.pressed ? why : words.notPressed));
}
on('output', checkDrags);

on('start', () => {
  recorded = 0;
  carry = '';
  pressSeen = false;
});
