// Runs before the chart library, which formats numbers in the browser's
// language as it loads: a tag the browser itself cannot use (WebKitGTK says
// "C" under a POSIX locale) would stop the library loading at all.
'use strict';

(function() {
  try {
    new Intl.NumberFormat(navigator.language);
  } catch {
    try {
      Object.defineProperty(navigator, 'language', {value: 'en-US', configurable: true});
    } catch {
      // The page then says in the chart's place that the chart failed.
    }
  }
})();
