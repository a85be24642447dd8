// The report panel: the program's standard output as it writes it, in
// blocks the browser lays out cheaply, capped; and the messages beside it
// (standard error's warnings and the page's own).
import {$} from './dom.js';
import {CAPS} from './caps.js';
import {on} from './run.js';
import {words} from './words.js';

const report = $('report');
const messages = $('messages');

// The text grows at the end of one text node. Every CHUNK characters or so,
// at a line's end, the next text node starts in a block of its own: the
// browser then lays out only the newest block, where one node of a long
// run's every line would be laid out whole at each append. The newest
// block is laid out again at every frame of a run, so a block is kept
// small (bench/README.md has the figures).
// The blocks go into groups of GROUP, each of which the browser skips when
// it is full and out of view (content-visibility): the panel's layout then
// costs the same at the report's cap as at its start, where thousands of
// blocks in a row would be walked at every frame, and a run at no waits
// would slow down as its report grows (bench/web/report_growth.py).
// textContent stays the output itself: literal line feeds, no <br>.
// Past REPORT_MAX characters the oldest groups go, and one line at the top
// counts the lines no longer shown: a run without an end stays bounded.
const CHUNK = 2048, GROUP = 32, REPORT_MAX = CAPS.report;
/** @type {Text} */
let reportText;
let chunkSize = 0, reportSize = 0, droppedLines = 0;
/** @type {HTMLElement|null} */
let droppedNote = null;
/** @type {HTMLElement|null} */
let group = null;  // the group being written
let groupSize = 0;  // its blocks

// A full group is skipped while out of view from the frame after next:
// by then the browser has laid it out whole once and keeps that height for
// it (a group filled between two frames would otherwise keep a guess, and
// the panel's height would be wrong by the difference).
/** @param {HTMLElement} g */
function skipLater(g) {
  requestAnimationFrame(() => requestAnimationFrame(() => g.classList.add('full')));
}

function newChunk() {
  if (!group || groupSize === GROUP) {
    if (group)
      skipLater(group);
    group = document.createElement('div');
    group.className = 'group';
    report.appendChild(group);
    groupSize = 0;
  }
  const block = document.createElement('span');
  block.className = 'chunk';
  reportText = document.createTextNode('');
  block.appendChild(reportText);
  group.appendChild(block);
  groupSize++;
  chunkSize = 0;
}
let decoder = new TextDecoder('utf-8');
/** @type {number[]} */
let pending = [];
let flushQueued = false;

function clearReport() {
  errBytes = [];
  errLines = [];
  report.textContent = '';
  following = true;
  scrollSeen = false;
  reportSize = droppedLines = 0;
  droppedNote = group = null;
  newChunk();
  messages.textContent = '';
  decoder = new TextDecoder('utf-8');
  pending = [];
}

function dropOldest() {
  while (reportSize > REPORT_MAX) {
    const oldest = droppedNote ? droppedNote.nextSibling : report.firstChild;
    if (!oldest || oldest === group)
      return;  // the group being written stays
    const text = oldest.textContent || '';
    let lines = 0;
    for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1))
      lines++;
    droppedLines += lines;
    reportSize -= text.length;
    oldest.remove();
  }
  if (droppedLines === 0)
    return;
  if (!droppedNote) {
    droppedNote = document.createElement('span');
    droppedNote.className = 'chunk dropped';
    report.insertBefore(droppedNote, report.firstChild);
  }
  droppedNote.textContent = words.dropped(droppedLines) + '\n';
}

// The panel follows the newest line unless the reader has scrolled up;
// it scrolls once a frame, as laying the text out at every tick's append
// would halve the pace of a run at no waits.
let following = true, scrollQueued = false, scrolledTo = 0, scrollSeen = false;
report.addEventListener('scroll', () => {
  // With the panel about to follow in this frame, the scroll is looked at
  // then: read now, the growing text would be laid out twice a frame.
  if (scrollQueued)
    scrollSeen = true;
  else
    readerScroll();
});

function readerScroll() {
  if (report.scrollTop !== scrolledTo)  // the reader's scroll, not the page's own
    following = report.scrollHeight - report.scrollTop - report.clientHeight < 4;
}

function followReport() {
  scrollQueued = false;
  if (scrollSeen) {
    scrollSeen = false;
    readerScroll();
  }
  if (following) {
    report.scrollTop = report.scrollHeight;
    scrolledTo = report.scrollTop;
  }
}

/** @param {string} text */
export function appendReport(text) {
  if (!text)
    return;
  const end = chunkSize + text.length > CHUNK ? text.lastIndexOf('\n') + 1 : 0;
  reportSize += text.length;
  if (end > 0) {
    reportText.appendData(text.slice(0, end));
    newChunk();
    text = text.slice(end);
  }
  reportText.appendData(text);
  chunkSize += text.length;
  if (reportSize > REPORT_MAX)
    dropOldest();
  if (following && !scrollQueued) {
    scrollQueued = true;
    requestAnimationFrame(followReport);
  }
}

// Standard output arrives a byte at a time; it is decoded and shown once
// the program yields, or at once when the page needs it complete.
/** @param {number|null|undefined} b */
export function outByte(b) {
  if (b === null || b === undefined)
    return;
  pending.push(b);
  if (!flushQueued) {
    flushQueued = true;
    queueMicrotask(flushOut);
  }
}

export function flushOut() {
  flushQueued = false;
  if (!pending.length)
    return;
  const text = decoder.decode(new Uint8Array(pending), {stream: true});
  pending = [];
  appendReport(text);
}

// Standard error, a line at a time: warnings, shown apart from the report.
// rename: the line as the user knows the files it names.
/** @type {number[]} */
let errBytes = [];
/** @type {string[]} */
let errLines = [];
/** @param {(line: string) => string} rename */
export function errOutput(rename) {
  return (/** @type {number|null|undefined} */ b) => {
    if (b === null || b === undefined)
      return;
    if (b !== 10) {
      errBytes.push(b);
      return;
    }
    const line = rename(new TextDecoder('utf-8').decode(new Uint8Array(errBytes)));
    errBytes = [];
    errLines.push(line);
    messages.appendChild(document.createTextNode(line + '\n'));
  };
}

// The last line of standard error, taken out of the messages (it goes into
// the report), or undefined.
export function takeLastError() {
  const why = errLines.pop();
  if (why !== undefined && messages.lastChild)
    messages.removeChild(messages.lastChild);
  return why;
}

// A message of the page itself, beside the program's warnings.
/** @param {string} text */
export function note(text) {
  messages.appendChild(document.createTextNode(text + '\n'));
}

on('reset', clearReport);
