// The command line of both programs: one table of options, each belonging to
// one program or to both.
#include <getopt.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "app/app.h"
#include "base/text.h"
#include "console/console.h"

using namespace sim;

namespace {

enum : int { OPT_MOUSE = 256, OPT_RECORD, OPT_FORCE, OPT_STATS, OPT_SUMMARY, OPT_SCALE };

// Every option of both programs; each program reads only its own part, so
// that an abbreviation is taken or called ambiguous among its own options.
const option LONG_OPTIONS[] = {{"speed", required_argument, nullptr, 's'},
                               {"mouse", no_argument, nullptr, OPT_MOUSE},
                               {"record", required_argument, nullptr, OPT_RECORD},
                               {"force", no_argument, nullptr, OPT_FORCE},
                               {"stats", required_argument, nullptr, OPT_STATS},
                               {"summary", no_argument, nullptr, OPT_SUMMARY},
                               {"scale", required_argument, nullptr, OPT_SCALE},
                               {"help", no_argument, nullptr, 'h'},
                               {"version", no_argument, nullptr, 'V'},
                               {nullptr, 0, nullptr, 0}};
constexpr int OPTION_COUNT = int(sizeof LONG_OPTIONS / sizeof LONG_OPTIONS[0]) - 1;

bool window_only(int opt)
{
    return opt == 's' || opt == OPT_MOUSE || opt == OPT_RECORD || opt == OPT_FORCE ||
           opt == OPT_SCALE;
}

bool batch_only(int opt)
{
    return opt == OPT_STATS || opt == OPT_SUMMARY;
}

bool belongs(const app_program& p, int opt)
{
    return p.window ? !batch_only(opt) : !window_only(opt);
}

// The program's own long options, ended as getopt_long wants them.
struct own_options {
    option list[OPTION_COUNT + 1];
};
own_options own_long(const app_program& p)
{
    own_options own{};
    int n = 0;
    for (int i = 0; i < OPTION_COUNT; i++)
        if (belongs(p, LONG_OPTIONS[i].val))
            own.list[n++] = LONG_OPTIONS[i];
    own.list[n] = option{nullptr, 0, nullptr, 0};
    return own;
}

const char* const WINDOW_HELP = tr_mark(
    "Usage: takeaway [OPTIONS] [ORDERS]\n"
    "A takeaway delivery business, simulated: the window animates every tick for\n"
    "3 seconds, the terminal gets a report after every tick. Orders come from the\n"
    "order file ORDERS (sales.txt in the working folder when none is given); when\n"
    "no ORDERS is given and sales.txt cannot be opened, from the mouse: drag from\n"
    "a restaurant's house to a diner's house.\n"
    "\n"
    "Options:\n"
    "  -s, --speed N      pace factor: 0 for no waits, or @MIN@ to @MAX@ (wins over "
    "TAKEAWAY_SPEED)\n"
    "      --mouse        orders from the mouse, even when sales.txt exists\n"
    "      --record FILE  write every accepted mouse order to FILE at once, in the\n"
    "                     order-file format, to be replayed as ORDERS; implies --mouse\n"
    "      --force        let --record overwrite an existing FILE\n"
    "      --scale N      show the window N times as large (a whole number from 1 to\n"
    "                     @SCALE@ that fits the screen), each pixel N x N\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "      --             the arguments after it are not options\n"
    "\n"
    "Keys in the window (they change the pace, never the simulation): Space pauses\n"
    "and resumes, + doubles the speed, - halves it (from @KEY_MIN@ × to @KEY_MAX@ ×),\n"
    ". or the right arrow plays to the end of the tick and pauses, H or ? shows the help.\n"
    "\n"
    "Output is UTF-8, or GBK where the locale's codeset is GBK, GB18030 or GB2312.\n"
    "\n"
    "Exit status:\n"
    "  0  the run ended (after the key press), or the window was closed\n"
    "  1  the order file cannot be read or breaks a rule, a write failed, or no window\n"
    "  2  a command-line error\n");

const char* const BATCH_HELP = tr_mark(
    "Usage: takeaway-batch [OPTIONS] [ORDERS]\n"
    "Runs an order file without a window and without waits, printing the same\n"
    "report as takeaway. ORDERS is sales.txt in the working folder when none is\n"
    "given; - reads standard input.\n"
    "\n"
    "Options:\n"
    "      --stats FILE   write one CSV row per report to FILE:\n"
    "                     @STATS@"
    "      --summary      print no report, only one line when the run ends:\n"
    "                     end=normal|bankrupt|revoked|endless ticks=… money=… accepted=…\n"
    "                     completed=… fined=… riders=…\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "      --             the arguments after it are not options\n"
    "\n"
    "Output is UTF-8, or GBK where the locale's codeset is GBK, GB18030 or GB2312.\n"
    "\n"
    "Exit status:\n"
    "  0  the run ended\n"
    "  1  the order file is missing, cannot be read or breaks a rule, or a write failed\n"
    "  2  a command-line error\n"
    "  3  the order file holds no order: such a run never ends (tick 0 is printed first)\n");

// The statistics' header in place of @STATS@, and the speed ranges as the kit
// keeps them in place of @MIN@ and @MAX@ (a setting) and @KEY_MIN@ and
// @KEY_MAX@ (the keys).
std::string with_range(const app_program& p, std::string text)
{
    for (std::size_t at; (at = text.find("@STATS@")) != std::string::npos;)
        text.replace(at, std::strlen("@STATS@"), STATS_HEADER);
    if (!p.speed_text)
        return text;  // a program without speeds
    const std::pair<const char*, std::string> marks[] = {
        {"@MIN@", p.speed_text(p.speed_min)},     {"@MAX@", p.speed_text(p.speed_max)},
        {"@KEY_MIN@", p.speed_text(p.key_min)},   {"@KEY_MAX@", p.speed_text(p.key_max)},
        {"@SCALE@", std::to_string(p.scale_max)},
    };
    for (const auto& [mark, number] : marks)
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, std::strlen(mark), number);
    return text;
}

// A whole number from lo to hi, written as nothing else.
bool whole_number(const char* text, int lo, int hi, int* out)
{
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || v < lo || v > hi || !std::isdigit(*text))
        return false;
    *out = int(v);
    return true;
}

int usage_error(const app_program& p, const std::string& what)
{
    std::string text =
        std::string(p.name) + ": " + what + "\n" +
        text_printf(tr("Usage: %s [OPTIONS] [ORDERS]; see %s --help"), p.name, p.name);
    con_err(text.c_str());
    return EXIT_USAGE;
}

// The options that only switch something on.
struct flag_option {
    int val;
    bool app_options::*field;
};
constexpr flag_option FLAGS[] = {
    {OPT_MOUSE, &app_options::mouse},
    {OPT_FORCE, &app_options::force},
    {OPT_SUMMARY, &app_options::summary},
};

// --help and --version: the answer is the whole run.
int answered(const std::string& text)
{
    con_out(text.c_str());
    con_flush();
    return 0;
}

// The long name of an option's value in the table.
std::string long_name(int val)
{
    for (const option* l = LONG_OPTIONS; l->name; l++)
        if (l->val == val)
            return std::string("--") + l->name;
    return "?";
}

std::string short_name(int letter)
{
    return std::string("-") + char(letter);
}

// A word of the command line, as a message shows it.
std::string quoted(const std::string& s)
{
    return text_quoted(s.c_str());
}

const char* other_program(const app_program& p)
{
    return p.window ? "takeaway-batch" : "takeaway";
}

// The words of more than one message.
const char* const ONLY_OF = tr_mark("option %s belongs only to %s");
const char* const UNKNOWN = tr_mark("unknown option %s");
// Between the names of a list, as in "--speed, --scale".
const char* const LIST_SEPARATOR = tr_mark(", ");

// getopt_long takes an unambiguous beginning of one of the program's own long
// names for the whole; the other program's options are named as such.
int unknown_long(const app_program& p, const char* word)
{
    std::string typed(word + 2, std::strcspn(word + 2, "="));
    std::string could, exact, prefix;
    int prefixes = 0, candidates = 0;
    for (const option* l = LONG_OPTIONS; l->name; l++) {
        if (typed.empty() || std::strncmp(l->name, typed.c_str(), typed.size()) != 0)
            continue;
        std::string full = std::string("--") + l->name;
        if (belongs(p, l->val))
            could += (candidates++ == 0 ? "" : tr(LIST_SEPARATOR)) + full;
        else if (typed == l->name)
            exact = full;
        else
            prefix = full, prefixes++;
    }
    if (candidates > 1)
        return usage_error(p, text_printf(tr("ambiguous option %s: it could be %s"),
                                          quoted(word).c_str(), could.c_str()));
    std::string theirs = !exact.empty() ? exact : prefixes == 1 ? prefix : "";
    if (could.empty() && !theirs.empty())
        return usage_error(p, text_printf(tr(ONLY_OF), quoted(theirs).c_str(), other_program(p)));
    return usage_error(p, text_printf(tr(UNKNOWN), quoted(word).c_str()));
}

}  // namespace

int app_parse(const app_program& p, int argc, char** argv, app_options* o)
{
    *o = app_options{};
    opterr = 0;  // our own messages, in the program's language
    optind = 0;  // a full start, should it ever be called twice
    const own_options own = own_long(p);
    const char* shorts = p.window ? ":s:hV" : ":hV";
    for (;;) {
        int index = -1;
        int opt = getopt_long(argc, argv, shorts, own.list, &index);
        if (opt == -1)
            break;
        // getopt_long leaves optopt 0 for an unknown long option, and the
        // option's value for a long one given a value it does not take.
        if (opt == '?' && optopt == 0)
            return unknown_long(p, argv[optind - 1]);
        if (opt == '?' && (optopt >= OPT_MOUSE || optopt == 'h' || optopt == 'V'))
            return usage_error(
                p, text_printf(tr("option %s takes no value"), quoted(long_name(optopt)).c_str()));
        if (opt == '?' && !p.window && optopt == 's')
            return usage_error(
                p, text_printf(tr(ONLY_OF), quoted(short_name(optopt)).c_str(), other_program(p)));
        if (opt == '?')
            return usage_error(p, text_printf(tr(UNKNOWN), quoted(short_name(optopt)).c_str()));
        if (opt == ':') {
            // A value is missing only at the end of the line: the last word.
            bool as_long = optopt >= OPT_MOUSE || std::strncmp(argv[argc - 1], "--", 2) == 0;
            return usage_error(
                p, text_printf(tr("option %s needs a value"),
                               quoted(as_long ? long_name(optopt) : short_name(optopt)).c_str()));
        }
        std::string name = index >= 0 ? long_name(opt) : short_name(opt);
        switch (opt) {
            case 'h':
                return answered(with_range(p, tr(p.window ? WINDOW_HELP : BATCH_HELP)));
            case 'V':
                return answered(std::string(p.name) + " " + TAKEAWAY_VERSION + "\n");
            case 's':
                if (!p.parse_speed(optarg, &o->speed))
                    return usage_error(
                        p,
                        with_range(p, text_printf(tr("option %s: the value %s is not valid: it "
                                                     "should be 0, or a number from @MIN@ to "
                                                     "@MAX@"),
                                                  quoted(name).c_str(), quoted(optarg).c_str())));
                o->speed_set = true;
                break;
            case OPT_RECORD:
            case OPT_STATS:
                if (!*optarg)
                    return usage_error(p,
                                       text_printf(tr("option %s: the value %s is not valid: a "
                                                      "file name cannot be empty"),
                                                   quoted(name).c_str(), quoted(optarg).c_str()));
                if (opt == OPT_STATS) {
                    o->stats = optarg;
                } else {
                    o->record = optarg;
                    o->mouse = true;  // only a mouse session has orders to record
                }
                break;
            case OPT_SCALE:
                if (!whole_number(optarg, 1, p.scale_max, &o->scale))
                    return usage_error(
                        p, text_printf(tr("option %s: the value %s is not valid: it should be a "
                                          "whole number from 1 to %d"),
                                       quoted(name).c_str(), quoted(optarg).c_str(), p.scale_max));
                break;
            default:
                for (const flag_option& fl : FLAGS)
                    if (fl.val == opt)
                        o->*fl.field = true;
                break;
        }
    }
    if (optind < argc)
        o->orders = argv[optind];
    if (optind + 1 < argc)
        return usage_error(p, text_printf(tr("one argument too many, %s: only one order file may "
                                             "be given"),
                                          quoted(argv[optind + 1]).c_str()));
    if (o->orders && !*o->orders)
        return usage_error(p, text_printf(tr("the order file name %s is not valid: a file name "
                                             "cannot be empty"),
                                          quoted(o->orders).c_str()));
    if (o->orders && std::strcmp(o->orders, "-") == 0 && p.window)
        return usage_error(
            p, tr("the order file “-” (standard input) belongs only to takeaway-batch"));
    if (o->orders && o->record)
        return usage_error(p,
                           text_printf(tr("--record records orders from the mouse, and cannot go "
                                          "with the order file %s"),
                                       quoted(o->orders).c_str()));
    if (o->orders && o->mouse)
        return usage_error(p, text_printf(tr("--mouse cannot go with the order file %s"),
                                          quoted(o->orders).c_str()));
    if (o->force && !o->record)
        return usage_error(p, tr("--force goes only with --record"));
    return APP_RUN;
}
