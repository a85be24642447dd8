// What a run keeps at most, so that one without an end stays bounded: the
// report's characters, the chart's ticks, the statistics' bytes of rows;
// and the bytes a link's order file may inflate to. A link of at most
// LINK_MAX characters (share.js) holds at most three quarters of that in
// deflated bytes, and deflate makes at most 1032 bytes of one: any order
// file the page can make a link of is below 25 MiB, and a phone holds the
// 32 MiB of the cap easily. A test reaches them in seconds by lowering them
// through window.takeawayTestCaps, set by a script put before the page's
// own; a value that would raise one is ignored, and nothing a user can
// reach (address, storage, controls) sets it. The tests read them back as
// window.takeawayCaps.

/** @typedef {{report: number, points: number, stats: number, inflated: number}} Caps */

/** @type {Readonly<Caps>} */
export const CAPS = (function() {
  /** @type {Caps} */
  const caps = {report: 16 * 1024 * 1024, points: 4000, stats: 16 * 1024 * 1024,
                inflated: 32 * 1024 * 1024};
  /** @type {Record<string, unknown>} */
  const asked = window.takeawayTestCaps || {};
  for (const name of /** @type {(keyof Caps)[]} */ (Object.keys(caps))) {
    const n = asked[name];
    if (typeof n === 'number' && Number.isInteger(n) && n > 0 && n < caps[name])
      caps[name] = n;
  }
  return Object.freeze(caps);
})();
window.takeawayCaps = CAPS;
