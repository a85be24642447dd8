// The gallery of scenarios (scenarios/index.json) and the notes of the one
// running, as elements: built from the index's entries in the page's
// language, built again when the language changes. Nothing here knows a
// run: the caller says what a click does.

import {element} from './dom.js';

/**
 * @typedef {'zh'|'en'} Lang
 * @typedef {{zh: string, en: string}} Texts
 * @typedef {{tick: number, zh: string, en: string}} Bookmark
 * @typedef {{name: string, title: Texts, watch: Texts, end: string, bookmarks: Bookmark[]}} Scenario
 * @typedef {(lang: string) => string} Said a text in the language asked for
 */
/**
 * @typedef {object} Words
 * @property {string} heading
 * @property {Record<string, string>} ends
 * @property {string} watch
 * @property {string} bookmarks
 * @property {(n: number) => string} tick
 * @property {(names: string[]) => string} list
 * @property {(name: string, names: string) => string} unknown
 * @property {(why: string) => string} noIndex
 * @property {(where: string, why: string) => string} badIndex
 * @property {(k: number, name: string|null) => string} entry
 * @property {(why: string) => string} notJson
 * @property {string} noList
 * @property {string} notObject
 * @property {(v: string) => string} badName
 * @property {(v: string) => string} twice
 * @property {(field: string) => string} noText
 * @property {(v: string) => string} badEnd
 * @property {string} noMarks
 * @property {(b: number) => string} badMark
 */

export const ENDS = TAKEAWAY_SHARED.end_names;  // by the run's end code
// A name is also a file's and an address's: as the programs' reader takes it.
const NAME = /^[a-z0-9-]{1,40}$/;
const SHOWN_MAX = 60;  // characters of a name a message quotes

/** @type {Record<Lang, Words>} */
const WORDS = {
  zh: {
    heading: '场景：选一个，看看会发生什么',
    ends: {normal: '正常结束', bankrupt: '破产', revoked: '没收营业执照'},
    watch: '看什么',
    bookmarks: '值得跳过去看的时间',
    tick: (n) => `时间 ${n}`,
    list: (names) => names.join('、'),
    unknown: (name, names) => `没有名为 ${name} 的场景；场景有：${names}`,
    noIndex: (why) => `无法读取场景的目录 scenarios/index.json：${why}`,
    badIndex: (where, why) => `场景的目录 scenarios/index.json 有错：${where}${why}`,
    entry: (k, name) => name === null ? `第 ${k} 个场景` : `第 ${k} 个场景（${name}）`,
    notJson: (why) => `不是有效的 JSON（${why}）`,
    noList: '整个文件应该是 {"scenarios": [...]}',
    notObject: '应该是一个对象',
    badName: (v) => `的名字 ${v} 应该是 1 到 40 个小写字母、数字或 -`,
    twice: (v) => `的名字 ${v} 已经用过了`,
    noText: (field) => `缺少 ${field}，或者它不是非空的文字`,
    badEnd: (v) => `的 end 是 ${v}：应该是 normal、bankrupt 或 revoked`,
    noMarks: '的 bookmarks 应该是一个数组',
    badMark: (b) => `的第 ${b} 个书签应该有 tick（0 或更大的整数）和非空的 zh、en`,
  },
  en: {
    heading: 'Scenarios: choose one and watch what happens',
    ends: {normal: 'ends normally', bankrupt: 'bankrupt', revoked: 'licence revoked'},
    watch: 'What to watch',
    bookmarks: 'Ticks worth a jump',
    tick: (n) => `tick ${n}`,
    list: (names) => names.join(', '),
    unknown: (name, names) => `there is no scenario ${name}; the scenarios are ${names}`,
    noIndex: (why) => `cannot read the scenarios' index scenarios/index.json: ${why}`,
    badIndex: (where, why) => `the scenarios' index scenarios/index.json is wrong: ${where ? where + ' ' : ''}${why}`,
    entry: (k, name) => name === null ? `scenario ${k}` : `scenario ${k} (${name})`,
    notJson: (why) => `it is not valid JSON (${why})`,
    noList: 'the whole file should be {"scenarios": [...]}',
    notObject: 'should be an object',
    badName: (v) => `has the name ${v}: it should be 1 to 40 small letters, digits or -`,
    twice: (v) => `has the name ${v}, taken already`,
    noText: (field) => `lacks ${field}, or it is not a text that is not empty`,
    badEnd: (v) => `has the end ${v}: it should be normal, bankrupt or revoked`,
    noMarks: 'has bookmarks that are not an array',
    badMark: (b) => `has a bookmark ${b} without a tick (a whole number, 0 or more) or without its zh and en`,
  },
};
/** @param {string} lang */
const language = (lang) => (lang === 'en' ? 'en' : 'zh');
/** @param {string} lang */
const words = (lang) => WORDS[language(lang)];

// A name as a message quotes it: every character seen (JSON's escapes), a
// long one shortened.
/** @param {unknown} name */
export function shownName(name) {
  const s = String(name);
  return JSON.stringify(s.length > SHOWN_MAX ? s.slice(0, SHOWN_MAX) + '…' : s);
}

// A fault of the index, said in either language.
export class IndexError extends Error {
  /** @param {Said} say */
  constructor(say) {
    super(say('en'));
    this.say = say;
  }
}

const text = (/** @type {unknown} */ v) => typeof v === 'string' && v !== '';
const twoTexts = (/** @type {any} */ v) => !!v && typeof v === 'object' && text(v.zh) && text(v.en);

// The index's text as its list of scenarios, or an IndexError saying where
// it is wrong (the entry, its field, the value).
/**
 * @param {string} source
 * @returns {Scenario[]}
 */
export function readIndex(source) {
  /** @type {any} */
  let root;
  try {
    root = JSON.parse(source);
  } catch (e) {
    throw new IndexError((l) => words(l).badIndex('', words(l).notJson(e instanceof Error ? e.message : String(e))));
  }
  if (!root || typeof root !== 'object' || !Array.isArray(root.scenarios))
    throw new IndexError((l) => words(l).badIndex('', words(l).noList));
  const seen = new Set();
  return root.scenarios.map((/** @type {any} */ s, /** @type {number} */ i) => {
    const k = i + 1;
    /** @type {string|null} */
    const named = s && typeof s === 'object' && NAME.test(s.name) ? s.name : null;
    /** @param {Said} why */
    const fail = (why) => {
      throw new IndexError((l) => words(l).badIndex(words(l).entry(k, named), why(l)));
    };
    if (!s || typeof s !== 'object' || Array.isArray(s))
      fail((l) => words(l).notObject);
    if (named === null)
      fail((l) => words(l).badName(shownName(s.name)));
    if (seen.has(named))
      fail((l) => words(l).twice(shownName(named)));
    seen.add(named);
    for (const field of ['title', 'watch'])
      if (!twoTexts(s[field]))
        fail((l) => words(l).noText(field + '.zh / ' + field + '.en'));
    if (!ENDS.includes(s.end))
      fail((l) => words(l).badEnd(shownName(s.end)));
    if (!Array.isArray(s.bookmarks))
      fail((l) => words(l).noMarks);
    s.bookmarks.forEach((/** @type {any} */ m, /** @type {number} */ b) => {
      if (!m || !Number.isInteger(m.tick) || m.tick < 0 || !text(m.zh) || !text(m.en))
        fail((l) => words(l).badMark(b + 1));
    });
    return {name: named, title: s.title, watch: s.watch, end: s.end,
            bookmarks: s.bookmarks.map((/** @type {Bookmark} */ m) => ({tick: m.tick, zh: m.zh, en: m.en}))};
  });
}

// The page's words for a name the index does not have, and for an index
// that could not be read (why: the reason, in the browser's words).
/**
 * @param {string} lang
 * @param {string} name
 * @param {Scenario[]} scenarios
 */
export function unknownScenario(lang, name, scenarios) {
  return words(lang).unknown(shownName(name), words(lang).list(scenarios.map((s) => s.name)));
}
/**
 * @param {string} lang
 * @param {string} why
 */
export function unreadIndex(lang, why) {
  return words(lang).noIndex(why);
}

// The focus kept across a rebuild: on the button of the same data.
/**
 * @param {HTMLElement} el
 * @param {string} key
 * @param {() => void} build
 */
function rebuild(el, key, build) {
  const active = document.activeElement;
  const focused = active instanceof HTMLElement && el.contains(active) ? active.dataset[key] : undefined;
  el.textContent = '';
  build();
  if (focused !== undefined)
    for (const b of el.querySelectorAll('button'))
      if (b.dataset[key] === focused) {
        b.focus();
        break;
      }
}

// #gallery: a heading and a button a scenario, its title and how it ends;
// pick(scenario) runs it. failed: the page's words instead (a function of
// the language), when the index could not be had.
/**
 * @param {HTMLElement} el
 * @param {Scenario[]} scenarios
 * @param {string} lang
 * @param {(s: Scenario) => void} pick
 * @param {Said|null} failed
 */
export function fillGallery(el, scenarios, lang, pick, failed) {
  const l = language(lang), w = WORDS[l];
  rebuild(el, 'scenario', () => {
    const heading = element('h2', {id: 'gallery-heading'}, w.heading);
    el.setAttribute('aria-labelledby', heading.id);
    el.append(heading);
    el.classList.toggle('failed', !!failed);
    if (failed) {
      el.append(element('p', {class: 'why', role: 'alert'}, failed(l)));
      return;
    }
    const list = element('ul', {});
    for (const s of scenarios) {
      const button = element('button', {type: 'button', 'data-scenario': s.name},
                             element('span', {class: 'name'}, s.title[l]),
                             element('span', {class: 'end', 'data-end': s.end}, w.ends[s.end]));
      button.addEventListener('click', () => pick(s));
      list.append(element('li', {}, button));
    }
    el.append(list);
  });
}

// #scenario-notes: the title, what to watch, and the bookmarks as buttons
// (data-tick) that call jump(tick).
/**
 * @param {HTMLElement} el
 * @param {Scenario} scenario
 * @param {string} lang
 * @param {(tick: number) => void} jump
 */
export function fillNotes(el, scenario, lang, jump) {
  const l = language(lang), w = WORDS[l];
  rebuild(el, 'tick', () => {
    const heading = element('h2', {id: 'scenario-notes-heading'}, scenario.title[l]);
    el.setAttribute('aria-labelledby', heading.id);
    el.append(heading, element('h3', {}, w.watch), element('p', {class: 'watch'}, scenario.watch[l]));
    if (!scenario.bookmarks.length)
      return;
    const list = element('ol', {class: 'bookmarks'});
    for (const m of scenario.bookmarks) {
      const button = element('button', {type: 'button', 'data-tick': String(m.tick)},
                             element('span', {class: 'tick'}, w.tick(m.tick)),
                             element('span', {class: 'line'}, m[l]));
      button.addEventListener('click', () => jump(m.tick));
      list.append(element('li', {}, button));
    }
    el.append(element('h3', {}, w.bookmarks), list);
  });
}
