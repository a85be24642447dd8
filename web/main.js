// The page around the program: each part is a module of one idea over the
// one run state (run.js); this one puts them together and starts what the
// address asks for.
//
// The test contract: ?orders=URL&speed=N, ?mode=mouse&speed=N,
// ?scenario=NAME&speed=N, #orders=DATA&scenario=NAME&speed=N&seek=N
// (docs/page-contract.md).
import {$} from './dom.js';
import './caps.js';
import './status.js';
import './banner.js';
import './help.js';
import './seek.js';
import './exports.js';
import './progress.js';
import './drags.js';
import './model.js';
import './experiment.js';
import './rewind.js';
import {mustServe} from './files.js';
import {fit} from './layout.js';
import {resetSpeed} from './pace.js';
import {compile, fetchPictures, refuse, resetRun, start} from './program.js';
import {begin, on, setState} from './run.js';
import {runLinked, runScenario} from './scenarios.js';
import {sharedScenario} from './share.js';
import {runUrl} from './start.js';
import {chooseLanguage, firstLanguage, lang, setLanguage} from './words.js';

const canvas = /** @type {HTMLCanvasElement} */ (document.getElementById('screen'));
canvas.width = TAKEAWAY_SHARED.width;
canvas.height = TAKEAWAY_SHARED.height;

// The labels' sizes change with the language: the layout follows, once
// every part has relabelled its own.
on('language', fit);
$('lang').addEventListener('click', () => {
  chooseLanguage(lang === 'zh' ? 'en' : 'zh');
});
setLanguage(firstLanguage());

if (!mustServe) {
  fetchPictures();
  compile();
}
resetRun();
let speed = resetSpeed();
const params = new URLSearchParams(location.search);
const shared = sharedScenario();  // #orders=… in the address
if (shared && shared.speed !== null)
  speed = resetSpeed(shared.speed);
if (mustServe)
  setState('idle');
else if (shared && begin()) {
  if (shared.error)
    refuse(shared.error);
  else if (shared.orders && shared.scenario)
    runLinked(shared.orders, shared.scenario, speed);
  else if (shared.orders)
    start({data: shared.orders, name: null}, speed);
} else if (params.has('scenario') && begin())
  runScenario(/** @type {string} */ (params.get('scenario')), speed);
else if (params.has('orders') && begin())
  runUrl(/** @type {string} */ (params.get('orders')), speed);
else if (params.get('mode') === 'mouse' && begin())
  start(null, speed);
else
  setState('idle');
