// The page's tools around a run: the end banner and the pause sign over the
// canvas, help, one tick at a time and a jump to a tick, the progress of an
// order file, the exports and a link that carries the scenario. Everything
// here reads the run through the program's takeaway-tick events, its files
// and the page's own elements; app.js calls the few hooks of takeawayTools.
'use strict';

window.takeawayTools = (function() {
  const $ = (id) => document.getElementById(id);
  const body = document.body;

  // The file a mouse session is recorded into, in the instance's own file
  // system, by the program's --record: the orders export reads it back.
  const RECORD_FILE = 'takeaway-orders.txt';
  // Longer addresses are cut by mail and chat programs and refused by some
  // servers; every browser of today opens this many characters.
  const LINK_MAX = 32768;
  const INFLATE_PIECE = 4096;  // deflated bytes inflated at a time
  const END_NAMES = ['normal', 'bankrupt', 'revoked'];
  // What a run keeps at most, so that one without an end stays bounded: the
  // report's characters and the chart's ticks (app.js reads both here) and
  // the statistics' bytes of rows; and the bytes a link's order file may
  // inflate to. A link within LINK_MAX holds at most three quarters of that
  // in deflated bytes, and deflate makes at most 1032 bytes of one: any order
  // file the page can make a link of is below 25 MiB, and a phone holds the
  // 32 MiB of the cap easily. A test reaches them in seconds by
  // lowering them through window.takeawayTestCaps, set by a script put before
  // the page's own; a value that would raise one is ignored, and nothing a
  // user can reach (address, storage, controls) sets it.
  const CAPS = (function() {
    const caps = {report: 16 * 1024 * 1024, points: 4000, stats: 16 * 1024 * 1024,
                  inflated: 32 * 1024 * 1024};
    const asked = window.takeawayTestCaps || {};
    for (const name of Object.keys(caps))
      if (Number.isInteger(asked[name]) && asked[name] > 0 && asked[name] < caps[name])
        caps[name] = asked[name];
    return Object.freeze(caps);
  })();
  const MOUSE_DOWN = 'mouse down: ', MOUSE_UP = 'mouse up: ';
  const BOOK_MAX = TAKEAWAY_SHARED.book_max;  // the orders a mouse session takes at most

  // The run the tools look at: its instance, its order file as app.js gave
  // it (null in mouse mode; handed back as it is for a fresh run) and its
  // last tick.
  let program = null, orders = null, last = null;
  let shown = null;  // the counts of the tick on the canvas, from its first frame
  let seekPending = null;  // the tick a fresh run jumps to once it starts
  let recorded = 0;  // orders in the record when the drag notes last looked
  let scanNode = null, scanOffset = 0, carry = '';  // where they read the report to, and a part line
  let pressSeen = false;          // a press line since the last release line
  let seekedTo = null;  // the tick this run jumped to
  // The jump in progress (not yet at seekedTo's end), and whether a pause
  // holds it: the program's pause ends a jump, which the page takes up again
  // when the pause ends (a pause, help or another language in between).
  let jumping = false, jumpHeld = false;
  let startNote = null;  // what the address asked for that the first run cannot do
  let tickClock = null, tickSeconds = null;  // for the time left: one tick at 1 x, as measured
  let showQueued = false;

  // A number of bytes in MiB when it is whole ones.
  const size = (n, unit) => n % 1048576 ? `${n} ${unit}` : `${n / 1048576} MiB`;

  // The tools' own words in the page's language (the html element's lang:
  // zh or en); the program's report and messages stay as it writes them.
  const WORDS = {
    zh: {
      ends: ['正常结束', '破产!!!', '没收营业执照'],
      sep: '　',  // between the parts of a line
      score: (d) => [`时间 ${d.time}`, `钱 ${d.money}`, `完成 ${d.completed}`, `超时 ${d.fined}`],
      anyKey: '按任意键结束',
      paused: '暂停', help: '帮助', step: '下一步', seekLabel: '跳到的时间单位', seekHint: '时间',
      seek: '跳到…', exportReport: '保存报告', exportStats: '保存统计', exportOrders: '保存订单',
      share: '复制链接', shareUrl: '分享的链接',
      progress: (d) => `时间 ${d.time}　完成 ${d.completed} / ${d.orders_total} 单`,
      allPlaced: '最后一单已下',
      leftFastest: (n) => `还有 ${n} 个时间单位下完单（最快）`,
      left: (n) => `还有 ${n} 个时间单位下完单`,
      leftTime: (n, s) => `还有 ${n} 个时间单位，约 ${s >= 60 ? `${Math.floor(s / 60)} 分 ${s % 60} 秒` : `${s} 秒`}下完单`,
      notHouse: '起点或终点不在小镇的房子上',
      bookFull: (max) => `订单已满：一次鼠标派单最多 ${max} 单`,
      notPressed: '按下时不在画面上',
      notTaken: (at, why) => `${at}　没有接单：${why}`,
      someNotTaken: (n, why) => `${n} 次拖动没有接单：${why}`,
      badTick: (t) => `跳到的时间 “${t}” 无效：应为 0 或更大的整数`,
      seekFile: '跳到某个时间只用于订单文件：鼠标派单从头开始',
      noOrders: '还没有订单：先派几单，再复制链接',
      tooLarge: (n, max) => `这份订单太大，放不进链接：链接有 ${n} 个字符，最多 ${max} 个`,
      copied: '链接已复制',
      notCopied: (why) => `链接在上面的框里，请手动复制（剪贴板不可用：${why}）`,
      badLink: (why) => `链接里的订单文件无法解开：${why}`,
      notBase64: '含有 base64url 以外的字符',
      noStream: '里面没有订单文件',
      linkTooLarge: `这个链接太大：页面只打开 ${LINK_MAX} 个字符以内、订单文件解开后不超过 ${size(CAPS.inflated, '字节')} 的链接`,
      notDeflate: '链接不完整或已损坏，请重新复制整个链接',
      statsCut: (kept, out, cap) => `统计超过了 ${size(cap, '字节')}：保存的文件只有表头和最后 ${kept} 行，前面的 ${out} 行没有保存`,
      helpText: `
        <h2>画面上的东西</h2>
        <dl>
          <dt>房子</dt><dd>小镇的 9 × 9 座房子：每一单有一座餐馆和一座食客的房子，房子之间是路。</dd>
          <dt>骑手</dt><dd>沿着路走，到餐馆取餐，再送到食客门口；钱够多时会多雇一个。</dd>
          <dt>心</dt><dd>骑手在餐馆旁停下取餐。</dd>
          <dt>勾</dt><dd>一单送到了食客门口（餐馆和食客是同一座房子时，取餐也显示勾）。</dd>
          <dt>紫点和绿点</dt><dd>鼠标派单时按下（紫）和松开（绿）的地方。没有接下的拖动也有这两个点，画面旁会写明没有接单和原因。</dd>
          <dt>右边的面板</dt><dd>时间、钱、接单数、完成数、超时数（送得太晚而罚了钱的单）和骑手数量，每个时间单位更新一次，和报告一致。</dd>
        </dl>
        <h2>鼠标派单</h2>
        <p>从一座房子（餐馆）拖到另一座房子（食客），或者在一座房子上点一下（两者相同）。按下和松开都落在小镇的房子上，
          订单才会接下；它在下一个时间单位出现。松开在面板上、小镇外，或按下不在画面上的，都不算。</p>
        <h2>按键（画面有焦点时）</h2>
        <dl>
          <dt>空格</dt><dd>暂停或继续</dd>
          <dt>+ 或 =</dt><dd>速度加倍</dd>
          <dt>− 或 -</dt><dd>速度减半</dd>
          <dt>. 或 →</dt><dd>播放到本时间单位结束再暂停（暂停时：只走下一个时间单位），和「下一步」一样</dd>
          <dt>H 或 ?</dt><dd>打开这个帮助</dd>
        </dl>
        <p>「跳到…」从头不等待地走到那个时间单位结束，然后暂停。运行结束时，按任意键结束。</p>
        <p class="close">按任意键或点一下关闭</p>`,
    },
    en: {
      ends: ['Run ended', 'Bankrupt!!!', 'Licence revoked'],
      sep: ' · ',
      score: (d) => [`time ${d.time}`, `money ${d.money}`, `completed ${d.completed}`, `fined ${d.fined}`],
      anyKey: 'Press any key to end',
      paused: 'Paused', help: 'Help', step: 'Step', seekLabel: 'tick to jump to', seekHint: 'tick',
      seek: 'Jump to…', exportReport: 'Save report', exportStats: 'Save statistics', exportOrders: 'Save orders',
      share: 'Copy link', shareUrl: 'the shared link',
      progress: (d) => `tick ${d.time} · completed ${d.completed} of ${d.orders_total} orders`,
      allPlaced: 'every order placed',
      leftFastest: (n) => `${n} ticks until the last order is placed (fastest)`,
      left: (n) => `${n} ticks until the last order is placed`,
      leftTime: (n, s) => `${n} ticks, about ${s >= 60 ? `${Math.floor(s / 60)} min ${s % 60} s` : `${s} s`}, until the last order is placed`,
      notHouse: 'the start or the end is not on a house of the town',
      bookFull: (max) => `the book is full: a mouse session takes at most ${max} orders`,
      notPressed: 'the press was not on the canvas',
      notTaken: (at, why) => `${at}: no order taken: ${why}`,
      someNotTaken: (n, why) => `${n} drags took no order: ${why}`,
      badTick: (t) => `the tick to jump to, "${t}", is not valid: it must be a whole number, 0 or more`,
      seekFile: 'a jump to a tick is for order files: a mouse session starts from the beginning',
      noOrders: 'no orders yet: place a few, then copy the link',
      tooLarge: (n, max) => `these orders are too large for a link: it would have ${n} characters, at most ${max}`,
      copied: 'link copied',
      notCopied: (why) => `the link is in the box above: copy it by hand (no clipboard: ${why})`,
      badLink: (why) => `the order file in the link cannot be decoded: ${why}`,
      notBase64: 'it holds characters outside base64url',
      noStream: 'it holds no order file',
      linkTooLarge: `this link is too large: the page opens links of at most ${LINK_MAX} characters whose order file inflates to at most ${size(CAPS.inflated, 'bytes')}`,
      notDeflate: 'the link is cut short or damaged: copy the whole link again',
      statsCut: (kept, out, cap) => `the statistics went past ${size(cap, 'bytes')}: the saved file holds the header and the last ${kept} rows only; the first ${out} rows are left out`,
      helpText: `
        <h2>What the picture shows</h2>
        <dl>
          <dt>Houses</dt><dd>the town's 9 × 9 houses: each order has a restaurant's house and a diner's house; roads run between them.</dd>
          <dt>Riders</dt><dd>go along the roads to pick up at the restaurant and deliver at the diner's door; with enough money one more is hired.</dd>
          <dt>Heart</dt><dd>a rider stops beside a restaurant to pick up.</dd>
          <dt>Tick</dt><dd>an order delivered at the diner's door (also a pick-up when restaurant and diner are the same house).</dd>
          <dt>Purple and green dots</dt><dd>where a mouse drag was pressed (purple) and released (green). A drag that took no order shows them too; beside the canvas a note says so, and why.</dd>
          <dt>The panel</dt><dd>time, money, orders accepted, completed and fined (delivered too late), and the riders, updated every tick as the report.</dd>
        </dl>
        <h2>Mouse orders</h2>
        <p>Drag from one house (the restaurant) to another (the diner), or click one house for both. The order is taken only
          when the press and the release are both on houses of the town; it appears in the next tick. A release on the panel
          or off the town, or a press off the canvas, takes none.</p>
        <h2>Keys (with the canvas focused)</h2>
        <dl>
          <dt>Space</dt><dd>pauses and resumes</dd>
          <dt>+ or =</dt><dd>doubles the speed</dd>
          <dt>− or -</dt><dd>halves the speed</dd>
          <dt>. or →</dt><dd>plays to the end of the tick in progress, then pauses (while paused: exactly the next tick), as Step does</dd>
          <dt>H or ?</dt><dd>opens this help</dd>
        </dl>
        <p>Jump to… plays from the start without waits to the end of that tick, then pauses. At the end of a run,
          press any key to end it.</p>
        <p class="close">Press any key or click to close</p>`,
    },
  };
  let words = WORDS.zh;

  // --- the statistics of a run ---------------------------------------------

  // Each tick's row is written as UTF-8 into blocks of bytes, so that a row
  // costs its bytes and no object of its own. Past CAPS.stats bytes of rows
  // the oldest blocks go, a 256th of the cap at a time: the export then holds
  // the header and the newest rows, and says how many it left out.
  const STATS_BLOCK = Math.max(CAPS.stats >> 8, 1);
  const encoder = new TextEncoder();
  let statsHeader = '';
  let statsBlocks = [];  // full blocks, oldest first: {bytes, rows}
  let statsBlock = null, statsUsed = 0;  // the block being written, and its bytes so far
  let statsBytes = 0, statsRows = 0, statsLeftOut = 0;  // rows kept, their bytes; rows dropped
  let statsNote = null;  // the export's line in #messages about the rows left out

  function resetStats() {
    statsHeader = '';
    statsBlocks = [];
    statsBlock = {bytes: new Uint8Array(STATS_BLOCK), rows: 0};
    statsUsed = statsBytes = statsRows = statsLeftOut = 0;
  }
  resetStats();

  function keepRow(row) {
    let done = encoder.encodeInto(row, statsBlock.bytes.subarray(statsUsed));
    if (done.read < row.length) {  // no room left: the row starts the next block
      if (statsBlock.rows)
        statsBlocks.push({bytes: statsBlock.bytes.subarray(0, statsUsed), rows: statsBlock.rows});
      statsBlock = {bytes: new Uint8Array(Math.max(STATS_BLOCK, 3 * row.length)), rows: 0};
      statsUsed = 0;
      done = encoder.encodeInto(row, statsBlock.bytes);
    }
    statsUsed += done.written;
    statsBlock.rows++;
    statsBytes += done.written;
    statsRows++;
    while (statsBytes > CAPS.stats && statsBlocks.length) {
      const oldest = statsBlocks.shift();
      statsBytes -= oldest.bytes.length;
      statsRows -= oldest.rows;
      statsLeftOut += oldest.rows;
    }
  }

  // The statistics file's parts: the header, then every row kept.
  function statsParts() {
    return [encoder.encode(statsHeader), ...statsBlocks.map((b) => b.bytes),
            statsBlock.bytes.subarray(0, statsUsed)];
  }

  // A file cut short says so beside the program's messages.
  function noteLeftOut() {
    if (!statsLeftOut)
      return;
    const messages = $('messages');
    if (!statsNote || !messages.contains(statsNote)) {
      statsNote = document.createTextNode('');
      messages.appendChild(statsNote);
    }
    statsNote.data = words.statsCut(statsRows, statsLeftOut, CAPS.stats) + '\n';
  }

  // --- the elements ---------------------------------------------------------

  function element(tag, attrs, text) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {}))
      e.setAttribute(k, v);
    if (text)
      e.textContent = text;
    return e;
  }

  const stage = $('stage'), side = $('side');
  const banner = element('div', {id: 'banner', class: 'sign', hidden: ''});
  const pausedSign = element('div', {id: 'paused', class: 'sign', hidden: ''});
  const helpButton = element('button', {id: 'help-button', type: 'button', 'aria-expanded': 'false'}, '?');
  // Focusable: on a small canvas it scrolls.
  const help = element('div', {id: 'help', class: 'overlay', role: 'dialog', tabindex: '0', hidden: ''});
  stage.append(banner, pausedSign, help, helpButton);

  const bar = element('div', {id: 'tools'});
  const stepButton = element('button', {id: 'step', type: 'button', disabled: ''});
  const seekInput = element('input', {id: 'seek', type: 'number', min: '0', step: '1', inputmode: 'numeric'});
  const seekButton = element('button', {id: 'seek-go', type: 'button', disabled: ''});
  const exportReport = element('button', {id: 'export-report', type: 'button', disabled: ''});
  const exportStats = element('button', {id: 'export-stats', type: 'button', disabled: ''});
  const exportOrders = element('button', {id: 'export-orders', type: 'button', disabled: '', hidden: ''});
  const share = element('button', {id: 'share', type: 'button', disabled: ''});
  const shareUrl = element('input', {id: 'share-url', type: 'text', readonly: '', hidden: ''});
  const progress = element('div', {id: 'progress', 'aria-live': 'off'});
  const notes = element('div', {id: 'notes', role: 'status'});
  const group = (...items) => {
    const g = element('div', {class: 'group'});
    g.append(...items);
    return g;
  };
  bar.append(group(stepButton, seekInput, seekButton), group(exportReport, exportStats, exportOrders, share),
             shareUrl, progress, notes);
  const pace = $('pace');
  if (pace)
    pace.after(bar);
  else
    side.prepend(bar);

  // Labels every element of the tools in the page's language, now and
  // whenever the page changes it.
  function relabel() {
    words = (document.documentElement.lang || '').startsWith('en') ? WORDS.en : WORDS.zh;
    pausedSign.textContent = words.paused;
    helpButton.title = words.help;
    helpButton.setAttribute('aria-label', words.help);
    help.setAttribute('aria-label', words.help);
    help.innerHTML = words.helpText;
    stepButton.textContent = words.step;
    seekInput.setAttribute('aria-label', words.seekLabel);
    seekInput.placeholder = words.seekHint;
    seekButton.textContent = words.seek;
    exportReport.textContent = words.exportReport;
    exportStats.textContent = words.exportStats;
    exportOrders.textContent = words.exportOrders;
    share.textContent = words.share;
    shareUrl.setAttribute('aria-label', words.shareUrl);
    showControls();
  }
  relabel();
  new MutationObserver(relabel).observe(document.documentElement, {attributes: true, attributeFilter: ['lang']});

  // done: the note tells of something done, not of a fault.
  function note(text, done) {
    notes.textContent = text;
    notes.classList.toggle('done', !!done);
  }

  // --- what the run shows ---------------------------------------------------

  function state() {
    return body.dataset.state;
  }

  function paused() {
    const p = $('pause');
    return !!p && p.getAttribute('aria-pressed') === 'true';
  }

  function showBanner() {
    const end = state() === 'waiting-key' || state() === 'ended';
    if (!end || !last || !last.ended) {
      banner.hidden = true;
      delete banner.dataset.end;
      return;
    }
    const kind = Math.min(Math.max(last.exits, 0), 2);
    banner.dataset.end = END_NAMES[kind];
    banner.textContent = '';
    // Each part on one line: 钱 stays beside its value.
    const score = element('span', {class: 'score'});
    words.score(last).forEach((part, i) => {
      if (i)
        score.append(words.sep);
      score.append(element('span', {class: 'part'}, part));
    });
    banner.append(element('strong', {}, words.ends[kind]), score);
    if (state() === 'waiting-key')
      banner.append(element('span', {class: 'key'}, words.anyKey));
    banner.hidden = false;
  }

  function showControls() {
    const s = state(), running = s === 'running', live = running && program;
    // No run yet: nothing to save, share or jump in. A refused file's run
    // never started: no tick to jump to, no statistics or orders; its
    // report (the refusal) can be saved and its file shared.
    const none = s === 'idle' || s === 'loading', unstarted = none || (s === 'refused' && !last);
    pausedSign.hidden = !(running && paused());
    stepButton.disabled = !(live && paused() && typeof program.takeawayStep === 'function');
    seekButton.disabled = !(orders && !unstarted);
    exportReport.disabled = none;
    exportStats.disabled = unstarted || !statsRows;
    exportOrders.hidden = unstarted || !(program && !orders);
    exportOrders.disabled = exportOrders.hidden;
    share.disabled = !(!none && (orders || program));
    showBanner();
    showProgress();
  }

  // The tick the canvas shows: its panel's counts from the tick's first
  // frame (takeaway-shown), then the tick's record once it is reported.
  function onCanvas() {
    return shown && (!last || shown.time > last.time) ? shown : last;
  }

  // The time left until the last order is placed, at the speed chosen now.
  function timeLeft(d) {
    const speed = Number($('speed') ? $('speed').value : 1);
    const ticks = d.last_time + 1 - d.time;
    if (ticks <= 0)
      return words.allPlaced;
    if (speed === 0)
      return words.leftFastest(ticks);
    if (!tickSeconds)
      return words.left(ticks);
    return words.leftTime(ticks, Math.round(ticks * tickSeconds / speed));
  }

  function showProgress() {
    const d = onCanvas();
    if (!d || state() === 'idle' || state() === 'loading') {
      progress.textContent = '';
      return;
    }
    let text = words.progress(d);
    if (orders && d.last_time !== null && !d.ended)
      text += words.sep + timeLeft(d);
    progress.textContent = text;
  }

  // One tick at 1 x, from two ticks in a row that ran at one speed without a
  // pause, and not in a jump, which has no waits.
  function measureTick(time) {
    const now = performance.now(), speed = Number($('speed') ? $('speed').value : 1);
    const jumped = seekedTo !== null && time <= seekedTo;
    if (tickClock && tickClock.speed === speed && !tickClock.paused && speed > 0 && !jumped)
      tickSeconds = (now - tickClock.at) / 1000 * speed;
    tickClock = {at: now, speed: speed, paused: false};
  }

  // Shown once a frame: a run at no waits makes many ticks between two.
  function queueControls() {
    if (!showQueued) {
      showQueued = true;
      requestAnimationFrame(() => {
        showQueued = false;
        showControls();
      });
    }
  }

  window.addEventListener('takeaway-tick', (e) => {
    const d = e.detail;
    last = d;
    if (seekedTo !== null && d.time >= seekedTo)
      jumping = jumpHeld = false;
    statsHeader = d.csv_header;
    keepRow(d.csv_row);
    measureTick(d.time);
    queueControls();
  });
  window.addEventListener('takeaway-shown', (e) => {
    shown = e.detail;
    queueControls();
  });

  // A pause during a jump holds it; the pause's end takes it up again.
  function holdJump() {
    if (state() !== 'running' || !program) {
      jumping = jumpHeld = false;
    } else if (paused()) {
      jumpHeld = jumping;
    } else if (jumpHeld) {
      jumpHeld = false;
      program.takeawaySeek(seekedTo);
    }
  }

  new MutationObserver(() => {
    if (tickClock && paused())
      tickClock.paused = true;
    holdJump();
    if (state() === 'idle') {
      program = null;  // back at the start: the ended run's instance may go
      orders = null;
    }
    showControls();
  }).observe(body, {attributes: true, attributeFilter: ['data-state']});
  const pauseButton = $('pause');
  if (pauseButton)
    new MutationObserver(() => {
      if (tickClock)
        tickClock.paused = true;
      holdJump();
      showControls();
    }).observe(pauseButton, {attributes: true, attributeFilter: ['aria-pressed']});
  $('speed') && $('speed').addEventListener('change', showControls);

  // --- drags that were not taken ---------------------------------------------

  // The report's text since the last look: only its newest text nodes are
  // read, as a long run's whole text would be too much at every line.
  function newText() {
    const report = $('report');
    if (!scanNode || !report.contains(scanNode)) {
      scanNode = null;
      scanOffset = 0;
      carry = '';
    }
    const walk = document.createTreeWalker(report, NodeFilter.SHOW_TEXT);
    if (scanNode)
      walk.currentNode = scanNode;
    else if (!(scanNode = walk.nextNode()))
      return '';
    let text = '';
    for (;;) {
      text += scanNode.data.slice(scanOffset);
      scanOffset = scanNode.data.length;
      const next = walk.nextNode();
      if (!next)
        return text;
      scanNode = next;
      scanOffset = 0;
    }
  }

  // Orders recorded so far: the record file's lines.
  function recordedCount() {
    let n = 0;
    for (const b of recordedOrders())
      n += b === 10;
    return n;
  }

  // A taken drag writes its record at once, after its "mouse up" line and
  // before the program yields, so the report shows both together: a release
  // that left the record as it was took no order.
  function checkDrags() {
    if (!program || orders)
      return;
    const fresh = carry + newText();
    const cut = fresh.lastIndexOf('\n') + 1;
    carry = fresh.slice(cut);
    const ups = [];  // each release: where, and whether the canvas saw its press
    for (const line of fresh.slice(0, cut).split('\n')) {
      if (line.startsWith(MOUSE_DOWN))
        pressSeen = true;
      else if (line.startsWith(MOUSE_UP)) {
        ups.push({at: line.slice(MOUSE_UP.length), pressed: pressSeen});
        pressSeen = false;
      }
    }
    if (!ups.length)
      return;
    const count = recordedCount(), taken = count - recorded;
    recorded = count;
    const missed = ups.length - taken;
    if (missed <= 0)
      return;
    // Which of several releases shown at once took no order is known only
    // when none did; they come one a frame, so that is the rule.
    const why = count >= BOOK_MAX ? words.bookFull(BOOK_MAX) : words.notHouse;
    if (taken > 0) {
      note(words.someNotTaken(missed, why));
      return;
    }
    const up = ups[ups.length - 1];
    note(words.notTaken(up.at, up.pressed ? why : words.notPressed));
  }

  new MutationObserver(checkDrags).observe($('report'), {childList: true, characterData: true, subtree: true});

  // --- help -----------------------------------------------------------------

  let pausedForHelp = false, closedByButton = false;

  function openHelp() {
    help.hidden = false;
    helpButton.setAttribute('aria-expanded', 'true');
    if (state() === 'running' && !paused() && pauseButton) {
      pausedForHelp = true;
      pauseButton.click();
    }
  }

  function closeHelp() {
    help.hidden = true;
    helpButton.setAttribute('aria-expanded', 'false');
    if (pausedForHelp && paused() && state() === 'running' && pauseButton)
      pauseButton.click();
    pausedForHelp = false;
  }

  // Before every other listener (the prompt's among them): while help is
  // open, a key or a press closes it and does nothing else.
  // H and ? on the canvas open it, as in the desktop's window; at the prompt
  // every key is the prompt's.
  const HELP_KEYS = ['h', 'H', '?'];
  for (const kind of ['keydown', 'pointerdown'])
    window.addEventListener(kind, (e) => {
      if (!help.hidden) {
        e.preventDefault();
        e.stopImmediatePropagation();
        closeHelp();
        closedByButton = kind === 'pointerdown' && e.target === helpButton;  // its click opens nothing
      } else if (kind === 'pointerdown' && e.target === helpButton) {
        e.stopImmediatePropagation();  // opening help is not the prompt's key
      } else if (kind === 'keydown' && e.target && e.target.id === 'screen' && state() === 'running' &&
                 HELP_KEYS.includes(e.key) && !e.ctrlKey && !e.altKey && !e.metaKey) {
        e.preventDefault();
        e.stopImmediatePropagation();
        openHelp();
      }
    }, true);
  helpButton.addEventListener('click', () => {
    if (help.hidden && !closedByButton)
      openHelp();
    closedByButton = false;
  });

  // --- step and seek --------------------------------------------------------

  stepButton.addEventListener('click', () => {
    if (program && typeof program.takeawayStep === 'function' && paused()) {
      jumping = jumpHeld = false;  // the step ends the jump, as the program's own keys' step
      program.takeawayStep();
    }
  });

  // A tick number as the page takes it: a whole number, 0 or more.
  function tickNumber(text) {
    return /^\d{1,9}$/.test(String(text).trim()) ? Number(text) : null;
  }

  function seek() {
    const n = tickNumber(seekInput.value);
    if (n === null) {
      note(words.badTick(seekInput.value));
      return;
    }
    if (!orders || !window.takeawayPage)
      return;
    seekPending = n;
    window.takeawayPage.rerun(orders);
  }
  seekButton.addEventListener('click', seek);
  seekInput.addEventListener('keydown', (e) => {
    if (e.key === 'Enter')
      seek();
  });

  // --- exports --------------------------------------------------------------

  function save(name, parts, type) {
    const url = URL.createObjectURL(new Blob(parts, {type: type}));
    const a = element('a', {href: url, download: name});
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  exportReport.addEventListener('click', () => {
    save('takeaway-report.txt', [encoder.encode($('report').textContent)], 'text/plain;charset=utf-8');
  });
  exportStats.addEventListener('click', () => {
    save('takeaway-stats.csv', statsParts(), 'text/csv;charset=utf-8');
    noteLeftOut();
  });
  exportOrders.addEventListener('click', () => {
    save(RECORD_FILE, [recordedOrders()], 'text/plain;charset=utf-8');
  });

  function recordedOrders() {
    try {
      return program.FS.readFile(RECORD_FILE);
    } catch (e) {
      return new Uint8Array(0);
    }
  }

  // --- a link that carries the scenario ----------------------------------------

  function base64url(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function unbase64url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text))
      throw new Error(words.notBase64);
    const s = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    const bytes = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++)
      bytes[i] = s.charCodeAt(i);
    return bytes;
  }

  // An order file's bytes, given as bytes or as {name, data}.
  function bytesOf(file) {
    return file instanceof Uint8Array ? file : file.data;
  }

  function shareLink() {
    const scenario = orders ? bytesOf(orders) : recordedOrders();
    if (!scenario.length)
      return {error: words.noOrders};
    let link = location.origin + location.pathname + '#orders=' + base64url(fflate.deflateSync(scenario, {level: 9}));
    const speed = $('speed') ? $('speed').value : null;
    if (speed !== null)
      link += '&speed=' + encodeURIComponent(speed);
    if (seekedTo !== null)
      link += '&seek=' + seekedTo;
    if (link.length > LINK_MAX)
      return {error: words.tooLarge(link.length, LINK_MAX)};
    return {link: link};
  }

  share.addEventListener('click', async () => {
    const made = shareLink();
    if (made.error) {
      shareUrl.hidden = true;
      shareUrl.value = '';
      note(made.error);
      return;
    }
    shareUrl.value = made.link;
    shareUrl.hidden = false;
    shareUrl.select();
    try {
      await navigator.clipboard.writeText(made.link);
      note(words.copied, true);
    } catch (e) {
      note(words.notCopied(e.message));
    }
  });

  // A link's order file, inflated a piece at a time so that one made to
  // inflate without end stops at CAPS.inflated: its bytes, or 'large' past
  // the cap, 'empty' for an empty stream, 'cut' for one that does not end.
  function inflated(deflated) {
    let size = 0, over = false, ended = false;
    const parts = [];
    const inflate = new fflate.Inflate((part, last) => {
      size += part.length;
      over = over || size > CAPS.inflated;
      if (!over)
        parts.push(part);
      ended = last;
    });
    for (let i = 0; i < deflated.length && !over; i += INFLATE_PIECE)
      inflate.push(deflated.subarray(i, i + INFLATE_PIECE), i + INFLATE_PIECE >= deflated.length);
    if (over)
      return 'large';
    if (!ended)
      return 'cut';
    if (!size)
      return 'empty';
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    return bytes;
  }

  // index.html#orders=…&speed=N&seek=N: the order file in the address itself.
  function sharedScenario() {
    if (!location.hash.startsWith('#orders='))
      return null;
    const params = new URLSearchParams(location.hash.slice(1));
    const speed = params.get('speed');
    // Longer than any link the page makes: not even read.
    if (location.href.length > LINK_MAX)
      return {error: () => words.linkTooLarge, speed: speed};
    if (!/^[A-Za-z0-9_-]*$/.test(params.get('orders')))
      return {error: () => words.badLink(words.notBase64), speed: speed};
    let orders;
    try {
      orders = inflated(unbase64url(params.get('orders')));
    } catch (e) {
      orders = 'cut';  // the library's reasons are its own, in English
    }
    if (orders instanceof Uint8Array)
      return {orders: orders, speed: speed};
    const why = {large: () => words.linkTooLarge, empty: () => words.badLink(words.noStream),
                 cut: () => words.badLink(words.notDeflate)};
    return {error: why[orders], speed: speed};
  }
  // Another link in the address, or back or forward to or from one: the page
  // loads what the address names now.
  const isLink = (url) => new URL(url).hash.startsWith('#orders=');
  window.addEventListener('hashchange', (e) => {
    if (isLink(e.newURL) || isLink(e.oldURL))
      location.reload();
  });

  // ?seek=N, or &seek=N in a shared link.
  function askedSeek() {
    const text = new URLSearchParams(location.search).get('seek') ??
                 new URLSearchParams(location.hash.slice(1)).get('seek');
    if (text === null)
      return null;
    const n = tickNumber(text);
    if (n === null)
      startNote = () => words.badTick(text);  // in the language the page has by then
    return n;
  }
  seekPending = askedSeek();
  if (seekPending !== null)
    seekInput.value = String(seekPending);

  // --- the hooks app.js calls -------------------------------------------------

  return {
    caps: CAPS,
    sharedScenario: sharedScenario,

    // The arguments after the program's name: a mouse session is recorded.
    argv: (fileOrders) => fileOrders ? [] : ['--record', RECORD_FILE],

    // A fresh instance, before its main starts.
    starting: (instance, fileOrders) => {
      program = instance;
      orders = fileOrders;
      resetStats();
      last = shown = null;
      recorded = 0;
      scanNode = null;
      carry = '';
      pressSeen = false;
      seekedTo = null;
      jumping = jumpHeld = false;
      tickClock = null;
      shareUrl.hidden = true;
      note(startNote ? startNote() : '');
      startNote = null;
      if (seekPending !== null && !orders)
        note(words.seekFile);
      else if (seekPending !== null && typeof program.takeawaySeek === 'function') {
        seekedTo = seekPending;
        jumping = true;
        program.takeawaySeek(seekPending);
      }
      seekPending = null;
      showControls();
    },
  };
})();
