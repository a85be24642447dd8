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
  const decoder = new TextDecoder();
  let out = '', sent = 0, errBytes = [];
  const outBytes = [];
  const flushLines = (all) => {
    if (outBytes.length) {
      out += decoder.decode(new Uint8Array(outBytes.splice(0)), {stream: true});
    }
    const end = all ? out.length : out.lastIndexOf('\n') + 1;
    if (end > sent) {
      postMessage({id: job.id, out: out.slice(sent, end)});
      sent = end;
    }
  };
  const instance = await createTakeawayBatch({
    noInitialRun: true,
    thisProgram: 'takeaway-batch',
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(module, imports).then((i) => receive(i, module));
      return {};
    },
    preRun: [(m) => {
      // Byte by byte, as a terminal gets them: the CSV's and the order file's
      // bytes as the program writes them.
      m.FS.init(() => null, (b) => {
        if (b !== null) {
          outBytes.push(b);
          if (b === 10 && job.sweep)
            flushLines(false);
        }
      }, (b) => {
        if (b !== null)
          errBytes.push(b);
      });
      // The program's messages in the page's language, chosen by the
      // locale's name as a terminal's would choose them.
      m.ENV.LANG = job.lang === 'zh' ? 'zh_CN.UTF-8' : 'en_US.UTF-8';
    }],
  });
  const status = instance.callMain(args(job));
  if (job.sweep)
    flushLines(true);
  else
    out += decoder.decode(new Uint8Array(outBytes));
  out += decoder.decode();
  const err = new TextDecoder().decode(new Uint8Array(errBytes)).split('\n').filter((l) => l);
  return {status, out, err};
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
