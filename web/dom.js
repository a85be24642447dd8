// The two small DOM helpers every part of the page uses.

/** An element of the page by its id. */
export const $ = (/** @type {string} */ id) => /** @type {HTMLElement} */ (document.getElementById(id));

/**
 * A new element with these attributes and children (text or nodes; an empty
 * or missing text adds none).
 * @param {string} tag
 * @param {Record<string, string>} [attrs]
 * @param {...(Node|string|null|undefined)} children
 */
export function element(tag, attrs, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {}))
    e.setAttribute(k, v);
  for (const c of children) {
    if (c)
      e.append(c);
  }
  return e;
}
