// The signs over the canvas: the end banner (how the run ended and why, its
// last tick's score, the key to end it) and the pause sign. Neither changes
// a pixel of the canvas.
import {element} from './dom.js';
import {on, run} from './run.js';
import {onShow, stage} from './toolbar.js';
import {lang, words} from './words.js';

// data-end of each end code (the program's exits), from the C++ code.
/** @type {string[]} */
const END_NAMES = TAKEAWAY_SHARED.end_names;

const banner = element('div', {id: 'banner', class: 'sign', hidden: ''});
const pausedSign = element('div', {id: 'paused', class: 'sign', hidden: ''});
stage.append(banner, pausedSign);

function showBanner() {
  const last = run.last;
  const end = run.state === 'waiting-key' || run.state === 'ended';
  if (!end || !last || !last.ended) {
    banner.hidden = true;
    delete banner.dataset.end;
    delete banner.dataset.cause;
    return;
  }
  const kind = Math.min(Math.max(last.exits, 0), END_NAMES.length - 1);
  banner.dataset.end = END_NAMES[kind];
  banner.textContent = '';
  // Each part on one line: 钱 stays beside its value.
  const score = element('span', {class: 'score'});
  words.score(last).forEach((part, i) => {
    if (i)
      score.append(words.sep);
    score.append(element('span', {class: 'part'}, part));
  });
  banner.append(element('strong', {}, words.ends[kind]));
  // Why, in the program's own sentence (the desktop banner's), in the page's language.
  if (last.cause) {
    banner.dataset.cause = last.cause;
    banner.append(element('span', {class: 'cause'}, lang === 'en' ? last.cause_en : last.cause_zh));
  } else {
    delete banner.dataset.cause;
  }
  banner.append(score);
  if (run.state === 'waiting-key')
    banner.append(element('span', {class: 'key'}, words.anyKey));
  banner.hidden = false;
}

onShow(() => {
  pausedSign.hidden = !(run.state === 'running' && run.paused);
  showBanner();
});
on('language', () => {
  pausedSign.textContent = words.paused;
});
