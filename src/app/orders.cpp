// Getting the order file, and the folder the pictures come from.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/files.h"
#include "base/words.h"
#include "console/console.h"

using namespace sim;

namespace {

int say(const std::string& text, int status)
{
    con_err(text.c_str());
    return status;
}

// The order file as get_fileInput opens it: a FIFO says what it waits for,
// and the file's identity is kept, so that no output may overwrite it.
std::FILE* open_orders(const char* name)
{
    std::FILE* f = open_reading(name);
    if (f)
        orders_identity = identity_of_fd(fileno(f));
    return f;
}

}  // namespace

int app_read_orders(const app_program& p, const app_options& o)
{
    if (o.orders && std::strcmp(o.orders, "-") == 0) {
        order_file = tr("standard input");
        orders_identity = identity_of_fd(STDIN_FILENO);
        automode = 1;
        if (!book_read(stdin))
            return say(book_error, EXIT_FAILED);
        return APP_RUN;
    }
    if (o.mouse) {
        automode = 0;
        return APP_RUN;
    }
    if (o.orders)
        order_file = o.orders;
    static std::string scenario_path;  // order_file points into it for the whole run
    if (o.scenario) {
        if (!app_scenario_file(o.scenario, &scenario_path))
            return EXIT_FAILED;
        order_file = scenario_path.c_str();
    }
    book_open = open_orders;
    get_fileInput();
    if (!book_error.empty())
        return say(book_error, EXIT_FAILED);
    if (automode != 0)
        return APP_RUN;

    int err = book_open_error;
    std::string name = text_shown(order_file);
    if (o.orders || o.scenario || !p.window) {
        // A file the user named, or the batch runner's only source of orders.
        if (err == ENOENT)
            return say(text_printf(o.orders || o.scenario
                                       ? tr("order file %s not found")
                                       : tr("order file %s not found: takeaway-batch runs "
                                            "only an order file"),
                                   name.c_str()),
                       EXIT_FAILED);
        return say(text_printf(tr("cannot open order file %s: %s"), name.c_str(), con_reason(err)),
                   EXIT_FAILED);
    }
    // sales.txt, unnamed: the window program takes its orders from the mouse.
    if (err != ENOENT)
        say(text_printf(tr("cannot open order file %s: %s; the orders come from the mouse"),
                        name.c_str(), con_reason(err)),
            0);
    return APP_RUN;
}

std::string app_data_folder()
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "share/takeaway";  // no way to know: a guess beside the working folder
    exe[n] = 0;
    std::string path = exe;
    std::string bin = path.substr(0, path.rfind('/') + 1);
    std::string data = bin + "../share/takeaway";
    char real[4096];
    if (realpath(data.c_str(), real))
        return real;
    return data;
}

std::string app_picture_folder(const char* const* names, int count)
{
    struct stat st;
    for (int i = 0; i < count; i++)
        if (lstat(names[i], &st) == 0)
            return "";
    return app_data_folder();
}
