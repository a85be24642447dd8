// takeaway-batch in its Web Worker (experiment-worker.js), for the load
// experiment and the generator: one worker for the page, made when a job
// first needs it and given the batch's WebAssembly once. Stopping a job ends
// the worker; the next job makes a fresh one.
import {fetchBytes, workerUrl} from './files.js';
import {lang} from './words.js';

/**
 * @typedef {{status: number, out: string, err: string[]}} BatchDone
 * @typedef {{loads?: string, seeds?: string, seed?: string, span?: string}} SweepJob
 * @typedef {{count: string, perTick?: string, seed?: string, span?: string}} GenerateJob
 * @typedef {{resolve: (d: BatchDone) => void, reject: (e: Error) => void, onOut: ((text: string) => void)|null}} Pending
 */

/** A job ended by stopBatch: no failure of the program's. */
export class Stopped extends Error {}

/** @type {Promise<Worker>|null} */
let worker = null;
let jobs = 0;
/** @type {Map<number, Pending>} */
const pending = new Map();

/** @param {Error} e */
function failAll(e) {
  for (const p of pending.values())
    p.reject(e);
  pending.clear();
}

/** @returns {Promise<Worker>} */
function ready() {
  if (worker)
    return worker;
  const w = new Worker(workerUrl('experiment-worker.js'));
  w.onmessage = (e) => {
    const m = e.data, p = pending.get(m.id);
    if (!p)
      return;
    if (m.out !== undefined) {
      if (p.onOut)
        p.onOut(m.out);
      return;
    }
    pending.delete(m.id);
    if (m.done)
      p.resolve(m.done);
    else
      p.reject(new Error(m.failed));
  };
  // Its script did not load or threw: every job waiting on it fails, and
  // the next one tries a fresh worker.
  w.onerror = (e) => {
    e.preventDefault();
    if (worker === made)
      stopBatch(new Error(e.message || 'experiment-worker.js did not start'));
  };
  const made = worker = fetchBytes('takeaway-batch.wasm').then((bytes) => {
    w.postMessage({wasm: bytes}, [bytes.buffer]);
    return w;
  }, (e) => {
    w.terminate();
    if (worker === made)
      worker = null;
    throw new Error('takeaway-batch.wasm: ' + (e instanceof Error ? e.message : String(e)));
  });
  return worker;
}

/**
 * Runs takeaway-batch on a job in the worker; onOut gets a sweep's rows as
 * each run ends.
 * @param {{sweep: SweepJob}|{generate: GenerateJob}} job
 * @param {((text: string) => void)|null} [onOut]
 * @returns {Promise<BatchDone>}
 */
export async function runBatch(job, onOut) {
  const w = await ready();
  const id = ++jobs;
  return new Promise((resolve, reject) => {
    pending.set(id, {resolve, reject, onOut: onOut || null});
    w.postMessage({id, lang, ...job});
  });
}

/**
 * Ends the worker and every job in it.
 * @param {Error} [why] what the jobs fail with (Stopped when not given)
 */
export function stopBatch(why) {
  const w = worker;
  worker = null;
  if (w)
    w.then((x) => x.terminate(), () => {});
  failAll(why || new Stopped());
}
