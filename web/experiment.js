// The load experiment over the canvas (#experiment): a sweep of generated
// order files over a range of loads, several seeds each, run by
// takeaway-batch in its worker and plotted against the load; and the
// generator of one order file (#generate), which the page then runs as a
// chosen file. A run on the page goes on meanwhile.
import {element} from './dom.js';
import {runBatch, stopBatch, Stopped} from './batch.js';
import {hundredths, loadText, SEED_MAX, words} from './experiment-words.js';
import {save} from './exports.js';
import {chosenSpeed} from './pace.js';
import {replaceRun} from './program.js';
import {on} from './run.js';
import {sweepCharts, sweepTable} from './sweep-chart.js';
import {bar, stage} from './toolbar.js';

/** @typedef {import('./experiment-words.js').Words} Words */
const S = TAKEAWAY_SHARED;

// --- the elements -----------------------------------------------------------

const field = (/** @type {string} */ id, /** @type {string} */ mode, /** @type {string} */ value) =>
  /** @type {HTMLInputElement} */ (element('input', {id, type: 'text', inputmode: mode, value,
                                                    autocomplete: 'off', spellcheck: 'false'}));
const labelled = (/** @type {HTMLInputElement} */ input) => {
  const l = element('label');
  l.append(element('span'), input);
  return l;
};
const button = (/** @type {Record<string, string>} */ attrs) =>
  /** @type {HTMLButtonElement} */ (element('button', {type: 'button', ...attrs}));

const panel = element('section', {id: 'experiment', class: 'overlay', role: 'dialog',
                                  'aria-labelledby': 'experiment-title', 'data-state': 'idle',
                                  'data-apart': '', hidden: ''});
const title = element('h2', {id: 'experiment-title'});
const closeButton = button({id: 'experiment-close'});
closeButton.textContent = '×';
const lead = element('p', {class: 'lead'});
const from = field('sweep-from', 'decimal', loadText(S.sweep_load_from));
const to = field('sweep-to', 'decimal', loadText(S.sweep_load_to));
const seeds = field('sweep-seeds', 'numeric', String(S.sweep_seeds));
const perTickNote = element('span', {class: 'unit'});
const runButton = button({id: 'sweep-run'});
const saveButton = button({id: 'sweep-save', disabled: ''});
const progress = element('p', {id: 'sweep-progress', 'aria-live': 'polite'});
const message = element('p', {id: 'experiment-message', role: 'alert'});
const charts = element('div', {id: 'sweep-charts'});
const genTitle = element('h3');
const count = field('generate-count', 'numeric', String(S.sweep_orders));
const genPerTick = field('generate-per-tick', 'decimal', loadText(S.generate_load));
const seed = field('generate-seed', 'numeric', '1');
const genButton = button({id: 'generate-run'});
const sweepForm = element('div', {class: 'fields'});
sweepForm.append(labelled(from), labelled(to), perTickNote, labelled(seeds), runButton, saveButton);
const genForm = element('div', {id: 'generate', class: 'fields'});
genForm.append(genTitle, labelled(count), labelled(genPerTick), labelled(seed), genButton);
const head = element('div', {class: 'head'});
head.append(title, closeButton);
panel.append(head, lead, sweepForm, progress, message, charts, genForm);
stage.append(panel);

const openButton = button({id: 'experiment-open'});
bar.append(openButton);
const startButton = button({id: 'start-experiment'});
/** @type {HTMLElement} */ (document.querySelector('#start .choices')).after(startButton);

function relabel() {
  const w = words();
  title.textContent = w.title;
  closeButton.setAttribute('aria-label', w.close);
  closeButton.title = w.close;
  lead.textContent = w.lead(S.sweep_orders);
  for (const [input, f] of FIELDS)
    /** @type {HTMLElement} */ (input.previousElementSibling).textContent = w[f.name];
  perTickNote.textContent = w.perTick;
  runButton.textContent = state() === 'running' ? w.stop : w.run;
  saveButton.textContent = w.saveCsv;
  genTitle.textContent = w.generate;
  genButton.textContent = w.generateRun;
  openButton.textContent = startButton.textContent = w.open;
  message.textContent = failure ? failure() : '';
  showProgress();
  if (last)
    draw(false);
}

// --- the fields -------------------------------------------------------------

// Hundredths of an order a tick, as the program's --per-tick and --loads
// take them; null for a text it would refuse.
const load = (/** @type {string} */ text) => {
  const v = hundredths(text);
  return v >= 1 && v <= S.generate_load_max ? v : null;
};
const whole = (/** @type {number} */ lo, /** @type {number} */ hi) => (/** @type {string} */ text) => {
  const v = /^\d{1,7}$/.test(text) ? Number(text) : -1;
  return v >= lo && v <= hi ? v : null;
};
const seedNumber = (/** @type {string} */ text) =>
  /^\d{1,20}$/.test(text) && BigInt(text) <= SEED_MAX ? text : null;

/**
 * Each field: its name in the words, how its text is read and the rule
 * that a refusal states.
 * @typedef {'from'|'to'|'seeds'|'count'|'genPerTick'|'seed'} FieldName
 * @type {Map<HTMLInputElement, {name: FieldName, parse: (text: string) => any, rule: (w: Words) => string}>}
 */
const FIELDS = new Map([
  [from, {name: 'from', parse: load, rule: (w) => w.loadRule}],
  [to, {name: 'to', parse: load, rule: (w) => w.loadRule}],
  [seeds, {name: 'seeds', parse: whole(1, S.sweep_seeds_max),
           rule: (w) => w.wholeRule(1, S.sweep_seeds_max)}],
  [count, {name: 'count', parse: whole(1, S.book_max), rule: (w) => w.wholeRule(1, S.book_max)}],
  [genPerTick, {name: 'genPerTick', parse: load, rule: (w) => w.loadRule}],
  [seed, {name: 'seed', parse: seedNumber, rule: (w) => w.wholeRule(0, SEED_MAX)}],
]);

/**
 * The fields' values; null when one is refused: its message shown, naming
 * it and its text, and the field in focus.
 * @param {HTMLInputElement[]} inputs
 * @returns {any[]|null}
 */
function read(...inputs) {
  const values = [];
  for (const input of inputs) {
    const f = /** @type {NonNullable<ReturnType<typeof FIELDS.get>>} */ (FIELDS.get(input));
    const text = input.value.trim(), v = text ? f.parse(text) : null;
    if (v === null) {
      fail(() => text ? words().bad(words()[f.name], text, f.rule(words())) : words().empty(words()[f.name]));
      input.focus();
      return null;
    }
    values.push(v);
  }
  return values;
}

// --- the sweep --------------------------------------------------------------

/** @returns {string} */
const state = () => panel.dataset.state || 'idle';
/** @param {string} s */
function setState(s) {
  panel.dataset.state = s;
  runButton.textContent = s === 'running' ? words().stop : words().run;
  genButton.disabled = s === 'running';
}

/** @type {(() => string)|null} what #experiment-message says, in the language of the moment */
let failure = null;
/** @param {(() => string)|null} text */
function fail(text) {
  failure = text;
  message.textContent = text ? text() : '';
  if (text)
    setState('failed');
}

// The sweep on the panel: its rows so far and its size, its time.
/** @typedef {{total: number, done: number, started: number, seconds: number|null, stopped: boolean}} Sweep */
/** @type {Sweep|null} */
let sweep = null;
/** @type {{csv: string}|null} */
let last = null;  // the last whole sweep, as the charts show it and CSV saves it
/** @type {any[]} */
let shown = [];

function showProgress() {
  const w = words();
  progress.textContent = !sweep ? ''
    : sweep.stopped ? w.stopped(sweep.done, sweep.total)
    : sweep.seconds !== null ? w.finished(sweep.total, sweep.seconds.toFixed(2))
    : w.progress(sweep.done, sweep.total);
}

// Once a frame at most: a long sweep ends a run every fraction of a millisecond.
let progressQueued = false;
function queueProgress() {
  if (progressQueued)
    return;
  progressQueued = true;
  requestAnimationFrame(() => {
    progressQueued = false;
    showProgress();
  });
}

// Two charts side by side where the canvas is wide enough, else one above
// the other: the panel is never wider than the canvas it covers (a canvas
// of the moment: the page makes a fresh one when a run ends).
const PADDING = 32, GAP = 16, LEAST = 300, NARROWEST = 160;
function chartWidth() {
  const screen = document.getElementById('screen');
  const room = (screen ? screen.getBoundingClientRect().width : 0) - PADDING;
  return Math.max(NARROWEST, Math.floor(room >= 2 * LEAST + GAP ? (room - GAP) / 2 : room));
}
// The window resized: once the layout has followed, so do the charts.
let drawnWidth = 0;
addEventListener('resize', () => requestAnimationFrame(() => {
  if (last && !panel.hidden && chartWidth() !== drawnWidth)
    draw(false);
}));

/** @param {boolean} timed whether drawing ends the sweep's time */
function draw(timed) {
  if (!last)
    return;
  for (const c of shown)
    c.destroy();
  const w = words();
  const width = chartWidth();
  const timing = timed ? sweep : null;
  drawnWidth = width;
  shown = sweepCharts(charts, sweepTable(last.csv), w.chart, width, () => {
    if (timing) {
      timing.seconds = (performance.now() - timing.started) / 1000;
      showProgress();
    }
    setState('drawn');
  });
  shown[0].root.setAttribute('aria-label', w.endsLabel);
  shown[1].root.setAttribute('aria-label', w.moneyLabel);
  for (const c of shown)
    c.root.setAttribute('role', 'img');
  window.takeawaySweepCharts = shown;
}

async function runSweep() {
  if (state() === 'running') {
    stopBatch();
    return;
  }
  const values = read(from, to, seeds);
  if (!values)
    return;
  const [a, b, n] = values;
  if (a > b) {
    const [x, y] = [from.value.trim(), to.value.trim()];
    fail(() => words().backwards(x, y));
    from.focus();
    return;
  }
  fail(null);
  /** @type {Sweep} */
  const mine = sweep = {total: (Math.floor((b - a) / S.sweep_step) + 1) * n, done: 0,
                        started: performance.now(), seconds: null, stopped: false};
  setState('running');
  showProgress();
  let lines = 0;  // the header's, then a run's each
  try {
    const done = await runBatch({sweep: {loads: loadText(a) + '..' + loadText(b), seeds: String(n)}},
                                (rows) => {
                                  lines += rows.split('\n').length - 1;
                                  mine.done = Math.max(lines - 1, 0);
                                  queueProgress();
                                });
    if (done.status !== 0) {
      fail(() => words().programFailed + done.err.join('\n'));
      return;
    }
    mine.done = mine.total;
    last = {csv: done.out};
    saveButton.disabled = false;
    draw(true);
  } catch (e) {
    if (e instanceof Stopped) {
      mine.stopped = true;
      showProgress();
      setState(last ? 'drawn' : 'idle');
    } else {
      const why = e instanceof Error ? e.message : String(e);
      fail(() => words().programFailed + why);
    }
  }
}

// --- one generated file, run on the page ------------------------------------

async function generate() {
  if (!read(count, genPerTick, seed))
    return;
  const job = {count: count.value.trim(), perTick: genPerTick.value.trim(), seed: seed.value.trim()};
  fail(null);
  genButton.disabled = true;
  try {
    const done = await runBatch({generate: job});
    if (done.status !== 0) {
      fail(() => words().programFailed + done.err.join('\n'));
      return;
    }
    close();
    replaceRun({data: new TextEncoder().encode(done.out),
                name: `generated-${job.count}-${job.perTick}-${job.seed}.txt`}, chosenSpeed());
  } catch (e) {
    if (!(e instanceof Stopped)) {
      const why = e instanceof Error ? e.message : String(e);
      fail(() => words().programFailed + why);
    }
  } finally {
    genButton.disabled = state() === 'running';
  }
}

// --- opening and closing ----------------------------------------------------

/** @type {HTMLElement|null} */
let opener = null;
function open(/** @type {HTMLElement} */ from_) {
  opener = from_;
  panel.hidden = false;
  stage.classList.add('experimenting');
  if (last && chartWidth() !== drawnWidth)
    draw(false);
  runButton.focus();
}
function close() {
  panel.hidden = true;
  stage.classList.remove('experimenting');
  if (opener && !opener.hidden)
    opener.focus();
}

openButton.addEventListener('click', () => open(openButton));
startButton.addEventListener('click', () => open(startButton));
closeButton.addEventListener('click', close);
panel.addEventListener('keydown', (e) => {
  if (e.key === 'Escape')
    close();
  else if (e.key === 'Enter' && e.target instanceof HTMLInputElement)
    (genForm.contains(e.target) ? generate : runSweep)();
});
runButton.addEventListener('click', runSweep);
genButton.addEventListener('click', generate);
saveButton.addEventListener('click', () => {
  if (last)
    save('takeaway-sweep.csv', [new TextEncoder().encode(last.csv)], 'text/csv;charset=utf-8');
});

on('language', relabel);
relabel();
