// SDL's input as the kit's events: the keys, the mouse and a close, handed
// to kit::deliver one at a time in the order SDL gives them. The window
// thread calls it for every event the window itself does not take.
#include <SDL.h>

#include "kit/platform.h"
#include "kit/sdl/backend.h"

namespace kit {
namespace {

unsigned button_flag(Uint8 b)
{
    switch (b) {
        case SDL_BUTTON_LEFT:
            return MOUSE_LEFT;
        case SDL_BUTTON_RIGHT:
            return MOUSE_RIGHT;
        case SDL_BUTTON_MIDDLE:
            return MOUSE_MIDDLE;
        case SDL_BUTTON_X1:
            return MOUSE_BACK;
        case SDL_BUTTON_X2:
            return MOUSE_FORWARD;
        default:
            return 0;
    }
}

unsigned held_flags(Uint32 state)
{
    unsigned f = 0;
    for (Uint8 b = SDL_BUTTON_LEFT; b <= SDL_BUTTON_X2; ++b)
        if (state & SDL_BUTTON(b))
            f |= button_flag(b);
    return f;
}

Key key_of(const SDL_Keysym& k)
{
    switch (k.sym) {
        case SDLK_SPACE:
            return Key::pause;
        case SDLK_PLUS:
        case SDLK_EQUALS:
        case SDLK_KP_PLUS:
            return Key::faster;
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
            return Key::slower;
        case SDLK_PERIOD:
        case SDLK_RIGHT:
            return Key::step;
        case SDLK_h:
        case SDLK_QUESTION:
            return Key::help;
        case SDLK_i:
            return Key::model;
        case SDLK_SLASH:  // '?' on the keyboards that shift it
            return k.mod & KMOD_SHIFT ? Key::help : Key::other;
        default:
            return Key::other;
    }
}

void mouse(int x, int y, int kind, unsigned flags)
{
    Event e;
    e.kind = Event::Kind::mouse;
    e.mouse = mouse_msg{x, y, kind, flags};
    deliver(e);
}

// Window pixels to the kit's: rounding down, also left of or above the window.
int unscaled(int v)
{
    using sdl::scale;
    return v >= 0 ? v / scale : -((-v + scale - 1) / scale);
}

}  // namespace

namespace sdl {

void closed()
{
    Event e;
    e.kind = Event::Kind::close;
    deliver(e);
}

void input(const SDL_Event& e, unsigned& held)
{
    switch (e.type) {
        case SDL_QUIT:
            closed();
            break;
        case SDL_KEYDOWN: {
            Event k;
            k.kind = Event::Kind::key;
            k.key = key_of(e.key.keysym);
            deliver(k);
            break;
        }
        case SDL_MOUSEMOTION:
            mouse(unscaled(e.motion.x), unscaled(e.motion.y), MOUSE_MOVE,
                  held_flags(e.motion.state));
            break;
        case SDL_MOUSEBUTTONDOWN:
            held |= button_flag(e.button.button);
            SDL_CaptureMouse(SDL_TRUE);  // a release outside still reaches us
            mouse(unscaled(e.button.x), unscaled(e.button.y), MOUSE_DOWN,
                  button_flag(e.button.button));
            break;
        case SDL_MOUSEBUTTONUP:
            held &= ~button_flag(e.button.button);
            // Let go of the mouse only when no button is down on the X
            // server either: ending our grab also ends the server's own
            // grab for a press that is already on its way to us, and that
            // press's release outside the window would then be lost.
            if (!held && SDL_GetGlobalMouseState(nullptr, nullptr) == 0)
                SDL_CaptureMouse(SDL_FALSE);
            mouse(unscaled(e.button.x), unscaled(e.button.y), MOUSE_UP,
                  button_flag(e.button.button));
            break;
        case SDL_MOUSEWHEEL:
            mouse(unscaled(e.wheel.mouseX), unscaled(e.wheel.mouseY), MOUSE_WHEEL, held);
            break;
        default:
            break;
    }
}

}  // namespace sdl
}  // namespace kit
