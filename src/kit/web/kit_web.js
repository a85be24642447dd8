// The browser side of the kit's web backend, linked in with --js-library: the
// canvas, the pointer, the clock, yielding to the browser and glyphs drawn by
// the browser's own text rendering. Called only from src/kit/web/. The mouse
// kinds, button flags and key codes are the C++ code's, from TAKEAWAY_SHARED
// (shared.js, written by the build and put before the module with --pre-js).

mergeInto(LibraryManager.library, {
  // Step and seek for the page's controls, on the module object from the
  // start, callable while the program runs: takeawayStep() plays to the end
  // of the tick in progress and pauses (while paused: exactly the next tick);
  // takeawaySeek(n) plays with no waits to the end of tick n and pauses there.
  // takeawayStop() ends the instance where it waits, quietly: no wait of it
  // returns, so nothing of it runs again (abort() would say so on the console),
  // and its canvas's listeners go, so that a canvas something still holds
  // (a browser's automation keeps every element it was asked for) does not
  // hold the instance too.
  // The display's interval as measured (ms), for the page's console too.
  $KitWeb__postset: 'Module["takeawayStep"] = function() { _web_step(); };\n' +
      'Module["takeawayStop"] = function() {\n' +
      '  ABORT = true;\n' +
      '  if (KitWeb.listening)\n' +
      '    KitWeb.listening.abort();\n' +
      '};\n' +
      'Module["displayInterval"] = function() { return KitWeb.interval; };\n' +
      'Module["takeawaySeek"] = function(n) {\n' +
      '  if (!Number.isSafeInteger(n) || n < 0)\n' +
      '    throw new RangeError("takeawaySeek: the tick must be a whole number from 0, not " + n);\n' +
      '  _web_seek(n);\n' +
      '};',
  $KitWeb: {
    canvas: null,
    ctx: null,
    image: null,  // the program's image of the canvas, in its memory
    interval: 1000 / 60,  // the display's interval in ms, until measured
    held: 0,      // buttons down, as MOUSE_* flags
    glyphCanvas: null,
    glyphCtx: null,
    fonts: [],    // {css, ascent, height} by handle

    // DOM button numbers to the kit's flags: left, middle, right, back, forward.
    flag: function(button) {
      var s = TAKEAWAY_SHARED;
      return [s.button_left, s.button_middle, s.button_right, s.button_back,
              s.button_forward][button] || 0;
    },

    // Client pixels of the surface, whatever the CSS scale, to the nearest
    // pixel; outside the canvas while a button is held.
    point: function(e) {
      var r = KitWeb.canvas.getBoundingClientRect();
      var sx = r.width > 0 ? KitWeb.canvas.width / r.width : 1;
      var sy = r.height > 0 ? KitWeb.canvas.height / r.height : 1;
      return [Math.round((e.clientX - r.left) * sx), Math.round((e.clientY - r.top) * sy)];
    },

    // The display's interval: the lower quartile of the gaps between a few
    // animation frames in a row (a frame the page was too busy for makes a
    // gap of two), measured when the canvas opens (each run opens its own);
    // no frames are asked for after that, nor once the run has ended.
    FRAMES_MEASURED: 16,
    measure: function() {
      var times = [], canvas = KitWeb.canvas;
      var step = function(t) {
        // A run that has ended (its canvas replaced) is let go at once.
        if (!canvas.isConnected)
          return;
        times.push(t);
        if (times.length <= KitWeb.FRAMES_MEASURED) {
          requestAnimationFrame(step);
          return;
        }
        var gaps = [];
        for (var i = 1; i < times.length; i++)
          gaps.push(times[i] - times[i - 1]);
        gaps.sort(function(a, b) { return a - b; });
        var m = gaps[gaps.length >> 2];
        // A hidden page's frames stop or slow down: such a gap is no display's.
        if (m >= 2 && m <= 100)
          KitWeb.interval = m;
      };
      requestAnimationFrame(step);
    },

    listening: null,  // the canvas listeners' AbortController

    listen: function() {
      var c = KitWeb.canvas, s = TAKEAWAY_SHARED;
      KitWeb.listening = new AbortController();
      var only = {signal: KitWeb.listening.signal};
      var send = function(kind, e, flags) {
        var p = KitWeb.point(e);
        _kit_web_mouse(kind, p[0], p[1], flags);
      };
      c.addEventListener('pointerdown', function(e) {
        var f = KitWeb.flag(e.button);
        KitWeb.held |= f;
        // A release outside the canvas still comes here, with its position.
        c.setPointerCapture(e.pointerId);
        e.preventDefault();  // no text selection, no emulated mouse events
        c.focus({preventScroll: true});  // which the keys need, and the default would give
        send(s.mouse_down, e, f);
      }, only);
      c.addEventListener('pointerup', function(e) {
        var f = KitWeb.flag(e.button);
        KitWeb.held &= ~f;
        send(s.mouse_up, e, f);
      }, only);
      c.addEventListener('pointermove', function(e) {
        if (e.button >= 0) {
          // A second button pressed or released while another is held: the
          // browser reports it as a move with that button.
          var f = KitWeb.flag(e.button);
          var down = (e.buttons & f) !== 0;
          KitWeb.held = down ? KitWeb.held | f : KitWeb.held & ~f;
          send(down ? s.mouse_down : s.mouse_up, e, f);
          return;
        }
        send(s.mouse_move, e, KitWeb.held);
      }, only);
      c.addEventListener('wheel', function(e) {
        e.preventDefault();
        send(s.mouse_wheel, e, KitWeb.held);
      }, {passive: false, signal: only.signal});
      c.addEventListener('contextmenu', function(e) {
        e.preventDefault();
      }, only);
      // The desktop window's pace keys, while the canvas has the focus.
      c.tabIndex = 0;
      c.addEventListener('keydown', function(e) {
        if (e.key === '.' || e.key === 'ArrowRight') {
          // The window's step keys: the next tick, then paused again.
          e.preventDefault();
          _web_step();
          return;
        }
        var code = e.key === ' ' ? s.key_pause
            : e.key === '+' || e.key === '=' ? s.key_faster
            : e.key === '-' ? s.key_slower : -1;
        if (code < 0)
          return;
        e.preventDefault();
        _kit_web_key(code);
      }, only);
    },
  },

  kit_web_open__deps: ['$KitWeb'],
  kit_web_open: function(width, height) {
    var c = document.getElementById('screen');
    if (!c)
      return 0;
    c.width = width;
    c.height = height;
    KitWeb.canvas = c;
    KitWeb.ctx = c.getContext('2d', {alpha: false});
    KitWeb.listen();
    KitWeb.measure();
    c.focus({preventScroll: true});
    return 1;
  },

  kit_web_title: function(title) {
    document.title = UTF8ToString(title);
    if (Module['onKitTitle'])
      Module['onKitTitle']();  // the pace may have changed with it
  },

  // Shows the part x, y, w, h of the program's image of the canvas: width x
  // height RGBA pixels at rgba in the program's memory, put from there as
  // they are (a view of that memory, made again when the memory grows).
  // One put is one change of the canvas for the compositor.
  kit_web_put__deps: ['$KitWeb'],
  kit_web_put: function(rgba, width, height, x, y, w, h) {
    var img = KitWeb.image;
    if (!KitWeb.ctx || w <= 0 || h <= 0)
      return;
    if (!img || img.data.buffer !== HEAPU8.buffer || img.data.byteOffset !== rgba ||
        img.width !== width || img.height !== height)
      img = KitWeb.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, 4 * width * height),
                                         width, height);
    KitWeb.ctx.putImageData(img, 0, 0, x, y, w, h);
  },

  kit_web_now_ms: function() {
    return performance.now();
  },

  kit_web_interval_ms__deps: ['$KitWeb'],
  kit_web_interval_ms: function() {
    return KitWeb.interval;
  },

  // Lets the browser run its tasks and paint, then goes on after ms
  // milliseconds (whole ones; 0: at once). The timer is set from a message
  // to ourselves: browsers hold a timer set from a timer's own callback, as
  // every wake-up of a paced program would be, to at least 4 ms.
  kit_web_sleep__deps: ['$KitWeb'],
  kit_web_sleep: function(ms) {
    Asyncify.handleSleep(function(wakeUp) {
      var ch = new MessageChannel();
      ch.port1.onmessage = function() {
        ch.port1.close();
        if (ms > 0)
          setTimeout(wakeUp, ms);
        else
          wakeUp();
      };
      ch.port2.postMessage(0);
    });
  },

  // Opens a face at the largest CSS pixel size whose line (ascent plus
  // descent, as the browser's font metrics give them) is not above cell.
  // Returns a handle, or -1.
  kit_web_font__deps: ['$KitWeb'],
  kit_web_font: function(family, cell) {
    if (!KitWeb.glyphCanvas) {
      KitWeb.glyphCanvas = document.createElement('canvas');
      KitWeb.glyphCtx = KitWeb.glyphCanvas.getContext('2d', {willReadFrequently: true});
    }
    var name = UTF8ToString(family).replace(/["\\]/g, '');
    // The face asked for, then common Chinese faces, then any sans-serif.
    var list = '"' + name + '", "Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Zen Hei", ' +
        '"WenQuanYi Micro Hei", "Microsoft YaHei", "PingFang SC", "Hiragino Sans GB", ' +
        'SimHei, sans-serif';
    var ctx = KitWeb.glyphCtx;
    var metrics = function(px) {
      ctx.font = px + 'px ' + list;
      var m = ctx.measureText('国Ag');
      return [Math.ceil(m.fontBoundingBoxAscent), Math.ceil(m.fontBoundingBoxDescent)];
    };
    var lo = 1, hi = 4 * cell, best = -1;
    while (lo <= hi) {  // in quarter pixels
      var mid = (lo + hi) >> 1, m = metrics(mid / 4);
      if (m[0] + m[1] <= cell) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    if (best < 0)
      return -1;
    var chosen = metrics(best / 4);
    KitWeb.fonts.push({css: best / 4 + 'px ' + list, ascent: chosen[0], height: chosen[0] + chosen[1]});
    return KitWeb.fonts.length - 1;
  },

  // The face's ascent and line height in out[0], out[1].
  kit_web_font_metrics__deps: ['$KitWeb'],
  kit_web_font_metrics: function(font, out) {
    var f = KitWeb.fonts[font];
    HEAP32[out >> 2] = f ? f.ascent : 0;
    HEAP32[(out >> 2) + 1] = f ? f.height : 0;
  },

  // Renders one character and writes its coverage, one byte a pixel, into
  // buf (room for cap bytes). out receives advance, dx, dy, w, h: the bitmap's
  // top-left from the pen on the baseline, and its size. w * h may exceed
  // cap, in which case nothing is written to buf and the caller asks again.
  kit_web_glyph__deps: ['$KitWeb'],
  kit_web_glyph: function(font, codepoint, buf, cap, out) {
    var f = KitWeb.fonts[font];
    var o = out >> 2;
    if (!f) {
      for (var i = 0; i < 5; i++)
        HEAP32[o + i] = 0;
      return;
    }
    var ctx = KitWeb.glyphCtx, c = KitWeb.glyphCanvas;
    var ch = String.fromCodePoint(codepoint);
    ctx.font = f.css;
    var advance = Math.round(ctx.measureText(ch).width);
    var pad = f.height, size = 2 * f.height + Math.max(advance, f.height);
    if (c.width < size || c.height < size) {
      c.width = size;
      c.height = size;
    }
    ctx.clearRect(0, 0, c.width, c.height);
    ctx.font = f.css;  // a resized canvas forgets its state
    ctx.textBaseline = 'alphabetic';
    ctx.fillStyle = '#fff';
    ctx.fillText(ch, pad, pad + f.ascent);
    var data = ctx.getImageData(0, 0, size, size).data;
    var x0 = size, y0 = size, x1 = -1, y1 = -1;
    for (var y = 0; y < size; y++)
      for (var x = 0; x < size; x++)
        if (data[4 * (y * size + x) + 3]) {
          if (x < x0) x0 = x;
          if (x > x1) x1 = x;
          if (y < y0) y0 = y;
          if (y > y1) y1 = y;
        }
    var w = x1 >= x0 ? x1 - x0 + 1 : 0, h = y1 >= y0 ? y1 - y0 + 1 : 0;
    HEAP32[o] = advance;
    HEAP32[o + 1] = w ? x0 - pad : 0;
    HEAP32[o + 2] = h ? y0 - pad - f.ascent : 0;
    HEAP32[o + 3] = w;
    HEAP32[o + 4] = h;
    if (w * h > cap)
      return;
    for (var row = 0; row < h; row++)
      for (var col = 0; col < w; col++)
        HEAPU8[buf + row * w + col] = data[4 * ((y0 + row) * size + x0 + col) + 3];
  },
});
