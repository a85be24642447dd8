// The layout: the canvas beside the side panel, or above it with the pace
// bar right under it, whichever shows it larger; scaled so that the whole
// canvas and the pace bar fit the window's width and height, by whole
// multiples when there is room for them.
import {$} from './dom.js';
import {resizeChart} from './chart.js';

const WIDTH = TAKEAWAY_SHARED.width, HEIGHT = TAKEAWAY_SHARED.height;
const GAP = 12, SIDE_MIN = 340;

function fitOnce() {
  const w = document.documentElement.clientWidth, h = window.innerHeight;
  const bar = $('pace').offsetHeight;
  const whole = (/** @type {number} */ s) => (s >= 1 ? Math.floor(s) : Math.max(s, 0.1));
  const beside = whole(Math.min((w - SIDE_MIN - 3 * GAP) / WIDTH, (h - 2 * GAP) / HEIGHT));
  const stacked = whole(Math.min((w - 2 * GAP) / WIDTH, (h - 3 * GAP - bar) / HEIGHT));
  const scale = Math.max(beside, stacked);
  document.body.classList.toggle('stacked', stacked > beside);
  const canvas = $('screen');
  canvas.style.width = Math.floor(WIDTH * scale) + 'px';
  canvas.style.height = Math.floor(HEIGHT * scale) + 'px';
  canvas.classList.toggle('smooth', scale < 1);
}

// Again when the first pass changed the page's width (a scroll bar came or
// went) or the bar's height (it wraps by the width it is given).
export function fit() {
  const w = document.documentElement.clientWidth, bar = $('pace').offsetHeight;
  fitOnce();
  if (document.documentElement.clientWidth !== w || $('pace').offsetHeight !== bar)
    fitOnce();
  resizeChart();
}
window.addEventListener('resize', fit);
