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

  // --- the page's own words -----------------------------------------------

  // The page's labels only: the report and the program's messages stay as
  // the program writes them.
  const TEXT = {
    zh: {
      title: '外卖',
      intro: '九乘九的小镇，骑手在路上取餐送餐。选一种方式开始：',
      demo: '演示订单',
      open: '打开订单文件…',
      mouse: '鼠标派单',
      hint: '也可以把订单文件拖到这个页面上。鼠标派单：从一座房子（餐馆）拖到另一座房子（食客）。',
      pause: '暂停',
      resume: '继续',
      speed: '速度',
      fastest: '最快',
      again: '再来一次',
      other: 'English',
      screen: '小镇和骑手的动画',
      chart: '钱、接单数、完成数和超时数随时间的变化',
      series: ['时间', '钱', '接单数', '完成数', '超时数'],
      count: '单数',
      status: (t, m) => '时间：' + t + '，钱：' + m,
      dropped: (n) => '（前面的 ' + n + ' 行不再显示）',
      noChart: '图表无法显示：',
      noLibrary: '图表库没有载入',
      badUrl: (u) => '订单文件的地址 “' + u + '” 无效',
      otherOrigin: (u) => '订单文件 ' + u + ' 不在本站：只能读取本站的文件',
      redirected: (u) => '订单文件 ' + u + ' 被转到了别的地址：只能读取本站的文件，不跟随转址',
      fetchFailed: (u, why) => '无法读取订单文件 ' + u + '：' + why,
      httpFailed: (u, s) => '无法读取订单文件 ' + u + '：HTTP ' + s,
      tooBig: (n, max) => '订单文件 ' + n + ' 太大：页面只读 ' + max + ' 以内的文件',
      noProgram: '无法载入程序：',
      mouseSpeed: (s) => '鼠标派单没有终点，最快 16 ×：速度 ' + s + ' 改为 16 ×',
      report: '报告',
      loading: (u) => '正在读取订单文件 ' + u + '…',
      refusedFile: '订单文件没有被接受，程序没有开始。',
      programSays: '程序的消息：',
      stopped: '程序出错停止了。',
      folder: (n) => '“' + n + '” 是一个文件夹：请拖入或选择一个订单文件',
      unreadable: (n) => '无法读取订单文件 ' + n + '：浏览器不允许读取它（它可能已被移走、改名或没有读取权限）',
      mustServe: '这个页面要从网页服务器打开，不能直接从文件打开（浏览器不让页面读取它旁边的文件）。' +
          '请在项目的文件夹里运行 tools/web-serve.sh，或者用任何静态网页服务器提供这个文件夹，' +
          '再用浏览器打开服务器给出的地址。',
    },
    en: {
      title: 'Takeaway',
      intro: 'A nine-by-nine town where riders fetch and deliver meals. Choose how to start:',
      demo: 'Demo orders',
      open: 'Open an order file…',
      mouse: 'Orders by mouse',
      hint: 'You can also drop an order file on this page. Orders by mouse: drag from one house ' +
          '(the restaurant) to another (the diner).',
      pause: 'Pause',
      resume: 'Resume',
      speed: 'Speed',
      fastest: 'Fastest',
      again: 'Again',
      other: '中文',
      screen: 'The town and its riders, animated',
      chart: 'Money, orders accepted, completed and fined over time',
      series: ['Time', 'Money', 'Accepted', 'Completed', 'Fined'],
      count: 'Orders',
      status: (t, m) => 'Time ' + t + ', money ' + m,
      dropped: (n) => '(the first ' + n + ' lines are no longer shown)',
      noChart: 'The chart cannot be shown: ',
      noLibrary: 'the chart library did not load',
      badUrl: (u) => 'The order file address "' + u + '" is not valid',
      otherOrigin: (u) => 'The order file ' + u + ' is not on this site: only this site\'s files are read',
      redirected: (u) => 'The order file ' + u + ' redirects elsewhere: only this site\'s files are ' +
          'read, and redirects are not followed',
      fetchFailed: (u, why) => 'Cannot read the order file ' + u + ': ' + why,
      httpFailed: (u, s) => 'Cannot read the order file ' + u + ': HTTP ' + s,
      tooBig: (n, max) => 'The order file ' + n + ' is too large: the page reads files up to ' + max,
      noProgram: 'Cannot load the program: ',
      mouseSpeed: (s) => 'Orders by mouse never end, so 16 × is the fastest: speed ' + s +
          ' is taken as 16 ×',
      report: 'Report',
      loading: (u) => 'Reading the order file ' + u + '…',
      refusedFile: 'The order file was refused: the program did not start.',
      programSays: 'The program says:',
      stopped: 'The program stopped on an error.',
      folder: (n) => '"' + n + '" is a folder: drop or choose an order file',
      unreadable: (n) => 'Cannot read the order file ' + n + ': the browser does not let the page ' +
          'read it (it may have been moved, renamed or be unreadable)',
      mustServe: 'This page must be opened from a web server, not straight from a file (the ' +
          'browser does not let a page read the files beside it). Run tools/web-serve.sh in the ' +
          'project\'s folder, or serve this folder with any static web server, then open the ' +
          'address it gives.',
    },
  };
  const LANG_KEY = 'takeaway-lang';
  let lang = 'zh';
  const t = (key) => TEXT[lang][key];

  // A choice made with the switch, else the browser's first language; any
  // tag the page cannot read (WebKitGTK gives "C") counts as English.
  function firstLanguage() {
    let saved = null;
    try {
      saved = localStorage.getItem(LANG_KEY);
    } catch (e) {
      // storage refused (a private window): the browser's language, then
    }
    if (saved === 'zh' || saved === 'en')
      return saved;
    const tag = String((navigator.languages && navigator.languages[0]) || navigator.language || '');
    return tag.toLowerCase().startsWith('zh') ? 'zh' : 'en';
  }

  function setLanguage(l) {
    lang = l;
    document.documentElement.lang = l;
    for (const el of document.querySelectorAll('[data-text]'))
      el.textContent = t(el.dataset.text);
    for (const el of document.querySelectorAll('[data-label]'))
      el.setAttribute('aria-label', t(el.dataset.label));
    const other = $('lang');
    other.textContent = t('other');
    other.lang = l === 'zh' ? 'en' : 'zh';
    showPaused(paused);
    showNotice();
    if (mustServe)
      $('served').textContent = t('mustServe');
    if (chart || chartFailed)
      makeChart();
    showStatus(true);
    fit();
  }

  $('lang').addEventListener('click', () => {
    const l = lang === 'zh' ? 'en' : 'zh';
    try {
      localStorage.setItem(LANG_KEY, l);
    } catch (e) {
      // kept for this page only
    }
    setLanguage(l);
  });

  // Opened from a file: the browser lets the page fetch nothing beside it.
  const mustServe = location.protocol === 'file:';
  const choices = [$('demo'), $('open'), $('mouse')];

  function setState(s) {
    const before = body.dataset.state;
    body.dataset.state = s;
    $('start').hidden = s !== 'idle';
    for (const c of choices)
      c.disabled = s !== 'idle' || mustServe;
    $('prompt').hidden = s !== 'waiting-key';
    againButton.hidden = s !== 'ended' && s !== 'refused';
    pauseButton.hidden = !againButton.hidden;
    // The pace belongs to a running program.
    pauseButton.disabled = speedSelect.disabled = s !== 'running';
    if (s !== 'refused' && s !== 'loading')
      notice = null;
    showNotice();
    // No chart before a run has a tick to show.
    const chartOff = s === 'idle' || s === 'loading' || (s === 'refused' && !(series && series[0].length));
    if ($('chart').hidden !== chartOff) {
      $('chart').hidden = chartOff;
      fit();
    }
    // A control that hid itself leaves the focus somewhere useful.
    const lost = !document.activeElement || document.activeElement === body;
    if (s === 'idle' && before !== 'idle' && (lost || document.activeElement === againButton))
      choices[0].focus();
    else if ((s === 'ended' || s === 'refused') && lost)
      againButton.focus();
  }

  // --- the notice over the canvas: a refusal, or the order file on its way ----

  // {text: () => the page's words, program: its message word for word, or null}
  let notice = null;

  function showNotice() {
    const el = $('notice');
    el.hidden = !notice;
    el.textContent = '';
    if (!notice)
      return;
    const words = document.createElement('strong');
    words.textContent = notice.text();
    el.appendChild(words);
    if (notice.program !== null) {
      const says = document.createElement('span');
      says.textContent = t('programSays');
      const text = document.createElement('pre');
      text.className = 'program';
      text.textContent = notice.program;
      el.append(says, text);
    }
  }

  function setNotice(text, program) {
    notice = {text: typeof text === 'function' ? text : () => text, program: program};
    showNotice();
  }

  // --- the layout -----------------------------------------------------------

  // The canvas beside the side panel, or above it with the pace bar right
  // under it, whichever shows it larger; scaled so that the whole canvas and
  // the pace bar fit the window's width and height, by whole multiples when
  // there is room for them.
  const GAP = 12, SIDE_MIN = 340;
  function fitOnce() {
    const w = document.documentElement.clientWidth, h = window.innerHeight;
    const bar = $('pace').offsetHeight;
    const whole = (s) => (s >= 1 ? Math.floor(s) : Math.max(s, 0.1));
    const beside = whole(Math.min((w - SIDE_MIN - 3 * GAP) / WIDTH, (h - 2 * GAP) / HEIGHT));
    const stacked = whole(Math.min((w - 2 * GAP) / WIDTH, (h - 3 * GAP - bar) / HEIGHT));
    const scale = Math.max(beside, stacked);
    body.classList.toggle('stacked', stacked > beside);
    const canvas = $('screen');
    canvas.style.width = Math.floor(WIDTH * scale) + 'px';
    canvas.style.height = Math.floor(HEIGHT * scale) + 'px';
    canvas.classList.toggle('smooth', scale < 1);
  }

  // Again when the first pass changed the page's width (a scroll bar came or
  // went) or the bar's height (it wraps by the width it is given).
  function fit() {
    const w = document.documentElement.clientWidth, bar = $('pace').offsetHeight;
    fitOnce();
    if (document.documentElement.clientWidth !== w || $('pace').offsetHeight !== bar)
      fitOnce();
    if (chart)
      chart.setSize({width: chartWidth(), height: 200});
  }
  window.addEventListener('resize', fit);
  $('screen').width = WIDTH;
  $('screen').height = HEIGHT;
  $('prompt').textContent = TAKEAWAY_SHARED.prompt;  // the program's own words

  // --- the report panel ---------------------------------------------------

  // The text grows at the end of one text node. Every CHUNK characters or so,
  // at a line's end, the next text node starts in a block of its own: the
  // browser then lays out only the newest block, where one node of a long
  // run's every line would be laid out whole at each append. The newest
  // block is laid out again at every frame of a run, so a block is kept
  // small (bench/README.md has the figures).
  // The blocks go into groups of GROUP, each of which the browser skips when
  // it is full and out of view (content-visibility): the panel's layout then
  // costs the same at the report's cap as at its start, where thousands of
  // blocks in a row would be walked at every frame, and a run at no waits
  // would slow down as its report grows (bench/web/report_growth.py).
  // textContent stays the output itself: literal line feeds, no <br>.
  // Past REPORT_MAX characters the oldest groups go, and one line at the top
  // counts the lines no longer shown: a run without an end stays bounded.
  const CHUNK = 2048, GROUP = 32, REPORT_MAX = tools.caps.report;  // tools.js keeps the caps of a run
  let reportText = null, chunkSize = 0, reportSize = 0, droppedLines = 0, droppedNote = null;
  let group = null, groupSize = 0;  // the group being written, and its blocks

  // A full group is skipped while out of view from the frame after next:
  // by then the browser has laid it out whole once and keeps that height for
  // it (a group filled between two frames would otherwise keep a guess, and
  // the panel's height would be wrong by the difference).
  function skipLater(g) {
    requestAnimationFrame(() => requestAnimationFrame(() => g.classList.add('full')));
  }

  function newChunk() {
    if (!group || groupSize === GROUP) {
      if (group)
        skipLater(group);
      group = document.createElement('div');
      group.className = 'group';
      report.appendChild(group);
      groupSize = 0;
    }
    const block = document.createElement('span');
    block.className = 'chunk';
    reportText = document.createTextNode('');
    block.appendChild(reportText);
    group.appendChild(block);
    groupSize++;
    chunkSize = 0;
  }
  let decoder = null, pending = [], flushQueued = false;

  function clearReport() {
    report.textContent = '';
    following = true;
    scrollSeen = false;
    reportSize = droppedLines = 0;
    droppedNote = group = null;
    newChunk();
    messages.textContent = '';
    decoder = new TextDecoder('utf-8');
    pending = [];
  }

  function dropOldest() {
    while (reportSize > REPORT_MAX) {
      const oldest = droppedNote ? droppedNote.nextSibling : report.firstChild;
      if (!oldest || oldest === group)
        return;  // the group being written stays
      const text = oldest.textContent;
      let lines = 0;
      for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1))
        lines++;
      droppedLines += lines;
      reportSize -= text.length;
      oldest.remove();
    }
    if (droppedLines === 0)
      return;
    if (!droppedNote) {
      droppedNote = document.createElement('span');
      droppedNote.className = 'chunk dropped';
      report.insertBefore(droppedNote, report.firstChild);
    }
    droppedNote.textContent = t('dropped')(droppedLines) + '\n';
  }

  // The panel follows the newest line unless the reader has scrolled up;
  // it scrolls once a frame, as laying the text out at every tick's append
  // would halve the pace of a run at no waits.
  let following = true, scrollQueued = false, scrolledTo = 0, scrollSeen = false;
  report.addEventListener('scroll', () => {
    // With the panel about to follow in this frame, the scroll is looked at
    // then: read now, the growing text would be laid out twice a frame.
    if (scrollQueued)
      scrollSeen = true;
    else
      readerScroll();
  });

  function readerScroll() {
    if (report.scrollTop !== scrolledTo)  // the reader's scroll, not the page's own
      following = report.scrollHeight - report.scrollTop - report.clientHeight < 4;
  }

  function followReport() {
    scrollQueued = false;
    if (scrollSeen) {
      scrollSeen = false;
      readerScroll();
    }
    if (following) {
      report.scrollTop = report.scrollHeight;
      scrolledTo = report.scrollTop;
    }
  }

  function appendReport(text) {
    if (!text)
      return;
    const end = chunkSize + text.length > CHUNK ? text.lastIndexOf('\n') + 1 : 0;
    reportSize += text.length;
    if (end > 0) {
      reportText.appendData(text.slice(0, end));
      newChunk();
      text = text.slice(end);
    }
    reportText.appendData(text);
    chunkSize += text.length;
    if (reportSize > REPORT_MAX)
      dropOldest();
    if (following && !scrollQueued) {
      scrollQueued = true;
      requestAnimationFrame(followReport);
    }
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
    const line = shownName(new TextDecoder('utf-8').decode(new Uint8Array(errBytes)));
    errBytes = [];
    errLines.push(line);
    messages.appendChild(document.createTextNode(line + '\n'));
  }

  // A message of the page itself, beside the program's warnings.
  function note(text) {
    messages.appendChild(document.createTextNode(text + '\n'));
  }

  // --- the chart ----------------------------------------------------------

  // At most POINTS_MAX ticks are drawn: past that the older half keeps every
  // second tick, so a long run thins out its past and never its present.
  const POINTS_MAX = tools.caps.points;
  let chart = null, chartFailed = false, series = null, drawQueued = false;

  function chartWidth() {
    return Math.max(300, $('chart').clientWidth || 500);
  }

  // The legend shows the tick under the pointer, else the latest one.
  function showLatest(u) {
    if (u.cursor.idx == null && u.data[0].length)
      u.setLegend({idx: u.data[0].length - 1}, false);
  }

  // Every axis counts whole things (ticks, money, orders): its marks are
  // whole numbers, and its title is as legible as the page's small text.
  const FACES = '"Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Zen Hei", sans-serif';
  const AXIS = {
    incrs: [1, 2, 5, 10, 20, 50, 100, 200, 500, 1e3, 2e3, 5e3, 1e4, 2e4, 5e4, 1e5, 2e5, 5e5,
            1e6, 2e6, 5e6, 1e7, 2e7, 5e7, 1e8, 2e8, 5e8, 1e9, 2e9, 5e9],
    font: '13px ' + FACES,
    labelFont: 'bold 14px ' + FACES,
    labelSize: 24,
  };

  // A new chart of the data so far, in the page's language.
  function makeChart() {
    const el = $('chart');
    if (chart)
      chart.destroy();
    chart = window.takeawayChart = null;
    el.textContent = '';
    const names = t('series');
    try {
      if (typeof uPlot === 'undefined')
        throw new Error(t('noLibrary'));
      chart = new uPlot({
        width: chartWidth(),
        height: 200,
        scales: {x: {time: false}},
        axes: [{...AXIS, label: names[0]}, {...AXIS, scale: 'money', label: names[1]},
               {...AXIS, scale: 'orders', label: t('count'), side: 1, grid: {show: false}}],
        series: [
          {label: names[0]},
          {label: names[1], scale: 'money', stroke: '#d08a00', width: 2},
          {label: names[2], scale: 'orders', stroke: '#3a8fd8'},
          {label: names[3], scale: 'orders', stroke: '#2a9a4a'},
          {label: names[4], scale: 'orders', stroke: '#c23b3b'},
        ],
        hooks: {setCursor: [showLatest]},
      }, series, el);
      chartFailed = false;
      showLatest(chart);
    } catch (e) {
      chart = null;
      chartFailed = true;
      el.textContent = t('noChart') + (e && e.message ? e.message : e);
      el.classList.add('failed');
      return;
    }
    el.classList.remove('failed');
    window.takeawayChart = chart;
  }

  // One chart serves every run (a new one only for another language): each
  // chart made and destroyed leaves a little behind in the library.
  function resetChart() {
    series = [[], [], [], [], []];  // time, money, accepted, completed, fined
    if (chart)
      chart.setData(series);
    else
      makeChart();
  }

  function thin() {
    const half = series[0].length >> 1;
    for (const s of series)
      s.splice(0, half, ...s.slice(0, half).filter((v, i) => i % 2 === 0));
  }

  // Each tick's values, as the program's record of the tick gives them.
  window.addEventListener('takeaway-tick', (e) => {
    const r = e.detail;
    [r.time, r.money, r.accepted, r.completed, r.fined].forEach((v, i) => series[i].push(v));
    if (series[0].length > POINTS_MAX)
      thin();
    tickStatus(r);  // the same tick as its first frame's, unless that never came
    if (chart && !drawQueued) {
      drawQueued = true;
      requestAnimationFrame(() => {
        drawQueued = false;
        if (chart) {
          chart.setData(series);
          showLatest(chart);
        }
      });
    }
  });

  // --- the status line ------------------------------------------------------

  // The tick and the money the canvas shows, for a screen reader, at most
  // once a second: from a tick's first frame (takeaway-shown), then its record.
  const STATUS_EVERY = 1000;
  let statusTick = null, statusShown = -Infinity, statusTimer = 0;

  function showStatus(now) {
    clearTimeout(statusTimer);
    statusTimer = 0;
    statusShown = performance.now();
    // The same words again (a tick's record after its first frame) are not
    // set again: a screen reader would say them twice.
    const text = statusTick ? t('status')(statusTick.time, statusTick.money) : '';
    if ($('status').textContent !== text)
      $('status').textContent = text;
    if (now)
      statusShown = -Infinity;
  }

  function tickStatus(r) {
    statusTick = {time: r.time, money: r.money};
    const wait = statusShown + STATUS_EVERY - performance.now();
    if (wait <= 0)
      showStatus(false);
    else if (!statusTimer)
      statusTimer = setTimeout(() => showStatus(false), wait);
  }

  window.addEventListener('takeaway-shown', (e) => tickStatus(e.detail));

  // Paused, the status says at once what the canvas shows.
  function statusNow() {
    if (statusTimer)
      showStatus(false);
  }

  function resetStatus() {
    statusTick = null;
    showStatus(true);
  }

  // --- the pace -----------------------------------------------------------

  const KEY_MAX = 16;  // the fastest paced speed; mouse mode has no end to hurry to

  function chosenSpeed() {
    return speedSelect.value;
  }

  // Shows the program's speed in the list: one of its own speeds, or one
  // more option beside them (at most one: the speed the program took).
  function showSpeed(value) {
    let match = null;
    for (const o of speedSelect.options)
      if (Number(o.value) === Number(value))
        match = o;
    for (const o of speedSelect.querySelectorAll('option.extra'))
      if (o !== match)
        o.remove();
    if (!match) {
      match = document.createElement('option');
      match.value = value;
      match.textContent = value + ' ×';
      match.className = 'extra';
      speedSelect.appendChild(match);
    }
    speedSelect.value = match.value;
  }

  // The speed a run starts at: the address's, else 1 x; never the last run's.
  // The list shows the address's speed at once when it is one of its own;
  // any other the program reads first, and the list follows what it took.
  function resetSpeed(asked) {
    for (const o of speedSelect.querySelectorAll('option.extra'))
      o.remove();
    speedSelect.value = '1';
    const s = asked !== undefined ? asked : new URLSearchParams(location.search).get('speed');
    for (const o of speedSelect.options)
      if (o.value === s)
        speedSelect.value = s;
    return s !== null ? s : chosenSpeed();
  }

  // Mouse mode offers the paced speeds only; file mode no waits as well.
  function offerSpeeds(mouse) {
    $('fastest').hidden = $('fastest').disabled = mouse;
    if (mouse && chosenSpeed() === '0')
      speedSelect.value = '1';
  }

  // Before main: a speed the program would take but mouse mode cannot have
  // (no waits, or past the keys' fastest) becomes the keys' fastest, which a
  // call before the program's window wins over its setting; a speed the
  // program would not take it refuses itself, in either mode.
  function mousePace(instance, speed) {
    const f = speed === null ? -1 : instance.ccall('web_parse_speed', 'number', ['string'], [speed]);
    if (f === 0 || f > KEY_MAX) {
      note(t('mouseSpeed')(speed));
      instance._web_set_speed(KEY_MAX);
    }
  }

  // The list asks for no waits only in file mode.
  function allowed(value) {
    return current !== null || Number(value) > 0;
  }

  // A speed chosen while the program still loads waits for its pace.
  let pendingSpeed = null;
  speedSelect.addEventListener('change', () => {
    if (!allowed(chosenSpeed()))
      syncPace();
    else if (program)
      program._web_set_speed(Number(chosenSpeed()));
    else
      pendingSpeed = chosenSpeed();
  });

  function applyPendingSpeed() {
    if (pendingSpeed !== null && program) {
      const s = pendingSpeed;
      pendingSpeed = null;
      if (allowed(s))
        program._web_set_speed(Number(s));
    }
  }

  function showPaused(p) {
    paused = p;
    if (p)
      statusNow();
    pauseButton.textContent = t(p ? 'resume' : 'pause');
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
    // No tick is left for a pause to hold or a jump to reach: the title
    // says so, as the pace controls do.
    if (program)
      program._web_pace_done();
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

  // The pictures and the compiled program, asked for as the page loads so
  // that a run's start does not wait for them; every run shares them (the
  // compiled code with whatever the engine has optimised of it since). A
  // failure is not kept: the next run asks again.
  let pictures = null, compiled = null;

  function fetchPictures() {
    if (!pictures) {
      pictures = Promise.all(PICTURES.map(async (name) => {
        const r = await fetch(name);
        return [name, r.ok ? new Uint8Array(await r.arrayBuffer()) : null];
      }));
      pictures.catch(() => {
        pictures = null;
      });
    }
    return pictures;
  }

  function compileProgram() {
    if (!compiled) {
      // A server that does not say application/wasm gets the slower way.
      compiled = WebAssembly.compileStreaming(fetch('takeaway.wasm'))
          .catch(() => fetch('takeaway.wasm').then((r) => {
            if (!r.ok)
              throw new Error('takeaway.wasm: HTTP ' + r.status + ' ' + r.statusText);
            return r.arrayBuffer();
          }).then((b) => WebAssembly.compile(b)));
      compiled.catch(() => {
        compiled = null;
      });
    }
    return compiled;
  }

  // A refusal of the page's own, in its language (text: a string, or a
  // function giving it in the language of the moment).
  function refuse(text) {
    starting = false;
    const shown = typeof text === 'function' ? text : () => text;
    appendReport(shown() + '\n');
    setNotice(shown, null);
    setState('refused');
  }

  // A fresh canvas for every run: the old instance's listeners go with the
  // old one. keep: the new one shows the old one's last frame.
  function freshCanvas(keep) {
    const old = $('screen'), c = old.cloneNode(false);
    c.width = WIDTH;
    c.height = HEIGHT;
    if (keep)
      c.getContext('2d', {alpha: false}).drawImage(old, 0, 0);
    old.replaceWith(c);
    fit();
  }

  // Everything one run leaves in the page goes here, so that the next run
  // starts from nothing but the page itself.
  function resetRun() {
    clearReport();
    resetChart();
    resetStatus();
    errBytes = [];
    errLines = [];
    showPaused(false);
  }

  // The program runs in a folder of its own, holding the pictures and the
  // order file only, so that no name of the instance's own folders (tmp,
  // dev, home, proc) can meet a chosen file's. A file goes there under its
  // own name, unless that is a picture's or no file's name ('.', '..', a
  // slash in it): then under chosen/, and the program's messages name it by
  // its own name all the same (shownName).
  const FOLDER = '/takeaway';
  function orderPath(name) {
    if (name && !PICTURES.includes(name) && name !== '.' && name !== '..' && !name.includes('/'))
      return name;
    const safe = (name || '').replace(/\//g, '_');
    return 'chosen/' + (safe === '.' || safe === '..' || !safe ? 'orders' : safe);
  }
  let chosenPath = null, chosenName = null;  // the file's path in the program, and its own name
  const shownName = (line) => chosenPath ? line.split(chosenPath).join(chosenName) : line;

  // orders: {data, name} of the order file (name null: sales.txt, as the
  // program finds it by itself), or null for mouse mode.
  let runs = 0;
  let starting = false;  // from the choice of a way in to the program's end
  let current = null;  // the latest run's orders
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
    current = orders;
    resetRun();
    freshCanvas();
    offerSpeeds(!orders);
    pendingSpeed = null;
    setState('running');
    const path = orders && orders.name !== null ? orderPath(orders.name) : null;
    chosenPath = path !== null && path !== orders.name ? path : null;
    chosenName = orders ? orders.name : null;
    let files, instance;
    try {
      let code;
      [files, code] = await Promise.all([fetchPictures(), compileProgram()]);
      let failed;
      const instantiated = new Promise((resolve, reject) => {
        failed = reject;
      });
      instance = await Promise.race([instantiated, createTakeaway({
        noInitialRun: true,
        // The compiled program, instantiated here: the module then neither
        // fetches nor compiles it again.
        instantiateWasm: (imports, receive) => {
          WebAssembly.instantiate(code, imports).then((i) => receive(i, code), failed);
          return {};
        },
        waitKey: waitKey,
        // After the kit's own call has returned: the kit sets its title with a lock held.
        onKitTitle: () => queueMicrotask(() => {
          applyPendingSpeed();
          syncPace();
        }),
        // exit() from anywhere in the program (the kit ends the process so when
        // its window fails) ends the run as main's return would.
        quit: (status, toThrow) => {
          finish(status);
          throw toThrow;
        },
        preRun: [(m) => {
          // A failure here would leave the module's promise pending for ever.
          try {
            m.FS.init(() => null, outByte, errByte);
            m.FS.mkdir(FOLDER);
            m.FS.chdir(FOLDER);
            for (const [name, data] of files)
              if (data)
                m.FS.writeFile(name, data);
            if (path) {
              if (path.startsWith('chosen/'))
                m.FS.mkdir('chosen');
              m.FS.writeFile(path, orders.data);
            } else if (orders) {
              m.FS.writeFile('sales.txt', orders.data);
            }
            m.ENV.TAKEAWAY_SPEED = speed;
            // The program's own messages in the page's language, chosen by
            // the locale's name as a terminal's would choose them.
            m.ENV.LANG = lang === 'zh' ? 'zh_CN.UTF-8' : 'en_US.UTF-8';
          } catch (e) {
            failed(e);
            throw e;
          }
        }],
      })]);
    } catch (e) {
      if (id === runs) {
        program = null;
        refuse(t('noProgram') + (e && e.message ? e.message : e));
      }
      return;
    }
    if (id !== runs)
      return;  // a newer run took the page while this one loaded
    program = instance;
    if (!orders)
      mousePace(program, speed);
    // argv as a shell gives it: the program's name, the tools' options, the
    // order file if one was chosen (after "--", whatever its name), then the end.
    const bytes = orders ? orders.data : null;  // what the tools know of the order file
    const args = ['takeaway'].concat(tools.argv ? tools.argv(bytes) : [], path ? ['--', path] : []);
    const argv = program._malloc(4 * (args.length + 1));
    args.forEach((a, i) => {
      program.HEAP32[(argv >> 2) + i] = program.allocateUTF8(a);
    });
    program.HEAP32[(argv >> 2) + args.length] = 0;
    if (tools.starting)
      tools.starting(program, bytes);
    let status;
    try {
      status = await program.ccall('main', 'number', ['number', 'number'], [args.length, argv],
                                   {async: true});
    } catch (e) {
      // exit() has ended the run already (quit); anything else ends it here.
      if (!done && id === runs) {
        done = true;
        program = null;
        freshCanvas(true);
        refuse(t('noProgram') + (e && e.message ? e.message : e));
      }
      return;
    }
    finish(status);
  }

  // A fresh run of a scenario in place of the one on the page (a jump to a
  // tick): the old instance is stopped where it is, its wait for a key too.
  window.takeawayPage = {
    rerun: (bytes) => {
      if (endWait)
        endWait();
      if (program)
        program.takeawayStop();
      program = null;
      starting = false;
      // The same file keeps its name, so that its messages name it as before.
      if (begin())
        run({data: bytes, name: current && current.data === bytes ? current.name : null},
            chosenSpeed());
    },
  };

  function ended(status) {
    flushOut();
    if (program)
      program.takeawayStop();  // nothing of it runs again, and its canvas lets it go
    program = null;
    // The program's listeners hold the instance: they go, the last frame stays.
    freshCanvas(true);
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
      setNotice(() => t(series[0].length ? 'stopped' : 'refusedFile'), why !== undefined ? why : '');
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

  // folder: the browser says the dropped thing is a folder.
  async function runFile(file, folder) {
    resetRun();
    if (folder) {
      refuse(() => t('folder')(file.name));
      return;
    }
    setNotice(() => t('loading')(file.name), null);
    setState('loading');
    let data;
    try {
      data = new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      // The browser's reason is its own, in its own language.
      refuse(() => t('unreadable')(file.name));
      return;
    }
    await run({data: data, name: file.name}, chosenSpeed());
  }

  // The order file from the page's own origin, never from another one:
  // neither named directly nor reached through a redirect.
  async function fetchOrders(url) {
    let target;
    try {
      target = new URL(url, location.href);
    } catch (e) {
      refuse(t('badUrl')(url));
      return null;
    }
    if (target.origin !== location.origin) {
      refuse(t('otherOrigin')(url));
      return null;
    }
    let response;
    try {
      response = await fetch(target, {cache: 'no-cache', redirect: 'manual', mode: 'same-origin'});
    } catch (e) {
      refuse(t('fetchFailed')(url, e.message));
      return null;
    }
    if (response.type === 'opaqueredirect' || response.redirected ||
        (response.status >= 300 && response.status < 400)) {
      refuse(t('redirected')(url));
      return null;
    }
    if (!response.ok) {
      refuse(t('httpFailed')(url, response.status + ' ' + response.statusText));
      return null;
    }
    return new Uint8Array(await response.arrayBuffer());
  }

  async function runUrl(url, speed) {
    resetRun();
    setNotice(() => t('loading')(url), null);
    setState('loading');
    const data = await fetchOrders(url);
    if (data)
      await run({data: data, name: null}, speed);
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
    const item = e.dataTransfer.items && e.dataTransfer.items[0];
    const entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    if (f && !mustServe && begin())
      runFile(f, !!(entry && entry.isDirectory));
  });

  againButton.addEventListener('click', () => {
    history.replaceState(null, '', location.pathname);
    resetRun();
    resetSpeed();
    setState('idle');
  });

  // --- the test contract: ?orders=URL&speed=N, ?mode=mouse&speed=N ----------

  $('served').hidden = !mustServe;
  setLanguage(firstLanguage());
  if (!mustServe) {
    fetchPictures();
    compileProgram();
  }
  resetRun();
  let speed = resetSpeed();
  const params = new URLSearchParams(location.search);
  const shared = tools.sharedScenario ? tools.sharedScenario() : null;  // #orders=… in the address
  if (shared && shared.speed !== null)
    speed = resetSpeed(shared.speed);
  if (mustServe)
    setState('idle');
  else if (shared && begin()) {
    if (shared.error)
      refuse(shared.error);
    else
      run({data: shared.orders, name: null}, speed);
  } else if (params.has('orders') && begin())
    runUrl(params.get('orders'), speed);
  else if (params.get('mode') === 'mouse' && begin())
    run(null, speed);
  else
    setState('idle');
})();
