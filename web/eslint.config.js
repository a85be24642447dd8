// ESLint's recommended rules over the page's modules, locale.js (a classic
// script), the kit's Emscripten library and the page's test scripts. Run
// from the repository's root: web/node_modules/.bin/eslint -c web/eslint.config.js
import js from '@eslint/js';
import globals from 'globals';

// What the classic scripts before the modules define (web/globals.d.ts types them).
const PAGE = {TAKEAWAY_SHARED: 'readonly', TAKEAWAY_EMBEDDED: 'readonly', createTakeaway: 'readonly',
              uPlot: 'readonly', fflate: 'readonly'};

export default [
  {ignores: ['**/node_modules/', 'build*/']},
  js.configs.recommended,
  // The page's Chinese words space their parts with U+3000, in strings and
  // template literals alike.
  {rules: {'no-irregular-whitespace': ['error', {skipTemplates: true}]}},
  {
    files: ['web/**/*.js'],
    languageOptions: {ecmaVersion: 2022, sourceType: 'module', globals: {...globals.browser, ...PAGE}},
  },
  {
    files: ['web/locale.js', 'web/served.js'],
    languageOptions: {sourceType: 'script', globals: {...globals.browser, TAKEAWAY_SHARED: 'readonly'}},
  },
  {
    // A classic Worker's script, with Emscripten's batch module before it.
    files: ['web/experiment-worker.js'],
    languageOptions: {sourceType: 'script', globals: {...globals.worker, createTakeawayBatch: 'readonly'}},
  },
  {
    files: ['web/eslint.config.js'],
    languageOptions: {globals: globals.node},
  },
  {
    // An Emscripten library: its functions are copied into the program's
    // module, where these names are defined.
    files: ['src/kit/web/kit_web.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'script',
      globals: {...globals.browser, TAKEAWAY_SHARED: 'readonly', mergeInto: 'readonly',
                LibraryManager: 'readonly', Module: 'readonly', HEAP32: 'readonly', HEAPU8: 'readonly',
                UTF8ToString: 'readonly', Asyncify: 'readonly',
                // the library's own object ($KitWeb) and the program's exports it calls
                KitWeb: 'readonly', _kit_web_mouse: 'readonly', _kit_web_key: 'readonly',
                _web_step: 'readonly'},
    },
  },
  {
    files: ['tests/web/**/*.js'],
    languageOptions: {ecmaVersion: 2022, sourceType: 'script', globals: globals.browser},
  },
];
