// The ways into a run: the start screen's choices (the demo, an order file
// chosen or dropped, orders by mouse), an order file named in the address,
// and 再来一次 back to the start screen.
import {$} from './dom.js';
import {fetchBytes, FetchFailure, mustServe} from './files.js';
import {chosenSpeed, resetSpeed} from './pace.js';
import {refuse, resetRun, start} from './program.js';
import {begin, run, setState} from './run.js';
import {setNotice} from './states.js';
import {words} from './words.js';

const body = document.body;

// folder: the browser says the dropped thing is a folder.
/**
 * @param {File} file
 * @param {boolean} [folder]
 */
async function runFile(file, folder) {
  resetRun();
  if (folder) {
    refuse(() => words.folder(file.name));
    return;
  }
  setNotice(() => words.loading(file.name), null);
  setState('loading');
  let data;
  try {
    data = new Uint8Array(await file.arrayBuffer());
  } catch {
    // The browser's reason is its own, in its own language.
    refuse(() => words.unreadable(file.name));
    return;
  }
  await start({data: data, name: file.name}, chosenSpeed());
}

// The order file from the page's own origin, never from another one:
// neither named directly nor reached through a redirect.
/** @param {string} url */
async function fetchOrders(url) {
  let target;
  try {
    target = new URL(url, location.href);
  } catch {
    refuse(words.badUrl(url));
    return null;
  }
  if (target.origin !== location.origin) {
    refuse(words.otherOrigin(url));
    return null;
  }
  try {
    // By the name as given, which a page with its files built in knows them by.
    return await fetchBytes(url, {cache: 'no-cache', redirect: 'manual', mode: 'same-origin'});
  } catch (e) {
    if (!(e instanceof FetchFailure))
      throw e;
    refuse(e.kind === 'redirect' ? words.redirected(url)
           : e.kind === 'http' ? words.httpFailed(url, e.message) : words.fetchFailed(url, e.message));
    return null;
  }
}

/**
 * @param {string} url
 * @param {string|null} speed
 */
export async function runUrl(url, speed) {
  resetRun();
  setNotice(() => words.loading(url), null);
  setState('loading');
  const data = await fetchOrders(url);
  if (data)
    await start({data: data, name: null}, speed);
}

$('demo').addEventListener('click', () => begin() && runUrl('sales.txt', chosenSpeed()));
$('mouse').addEventListener('click', () => begin() && start(null, chosenSpeed()));
$('open').addEventListener('click', () => $('file').click());
$('file').addEventListener('change', (e) => {
  const input = /** @type {HTMLInputElement} */ (e.target);
  const f = input.files && input.files[0];
  input.value = '';
  if (f && begin())
    runFile(f);
});

document.addEventListener('dragover', (e) => {
  if (run.state !== 'idle')
    return;
  e.preventDefault();
  body.classList.add('dragging');
});
document.addEventListener('dragleave', () => body.classList.remove('dragging'));
document.addEventListener('drop', (e) => {
  body.classList.remove('dragging');
  if (run.state !== 'idle' || !e.dataTransfer)
    return;
  e.preventDefault();
  const f = e.dataTransfer.files[0];
  const item = e.dataTransfer.items && e.dataTransfer.items[0];
  const entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
  if (f && !mustServe && begin())
    runFile(f, !!(entry && entry.isDirectory));
});

$('again').addEventListener('click', () => {
  history.replaceState(null, '', location.pathname);
  resetRun();
  resetSpeed();
  setState('idle');
});
