// A run of the program: a fresh instance of it (createTakeaway) for every
// run, so that no static value outlives its run; its files, its arguments,
// its output into the report, its end, and the page's own refusals.
import {resetChart, hasTicks} from './chart.js';
import {compileProgram, fetchBytes, FetchFailure} from './files.js';
import {fit} from './layout.js';
import {applyPendingSpeed, mousePace, offerSpeeds, syncPace} from './pace.js';
import {waitKey, stopWaiting} from './prompt.js';
import {appendReport, errOutput, flushOut, outByte, takeLastError} from './report.js';
import {emit, begin, run, setState, started} from './run.js';
import {setNotice} from './states.js';
import {lang, words} from './words.js';

const WIDTH = TAKEAWAY_SHARED.width, HEIGHT = TAKEAWAY_SHARED.height;
/** @type {string[]} */
const PICTURES = TAKEAWAY_SHARED.pictures;
const WASM = 'takeaway.wasm';
// The file a mouse session is recorded into, in the instance's own file
// system, by the program's --record: the orders export reads it back.
export const RECORD_FILE = 'takeaway-orders.txt';

// The pictures and the compiled program, asked for as the page loads so
// that a run's start does not wait for them; every run shares them (the
// compiled code with whatever the engine has optimised of it since). A
// failure is not kept: the next run asks again.
/** @type {Promise<[string, Uint8Array|null][]>|null} */
let pictures = null;
/** @type {Promise<WebAssembly.Module>|null} */
let compiled = null;

export function fetchPictures() {
  if (!pictures) {
    pictures = Promise.all(PICTURES.map(async (name) => {
      try {
        return /** @type {[string, Uint8Array|null]} */ ([name, await fetchBytes(name)]);
      } catch (e) {
        if (e instanceof FetchFailure && e.kind === 'http')
          return /** @type {[string, Uint8Array|null]} */ ([name, null]);  // the program says it is missing
        throw e;
      }
    }));
    pictures.catch(() => {
      pictures = null;
    });
  }
  return pictures;
}

export function compile() {
  if (!compiled) {
    compiled = compileProgram(WASM);
    compiled.catch(() => {
      compiled = null;
    });
  }
  return compiled;
}

/** @param {unknown} e */
const reason = (e) => (e instanceof Error && e.message ? e.message : String(e));

// A refusal of the page's own, in its language (text: a string, or a
// function giving it in the language of the moment).
/** @param {string|(() => string)} text */
export function refuse(text) {
  run.starting = false;
  const shown = typeof text === 'function' ? text : () => text;
  appendReport(shown() + '\n');
  setNotice(shown, null);
  setState('refused');
}

// A fresh canvas for every run: the old instance's listeners go with the
// old one. keep: the new one shows the old one's last frame.
/** @param {boolean} [keep] */
function freshCanvas(keep) {
  const old = /** @type {HTMLCanvasElement} */ (document.getElementById('screen'));
  const c = /** @type {HTMLCanvasElement} */ (old.cloneNode(false));
  c.width = WIDTH;
  c.height = HEIGHT;
  if (keep)
    /** @type {CanvasRenderingContext2D} */ (c.getContext('2d', {alpha: false})).drawImage(old, 0, 0);
  old.replaceWith(c);
  fit();
}

// Everything one run leaves in the page goes, so that the next run starts
// from nothing but the page itself.
export function resetRun() {
  emit('reset');
  resetChart();
}

// The program runs in a folder of its own, holding the pictures and the
// order file only, so that no name of the instance's own folders (tmp,
// dev, home, proc) can meet a chosen file's. A file goes there under its
// own name, unless that is a picture's or no file's name ('.', '..', a
// slash in it): then under chosen/, and the program's messages name it by
// its own name all the same (shownName).
const FOLDER = '/takeaway';
/** @param {string} name */
function orderPath(name) {
  if (name && !PICTURES.includes(name) && name !== '.' && name !== '..' && !name.includes('/'))
    return name;
  const safe = (name || '').replace(/\//g, '_');
  return 'chosen/' + (safe === '.' || safe === '..' || !safe ? 'orders' : safe);
}
/** @type {string|null} the file's path in the program, when not its own name */
let chosenPath = null;
/** @type {string|null} */
let chosenName = null;
const shownName = (/** @type {string} */ line) =>
  chosenPath ? line.split(chosenPath).join(/** @type {string} */ (chosenName)) : line;
const errByte = errOutput(shownName);

let runs = 0;

/**
 * A run of the program over orders (name null: sales.txt, as the program
 * finds it by itself), or in mouse mode (orders null).
 * @param {import('./run.js').Orders|null} orders
 * @param {string|null} speed as TAKEAWAY_SPEED takes it
 */
export async function start(orders, speed) {
  const id = ++runs;
  run.starting = true;
  let done = false;
  const finish = (/** @type {number} */ status) => {
    if (!done && id === runs) {
      done = true;
      ended(status);
    }
  };
  run.orders = orders;
  resetRun();
  freshCanvas();
  offerSpeeds(!orders);
  setState('running');
  const path = orders && orders.name !== null ? orderPath(orders.name) : null;
  chosenPath = orders && path !== null && path !== orders.name ? path : null;
  chosenName = orders ? orders.name : null;
  /** @type {[string, Uint8Array|null][]} */
  let files;
  /** @type {any} */
  let instance;
  try {
    let code;
    [files, code] = await Promise.all([fetchPictures(), compile()]);
    /** @type {(e: unknown) => void} */
    let failed = () => {};
    const instantiated = new Promise((resolve, reject) => {
      failed = reject;
    });
    /** @type {Record<string, any>} */
    const options = {
      noInitialRun: true,
      waitKey: waitKey,
      // After the kit's own call has returned: the kit sets its title with a lock held.
      onKitTitle: () => queueMicrotask(() => {
        applyPendingSpeed();
        syncPace();
      }),
      // exit() from anywhere in the program (the kit ends the process so when
      // its window fails) ends the run as main's return would.
      quit: (/** @type {number} */ status, /** @type {unknown} */ toThrow) => {
        finish(status);
        throw toThrow;
      },
      preRun: [(/** @type {any} */ m) => {
        // A failure here would leave the module's promise pending for ever.
        try {
          m.FS.init(() => null, outByte, errByte);
          m.FS.mkdir(FOLDER);
          m.FS.chdir(FOLDER);
          for (const [name, data] of files)
            if (data)
              m.FS.writeFile(name, data);
          if (orders && path) {
            if (path.startsWith('chosen/'))
              m.FS.mkdir('chosen');
            m.FS.writeFile(path, orders.data);
          } else if (orders) {
            m.FS.writeFile('sales.txt', orders.data);
          }
          m.ENV.TAKEAWAY_SPEED = speed;
          // The program's own messages in the page's language, chosen by
          // the locale's name as a terminal's would choose them.
          m.ENV.LANG = lang === 'zh' ? 'zh_CN.UTF-8' : 'en_US.UTF-8';
        } catch (e) {
          failed(e);
          throw e;
        }
      }],
    };
    // The compiled program, instantiated here: the module then neither
    // fetches nor compiles it again.
    options.instantiateWasm = (/** @type {WebAssembly.Imports} */ imports,
                               /** @type {Function} */ receive) => {
      WebAssembly.instantiate(code, imports).then((i) => receive(i, code), failed);
      return {};
    };
    instance = await Promise.race([instantiated, createTakeaway(options)]);
  } catch (e) {
    if (id === runs) {
      run.program = null;
      refuse(words.noProgram + reason(e));
    }
    return;
  }
  if (id !== runs)
    return;  // a newer run took the page while this one loaded
  const program = run.program = instance;
  if (!orders)
    mousePace(program, speed);
  // argv as a shell gives it: the program's name, a mouse session recorded
  // for the orders export, the order file if one was chosen (after "--",
  // whatever its name), then the end.
  const args = ['takeaway'].concat(orders ? [] : ['--record', RECORD_FILE], path ? ['--', path] : []);
  const argv = program._malloc(4 * (args.length + 1));
  args.forEach((a, i) => {
    program.HEAP32[(argv >> 2) + i] = program.allocateUTF8(a);
  });
  program.HEAP32[(argv >> 2) + args.length] = 0;
  started(program, orders ? orders.data : null);
  let status;
  try {
    status = await program.ccall('main', 'number', ['number', 'number'], [args.length, argv],
                                 {async: true});
  } catch (e) {
    // exit() has ended the run already (quit); anything else ends it here.
    if (!done && id === runs) {
      done = true;
      run.program = null;
      freshCanvas(true);
      refuse(words.noProgram + reason(e));
    }
    return;
  }
  finish(status);
}

/** @param {number} status main's */
function ended(status) {
  flushOut();
  if (run.program)
    run.program.takeawayStop();  // nothing of it runs again, and its canvas lets it go
  run.program = null;
  // The program's listeners hold the instance: they go, the last frame stays.
  freshCanvas(true);
  run.starting = false;
  if (status === 0) {
    setState('ended');
  } else {
    // The program refused the order file: its message is the last line of
    // standard error, and it belongs in the report, as in the terminal.
    const why = takeLastError();
    if (why !== undefined)
      appendReport(why + '\n');
    setNotice(() => (hasTicks() ? words.stopped : words.refusedFile), why !== undefined ? why : '');
    setState('refused');
  }
}

// A fresh run of an order file in place of the one on the page (a file made
// on the page): the old instance is stopped where it is, its wait for a key
// too.
/**
 * @param {import('./run.js').Orders} orders
 * @param {string} speed
 */
export function replaceRun(orders, speed) {
  stopWaiting();
  if (run.program)
    run.program.takeawayStop();
  run.program = null;
  run.starting = false;
  if (begin())
    start(orders, speed);
}

// The same order file again (a jump to a tick): it keeps its name, so that
// its messages name it as before.
/**
 * @param {Uint8Array} bytes
 * @param {string} speed
 */
export function rerun(bytes, speed) {
  replaceRun({data: bytes, name: run.orders && run.orders.data === bytes ? run.orders.name : null}, speed);
}

// The orders a mouse session has recorded so far (the record file's bytes).
export function recordedOrders() {
  if (!run.kept)
    return new Uint8Array(0);
  try {
    return /** @type {Uint8Array} */ (run.kept.program.FS.readFile(RECORD_FILE));
  } catch {
    return new Uint8Array(0);
  }
}
