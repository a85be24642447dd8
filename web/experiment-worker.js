// takeaway-batch in a Web Worker: the page's load experiment (--sweep) and
// its order generator (--generate) run here, so that a run on the page goes
// on while they work.
//
// Messages in:
//   {wasm: bytes}  the batch's WebAssembly (takeaway-batch.wasm), sent once
//                  by the page before any job; compiled here once.
//   {id, lang, sweep: {loads: "A..B", seeds, seed, span}}  (each optional)
//   {id, lang, generate: {count, perTick, seed, span}}     (count required)
// Messages out, for a job id:
//   {id, out: text}   a sweep's CSV rows as each run ends, whole lines
//   {id, done: {status, out, err}}  at the end: main's status, the whole of
//                     standard output and standard error's lines
//   {id, failed: message}  the program could not be started at all
//
// The worker's script is this file alone (then it loads takeaway-batch.js
// from its own folder) or takeaway-batch.js followed by this file.
'use strict';

if (typeof createTakeawayBatch === 'undefined')
  importScripts('takeaway-batch.js');

let compiled = null;  // a promise of the WebAssembly.Module

// A stream's bytes as they come, in a buffer that doubles as it fills: a
// long sweep's CSV is tens of bytes a run.
function sink() {
  let bytes = new Uint8Array(4096), n = 0;
  return {
    push(/** @type {number} */ b) {
      if (n === bytes.length) {
        const more = new Uint8Array(2 * n);
        more.set(bytes);
        bytes = more;
      }
      bytes[n++] = b;
    },
    get length() {
      return n;
    },
    text(from = 0) {
      return new TextDecoder().decode(bytes.subarray(from, n));
    },
  };
}

// The job's arguments, as a shell would give them to takeaway-batch. Values
// go as the page's fields hold them: the program's own rules judge them.
function args(job) {
  const list = [];
  const add = (option, value) => {
    if (value !== undefined && value !== null && value !== '')
      list.push(option, String(value));
  };
  if (job.sweep) {
    list.push('--sweep');
    add('--loads', job.sweep.loads);
    add('--seeds', job.sweep.seeds);
    add('--seed', job.sweep.seed);
    add('--span', job.sweep.span);
  } else {
    add('--generate', job.generate.count);
    add('--per-tick', job.generate.perTick);
    add('--seed', job.generate.seed);
    add('--span', job.generate.span);
  }
  return list;
}

// One run of main in a fresh instance: a run leaves the program's tables
// behind it, so no instance runs twice.
async function run(job) {
  const module = await compiled;
  const out = sink(), err = sink();
  let posted = 0;  // the bytes of a sweep's rows posted so far
  /** @type {(e: any) => void} */
  let failed = () => {};
  const broken = new Promise((resolve, reject) => {
    failed = reject;
  });
  const instance = await Promise.race([broken, createTakeawayBatch({
    noInitialRun: true,
    thisProgram: 'takeaway-batch',
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(module, imports).then((i) => receive(i, module), failed);
      return {};
    },
    preRun: [(m) => {
      // Byte by byte, as a terminal gets them: the CSV's and the order file's
      // bytes as the program writes them.
      m.FS.init(() => null, (b) => {
        if (b === null)
          return;
        out.push(b);
        if (b === 10 && job.sweep) {
          postMessage({id: job.id, out: out.text(posted)});
          posted = out.length;
        }
      }, (b) => {
        if (b !== null)
          err.push(b);
      });
      // The program's messages in the page's language, chosen by the
      // locale's name as a terminal's would choose them.
      m.ENV.LANG = job.lang === 'zh' ? 'zh_CN.UTF-8' : 'en_US.UTF-8';
    }],
  })]);
  const status = instance.callMain(args(job));
  return {status, out: out.text(), err: err.text().split('\n').filter((l) => l)};
}

onmessage = (event) => {
  const job = event.data;
  if (job.wasm) {
    compiled = WebAssembly.compile(job.wasm);
    compiled.catch(() => {});  // reported with the first job that needs it
    return;
  }
  if (!compiled) {
    postMessage({id: job.id, failed: 'the batch program\'s WebAssembly was not given'});
    return;
  }
  run(job).then((done) => postMessage({id: job.id, done}),
                (e) => postMessage({id: job.id, failed: String(e && e.message ? e.message : e)}));
};
