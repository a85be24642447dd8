// The model view over the canvas, as I shows it in the window: the program
// draws it over its frames, never into them. Off at first; a setting that
// holds from run to run.
import {on, run} from './run.js';
import {modelButton, onShow} from './toolbar.js';
import {words} from './words.js';

let modelOn = false;

/** @param {any} program */
function apply(program) {
  if (program)
    program._web_set_model(modelOn ? 1 : 0);
}

modelButton.addEventListener('click', () => {
  modelOn = !modelOn;
  modelButton.setAttribute('aria-pressed', String(modelOn));
  apply(run.program);  // over a paused frame at once, else from the next frame
});
// A fresh instance takes it before its main: from its first frame of the town.
on('start', () => apply(run.program));

onShow(() => {
  modelButton.disabled = run.state !== 'running';
});
on('language', () => {
  modelButton.textContent = words.model;
});
