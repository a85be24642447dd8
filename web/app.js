// The page around the program: the start screen, the report panel, the chart,
// the pace controls and the prompt at the end. Each run is a fresh instance of
// the program (createTakeaway), so that no static value outlives its run.
'use strict';

(function() {
  // The C++ code's numbers and names, from the build's shared.js.
  const WIDTH = TAKEAWAY_SHARED.width, HEIGHT = TAKEAWAY_SHARED.height;
  const PICTURES = TAKEAWAY_SHARED.pictures;

  const $ = (id) => document.getElementById(id);
  const body = document.body;
  const report = $('report'), messages = $('messages');
  const speedSelect = $('speed'), pauseButton = $('pause'), againButton = $('again');

  let program = null;  // the running instance
  const tools = window.takeawayTools || {};  // tools.js: exports, sharing, step and seek
  let paused = false;

  function setState(s) {
    body.dataset.state = s;
    $('start').hidden = s !== 'idle';
    $('prompt').hidden = s !== 'waiting-key';
    againButton.hidden = s !== 'ended' && s !== 'refused';
  }

  // --- the canvas's size --------------------------------------------------

  // 1 x when the canvas fits beside the side panel, or above it on a narrow
  // window; smaller only when the window is; whole multiples when there is
  // room for them.
  function fit() {
    const gap = 12, side = 520;
    const w = document.documentElement.clientWidth, h = window.innerHeight;
    let scale;
    if (w >= WIDTH + side + 3 * gap)
      scale = Math.min((w - side - 3 * gap) / WIDTH, (h - 2 * gap) / HEIGHT);
    else
      scale = (w - 2 * gap) / WIDTH;
    scale = scale >= 1 ? Math.floor(scale) : Math.max(scale, 0.1);
    const canvas = $('screen');
    canvas.style.width = Math.round(WIDTH * scale) + 'px';
    canvas.style.height = Math.round(HEIGHT * scale) + 'px';
    canvas.classList.toggle('smooth', scale < 1);
  }
  window.addEventListener('resize', fit);
  $('screen').width = WIDTH;
  $('screen').height = HEIGHT;
  $('prompt').textContent = TAKEAWAY_SHARED.prompt;
  fit();

  // --- the report panel ---------------------------------------------------

  // The text grows at the end of one text node. Every CHUNK characters or so,
  // at a line's end, the next text node starts in a block of its own: the
  // browser then lays out only the newest block, where one node of a long
  // run's every line would be laid out whole at each append (173 ms an
  // append at 20000 lines, against 1.2 ms in blocks, in headless Chromium).
  // textContent stays the output itself: literal line feeds, no <br>.
  const CHUNK = 16384;
  let reportText = null, chunkSize = 0;

  function newChunk() {
    const block = document.createElement('span');
    block.className = 'chunk';
    reportText = document.createTextNode('');
    block.appendChild(reportText);
    report.appendChild(block);
    chunkSize = 0;
  }
  let decoder = null, pending = [], flushQueued = false;

  function clearReport() {
    report.textContent = '';
    newChunk();
    messages.textContent = '';
    decoder = new TextDecoder('utf-8');
    pending = [];
  }

  function appendReport(text) {
    if (!text)
      return;
    const atBottom = report.scrollHeight - report.scrollTop - report.clientHeight < 4;
    const end = chunkSize + text.length > CHUNK ? text.lastIndexOf('\n') + 1 : 0;
    if (end > 0) {
      reportText.appendData(text.slice(0, end));
      newChunk();
      text = text.slice(end);
    }
    reportText.appendData(text);
    chunkSize += text.length;
    if (atBottom)
      report.scrollTop = report.scrollHeight;
  }

  // Standard output arrives a byte at a time; it is decoded and shown once
  // the program yields, or at once when the page needs it complete.
  function outByte(b) {
    if (b === null || b === undefined)
      return;
    pending.push(b);
    if (!flushQueued) {
      flushQueued = true;
      queueMicrotask(flushOut);
    }
  }

  function flushOut() {
    flushQueued = false;
    if (!pending.length)
      return;
    const text = decoder.decode(new Uint8Array(pending), {stream: true});
    pending = [];
    appendReport(text);
  }

  // Standard error, a line at a time: warnings, shown apart from the report.
  let errBytes = [], errLines = [];
  function errByte(b) {
    if (b === null || b === undefined)
      return;
    if (b !== 10) {
      errBytes.push(b);
      return;
    }
    const line = new TextDecoder('utf-8').decode(new Uint8Array(errBytes));
    errBytes = [];
    errLines.push(line);
    messages.appendChild(document.createTextNode(line + '\n'));
  }

  // --- the chart ----------------------------------------------------------

  let chart = null, series = null, drawQueued = false;

  function resetChart() {
    series = [[], [], [], [], []];  // time, money, accepted, completed, overdue
    const el = $('chart');
    el.textContent = '';
    if (typeof uPlot === 'undefined')
      return;
    chart = new uPlot({
      width: Math.max(300, el.clientWidth || 500),
      height: 200,
      scales: {x: {time: false}},
      axes: [{}, {scale: '钱', label: '钱'}, {scale: '单', label: '单数', side: 1, grid: {show: false}}],
      series: [
        {label: '时间'},
        {label: '钱', scale: '钱', stroke: '#d08a00', width: 2},
        {label: '接单数', scale: '单', stroke: '#3a8fd8'},
        {label: '完成数', scale: '单', stroke: '#2a9a4a'},
        {label: '超时数', scale: '单', stroke: '#c23b3b'},
      ],
    }, series, el);
    window.takeawayChart = chart;
  }

  // Each tick's values, as the program's record of the tick gives them.
  window.addEventListener('takeaway-tick', (e) => {
    const r = e.detail;
    [r.time, r.money, r.accepted, r.completed, r.fined].forEach((v, i) => series[i].push(v));
    if (chart && !drawQueued) {
      drawQueued = true;
      requestAnimationFrame(() => {
        drawQueued = false;
        chart.setData(series);
      });
    }
  });

  // --- the pace -----------------------------------------------------------

  function chosenSpeed() {
    return speedSelect.value;
  }

  // Shows a speed that is not in the list as an option of its own.
  function showSpeed(text) {
    const v = Number(text);
    if (!Number.isFinite(v))
      return;  // the kit says what is wrong with it, and keeps its own pace
    for (const o of speedSelect.options)
      if (Number(o.value) === v) {
        speedSelect.value = o.value;
        return;
      }
    const o = document.createElement('option');
    o.value = text;
    o.textContent = text + ' ×';
    speedSelect.appendChild(o);
    speedSelect.value = text;
  }

  speedSelect.addEventListener('change', () => {
    if (program)
      program._web_set_speed(Number(chosenSpeed()));
  });

  function showPaused(p) {
    paused = p;
    pauseButton.textContent = p ? '继续' : '暂停';
    pauseButton.setAttribute('aria-pressed', String(p));
  }

  // The kit's pace can change from its own keys too: the controls follow it.
  function syncPace() {
    if (!program)
      return;
    showPaused(program._web_paused() !== 0);
    showSpeed(String(program._web_speed()));
  }

  pauseButton.addEventListener('click', () => {
    showPaused(!paused);
    if (program)
      program._web_set_paused(paused ? 1 : 0);
  });

  // --- the key press at the end -------------------------------------------

  let endWait = null;  // stops listening for the key, when a new run replaces this one

  function waitKey() {
    flushOut();
    setState('waiting-key');
    return new Promise((resolve) => {
      endWait = () => {
        document.removeEventListener('keydown', done, true);
        document.removeEventListener('pointerdown', done, true);
        endWait = null;
      };
      const done = (e) => {
        e.preventDefault();
        e.stopPropagation();  // the key ends the wait and does nothing else
        endWait();
        setState('running');
        resolve();
      };
      document.addEventListener('keydown', done, true);
      document.addEventListener('pointerdown', done, true);
    });
  }

  // --- a run ----------------------------------------------------------------

  let pictures = null;  // fetched once, written into every instance

  async function fetchPictures() {
    if (!pictures)
      pictures = await Promise.all(PICTURES.map(async (name) => {
        const r = await fetch(name);
        return [name, r.ok ? new Uint8Array(await r.arrayBuffer()) : null];
      }));
    return pictures;
  }

  function refuse(text) {
    starting = false;
    appendReport(text + '\n');
    setState('refused');
  }

  // A fresh canvas for every run: the old instance's listeners go with the old one.
  function freshCanvas() {
    const old = $('screen'), c = document.createElement('canvas');
    c.id = 'screen';
    c.width = WIDTH;
    c.height = HEIGHT;
    old.replaceWith(c);
    fit();
  }

  // orders: the bytes of sales.txt, or null for mouse mode.
  let runs = 0;
  let starting = false;  // from the choice of a way in to the program's end
  async function run(orders, speed) {
    const id = ++runs;
    starting = true;
    let done = false;
    const finish = (status) => {
      if (!done && id === runs) {
        done = true;
        ended(status);
      }
    };
    clearReport();
    resetChart();
    freshCanvas();
    errBytes = [];
    errLines = [];
    showPaused(false);
    setState('running');
    let files, instance;
    try {
      files = await fetchPictures();
      instance = await createTakeaway({
        noInitialRun: true,
        waitKey: waitKey,
        // After the kit's own call has returned: the kit sets its title with a lock held.
        onKitTitle: () => queueMicrotask(syncPace),
        // exit() from anywhere in the program (the kit ends the process so when
        // its window fails) ends the run as main's return would.
        quit: (status, toThrow) => {
          finish(status);
          throw toThrow;
        },
        preRun: [(m) => {
          m.FS.init(() => null, outByte, errByte);
          for (const [name, data] of files)
            if (data)
              m.FS.writeFile(name, data);
          if (orders)
            m.FS.writeFile('sales.txt', orders);
          m.ENV.TAKEAWAY_SPEED = speed;
        }],
      });
    } catch (e) {
      if (id === runs) {
        program = null;
        refuse('无法载入程序：' + e);
      }
      return;
    }
    if (id !== runs)
      return;  // a newer run took the page while this one loaded
    program = instance;
    // argv as a shell gives it: the program's name, the tools' options, then the end.
    const args = ['takeaway'].concat(tools.argv ? tools.argv(orders) : []);
    const argv = program._malloc(4 * (args.length + 1));
    args.forEach((a, i) => program.HEAP32[(argv >> 2) + i] = program.allocateUTF8(a));
    program.HEAP32[(argv >> 2) + args.length] = 0;
    if (tools.starting)
      tools.starting(program, orders);
    finish(await program.ccall('main', 'number', ['number', 'number'], [args.length, argv], {async: true}));
  }

  // A fresh run of a scenario in place of the one on the page (a jump to a
  // tick): the old instance is stopped where it is, its wait for a key too.
  window.takeawayPage = {
    rerun: (orders) => {
      if (endWait)
        endWait();
      if (program)
        try {
          program.abort();
        } catch (e) {
          // abort() ends the instance by throwing; it is meant
        }
      program = null;
      starting = false;
      if (begin())
        run(orders, chosenSpeed());
    },
  };

  function ended(status) {
    flushOut();
    program = null;
    starting = false;
    if (status === 0) {
      setState('ended');
    } else {
      // The program refused the order file: its message is the last line of
      // standard error, and it belongs in the report, as in the terminal.
      const why = errLines.pop();
      if (why !== undefined) {
        messages.removeChild(messages.lastChild);
        appendReport(why + '\n');
      }
      setState('refused');
    }
  }

  // One run at a time: a second choice while one starts is ignored.
  function begin() {
    if (starting)
      return false;
    starting = true;
    return true;
  }

  async function runFile(file) {
    const data = new Uint8Array(await file.arrayBuffer());
    await run(data, chosenSpeed());
  }

  async function runUrl(url, speed) {
    clearReport();
    let target;
    try {
      target = new URL(url, location.href);
    } catch (e) {
      refuse('订单文件的地址 “' + url + '” 无效');
      return;
    }
    if (target.origin !== location.origin) {
      refuse('订单文件 ' + url + ' 不在本站：只能读取本站的文件');
      return;
    }
    let response;
    try {
      response = await fetch(target, {cache: 'no-cache'});
    } catch (e) {
      refuse('无法读取订单文件 ' + url + '：' + e.message);
      return;
    }
    if (!response.ok) {
      refuse('无法读取订单文件 ' + url + '：HTTP ' + response.status + ' ' + response.statusText);
      return;
    }
    await run(new Uint8Array(await response.arrayBuffer()), speed);
  }

  // --- the start screen -----------------------------------------------------

  $('demo').addEventListener('click', () => begin() && runUrl('sales.txt', chosenSpeed()));
  $('mouse').addEventListener('click', () => begin() && run(null, chosenSpeed()));
  $('open').addEventListener('click', () => $('file').click());
  $('file').addEventListener('change', (e) => {
    const f = e.target.files[0];
    e.target.value = '';
    if (f && begin())
      runFile(f);
  });

  document.addEventListener('dragover', (e) => {
    if (body.dataset.state !== 'idle')
      return;
    e.preventDefault();
    body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => body.classList.remove('dragging'));
  document.addEventListener('drop', (e) => {
    body.classList.remove('dragging');
    if (body.dataset.state !== 'idle')
      return;
    e.preventDefault();
    const f = e.dataTransfer.files[0];
    if (f && begin())
      runFile(f);
  });

  againButton.addEventListener('click', () => {
    history.replaceState(null, '', location.pathname);
    clearReport();
    resetChart();
    setState('idle');
  });

  // --- the test contract: ?orders=URL&speed=N, ?mode=mouse&speed=N ----------

  clearReport();
  resetChart();
  const params = new URLSearchParams(location.search);
  const speed = params.get('speed');
  if (speed !== null)
    showSpeed(speed);
  const shared = tools.sharedScenario ? tools.sharedScenario() : null;  // #orders=… in the address
  if (shared && shared.speed !== null)
    showSpeed(shared.speed);
  if (shared && begin()) {
    if (shared.error)
      refuse(shared.error);
    else
      run(shared.orders, shared.speed !== null ? shared.speed : chosenSpeed());
  } else if (params.has('orders') && begin())
    runUrl(params.get('orders'), speed !== null ? speed : chosenSpeed());
  else if (params.get('mode') === 'mouse' && begin())
    run(null, speed !== null ? speed : chosenSpeed());
  else
    setState('idle');
})();
