// The key press at the end of a run: the program waits for it at its
// prompt, and the first key or click anywhere on the page ends the wait.
import {flushOut} from './report.js';
import {run, setState} from './run.js';

/** @type {(() => void)|null} stops listening for the key */
let endWait = null;

// The program's Module.waitKey.
export function waitKey() {
  flushOut();
  setState('waiting-key');
  // No tick is left for a pause to hold or a jump to reach: the title
  // says so, as the pace controls do.
  if (run.program)
    run.program._web_pace_done();
  return new Promise((resolve) => {
    /** @param {Event} e */
    const done = (e) => {
      // A panel apart from the run (the load experiment) keeps its own keys and clicks.
      if (e.target instanceof Element && e.target.closest('[data-apart]'))
        return;
      e.preventDefault();
      e.stopPropagation();  // the key ends the wait and does nothing else
      stopWaiting();
      setState('running');
      resolve(undefined);
    };
    endWait = () => {
      document.removeEventListener('keydown', done, true);
      document.removeEventListener('pointerdown', done, true);
      endWait = null;
    };
    document.addEventListener('keydown', done, true);
    document.addEventListener('pointerdown', done, true);
  });
}

// A new run replaces this one: its wait goes with it.
export function stopWaiting() {
  if (endWait)
    endWait();
}
