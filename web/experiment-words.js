// The load experiment's own words, in both languages (the page's language
// chooses: the html element's lang), and how it writes a load.

const LOAD_UNIT = 100;  // loads are in hundredths, as the program takes them
export const SEED_MAX = 18446744073709551615n;
/** A load in hundredths as the program writes it: 25 → "0.25". */
export const loadText = (/** @type {number} */ n) => (n / LOAD_UNIT).toFixed(2);
/** @param {string} text digits and at most two after a point; NaN otherwise */
export const hundredths = (text) => {
  const m = /^(\d{1,5})(?:\.(\d{1,2}))?$/.exec(text);
  return m ? Number(m[1]) * LOAD_UNIT + Number((m[2] || '').padEnd(2, '0')) : NaN;
};

/**
 * @typedef {{open: string, title: string, close: string, lead: (orders: number) => string,
 *   from: string, to: string, perTick: string, seeds: string, run: string, stop: string,
 *   saveCsv: string, progress: (done: number, total: number) => string,
 *   finished: (total: number, s: string) => string, stopped: (done: number, total: number) => string,
 *   generate: string, count: string, genPerTick: string, seed: string, generateRun: string,
 *   chart: import('./sweep-chart.js').ChartWords, endsLabel: string, moneyLabel: string,
 *   empty: (f: string) => string, bad: (f: string, v: string, rule: string) => string,
 *   loadRule: string, wholeRule: (lo: number, hi: number|bigint) => string,
 *   backwards: (a: string, b: string) => string, programFailed: string}} Words
 * @type {{zh: Words, en: Words}}
 */
const WORDS = {
  zh: {
    open: '负载实验', title: '负载实验', close: '关闭',
    lead: (orders) => `每个负载、每个种子：生成 ${orders} 单，在新的小镇里从头跑到结束。`,
    from: '负载从', to: '到', perTick: '单 / 时间单位', seeds: '每个负载的种子数',
    run: '运行', stop: '停止', saveCsv: '保存 CSV',
    progress: (done, total) => `已完成 ${done} / ${total} 次运行`,
    finished: (total, s) => `${total} 次运行，用时 ${s} 秒`,
    stopped: (done, total) => `已停止：完成了 ${done} / ${total} 次运行`,
    generate: '生成订单', count: '单数', genPerTick: '每个时间单位的单数', seed: '种子',
    generateRun: '生成并运行',
    chart: {load: '负载（单 / 时间单位）', share: '运行的比例（%）', money: '最后的钱',
            ends: ['正常结束', '破产', '没收营业执照'], mean: '平均', least: '最少', most: '最多'},
    endsLabel: '各负载下正常结束、破产和没收营业执照的运行所占的比例',
    moneyLabel: '各负载下最后的钱：平均、最少和最多',
    empty: (f) => `“${f}”是空的：请填一个数`,
    bad: (f, v, rule) => `“${f}”的值 “${v}” 无效：${rule}`,
    loadRule: `应为 0.01 到 ${loadText(TAKEAWAY_SHARED.generate_load_max)} 之间的数，最多两位小数`,
    wholeRule: (lo, hi) => `应为 ${lo} 到 ${hi} 之间的整数`,
    backwards: (a, b) => `负载的范围反了：“负载从” ${a} 大于 “到” ${b}`,
    programFailed: '程序没有运行完：',
  },
  en: {
    open: 'Load experiment', title: 'Load experiment', close: 'Close',
    lead: (orders) => `For every load and seed: ${orders} orders generated and run to the end in a fresh town.`,
    from: 'Loads from', to: 'to', perTick: 'orders a tick', seeds: 'Seeds a load',
    run: 'Run', stop: 'Stop', saveCsv: 'Save CSV',
    progress: (done, total) => `${done} of ${total} runs done`,
    finished: (total, s) => `${total} runs in ${s} s`,
    stopped: (done, total) => `Stopped: ${done} of ${total} runs done`,
    generate: 'Generate orders', count: 'Orders', genPerTick: 'Orders a tick', seed: 'Seed',
    generateRun: 'Generate and run',
    chart: {load: 'Load (orders a tick)', share: 'Share of runs (%)', money: 'Final money',
            ends: ['Ended normally', 'Bankrupt', 'Licence revoked'], mean: 'Mean', least: 'Least',
            most: 'Most'},
    endsLabel: 'The share of runs that end normally, bankrupt and with the licence revoked, by load',
    moneyLabel: 'The final money by load: mean, least and most',
    empty: (f) => `${f} is empty: fill in a number`,
    bad: (f, v, rule) => `${f}: the value "${v}" is not valid: ${rule}`,
    loadRule: `it should be a number from 0.01 to ${loadText(TAKEAWAY_SHARED.generate_load_max)}, with two decimals at most`,
    wholeRule: (lo, hi) => `it should be a whole number from ${lo} to ${hi}`,
    backwards: (a, b) => `The range of loads is backwards: "Loads from" ${a} is more than "to" ${b}`,
    programFailed: 'The program did not finish: ',
  },
};
/** The words in the page's language of the moment. */
export const words = () => document.documentElement.lang === 'en' ? WORDS.en : WORDS.zh;
