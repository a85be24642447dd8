// What the SDL backend's window code asks of its text code.
#pragma once

namespace kit {

// Loads SDL_ttf and fontconfig's configuration, which the first face needs:
// run while the window thread opens the window, so that neither waits for
// the other. Any later call does nothing.
void text_start();

}  // namespace kit
