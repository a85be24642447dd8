// The page's own words in both languages, and the language they are shown
// in: the labels, the notices and the tools' notes. The report and the
// program's messages stay as the program writes them.
import {$} from './dom.js';
import {emit, look} from './run.js';

// A number of bytes in MiB when it is whole ones.
const size = (/** @type {number} */ n, /** @type {string} */ unit) =>
  n % 1048576 ? `${n} ${unit}` : `${n / 1048576} MiB`;

/**
 * The words of one language: texts, and functions giving texts (d: a
 * tick's record, or its first frame's counts).
 * @typedef {{
 *   title: string, intro: string, demo: string, open: string, mouse: string, hint: string,
 *   pause: string, resume: string, speed: string, fastest: string, again: string, other: string,
 *   screen: string, chart: string, series: string[], count: string,
 *   status: (time: number, money: number) => string,
 *   dropped: (lines: number) => string,
 *   noChart: string, noLibrary: string,
 *   badUrl: (url: string) => string,
 *   otherOrigin: (url: string) => string,
 *   redirected: (url: string) => string,
 *   fetchFailed: (url: string, why: string) => string,
 *   httpFailed: (url: string, status: string) => string,
 *   noProgram: string,
 *   mouseSpeed: (speed: string|null, max: number) => string,
 *   report: string,
 *   loading: (name: string) => string,
 *   refusedFile: string, programSays: string, stopped: string,
 *   folder: (name: string) => string,
 *   unreadable: (name: string) => string,
 *   ends: string[], sep: string,
 *   score: (d: any) => string[],
 *   anyKey: string, paused: string, help: string, step: string, stepBack: string, restart: string, seekLabel: string,
 *   seekHint: string, seek: string, exportReport: string, exportStats: string,
 *   exportOrders: string, share: string, shareUrl: string,
 *   exportOrderTimes: string, model: string,
 *   progress: (d: any) => string,
 *   allPlaced: string,
 *   leftFastest: (ticks: number) => string,
 *   left: (ticks: number) => string,
 *   leftTime: (ticks: number, seconds: number) => string,
 *   notHouse: string,
 *   bookFull: (max: number) => string,
 *   notPressed: string,
 *   notTaken: (at: string, why: string) => string,
 *   badTick: (text: string) => string,
 *   seekFile: string, noOrders: string,
 *   tooLarge: (length: number, max: number) => string,
 *   copied: string,
 *   notCopied: (why: string) => string,
 *   badLink: (why: string) => string,
 *   notBase64: string, noStream: string,
 *   linkTooLarge: (max: number, cap: number) => string,
 *   notDeflate: string,
 *   statsCut: (kept: number, out: number, cap: number) => string,
 * }} Words
 */

/** @type {{zh: Words, en: Words}} */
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
    noProgram: '无法载入程序：',
    mouseSpeed: (s, max) => '鼠标派单没有终点，最快 ' + max + ' ×：速度 ' + s + ' 改为 ' + max + ' ×',
    report: '报告',
    loading: (u) => '正在读取订单文件 ' + u + '…',
    refusedFile: '订单文件没有被接受，程序没有开始。',
    programSays: '程序的消息：',
    stopped: '程序出错停止了。',
    folder: (n) => '“' + n + '” 是一个文件夹：请拖入或选择一个订单文件',
    unreadable: (n) => '无法读取订单文件 ' + n + '：浏览器不允许读取它（它可能已被移走、改名或没有读取权限）',
    ends: ['正常结束', '破产!!!', '没收营业执照'],
    sep: '　',  // between the parts of a line
    score: (d) => [`时间 ${d.time}`, `钱 ${d.money}`, `完成 ${d.completed}`, `超时 ${d.fined}`],
    anyKey: '按任意键结束',
    paused: '暂停', help: '帮助', step: '下一步', stepBack: '上一步', restart: '重新开始', seekLabel: '跳到的时间单位', seekHint: '时间',
    seek: '跳到…', exportReport: '保存报告', exportStats: '保存统计', exportOrders: '保存订单',
    share: '复制链接', shareUrl: '分享的链接',
    exportOrderTimes: '保存订单时间', model: '模型',
    progress: (d) => `时间 ${d.time}　完成 ${d.completed} / ${d.orders_total} 单`,
    allPlaced: '最后一单已下',
    leftFastest: (n) => `还有 ${n} 个时间单位下完单（最快）`,
    left: (n) => `还有 ${n} 个时间单位下完单`,
    leftTime: (n, s) => `还有 ${n} 个时间单位，约 ${s >= 60 ? `${Math.floor(s / 60)} 分 ${s % 60} 秒` : `${s} 秒`}下完单`,
    notHouse: '起点或终点不在小镇的房子上',
    bookFull: (max) => `订单已满：一次鼠标派单最多 ${max} 单`,
    notPressed: '按下时不在画面上',
    notTaken: (at, why) => `${at}　没有接单：${why}`,
    badTick: (t) => `跳到的时间 “${t}” 无效：应为 0 或更大的整数`,
    seekFile: '跳到某个时间只用于订单文件：鼠标派单从头开始',
    noOrders: '还没有订单：先派几单，再复制链接',
    tooLarge: (n, max) => `这份订单太大，放不进链接：链接有 ${n} 个字符，最多 ${max} 个`,
    copied: '链接已复制',
    notCopied: (why) => `链接在上面的框里，请手动复制（剪贴板不可用：${why}）`,
    badLink: (why) => `链接里的订单文件无法解开：${why}`,
    notBase64: '含有 base64url 以外的字符',
    noStream: '里面没有订单文件',
    linkTooLarge: (max, cap) => `这个链接太大：页面只打开 ${max} 个字符以内、订单文件解开后不超过 ${size(cap, '字节')} 的链接`,
    notDeflate: '链接不完整或已损坏，请重新复制整个链接',
    statsCut: (kept, out, cap) => `统计超过了 ${size(cap, '字节')}：保存的文件只有表头和最后 ${kept} 行，前面的 ${out} 行没有保存`,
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
    noProgram: 'Cannot load the program: ',
    mouseSpeed: (s, max) => 'Orders by mouse never end, so ' + max + ' × is the fastest: speed ' + s +
        ' is taken as ' + max + ' ×',
    report: 'Report',
    loading: (u) => 'Reading the order file ' + u + '…',
    refusedFile: 'The order file was refused: the program did not start.',
    programSays: 'The program says:',
    stopped: 'The program stopped on an error.',
    folder: (n) => '"' + n + '" is a folder: drop or choose an order file',
    unreadable: (n) => 'Cannot read the order file ' + n + ': the browser does not let the page ' +
        'read it (it may have been moved, renamed or be unreadable)',
    ends: ['Run ended', 'Bankrupt!!!', 'Licence revoked'],
    sep: ' · ',
    score: (d) => [`time ${d.time}`, `money ${d.money}`, `completed ${d.completed}`, `fined ${d.fined}`],
    anyKey: 'Press any key to end',
    paused: 'Paused', help: 'Help', step: 'Step', stepBack: 'Step back', restart: 'Restart', seekLabel: 'tick to jump to', seekHint: 'tick',
    seek: 'Jump to…', exportReport: 'Save report', exportStats: 'Save statistics', exportOrders: 'Save orders',
    share: 'Copy link', shareUrl: 'the shared link',
    exportOrderTimes: 'Save order times', model: 'Model',
    progress: (d) => `tick ${d.time} · completed ${d.completed} of ${d.orders_total} orders`,
    allPlaced: 'every order placed',
    leftFastest: (n) => `${n} ticks until the last order is placed (fastest)`,
    left: (n) => `${n} ticks until the last order is placed`,
    leftTime: (n, s) => `${n} ticks, about ${s >= 60 ? `${Math.floor(s / 60)} min ${s % 60} s` : `${s} s`}, until the last order is placed`,
    notHouse: 'the start or the end is not on a house of the town',
    bookFull: (max) => `the book is full: a mouse session takes at most ${max} orders`,
    notPressed: 'the press was not on the canvas',
    notTaken: (at, why) => `${at}: no order taken: ${why}`,
    badTick: (t) => `the tick to jump to, "${t}", is not valid: it must be a whole number, 0 or more`,
    seekFile: 'a jump to a tick is for order files: a mouse session starts from the beginning',
    noOrders: 'no orders yet: place a few, then copy the link',
    tooLarge: (n, max) => `these orders are too large for a link: it would have ${n} characters, at most ${max}`,
    copied: 'link copied',
    notCopied: (why) => `the link is in the box above: copy it by hand (no clipboard: ${why})`,
    badLink: (why) => `the order file in the link cannot be decoded: ${why}`,
    notBase64: 'it holds characters outside base64url',
    noStream: 'it holds no order file',
    linkTooLarge: (max, cap) => `this link is too large: the page opens links of at most ${max} characters whose order file inflates to at most ${size(cap, 'bytes')}`,
    notDeflate: 'the link is cut short or damaged: copy the whole link again',
    statsCut: (kept, out, cap) => `the statistics went past ${size(cap, 'bytes')}: the saved file holds the header and the last ${kept} rows only; the first ${out} rows are left out`,
  },
};

const LANG_KEY = 'takeaway-lang';

/** @type {'zh'|'en'} */
export let lang = 'zh';
/** The words in the page's language of the moment. @type {Words} */
export let words = TEXT.zh;

// A choice made with the switch, else the browser's first language; any
// tag the page cannot read (WebKitGTK gives "C") counts as English.
/** @returns {'zh'|'en'} */
export function firstLanguage() {
  let saved = null;
  try {
    saved = localStorage.getItem(LANG_KEY);
  } catch {
    // storage refused (a private window): the browser's language, then
  }
  if (saved === 'zh' || saved === 'en')
    return saved;
  const tag = String((navigator.languages && navigator.languages[0]) || navigator.language || '');
  return tag.toLowerCase().startsWith('zh') ? 'zh' : 'en';
}

/** @param {'zh'|'en'} l */
export function setLanguage(l) {
  document.documentElement.lang = l;
  showLanguage(l);
}

// The page's words in l, the html element's lang already set.
/** @param {'zh'|'en'} l */
function showLanguage(l) {
  lang = l;
  words = TEXT[l];
  // The words an element names: a text of the page's (data-text, data-label).
  const named = (/** @type {string|undefined} */ key) =>
    /** @type {string} */ (words[/** @type {keyof Words} */ (key)]);
  for (const el of document.querySelectorAll('[data-text]'))
    el.textContent = named(/** @type {HTMLElement} */ (el).dataset.text);
  for (const el of document.querySelectorAll('[data-label]'))
    el.setAttribute('aria-label', named(/** @type {HTMLElement} */ (el).dataset.label));
  const other = $('lang');
  other.textContent = words.other;
  other.lang = l === 'zh' ? 'en' : 'zh';
  emit('language', l);
  look();
}

// A script may set the html element's lang itself (the page's contract):
// the page then speaks that language too, English for any en tag.
new MutationObserver(() => {
  const l = (document.documentElement.lang || '').startsWith('en') ? 'en' : 'zh';
  if (l !== lang)
    showLanguage(l);
}).observe(document.documentElement, {attributes: true, attributeFilter: ['lang']});

// The switch keeps its choice for the next visit.
/** @param {'zh'|'en'} l */
export function chooseLanguage(l) {
  try {
    localStorage.setItem(LANG_KEY, l);
  } catch {
    // kept for this page only
  }
  setLanguage(l);
}
