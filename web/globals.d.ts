// The globals the page's modules read: the classic scripts loaded before
// them (shared.js, Emscripten's takeaway.js, uPlot, fflate), what a page
// with its files built in sets, and what the page and its tests share.

/** shared.js, written by tools/shared_js.cpp from the C++ headers. */
declare var TAKEAWAY_SHARED: {
  width: number;
  height: number;
  pictures: string[];
  prompt: string;
  book_max: number;
  houses: number;
  key_speed_max: number;
  end_names: string[];
  sweep_header: string;
  sweep_load_from: number;
  sweep_load_to: number;
  sweep_step: number;
  sweep_seeds: number;
  sweep_seeds_max: number;
  sweep_orders: number;
  generate_load: number;
  generate_load_max: number;
  [name: string]: unknown;
};

/** Emscripten's module factory (-sMODULARIZE -sEXPORT_NAME=createTakeaway). */
declare function createTakeaway(options: Record<string, unknown>): Promise<any>;

/** uPlot's IIFE build. */
declare var uPlot: any;

/** fflate's UMD build. */
declare var fflate: {
  deflateSync(data: Uint8Array, options?: {level?: number}): Uint8Array;
  Inflate: new (ondata: (part: Uint8Array, last: boolean) => void) => {
    push(chunk: Uint8Array, last?: boolean): void;
  };
};

/** A page with its files built in: a file's name → its bytes in base64. */
declare var TAKEAWAY_EMBEDDED: Record<string, string> | undefined;

interface Window {
  /** Set by a test's script before the page's own: lowers the caps. */
  takeawayTestCaps?: Record<string, unknown>;
  /** The caps in force, for the tests. */
  takeawayCaps?: Readonly<{report: number; points: number; stats: number; inflated: number}>;
  /** The chart (the page's contract). */
  takeawayChart?: any;
  /** The load experiment's two charts (the page's contract). */
  takeawaySweepCharts?: any[];
}
