// The pace keys as the page hands them to the kit (kit_web_key), the codes
// kit_web.js sends; they reach it through the build's shared.js.
#pragma once

enum web_key : int { WEB_KEY_PAUSE = 0, WEB_KEY_FASTER = 1, WEB_KEY_SLOWER = 2 };
