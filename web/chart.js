// The chart of a run: money, orders accepted, completed and fined, per
// tick, as the program's record of each tick gives them.
import {$} from './dom.js';
import {CAPS} from './caps.js';
import {on} from './run.js';
import {words} from './words.js';

// At most POINTS_MAX ticks are drawn: past that the older half keeps every
// second tick, so a long run thins out its past and never its present.
const POINTS_MAX = CAPS.points;
/** @type {any} */
let chart = null;
let chartFailed = false, drawQueued = false;
/** @type {number[][]} time, money, accepted, completed, fined */
let series = [[], [], [], [], []];
const box = $('chart');

function chartWidth() {
  return Math.max(300, box.clientWidth || 500);
}

// The legend shows the tick under the pointer, else the latest one.
/** @param {any} u */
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
  if (chart)
    chart.destroy();
  chart = window.takeawayChart = null;
  box.textContent = '';
  const names = words.series;
  try {
    if (typeof uPlot === 'undefined')
      throw new Error(words.noLibrary);
    chart = new uPlot({
      width: chartWidth(),
      height: 200,
      scales: {x: {time: false}},
      axes: [{...AXIS, label: names[0]}, {...AXIS, scale: 'money', label: names[1]},
             {...AXIS, scale: 'orders', label: words.count, side: 1, grid: {show: false}}],
      series: [
        {label: names[0]},
        {label: names[1], scale: 'money', stroke: '#d08a00', width: 2},
        {label: names[2], scale: 'orders', stroke: '#3a8fd8'},
        {label: names[3], scale: 'orders', stroke: '#2a9a4a'},
        {label: names[4], scale: 'orders', stroke: '#c23b3b'},
      ],
      hooks: {setCursor: [showLatest]},
    }, series, box);
    chartFailed = false;
    showLatest(chart);
  } catch (e) {
    chart = null;
    chartFailed = true;
    box.textContent = words.noChart + (e instanceof Error ? e.message : e);
    box.classList.add('failed');
    return;
  }
  box.classList.remove('failed');
  window.takeawayChart = chart;
}

export function resizeChart() {
  if (chart)
    chart.setSize({width: chartWidth(), height: 200});
}

// Whether the run has had a tick to show.
export function hasTicks() {
  return series[0].length > 0;
}

// One chart serves every run (a new one only for another language): each
// chart made and destroyed leaves a little behind in the library.
export function resetChart() {
  series = [[], [], [], [], []];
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

on('tick', (/** @type {any} */ r) => {
  [r.time, r.money, r.accepted, r.completed, r.fined].forEach((v, i) => series[i].push(v));
  if (series[0].length > POINTS_MAX)
    thin();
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

on('language', () => {
  if (chart || chartFailed)
    makeChart();
});
