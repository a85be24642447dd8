// The gallery's scenarios in the page: the index read once (through the
// page's one fetch seam), the gallery on the start screen, a scenario run
// from a click, from ?scenario=NAME or from a link that names it, and its
// notes beside the canvas while it is on the page, their bookmarks jumps.
import {$} from './dom.js';
import {fetchText, mustServe} from './files.js';
import {fillGallery, fillNotes, IndexError, readIndex, unknownScenario, unreadIndex} from './gallery.js';
import {chosenSpeed} from './pace.js';
import {refuse, resetRun, start} from './program.js';
import {begin, on, run, setState} from './run.js';
import {jumpTo} from './seek.js';
import {runUrl} from './start.js';
import {setNotice} from './states.js';
import {lang, words} from './words.js';

const INDEX = 'scenarios/index.json';
const fileOf = (/** @type {string} */ name) => `scenarios/${name}.txt`;

/** @typedef {import('./gallery.js').Scenario} Scenario */

/** @type {Promise<Scenario[]>|null} the index, read once; a failure is not kept */
let index = null;
/** @type {Scenario[]|null} the index once it is read */
let scenarios = null;
/** @type {import('./gallery.js').Said|null} why the index could not be had, in a language */
let indexFault = null;
/** @type {Scenario|null} the scenario on the page, whose notes are shown */
let current = null;

const galleryEl = document.createElement('section');
galleryEl.id = 'gallery';
/** @type {HTMLElement} */ (document.querySelector('#start .hint')).after(galleryEl);
const notesEl = document.createElement('section');
notesEl.id = 'scenario-notes';
notesEl.hidden = true;
$('chart').before(notesEl);

/** @returns {Promise<Scenario[]>} */
function readIndexOnce() {
  if (!index) {
    // Never from the browser's cache: an index edited on the server is
    // the one the next page reads.
    const reading = fetchText(INDEX, {cache: 'no-store'}).then((text) => {
      const list = scenarios = readIndex(text);
      indexFault = null;
      return list;
    }, (e) => {
      throw new IndexError((l) => unreadIndex(l, e instanceof Error ? e.message : String(e)));
    });
    reading.catch((/** @type {unknown} */ e) => {
      index = null;
      indexFault = e instanceof IndexError ? e.say : () => String(e);
      showGallery();
    });
    index = reading;
  }
  return index;
}

// The scenario's name, for a link of its run.
export const scenarioName = () => (current ? current.name : null);

/** @param {Scenario} s */
function pick(s) {
  if (run.state === 'idle' && begin()) {
    current = s;
    runUrl(fileOf(s.name), chosenSpeed());
  }
}

function showGallery() {
  // Opened from a file with nothing built in, #served says why nothing runs.
  galleryEl.hidden = mustServe;
  if (!mustServe && (scenarios || indexFault))
    fillGallery(galleryEl, scenarios || [], lang, pick, indexFault);
}

/** @type {{scenario: object, lang: string}|null} what the notes were last filled with */
let filled = null;
function showNotes() {
  const shown = current && run.state !== 'idle' && run.state !== 'loading' && !(run.state === 'refused' && !run.last);
  // Filled again only when they would read otherwise: a bookmark pressed at
  // the prompt changes the state before its click, which a new button
  // would never get.
  if (shown && current && (!filled || filled.scenario !== current || filled.lang !== lang)) {
    fillNotes(notesEl, current, lang, jumpTo);
    filled = {scenario: current, lang};
  }
  notesEl.hidden = !shown;
}

/**
 * The scenario of that name from the index, or null once the page has
 * refused the name (or the index).
 * @param {string} name
 */
async function find(name) {
  resetRun();
  setNotice(() => words.loading(INDEX), null);
  setState('loading');
  let list;
  try {
    list = await readIndexOnce();
  } catch (e) {
    refuse(e instanceof IndexError ? () => e.say(lang) : String(e));
    return null;
  }
  const found = list.find((s) => s.name === name);
  if (!found)
    refuse(() => unknownScenario(lang, name, list));
  return found || null;
}

/**
 * ?scenario=NAME: the scenario's order file run as ?orders= runs one.
 * @param {string} name
 * @param {string|null} speed
 */
export async function runScenario(name, speed) {
  const found = await find(name);
  if (found) {
    current = found;
    await runUrl(fileOf(found.name), speed);
  }
}

/**
 * A link's order file with the scenario it names: its notes come back.
 * @param {Uint8Array} orders
 * @param {string} name
 * @param {string|null} speed
 */
export async function runLinked(orders, name, speed) {
  const found = await find(name);
  if (found) {
    current = found;
    await start({data: orders, name: null}, speed);
  }
}

on('state', (/** @type {string} */ s) => {
  if (s === 'idle')
    current = null;  // 再来一次: the next run is another file's
  showNotes();
});
on('language', () => {
  showGallery();
  showNotes();
});
if (!mustServe)
  readIndexOnce().then(showGallery, () => {});
