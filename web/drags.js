// Notes on the drags of a mouse session that took no order, and why, as the
// program tells of each release it takes (takeaway-drag).
import {note} from './toolbar.js';
import {words} from './words.js';

const BOOK_MAX = TAKEAWAY_SHARED.book_max;  // the orders a mouse session takes at most

// Each reason the program gives (TAKEAWAY_SHARED.drag_whys), in the page's words.
/** @type {Record<string, () => string>} */
const WHY = {
  'not-house': () => words.notHouse,
  'book-full': () => words.bookFull(BOOK_MAX),
  'no-press': () => words.notPressed,
};

window.addEventListener('takeaway-drag', (e) => {
  const d = /** @type {CustomEvent<{taken: boolean, why: string|null, at: string}>} */ (e).detail;
  if (!d.taken)
    note(words.notTaken(d.at, d.why !== null && WHY[d.why] ? WHY[d.why]() : String(d.why)));
});
