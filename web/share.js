// A link that carries the scenario: 复制链接 puts the order file on the
// page (in mouse mode, the orders taken so far) into the address, deflated
// and in base64url, and such an address runs it (index.html#orders=…).
import {CAPS} from './caps.js';
import {chosenSpeed} from './pace.js';
import {recordedOrders} from './program.js';
import {scenarioName} from './scenarios.js';
import {on, run} from './run.js';
import {note, onShow, share, shareUrl} from './toolbar.js';
import {words} from './words.js';

// Longer addresses are cut by mail and chat programs and refused by some
// servers; every browser of today opens this many characters.
const LINK_MAX = 32768;
const INFLATE_PIECE = 4096;  // deflated bytes inflated at a time

/** @param {Uint8Array} bytes */
function base64url(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    s += String.fromCharCode.apply(null, /** @type {any} */ (bytes.subarray(i, i + 0x8000)));
  return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** @param {string} text */
function unbase64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text))
    throw new Error(words.notBase64);
  const s = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++)
    bytes[i] = s.charCodeAt(i);
  return bytes;
}

/** @returns {{link: string, error?: undefined}|{error: string, link?: undefined}} */
function shareLink() {
  const scenario = run.kept && run.kept.bytes ? run.kept.bytes : recordedOrders();
  if (!scenario.length)
    return {error: words.noOrders};
  let link = location.origin + location.pathname + '#orders=' + base64url(fflate.deflateSync(scenario, {level: 9}));
  const name = scenarioName();  // the gallery's scenario: its notes come back with it
  if (name !== null)
    link += '&scenario=' + name;
  link += '&speed=' + encodeURIComponent(chosenSpeed());
  if (run.seekedTo !== null)
    link += '&seek=' + run.seekedTo;
  if (link.length > LINK_MAX)
    return {error: words.tooLarge(link.length, LINK_MAX)};
  return {link: link};
}

share.addEventListener('click', async () => {
  const made = shareLink();
  if (made.error !== undefined) {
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
    note(words.notCopied(e instanceof Error ? e.message : String(e)));
  }
});

// A link's order file, inflated a piece at a time so that one made to
// inflate without end stops at CAPS.inflated: its bytes, or 'large' past
// the cap, 'empty' for an empty stream, 'cut' for one that does not end.
/**
 * @param {Uint8Array} deflated
 * @returns {Uint8Array|'large'|'empty'|'cut'}
 */
function inflated(deflated) {
  let size = 0, over = false, ended = false;
  /** @type {Uint8Array[]} */
  const parts = [];
  const inflate = new fflate.Inflate((/** @type {Uint8Array} */ part, /** @type {boolean} */ last) => {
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

/**
 * index.html#orders=…&speed=N&seek=N: the order file in the address itself,
 * or why it cannot be read (in the page's language of the moment); null
 * for an address without one.
 * @returns {{orders?: Uint8Array, error?: () => string, speed: string|null, scenario?: string|null}|null}
 */
export function sharedScenario() {
  if (!location.hash.startsWith('#orders='))
    return null;
  const params = new URLSearchParams(location.hash.slice(1));
  const speed = params.get('speed');
  const large = () => words.linkTooLarge(LINK_MAX, CAPS.inflated);
  // Longer than any link the page makes: not even read.
  if (location.href.length > LINK_MAX)
    return {error: large, speed: speed};
  const data = params.get('orders') || '';
  if (!/^[A-Za-z0-9_-]*$/.test(data))
    return {error: () => words.badLink(words.notBase64), speed: speed};
  /** @type {ReturnType<typeof inflated>} */
  let orders;
  try {
    orders = inflated(unbase64url(data));
  } catch {
    orders = 'cut';  // the library's reasons are its own, in English
  }
  if (orders instanceof Uint8Array)
    return {orders: orders, speed: speed, scenario: params.get('scenario')};
  const why = {large: large, empty: () => words.badLink(words.noStream),
               cut: () => words.badLink(words.notDeflate)};
  return {error: why[orders], speed: speed};
}

// Another link in the address, or back or forward to or from one: the page
// loads what the address names now.
const isLink = (/** @type {string} */ url) => new URL(url).hash.startsWith('#orders=');
window.addEventListener('hashchange', (e) => {
  if (isLink(e.newURL) || isLink(e.oldURL))
    location.reload();
});

on('start', () => {
  shareUrl.hidden = true;
});
onShow(() => {
  const none = run.state === 'idle' || run.state === 'loading';
  share.disabled = !(!none && run.kept);
});
on('language', () => {
  share.textContent = words.share;
  shareUrl.setAttribute('aria-label', words.shareUrl);
});
