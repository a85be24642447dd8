// Opened from a file with nothing built in, the browser runs none of the
// page's modules (it refuses them from file:) and lets the page fetch
// nothing beside it: this classic script alone then says, in both
// languages, how to serve the page, and leaves its choices disabled.
'use strict';

(function() {
  if (location.protocol !== 'file:' || globalThis.TAKEAWAY_EMBEDDED)
    return;
  const WORDS = {
    zh: '这个页面要从网页服务器打开，不能直接从文件打开（浏览器不让页面读取它旁边的文件）。' +
        '请在项目的文件夹里运行 tools/web-serve.sh，或者用任何静态网页服务器提供这个文件夹，' +
        '再用浏览器打开服务器给出的地址。',
    en: 'This page must be opened from a web server, not straight from a file (the ' +
        'browser does not let a page read the files beside it). Run tools/web-serve.sh in the ' +
        'project\'s folder, or serve this folder with any static web server, then open the ' +
        'address it gives.',
  };
  const served = document.getElementById('served');
  for (const [lang, text] of Object.entries(WORDS)) {
    const part = document.createElement('span');
    part.lang = lang;
    part.textContent = text;
    served.append(part, ' ');
  }
  served.hidden = false;
  document.body.dataset.state = 'idle';
  for (const id of ['demo', 'open', 'mouse'])
    document.getElementById(id).disabled = true;
  // Both languages are on the notice; the switch would find no words to
  // change. The start screen as at any start: over the canvas, no chart.
  document.getElementById('lang').hidden = true;
  document.getElementById('chart').hidden = true;
  const canvas = document.getElementById('screen');
  canvas.width = TAKEAWAY_SHARED.width;
  canvas.height = TAKEAWAY_SHARED.height;
})();
