// 重新开始 and 上一步 in the tools' bar: the file on the page played again
// from tick 0 at the speed chosen, and a jump to the end of the tick before
// the one the canvas shows. A mouse session has no file to play again.
import {element} from './dom.js';
import {chosenSpeed} from './pace.js';
import {rerun} from './program.js';
import {on, run} from './run.js';
import {onCanvas} from './progress.js';
import {jumpTo} from './seek.js';
import {onShow, stepButton} from './toolbar.js';
import {words} from './words.js';

const restart = /** @type {HTMLButtonElement} */ (element('button', {id: 'restart', type: 'button', disabled: ''}));
const stepBack = /** @type {HTMLButtonElement} */ (element('button', {id: 'step-back', type: 'button', disabled: ''}));
stepButton.before(restart, stepBack);

const file = () => (run.kept ? run.kept.bytes : null);

restart.addEventListener('click', () => {
  const bytes = file();
  if (bytes)
    rerun(bytes, chosenSpeed());
});

// The tick the canvas shows, when the run stands still there: paused, or
// at its end (the prompt, or after it).
function standing() {
  const d = onCanvas();
  if (!d || !file())
    return null;
  const still = (run.state === 'running' && run.paused) || run.state === 'waiting-key' || run.state === 'ended' ||
                d.ended;  // the key at the prompt pressed: the run is ending
  return still ? d.time : null;
}

stepBack.addEventListener('click', () => {
  const t = standing();
  if (t !== null && t >= 1)
    jumpTo(t - 1);
});

onShow(() => {
  const unstarted = run.state === 'idle' || run.state === 'loading' || (run.state === 'refused' && !run.last);
  const mouse = run.kept ? !run.kept.bytes : run.state === 'running' && !run.orders;
  restart.hidden = stepBack.hidden = mouse;
  restart.disabled = mouse || unstarted || !file();
  const t = standing();
  stepBack.disabled = mouse || unstarted || t === null || t < 1;
});

on('language', () => {
  restart.textContent = words.restart;
  stepBack.textContent = words.stepBack;
});
