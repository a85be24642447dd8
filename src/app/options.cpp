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

// Long options without a letter count from 256, above every character code, so their values cannot
// meet 's', 'h', 'V' or the '?' and ':' that getopt_long returns. The order matters in two places:
// batch_only takes everything from OPT_GENERATE to OPT_SEEDS as one range, and app_parse reads
// optopt >= OPT_MOUSE as "an option with no letter".
enum : int {
    OPT_MOUSE = 256,
    OPT_RECORD,
    OPT_FORCE,
    OPT_STATS,
    OPT_SUMMARY,
    OPT_SCALE,
    OPT_ORDER_TIMES,
    OPT_SCENARIO,
    OPT_SCENARIOS,
    OPT_SEEK,
    OPT_GENERATE,
    OPT_SEED,
    OPT_PER_TICK,
    OPT_SPAN,
    OPT_SWEEP,
    OPT_LOADS,
    OPT_SEEDS,
};

// Every option of both programs; each program reads only its own part, so
// that an abbreviation is taken or called ambiguous among its own options.
const option LONG_OPTIONS[] = {{"speed", required_argument, nullptr, 's'},
                               {"mouse", no_argument, nullptr, OPT_MOUSE},
                               {"record", required_argument, nullptr, OPT_RECORD},
                               {"force", no_argument, nullptr, OPT_FORCE},
                               {"stats", required_argument, nullptr, OPT_STATS},
                               {"summary", no_argument, nullptr, OPT_SUMMARY},
                               {"scale", required_argument, nullptr, OPT_SCALE},
                               {"order-times", required_argument, nullptr, OPT_ORDER_TIMES},
                               {"scenario", required_argument, nullptr, OPT_SCENARIO},
                               {"scenarios", no_argument, nullptr, OPT_SCENARIOS},
                               {"seek", required_argument, nullptr, OPT_SEEK},
                               {"generate", required_argument, nullptr, OPT_GENERATE},
                               {"seed", required_argument, nullptr, OPT_SEED},
                               {"per-tick", required_argument, nullptr, OPT_PER_TICK},
                               {"span", required_argument, nullptr, OPT_SPAN},
                               {"sweep", no_argument, nullptr, OPT_SWEEP},
                               {"loads", required_argument, nullptr, OPT_LOADS},
                               {"seeds", required_argument, nullptr, OPT_SEEDS},
                               {"help", no_argument, nullptr, 'h'},
                               {"version", no_argument, nullptr, 'V'},
                               {nullptr, 0, nullptr, 0}};
// The closing all-zero entry is not counted.
constexpr int OPTION_COUNT = int(sizeof LONG_OPTIONS / sizeof LONG_OPTIONS[0]) - 1;

// The letter 's' stands for both -s and --speed, since the table gives them one value.
bool window_only(int opt)
{
    return opt == 's' || opt == OPT_MOUSE || opt == OPT_RECORD || opt == OPT_FORCE ||
           opt == OPT_SCALE || opt == OPT_SEEK;
}

// The range covers OPT_GENERATE, OPT_SEED, OPT_PER_TICK, OPT_SPAN, OPT_SWEEP, OPT_LOADS and
// OPT_SEEDS. An option added to the enum between its ends becomes a batch option without a word
// here; one added outside it belongs to both programs until it is named in one of these two
// functions.
bool batch_only(int opt)
{
    return opt == OPT_STATS || opt == OPT_SUMMARY || (opt >= OPT_GENERATE && opt <= OPT_SEEDS);
}

// Each program is refused just what is the other's own, so an option in neither set, such as
// --scenario, --order-times or --help, belongs to both.
bool belongs(const app_program& p, int opt)
{
    return p.window ? !batch_only(opt) : !window_only(opt);
}

// The program's own long options, ended as getopt_long wants them.
struct own_options {
    // Room for the whole table and the end mark, whichever part of it a program takes.
    option list[OPTION_COUNT + 1];
};
// Copies the program's options in table order. The result is a value, and getopt_long reads the
// array on every call, so the caller has to keep it for as long as it parses.
own_options own_long(const app_program& p)
{
    own_options own{};
    int n = 0;
    for (int i = 0; i < OPTION_COUNT; i++)
        if (belongs(p, LONG_OPTIONS[i].val))
            own.list[n++] = LONG_OPTIONS[i];
    // getopt_long has no count to go by: it stops at the entry whose name is null.
    own.list[n] = option{nullptr, 0, nullptr, 0};
    return own;
}

// The words between @ signs are filled in by with_range after the text has gone through tr, so a
// translation has to carry the same marks. @TIMES@ has no "\n" after it because ORDER_TIMES_HEADER
// ends with its own line feed.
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
    "      --scenario NAME  run a scenario of the gallery (instead of ORDERS)\n"
    "      --scenarios    list the gallery's scenarios, names and titles, and exit\n"
    "      --seek N       play with no waits to the end of tick N and pause there\n"
    "      --order-times FILE  one CSV row per order, written when the run ends (not\n"
    "                     when the window is closed):\n"
    "                     @TIMES@"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "      --             the arguments after it are not options\n"
    "\n"
    "Keys in the window (they change the pace, never the simulation): Space pauses\n"
    "and resumes, + doubles the speed, - halves it (from @KEY_MIN@ × to @KEY_MAX@ ×),\n"
    ". or the right arrow plays to the end of the tick and pauses, H or ? shows the help,\n"
    "I shows or hides the model view over the town.\n"
    "\n"
    "Output is UTF-8, or GBK where the locale's codeset is GBK, GB18030 or GB2312.\n"
    "Messages are in English, or in Chinese under a zh_* locale (LANGUAGE, LC_ALL,\n"
    "LC_MESSAGES, LANG, as gettext reads them); the report is the same in both.\n"
    "\n"
    "Exit status:\n"
    "  0  the run ended (after the key press), or the window was closed\n"
    "  1  the order file cannot be read or breaks a rule, a write failed, or no window\n"
    "  2  a command-line error\n");

// @STATS@, @TIMES@ and @SWEEP@ each stand for a CSV header with its line feed, so the next option
// starts right after them. No speed or scale mark may be used here: with_range leaves those as
// they are for a program without speed_text.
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
    "      --order-times FILE  one CSV row per order when the run ends (an empty field:\n"
    "                     it did not happen):\n"
    "                     @TIMES@"
    "      --scenario NAME  run a scenario of the gallery (instead of ORDERS)\n"
    "      --scenarios    list the gallery's scenarios, names and titles\n"
    "      --generate N   run nothing; write an order file of N orders (1 to @BOOK@) to\n"
    "                     standard output, the same bytes for the same arguments on\n"
    "                     every machine:\n"
    "        --seed S     the random numbers' seed (default 1)\n"
    "        --per-tick R R orders a tick on average (two decimals at most, default @LOAD@)\n"
    "        --span D     each diner at most D houses from its restaurant on each axis\n"
    "                     (0 to @SPAN@, default @SPAN@)\n"
    "      --sweep        the load experiment: for every load and seed, @SWEEP_ORDERS@ generated\n"
    "                     orders run to the end; one CSV row a run: @SWEEP@"
    "        --loads A..B orders a tick from A to B in steps of @STEP@ (default @LOADS@)\n"
    "        --seeds K    K seeds a load: K numbers from --seed (default @SEEDS@, from 1)\n"
    "        --span D     as for --generate\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "      --             the arguments after it are not options\n"
    "\n"
    "Output is UTF-8, or GBK where the locale's codeset is GBK, GB18030 or GB2312.\n"
    "Messages are in English, or in Chinese under a zh_* locale (LANGUAGE, LC_ALL,\n"
    "LC_MESSAGES, LANG, as gettext reads them); the report is the same in both.\n"
    "\n"
    "Exit status:\n"
    "  0  the run ended\n"
    "  1  the order file is missing, cannot be read or breaks a rule, or a write failed\n"
    "  2  a command-line error\n"
    "  3  the order file holds no order: such a run never ends (tick 0 is printed first)\n");

// The tables' headers and the generator's numbers in place of their marks
// (@STATS@, @TIMES@, ...), and the speed ranges as the kit
// keeps them in place of @MIN@ and @MAX@ (a setting) and @KEY_MIN@ and
// @KEY_MAX@ (the keys).
std::string with_range(const app_program& p, std::string text)
{
    // Loads are kept in hundredths and shown through app_load_text: the default load 20 becomes
    // "0.20", the step 2 becomes "0.02", and the default range "0.02..0.40". The closing @ keeps
    // the marks apart, so @SWEEP@ does not match the beginning of @SWEEP_ORDERS@.
    const std::pair<const char*, std::string> tables[] = {
        {"@STATS@", STATS_HEADER},
        {"@TIMES@", ORDER_TIMES_HEADER},
        {"@SWEEP@", SWEEP_HEADER},
        {"@BOOK@", std::to_string(BOOK_MAX)},
        {"@LOAD@", app_load_text(GEN_LOAD_DEFAULT)},
        {"@SPAN@", std::to_string(GEN_SPAN_MAX)},
        {"@SWEEP_ORDERS@", std::to_string(SWEEP_ORDERS)},
        {"@STEP@", app_load_text(SWEEP_STEP)},
        {"@LOADS@", app_load_text(SWEEP_LOAD_FROM) + ".." + app_load_text(SWEEP_LOAD_TO)},
        {"@SEEDS@", std::to_string(SWEEP_SEEDS)},
    };
    // The search starts again from the front after each replacement, so a mark that occurs twice,
    // as @SPAN@ does in one line of the batch help, is filled in both times. It ends because no
    // value contains its own mark; a value that did would loop forever.
    for (const auto& [mark, value] : tables)
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, std::strlen(mark), value);
    // This has to come before the next table, whose entries call speed_text as they are built;
    // through a null pointer that would crash.
    if (!p.speed_text)
        return text;  // a program without speeds
    const std::pair<const char*, std::string> marks[] = {
        {"@MIN@", p.speed_text(p.speed_min)},     {"@MAX@", p.speed_text(p.speed_max)},
        {"@KEY_MIN@", p.speed_text(p.key_min)},   {"@KEY_MAX@", p.speed_text(p.key_max)},
        {"@SCALE@", std::to_string(p.scale_max)},
    };
    // The bad --speed message passes through here too, for its @MIN@ and @MAX@, so the message and
    // the help quote the same limits.
    for (const auto& [mark, number] : marks)
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, std::strlen(mark), number);
    return text;
}

// A whole number from lo to hi, written as nothing else.
bool whole_number(const char* text, int lo, int hi, int* out)
{
    // On failure *out keeps what it held, so a refused value does not disturb the option's
    // default.
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // strtol is more lenient than the rule: it skips leading blanks and takes a sign, so " 5" and
    // "+5" pass the other tests and are refused by the isdigit one. *end catches "5x", end == text
    // an empty word, and errno a number too large for long. The range is tested while v is still a
    // long, before it is narrowed to int.
    if (end == text || *end != '\0' || errno != 0 || v < lo || v > hi || !std::isdigit(*text))
        return false;
    *out = int(v);
    return true;
}

// A load in hundredths of an order a tick, from lo to hi: digits with at
// most two after a point ("0.25", "2", "1.5").
bool load_number(const char* text, int lo, int hi, int* out)
{
    // Gathers the digits as one integer and scales it at the end, with no floating point, so that
    // 0.29 is exactly 29. `after` is -1 until the point is seen, then counts the digits behind it.
    long v = 0;
    int digits = 0, after = -1;
    for (const char* c = text; *c; c++) {
        // The point needs a digit before it and may come once: ".5" and "1.2.3" both fall through
        // to the refusal.
        if (*c == '.' && after < 0 && digits > 0) {
            after = 0;
        } else if (std::isdigit(static_cast<unsigned char>(*c)) && after < 2 && digits < 7) {
            // At most seven digits get here, leading zeros included, so v stays at or below
            // 9999999, and the scaling below brings it to 999999900 at most, which fits even a
            // 32-bit long.
            v = v * 10 + (*c - '0');
            digits++;
            if (after >= 0)
                after++;
        } else {
            return false;
        }
    }
    // after == 0 is a point with nothing behind it, as in "2.".
    if (digits == 0 || after == 0)
        return false;
    // Makes up the decimals that were not written. "0.25" is 25 with two decimals and stays so;
    // "1.5" is 15 with one and becomes 150; "2" has none and becomes 200.
    for (int k = after < 0 ? 0 : after; k < 2; k++)
        v *= 10;
    if (v < lo || v > hi)
        return false;
    *out = int(v);
    return true;
}

// A seed: a whole number that fits in 64 bits.
bool seed_number(const char* text, std::uint64_t* out)
{
    // strtoull would take "-1" and wrap it round to 18446744073709551615, and would skip leading
    // blanks, so the first character must be a digit. That also refuses an empty word, and means
    // at least one digit is converted below.
    if (!std::isdigit(static_cast<unsigned char>(*text)))
        return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    // Above 18446744073709551615, strtoull returns the largest value and sets errno to ERANGE;
    // without the errno test all such seeds would become that same one.
    if (*end != '\0' || errno != 0)
        return false;
    *out = v;
    return true;
}

// Returns the exit status so that a caller can report and leave in one statement. `what` is a
// finished message: it is joined to the text and not used as a format, so a percent sign in a word
// the user typed does no harm.
int usage_error(const app_program& p, const std::string& what)
{
    std::string text =
        std::string(p.name) + ": " + what + "\n" +
        text_printf(tr("Usage: %s [OPTIONS] [ORDERS]; see %s --help"), p.name, p.name);
    con_err(text.c_str());
    return EXIT_USAGE;
}

// A value the option does not take: rule is a format whose first two
// conversions are the option and the value (optarg), then its own.
template <typename... Rest>
int bad_value(const app_program& p, const std::string& name, const char* rule, Rest... rest)
{
    // optarg is getopt's global for the option just read, so this may be called only before the
    // next getopt_long. The arguments in `rest` must match what follows the first two conversions
    // of the rule, as BOOK_MAX does the %d in "from 1 to %d".
    return usage_error(p, text_printf(rule, text_quoted(name.c_str()).c_str(),
                                      text_quoted(optarg).c_str(), rest...));
}

// The options that only switch something on.
struct flag_option {
    // The value getopt_long returns for the option, paired with the member of app_options it sets
    // to true.
    int val;
    bool app_options::*field;
};
// app_parse looks here for any option without a case of its own. An option that has neither a case
// nor an entry here would be accepted and have no effect.
constexpr flag_option FLAGS[] = {
    {OPT_MOUSE, &app_options::mouse},     {OPT_FORCE, &app_options::force},
    {OPT_SUMMARY, &app_options::summary}, {OPT_SCENARIOS, &app_options::scenarios},
    {OPT_SWEEP, &app_options::sweep},
};

// --help and --version: the answer is the whole run.
int answered(const std::string& text)
{
    // The 0 returned is not APP_RUN, so app_parse ends with it and the text is flushed at once.
    con_out(text.c_str());
    con_flush();
    return 0;
}

// The long name of an option's value in the table.
std::string long_name(int val)
{
    // Searches the table of both programs, so the other program's options can be named too. An
    // abbreviation comes out whole, because the value and not the typed word is looked up: --sum
    // is reported as "--summary".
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

// The name is written out because app_program describes just the program that is running.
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
    // Skips the two dashes and stops at "=", so "--stat=x" is compared as "stat". The word must
    // begin with "--".
    std::string typed(word + 2, std::strcspn(word + 2, "="));
    std::string could, exact, prefix;
    // `candidates` counts the matches this program could have meant, `prefixes` the other
    // program's options that the word merely begins.
    int prefixes = 0, candidates = 0;
    for (const option* l = LONG_OPTIONS; l->name; l++) {
        // Every name begins with the empty string, so a word such as "--=x" would otherwise match
        // the whole table and be called ambiguous.
        if (typed.empty() || std::strncmp(l->name, typed.c_str(), typed.size()) != 0)
            continue;
        std::string full = std::string("--") + l->name;
        // The program's own matches are collected in table order, the separator going before each
        // but the first. "--sc" given to the window program yields "--scale, --scenario,
        // --scenarios".
        if (belongs(p, l->val))
            could += (candidates++ == 0 ? "" : tr(LIST_SEPARATOR)) + full;
        else if (typed == l->name)
            exact = full;
        else
            prefix = full, prefixes++;
    }
    // This comes before the other program's options are considered: a word that could be two of
    // our own is ambiguous whatever it matches over there.
    if (candidates > 1)
        return usage_error(p, text_printf(tr("ambiguous option %s: it could be %s"),
                                          quoted(word).c_str(), could.c_str()));
    // A full name wins over a longer one that begins with it: in the window program "--seed" is
    // also the start of "--seeds", and is still reported as --seed. Without a full match the word
    // must begin exactly one of the other program's names, as "--sw" begins --sweep; with several
    // there is nothing definite to name.
    std::string theirs = !exact.empty() ? exact : prefixes == 1 ? prefix : "";
    if (could.empty() && !theirs.empty())
        return usage_error(p, text_printf(tr(ONLY_OF), quoted(theirs).c_str(), other_program(p)));
    return usage_error(p, text_printf(tr(UNKNOWN), quoted(word).c_str()));
}

// The options that choose what runs, and those that go only with another.
int settled(const app_program& p, const app_options& o)
{
    // Runs after app_parse's own checks on ORDERS, --record and --mouse, so orders and mouse are
    // not both set here. The text is used just where o.orders is set, hence the empty string
    // otherwise.
    std::string orders =
        o.orders ? text_printf(tr("the order file %s"), quoted(o.orders).c_str()) : "";
    if (o.scenario && (o.orders || o.mouse))
        return usage_error(
            p, text_printf(tr("--scenario runs an order file of the gallery and cannot go with %s"),
                           o.orders   ? orders.c_str()
                           : o.record ? "--record"
                                      : "--mouse"));
    // What writes something else than a run: nothing of a run goes with it.
    const std::pair<bool, const char*> alone[] = {
        {o.scenarios, "--scenarios"}, {o.generate > 0, "--generate"}, {o.sweep, "--sweep"}};
    // The first given entry is the one the message names. --record sets mouse as well, so the
    // mouse entry names whichever the user typed. seek is compared with 0 because tick 0 is a
    // valid value and -1 means not given.
    const std::pair<bool, std::string> run[] = {{o.orders != nullptr, orders},
                                                {o.scenario != nullptr, "--scenario"},
                                                {o.stats != nullptr, "--stats"},
                                                {o.summary, "--summary"},
                                                {o.order_times != nullptr, "--order-times"},
                                                {o.mouse, o.record ? "--record" : "--mouse"},
                                                {o.seek >= 0, "--seek"}};
    const char* const NOT_WITH = tr_mark("%s cannot go with %s");
    // The inner loop starts at a + 1 so that each pair is looked at once, and the earlier name
    // comes first in the message: --generate 5 --sweep gives "--generate cannot go with --sweep".
    for (std::size_t a = 0; a < std::size(alone); a++) {
        if (!alone[a].first)
            continue;
        for (std::size_t b = a + 1; b < std::size(alone); b++)
            if (alone[b].first)
                return usage_error(p, text_printf(tr(NOT_WITH), alone[a].second, alone[b].second));
        for (const auto& [given, name] : run)
            if (given)
                return usage_error(p, text_printf(tr(NOT_WITH), alone[a].second, name.c_str()));
    }
    // load is in hundredths and load_number refuses anything below 1, so 0 can stand for "not
    // given". This case has its own message because the next check lets --per-tick through with
    // --sweep.
    if (o.sweep && o.load)
        return usage_error(
            p, tr("--per-tick goes only with --generate; --sweep takes its loads from --loads"));
    // The seed needs its own flag, since its default of 1 can also be typed. A span of 0 is valid,
    // so it is tested against its -1. When several are given, just the first in the order seed,
    // per-tick, span is named.
    if (!o.generate && !o.sweep && (o.seed_set || o.load || o.span >= 0))
        return usage_error(
            p, text_printf(tr("%s goes only with --generate or --sweep"), o.seed_set ? "--seed"
                                                                          : o.load   ? "--per-tick"
                                                                                     : "--span"));
    // Both have a lower bound of 1 when parsed, so nonzero means given. For --loads, load_from
    // alone is enough, as the two ends are read together.
    if (!o.sweep && (o.load_from || o.seeds))
        return usage_error(
            p, text_printf(tr("%s goes only with --sweep"), o.seeds ? "--seeds" : "--loads"));
    return APP_RUN;
}

}  // namespace

// Takes the arguments in order and returns at the first error, leaving *o partly filled: it is
// meaningful only when the result is APP_RUN. The file and scenario names stored in *o point into
// argv and are not copied, so argv must outlive it. An option given twice keeps its last value.
int app_parse(const app_program& p, int argc, char** argv, app_options* o)
{
    *o = app_options{};
    opterr = 0;  // our own messages, in the program's language
    optind = 0;  // a full start, should it ever be called twice
    const own_options own = own_long(p);
    // The leading colon makes getopt_long return ':' for a missing value, which would otherwise
    // come back as '?' like an unknown option. Just the window program knows -s, and the colon
    // after the letter says it takes a value.
    const char* shorts = p.window ? ":s:hV" : ":hV";
    for (;;) {
        // getopt_long sets index for a long option and leaves it alone for a letter, so it is
        // reset on every turn; a value kept from the turn before would make -s be reported as
        // --speed.
        int index = -1;
        int opt = getopt_long(argc, argv, shorts, own.list, &index);
        if (opt == -1)
            break;
        // getopt_long leaves optopt 0 for an unknown long option, and the
        // option's value for a long one given a value it does not take.
        if (opt == '?' && optopt == 0)
            return unknown_long(p, argv[optind - 1]);
        // 'h' and 'V' are letters both programs know, so as optopt they can only come from
        // --help=x or --version=x. This must come before the unknown-letter message below, which
        // would otherwise print a value above 255 as a character.
        if (opt == '?' && (optopt >= OPT_MOUSE || optopt == 'h' || optopt == 'V'))
            return usage_error(
                p, text_printf(tr("option %s takes no value"), quoted(long_name(optopt)).c_str()));
        // In the batch runner -s is missing from the short options and arrives as an unknown
        // letter; the user is told which program has it. --speed goes through unknown_long
        // instead.
        if (opt == '?' && !p.window && optopt == 's')
            return usage_error(
                p, text_printf(tr(ONLY_OF), quoted(short_name(optopt)).c_str(), other_program(p)));
        if (opt == '?')
            return usage_error(p, text_printf(tr(UNKNOWN), quoted(short_name(optopt)).c_str()));
        // -s and --speed share the value 's', so optopt cannot tell which was typed, and the word
        // itself has to be looked at.
        if (opt == ':') {
            // A value is missing only at the end of the line: the last word.
            bool as_long = optopt >= OPT_MOUSE || std::strncmp(argv[argc - 1], "--", 2) == 0;
            return usage_error(
                p, text_printf(tr("option %s needs a value"),
                               quoted(as_long ? long_name(optopt) : short_name(optopt)).c_str()));
        }
        // The name for messages: dashes and the full long name, or the letter as typed.
        std::string name = index >= 0 ? long_name(opt) : short_name(opt);
        switch (opt) {
            case 'h':
                // Answered as soon as it is met: a bad option before --help is reported, one after
                // it is not looked at. The marks are filled in after the translation.
                return answered(with_range(p, tr(p.window ? WINDOW_HELP : BATCH_HELP)));
            case 'V':
                return answered(std::string(p.name) + " " + TAKEAWAY_VERSION + "\n");
            case 's':
                // The batch runner's options leave out 's', so parse_speed is called for the
                // window program alone.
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
            case OPT_ORDER_TIMES:
                // Reached by "--stats=" or a quoted empty word, which getopt_long accepts as a
                // value.
                if (!*optarg)
                    return usage_error(p,
                                       text_printf(tr("option %s: the value %s is not valid: a "
                                                      "file name cannot be empty"),
                                                   quoted(name).c_str(), quoted(optarg).c_str()));
                if (opt == OPT_STATS) {
                    o->stats = optarg;
                } else if (opt == OPT_ORDER_TIMES) {
                    o->order_times = optarg;
                } else {
                    o->record = optarg;
                    o->mouse = true;  // only a mouse session has orders to record
                }
                break;
            case OPT_SCENARIO:
                if (!*optarg)
                    return bad_value(p, name,
                                     tr("option %s: the value %s is not valid: a "
                                        "scenario's name cannot be empty"));
                o->scenario = optarg;
                break;
            case OPT_SEEK:
                if (!whole_number(optarg, 0, CLOCK_MAX - 1, &o->seek))
                    return bad_value(p, name,
                                     tr("option %s: the value %s is not valid: it "
                                        "should be a tick, a whole number from 0 on"));
                break;
            case OPT_GENERATE:
                // Zero is refused, which lets generate == 0 mean that no generation was asked for.
                if (!whole_number(optarg, 1, BOOK_MAX, &o->generate))
                    return bad_value(p, name,
                                     tr("option %s: the value %s is not valid: it should be a "
                                        "number of orders, a whole number from 1 to %d"),
                                     BOOK_MAX);
                break;
            case OPT_SEED:
                if (!seed_number(optarg, &o->seed))
                    return bad_value(p, name,
                                     tr("option %s: the value %s is not valid: it should be a "
                                        "whole number from 0 to 18446744073709551615"));
                o->seed_set = true;
                break;
            case OPT_PER_TICK:
                if (!load_number(optarg, 1, GEN_LOAD_MAX, &o->load))
                    return bad_value(p, name,
                                     tr("option %s: the value %s is not valid: it should be a "
                                        "number from 0.01 to %s, with two decimals at most"),
                                     app_load_text(GEN_LOAD_MAX).c_str());
                break;
            case OPT_SPAN:
                if (!whole_number(optarg, 0, GEN_SPAN_MAX, &o->span))
                    return bad_value(p, name,
                                     tr("option %s: the value %s is not valid: it should be a "
                                        "number of houses, a whole number from 0 to %d"),
                                     GEN_SPAN_MAX);
                break;
            case OPT_LOADS: {
                // Splits at the first "..": "0.02..0.40" gives "0.02" and "0.40", stored as 2 and
                // 40. In "1...5" the second part is ".5", which load_number refuses.
                const char* dots = std::strstr(optarg, "..");
                std::string from = dots ? std::string(optarg, std::size_t(dots - optarg)) : "";
                // The first number must be read before the second, because load_from is the second
                // one's lower bound. That is what enforces A ≤ B; equal ends are allowed and give
                // a single load.
                if (!dots || !load_number(from.c_str(), 1, GEN_LOAD_MAX, &o->load_from) ||
                    !load_number(dots + 2, o->load_from, GEN_LOAD_MAX, &o->load_to))
                    return bad_value(p, name,
                                     tr("option %s: the value %s is not valid: it should be "
                                        "A..B with 0.01 ≤ A ≤ B ≤ %s, two decimals at most"),
                                     app_load_text(GEN_LOAD_MAX).c_str());
                break;
            }
            case OPT_SEEDS:
                if (!whole_number(optarg, 1, SWEEP_SEEDS_MAX, &o->seeds))
                    return bad_value(p, name,
                                     tr("option %s: the value %s is not valid: it should be a "
                                        "whole number from 1 to %d"),
                                     SWEEP_SEEDS_MAX);
                break;
            case OPT_SCALE:
                // The upper limit is the program's own scale_max, which is filled in for the
                // window program, and the batch runner does not get this option.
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
    // By now optind is at the first word that is not an option. GNU getopt_long moves such words
    // behind the options as it goes, so ORDERS may also stand before them.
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
    // Must come before the --mouse check: --record sets mouse too, and in the other order the
    // message would blame a --mouse the user may not have typed.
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
    return settled(p, *o);
}
