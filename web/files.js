// Every file the page reads goes through here: first from the files built
// into the page itself (globalThis.TAKEAWAY_EMBEDDED, a file's name beside
// the page → its bytes in base64), so that one file opened from the disk
// holds the whole site; else fetched from beside the page.

/** @type {Record<string, string>|null} */
const EMBEDDED = globalThis.TAKEAWAY_EMBEDDED || null;

// Opened from a file with nothing built in: the browser lets the page
// fetch nothing beside it.
export const mustServe = location.protocol === 'file:' && !EMBEDDED;

/** A fetch that failed: kind 'network' (the browser's reason), 'redirect' or 'http' (the status). */
export class FetchFailure extends Error {
  /**
   * @param {'network'|'redirect'|'http'} kind
   * @param {string} message
   */
  constructor(kind, message) {
    super(message);
    this.kind = kind;
  }
}

/**
 * The bytes built in under that name, or null.
 * @param {string} name
 */
export function embedded(name) {
  if (!EMBEDDED || !Object.prototype.hasOwnProperty.call(EMBEDDED, name))
    return null;
  const s = atob(EMBEDDED[name]);
  const bytes = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++)
    bytes[i] = s.charCodeAt(i);
  return bytes;
}

/**
 * A file's bytes. init as fetch takes it; with redirect 'manual' a redirect
 * is a failure of its own.
 * @param {string|URL} name
 * @param {RequestInit} [init]
 * @returns {Promise<Uint8Array>}
 */
export async function fetchBytes(name, init) {
  const built = embedded(String(name));
  if (built)
    return built;
  let response;
  try {
    response = await fetch(name, init);
  } catch (e) {
    throw new FetchFailure('network', e instanceof Error ? e.message : String(e));
  }
  if (init && init.redirect === 'manual' && (response.type === 'opaqueredirect' || response.redirected ||
                                             (response.status >= 300 && response.status < 400)))
    throw new FetchFailure('redirect', String(name));
  if (!response.ok)
    throw new FetchFailure('http', response.status + ' ' + response.statusText);
  return new Uint8Array(await response.arrayBuffer());
}

/**
 * A text file, read as UTF-8.
 * @param {string|URL} name
 * @param {RequestInit} [init]
 */
export async function fetchText(name, init) {
  return new TextDecoder('utf-8').decode(await fetchBytes(name, init));
}

/**
 * The address a Worker is made from: a Blob URL of the script's text when
 * it is built in (then it holds whatever it would load beside it), else its
 * name beside the page.
 * @param {string} name
 */
export function workerUrl(name) {
  const built = embedded(name);
  return built ? URL.createObjectURL(new Blob([built], {type: 'text/javascript'})) : name;
}

/**
 * The program's compiled code, from its bytes built into the page or
 * fetched beside it.
 * @param {string} name
 * @returns {Promise<WebAssembly.Module>}
 */
export async function compileProgram(name) {
  const built = embedded(name);
  if (built)
    return WebAssembly.compile(built);
  try {
    // A server that does not say application/wasm gets the slower way.
    return await WebAssembly.compileStreaming(fetch(name));
  } catch {
    let bytes;
    try {
      bytes = await fetchBytes(name);
    } catch (f) {
      if (f instanceof FetchFailure && f.kind === 'http')
        throw new Error(name + ': HTTP ' + f.message, {cause: f});
      throw f;
    }
    return WebAssembly.compile(bytes);
  }
}
