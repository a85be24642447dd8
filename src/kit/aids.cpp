// Test aids beside the drawing code: TAKEAWAY_HOLD.
//
// TAKEAWAY_HOLD: a comma-separated list of frame numbers, counted from 0
// over all delay_fps calls of the process. Once frame N of the list is on the
// window, "takeaway: held frame N" goes to standard error and the program is
// held until the process receives SIGUSR1 (the window is still repainted
// meanwhile), so that a test can take a screenshot of that frame.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/words.h"
#include "kit/kit_internal.h"

namespace kit {
namespace {

std::vector<long long> hold;  // frame numbers, sorted

}  // namespace

void aids_read()
{
    const char* v = std::getenv("TAKEAWAY_HOLD");
    if (!v)
        return;
    std::string list = v;
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t comma = std::min(list.find(',', at), list.size());
        std::string item = list.substr(at, comma - at);
        // A frame number is plain digits: strtoll alone would take " 5" and "+7".
        bool digits = !item.empty() && item.find_first_not_of("0123456789") == std::string::npos;
        errno = 0;
        long long n = digits ? std::strtoll(item.c_str(), nullptr, 10) : 0;
        if (digits && errno != ERANGE) {
            hold.push_back(n);
        } else if (!item.empty()) {
            message(text_printf(tr("%s in TAKEAWAY_HOLD is not a frame number, and is ignored"),
                                text_quoted(item.c_str()).c_str())
                        .c_str());
        }
        at = comma + 1;
    }
    std::sort(hold.begin(), hold.end());
    if (!hold.empty()) {
        // Blocked before the platform starts any thread, so that every thread
        // inherits it and only the held program's sigwait takes it.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
    }
}

void aids_shown(long long n)
{
    if (!std::binary_search(hold.begin(), hold.end(), n))
        return;
    show_waiting();
    platform::flush();
    char line[64];
    int len = std::snprintf(line, sizeof line, "takeaway: held frame %lld\n", n);
    if (write(2, line, std::size_t(len)) < 0) {
        // Nobody hears us: hold all the same, the signal still releases us.
    }
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    int sig;
    while (sigwait(&set, &sig) != 0) {
    }
}

}  // namespace kit
