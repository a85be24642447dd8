// The load experiment's two charts, against the load: the share of runs that
// end normally, bankrupt and revoked, and the final money (the mean, with a
// band from the least to the most). Read from the sweep's CSV, by the names
// of its header as the program writes it.

/** @typedef {{loads: number[], ends: number[][], mean: number[], least: number[], most: number[], runs: number}} SweepTable */

const HEADER = TAKEAWAY_SHARED.sweep_header.trim().split(',');
const COLUMN = {load: HEADER.indexOf('load'), end: HEADER.indexOf('end'), money: HEADER.indexOf('money')};
// The ends in the order the chart shows them: the words of the CSV's end column.
export const ENDS = ['normal', 'bankrupt', 'revoked'];
const END_COLOURS = ['#2a9a4a', '#c23b3b', '#7a4ab0'];

/**
 * The rows of a sweep's CSV (its header line too), grouped by load.
 * @param {string} csv
 * @returns {SweepTable}
 */
export function sweepTable(csv) {
  /** @type {Map<string, {ends: number[], money: number[]}>} */
  const byLoad = new Map();
  let runs = 0;
  for (const line of csv.split('\n')) {
    const f = line.split(',');
    if (f.length !== HEADER.length || f[COLUMN.load] === 'load')
      continue;
    let g = byLoad.get(f[COLUMN.load]);
    if (!g)
      byLoad.set(f[COLUMN.load], g = {ends: ENDS.map(() => 0), money: []});
    const end = ENDS.indexOf(f[COLUMN.end]);
    if (end >= 0)
      g.ends[end]++;
    g.money.push(Number(f[COLUMN.money]));
    runs++;
  }
  /** @type {SweepTable} */
  const t = {loads: [], ends: ENDS.map(() => []), mean: [], least: [], most: [], runs};
  for (const [load, g] of byLoad) {
    const n = g.money.length;
    t.loads.push(Number(load));
    g.ends.forEach((c, i) => t.ends[i].push(100 * c / n));
    t.mean.push(g.money.reduce((a, b) => a + b, 0) / n);
    t.least.push(Math.min(...g.money));
    t.most.push(Math.max(...g.money));
  }
  return t;
}

const AXIS = {
  font: '13px sans-serif',
  labelFont: 'bold 13px sans-serif',
  labelSize: 22,
  stroke: '#222',
};

/**
 * @typedef {{load: string, share: string, money: string, ends: string[], mean: string, least: string, most: string}} ChartWords
 */

/**
 * The two charts of a sweep in el (emptied first), each width wide;
 * drawn() is called once both are on their canvases.
 * @param {HTMLElement} el
 * @param {SweepTable} t
 * @param {ChartWords} w
 * @param {number} width
 * @param {() => void} drawn
 * @returns {any[]} the charts (uPlot)
 */
export function sweepCharts(el, t, w, width, drawn) {
  el.textContent = '';
  let left = 2;
  const hooks = {draw: [() => {
    if (--left === 0)
      drawn();
  }]};
  const x = {...AXIS, label: w.load};
  const size = {width: width, height: Math.round(Math.min(260, Math.max(180, width * 0.6))),
                legend: {live: false}};
  const ends = new uPlot({
    ...size,
    scales: {x: {time: false}, y: {range: [0, 100]}},
    axes: [x, {...AXIS, label: w.share}],
    series: [{label: w.load}, ...w.ends.map((label, i) => ({
      label: label, stroke: END_COLOURS[i], width: 2, points: {show: true, size: 5},
    }))],
    hooks: hooks,
  }, [t.loads, ...t.ends], el);
  const money = new uPlot({
    ...size,
    scales: {x: {time: false}},
    axes: [x, {...AXIS, label: w.money}],
    series: [
      {label: w.load},
      {label: w.mean, stroke: '#d08a00', width: 2, points: {show: true, size: 5}},
      {label: w.least, stroke: '#d9b36a', width: 1, dash: [4, 3]},
      {label: w.most, stroke: '#d9b36a', width: 1, dash: [4, 3]},
    ],
    bands: [{series: [3, 2], fill: 'rgba(208, 138, 0, 0.15)'}],
    hooks: hooks,
  }, [t.loads, t.mean, t.least, t.most], el);
  return [ends, money];
}
