// The exports of a run: its report, its statistics (kept as the run goes,
// capped), its order times and, in mouse mode, the orders it recorded, each
// saved as the file its desktop program writes.
import {$, element} from './dom.js';
import {CAPS} from './caps.js';
import {RECORD_FILE, recordedOrders} from './program.js';
import {on, run} from './run.js';
import {exportOrderTimes, exportOrders, exportReport, exportStats, onShow} from './toolbar.js';
import {words} from './words.js';

// Each tick's row is written as UTF-8 into blocks of bytes, so that a row
// costs its bytes and no object of its own. Past CAPS.stats bytes of rows
// the oldest blocks go, a 256th of the cap at a time: the export then holds
// the header and the newest rows, and says how many it left out.
const STATS_BLOCK = Math.max(CAPS.stats >> 8, 1);
const encoder = new TextEncoder();
let statsHeader = '';
/** @type {{bytes: Uint8Array, rows: number}[]} full blocks, oldest first */
let statsBlocks = [];
/** @type {{bytes: Uint8Array, rows: number}} the block being written */
let statsBlock = {bytes: new Uint8Array(STATS_BLOCK), rows: 0};
let statsUsed = 0;  // its bytes so far
let statsBytes = 0, statsRows = 0, statsLeftOut = 0;  // rows kept, their bytes; rows dropped
/** @type {Text|null} the export's line in #messages about the rows left out */
let statsNote = null;

function resetStats() {
  statsHeader = '';
  statsBlocks = [];
  statsBlock = {bytes: new Uint8Array(STATS_BLOCK), rows: 0};
  statsUsed = statsBytes = statsRows = statsLeftOut = 0;
}

/** @param {string} row */
function keepRow(row) {
  let done = encoder.encodeInto(row, statsBlock.bytes.subarray(statsUsed));
  if (done.read < row.length) {  // no room left: the row starts the next block
    if (statsBlock.rows)
      statsBlocks.push({bytes: statsBlock.bytes.subarray(0, statsUsed), rows: statsBlock.rows});
    statsBlock = {bytes: new Uint8Array(Math.max(STATS_BLOCK, 3 * row.length)), rows: 0};
    statsUsed = 0;
    done = encoder.encodeInto(row, statsBlock.bytes);
  }
  statsUsed += done.written;
  statsBlock.rows++;
  statsBytes += done.written;
  statsRows++;
  while (statsBytes > CAPS.stats && statsBlocks.length) {
    const oldest = /** @type {{bytes: Uint8Array, rows: number}} */ (statsBlocks.shift());
    statsBytes -= oldest.bytes.length;
    statsRows -= oldest.rows;
    statsLeftOut += oldest.rows;
  }
}

// The statistics file's parts: the header, then every row kept.
function statsParts() {
  return [encoder.encode(statsHeader), ...statsBlocks.map((b) => b.bytes),
          statsBlock.bytes.subarray(0, statsUsed)];
}

// A file cut short says so beside the program's messages.
function noteLeftOut() {
  if (!statsLeftOut)
    return;
  const messages = $('messages');
  if (!statsNote || !messages.contains(statsNote)) {
    statsNote = document.createTextNode('');
    messages.appendChild(statsNote);
  }
  statsNote.data = words.statsCut(statsRows, statsLeftOut, CAPS.stats) + '\n';
}


on('start', resetStats);
on('tick', (/** @type {any} */ d) => {
  statsHeader = d.csv_header;
  keepRow(d.csv_row);
});

// The order times as the program's own writer makes them (--order-times),
// for the ticks so far: asked of the running program, and kept at its last
// tick, as the program goes once the run has ended.
/** @type {string|null} */
let finalTimes = null;
/** @param {any} program */
const orderTimes = (program) => program.UTF8ToString(program._web_order_times());
on('start', () => {
  finalTimes = null;
});
on('tick', (/** @type {any} */ d) => {
  if (d.ended && run.program)
    finalTimes = orderTimes(run.program);
});

/**
 * @param {string} name
 * @param {Uint8Array[]} parts
 * @param {string} type
 */
export function save(name, parts, type) {
  // The program's and the encoder's bytes: never on a shared buffer.
  const url = URL.createObjectURL(new Blob(/** @type {BlobPart[]} */ (parts), {type: type}));
  const a = element('a', {href: url, download: name});
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

exportReport.addEventListener('click', () => {
  const report = $('report');
  save('takeaway-report.txt', [encoder.encode(report.textContent || '')], 'text/plain;charset=utf-8');
});
exportStats.addEventListener('click', () => {
  save('takeaway-stats.csv', statsParts(), 'text/csv;charset=utf-8');
  noteLeftOut();
});
exportOrderTimes.addEventListener('click', () => {
  const csv = finalTimes !== null ? finalTimes : run.program ? orderTimes(run.program) : null;
  if (csv !== null)
    save('takeaway-order-times.csv', [encoder.encode(csv)], 'text/csv;charset=utf-8');
});
exportOrders.addEventListener('click', () => {
  save(RECORD_FILE, [recordedOrders()], 'text/plain;charset=utf-8');
});

onShow(() => {
  // No run yet: nothing to save. A refused file's run never started: no
  // statistics or orders; its report (the refusal) can be saved.
  const none = run.state === 'idle' || run.state === 'loading';
  const unstarted = none || (run.state === 'refused' && !run.last);
  exportReport.disabled = none;
  exportStats.disabled = unstarted || !statsRows;
  exportOrderTimes.disabled = unstarted || !run.last || (finalTimes === null && !run.program);
  exportOrders.hidden = unstarted || !(run.kept && !run.kept.bytes);
  exportOrders.disabled = exportOrders.hidden;
});

on('language', () => {
  exportReport.textContent = words.exportReport;
  exportStats.textContent = words.exportStats;
  exportOrderTimes.textContent = words.exportOrderTimes;
  exportOrders.textContent = words.exportOrders;
});
