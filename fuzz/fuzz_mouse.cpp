// Any sequence of mouse messages through the real kit queue into the mouse
// step, one step per message as the animation takes them. The order table
// must stay a book: at most 999 orders, ids 1, 2, ... from entry 0, every
// accepted drag on houses of the town, and the last entry never written.
//
// Input: byte 0 says how often the message list is replayed: once below 240,
// else 128 times per step above 239, so that a short input makes well over
// 999 drags while most inputs stay quick; then 8 bytes per message:
//   kind selector, button flags, x (mode byte + 16 bits), y (the same).
// A coordinate's mode picks the window, the X server's 16-bit range, or the
// ends of the int range; kinds are press, release, movement, wheel or any.
//
// The mouse step keeps its state (drag in progress, next entry) for the life
// of the process, as the program does, so the table is never reset here and
// the model below follows the step across inputs.
#include <cstdint>
#include <cstdio>

#include "fuzz_int.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "sim/sim.h"
#include "view/steps.h"

using namespace sim;

namespace {

constexpr std::size_t RECORD = 8;
constexpr std::size_t MAX_STEPS = 2400;  // per input: 1200 drags, about 0.2 s

// What the step must have done so far.
int accepted;  // orders written, entries 0 .. accepted - 1
bool down;     // a press since the last release
int press_row, press_col;

int cell(int pixel)
{
    return pixel / 80 * 2;
}

bool on_grid(int c)
{
    return c >= 0 && c <= 16;
}

int coordinate(const std::uint8_t* p, int window)
{
    // inside the window, or around its edges
    return fuzz_int(p, {0, window}, {-200, window + 400}, 0xFF);
}

int kind_of(std::uint8_t k)
{
    switch (k % 8) {
        case 0:
        case 1:
            return MOUSE_DOWN;
        case 2:
        case 3:
            return MOUSE_UP;
        case 4:
            return MOUSE_MOVE;
        case 5:
            return MOUSE_WHEEL;
        default:
            return k;  // any other value: ignored, but takes the frame's turn
    }
}

void expect(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_mouse: %s (accepted %d)\n", what, accepted);
        __builtin_trap();
    }
}

void follow(const mouse_msg& m)
{
    if (m.kind == MOUSE_DOWN) {
        down = true;
        press_row = cell(m.y);
        press_col = cell(m.x);
    } else if (m.kind == MOUSE_UP) {
        bool taken = down && accepted < BOOK_MAX && on_grid(press_row) && on_grid(press_col) &&
                     on_grid(cell(m.y)) && on_grid(cell(m.x));
        down = false;
        if (taken) {
            const order_entry& e = order[accepted];
            expect(e.id == accepted + 1, "an accepted drag has the next id");
            expect(e.time == cnt_t, "an accepted drag carries the tick");
            expect(e.restaurant_row == press_row && e.restaurant_col == press_col,
                   "the restaurant is the house under the press");
            expect(e.diner_row == cell(m.y) && e.diner_col == cell(m.x),
                   "the diner is the house under the release");
            accepted++;
        }
    }
}

void check_book()
{
    expect(accepted <= BOOK_MAX, "no more than 999 orders");
    const order_entry& last = order[ORDER_MAX - 1];
    expect(last.id == 0 && last.time == 0 && last.restaurant_row == 0 && last.restaurant_col == 0 &&
               last.diner_row == 0 && last.diner_col == 0 && last.status == 0,
           "the table's last entry is never written");
    for (int k = 0; k < ORDER_MAX; ++k) {
        const order_entry& e = order[k];
        if (k < accepted) {
            expect(e.id == k + 1, "entry k holds id k + 1");
            expect(on_grid(e.restaurant_row) && on_grid(e.restaurant_col) && on_grid(e.diner_row) &&
                       on_grid(e.diner_col),
                   "an accepted order lies in the town");
        } else {
            expect(e.id == 0, "no order past the accepted ones");
        }
    }
}

}  // namespace

// The libraries are built to go on after a report; here any report must stop.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Thousands of "mouse down" lines per input are of no use here.
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    init();
    automode = 0;
    initgraph(1000, 690, 256);
    setbkcolor(0xFFFFFF);
    setlinewidth(5.0f);  // the animation's pen
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 + RECORD)
        return 0;
    std::size_t replays = data[0] < 240 ? 1 : std::size_t(data[0] - 239) * 128;
    const std::uint8_t* list = data + 1;
    std::size_t messages = (size - 1) / RECORD;
    std::size_t steps = 0;
    cnt_t++;  // each input stands for a later tick
    for (std::size_t r = 0; r < replays && steps < MAX_STEPS; ++r) {
        for (std::size_t i = 0; i < messages && steps < MAX_STEPS; ++i, ++steps) {
            const std::uint8_t* p = list + i * RECORD;
            mouse_msg m{coordinate(p + 2, 1000), coordinate(p + 5, 690), kind_of(p[0]), p[1]};
            kit::queue_mouse(m);
            mouse_step();
            follow(m);
        }
    }
    expect(!mousemsg(), "every message was taken, one per step");
    check_book();
    return 0;
}
