// takeaway-batch: runs an order file to its end without a window, printing
// the same report as the program, for checking what a file does.
#include <cstdio>

#include "console/console.h"
#include "sim/sim.h"
#include "tick.h"

namespace {

// The animation's only effect on the world: its two moves.
void move_twice()
{
    update_xy();
    update_xy();
}

}  // namespace

int main()
{
    static char out[1 << 16];
    std::setvbuf(stdout, out, _IOFBF, sizeof out);
    con_init();
    init();
    get_fileInput();
    if (book_error[0]) {
        con_err(book_error);
        return 1;
    }
    if (automode == 0) {
        con_err("找不到订单文件 sales.txt：takeaway-batch 只能运行订单文件");
        return 1;
    }
    while (run_tick(move_twice)) {
        if (order[0].id == 0) {
            con_flush();
            con_err("sales.txt 里没有订单：这次运行永远不会结束");
            return 3;
        }
    }
    con_flush();
    return 0;
}
