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

const char WINDOW_HELP[] =
    "用法：takeaway [选项] [订单文件]\n"
    "外卖配送的模拟：窗口里每个时间单位播放 3 秒动画，终端上每个时间单位打印一份报告。\n"
    "订单来自订单文件（没有给出时是工作文件夹里的 sales.txt）；没有给出订单文件而\n"
    "sales.txt 打不开时，改用鼠标派单：从餐馆的房子拖到食客的房子。\n"
    "\n"
    "选项：\n"
    "  -s, --speed N      速度倍数：0 表示不等待，或 @MIN@ 到 @MAX@（优先于 TAKEAWAY_SPEED）\n"
    "      --mouse        用鼠标派单，即使有 sales.txt\n"
    "      --record 文件  鼠标派单时把每个接受的订单立即写入文件（订单文件的格式），\n"
    "                     以后可以当订单文件重放；隐含 --mouse\n"
    "      --force        允许 --record 覆盖已有的文件\n"
    "      --scale N      窗口放大 N 倍（整数 1 到 @SCALE@，且不超过屏幕），每个像素 N × N\n"
    "  -h, --help         显示本帮助并退出\n"
    "  -V, --version      显示版本并退出\n"
    "      --             其后的参数都不是选项\n"
    "\n"
    "窗口中的按键（只改变速度，不改变模拟）：空格 暂停或继续；+ 速度加倍；- 速度减半\n"
    "（@KEY_MIN@ × 到 @KEY_MAX@ ×）；. 或 → 播放到本时间单位结束再暂停；H 或 ? 显示帮助。\n"
    "\n"
    "输出用 UTF-8；区域设置的字符集是 GBK、GB18030 或 GB2312 时用 GBK。\n"
    "\n"
    "退出状态：\n"
    "  0  运行结束（按任意键之后），或窗口被关闭\n"
    "  1  订单文件读不了或不合规则，写入失败，或无法打开窗口\n"
    "  2  命令行有误\n"
    "\n"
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
    "  2  a command-line error\n";

const char BATCH_HELP[] =
    "用法：takeaway-batch [选项] [订单文件]\n"
    "不开窗口、不等待地运行一个订单文件，打印与 takeaway 相同的报告。\n"
    "订单文件没有给出时是工作文件夹里的 sales.txt；为 - 时从标准输入读取。\n"
    "\n"
    "选项：\n"
    "      --stats 文件   每份报告在文件里写一行 CSV：\n"
    "                     @STATS@"
    "      --summary      不打印报告，运行结束时只打印一行：\n"
    "                     end=normal|bankrupt|revoked|endless ticks=… money=… accepted=…\n"
    "                     completed=… fined=… riders=…\n"
    "  -h, --help         显示本帮助并退出\n"
    "  -V, --version      显示版本并退出\n"
    "      --             其后的参数都不是选项\n"
    "\n"
    "输出用 UTF-8；区域设置的字符集是 GBK、GB18030 或 GB2312 时用 GBK。\n"
    "\n"
    "退出状态：\n"
    "  0  运行结束\n"
    "  1  订单文件找不到、读不了或不合规则，或写入失败\n"
    "  2  命令行有误\n"
    "  3  订单文件里没有订单：这样的运行永远不会结束（先打印第 0 个时间单位）\n"
    "\n"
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
    "  3  the order file holds no order: such a run never ends (tick 0 is printed first)\n";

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
    std::string text = std::string(p.name) + ": " + what + "\n用法：" + p.name +
                       " [选项] [订单文件]；详见 " + p.name + " --help\nUsage: " + p.name +
                       " [OPTIONS] [ORDERS]; see " + p.name + " --help";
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
    return "“" + text_shown(s.c_str()) + "”";
}

std::string other_program(const app_program& p)
{
    return p.window ? "takeaway-batch" : "takeaway";
}

// getopt_long takes an unambiguous beginning of one of the program's own long
// names for the whole; the other program's options are named as such.
int unknown_long(const app_program& p, const char* word)
{
    std::string typed(word + 2, std::strcspn(word + 2, "="));
    std::string could, exact, prefix;
    int prefixes = 0;
    for (const option* l = LONG_OPTIONS; l->name; l++) {
        if (typed.empty() || std::strncmp(l->name, typed.c_str(), typed.size()) != 0)
            continue;
        std::string full = std::string("--") + l->name;
        if (belongs(p, l->val))
            could += (could.empty() ? "" : "、") + full;
        else if (typed == l->name)
            exact = full;
        else
            prefix = full, prefixes++;
    }
    if (could.find("、") != std::string::npos)
        return usage_error(p, "有歧义的选项 " + quoted(word) + "：可以是 " + could);
    std::string theirs = !exact.empty() ? exact : prefixes == 1 ? prefix : "";
    if (could.empty() && !theirs.empty())
        return usage_error(p, "选项 " + quoted(theirs) + " 只属于 " + other_program(p));
    return usage_error(p, "未知的选项 " + quoted(word));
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
            return usage_error(p, "选项 " + quoted(long_name(optopt)) + " 不带值");
        if (opt == '?' && !p.window && optopt == 's')
            return usage_error(p, "选项 " + quoted(short_name(optopt)) + " 只属于 takeaway");
        if (opt == '?')
            return usage_error(p, "未知的选项 " + quoted(short_name(optopt)));
        if (opt == ':') {
            // A value is missing only at the end of the line: the last word.
            bool as_long = optopt >= OPT_MOUSE || std::strncmp(argv[argc - 1], "--", 2) == 0;
            return usage_error(
                p,
                "选项 " + quoted(as_long ? long_name(optopt) : short_name(optopt)) + " 需要一个值");
        }
        std::string name = index >= 0 ? long_name(opt) : short_name(opt);
        switch (opt) {
            case 'h':
                return answered(with_range(p, p.window ? WINDOW_HELP : BATCH_HELP));
            case 'V':
                return answered(std::string(p.name) + " " + TAKEAWAY_VERSION + "\n");
            case 's':
                if (!p.parse_speed(optarg, &o->speed))
                    return usage_error(
                        p, "选项 " + quoted(name) + " 的值 " + quoted(optarg) +
                               with_range(p, " 无效：应为 0，或 @MIN@ 到 @MAX@ 之间的数"));
                o->speed_set = true;
                break;
            case OPT_RECORD:
            case OPT_STATS:
                if (!*optarg)
                    return usage_error(p, "选项 " + quoted(name) + " 的值 " + quoted(optarg) +
                                              " 无效：文件名不能是空的");
                if (opt == OPT_STATS) {
                    o->stats = optarg;
                } else {
                    o->record = optarg;
                    o->mouse = true;  // only a mouse session has orders to record
                }
                break;
            case OPT_SCALE:
                if (!whole_number(optarg, 1, p.scale_max, &o->scale))
                    return usage_error(p, "选项 " + quoted(name) + " 的值 " + quoted(optarg) +
                                              " 无效：应为 1 到 " + std::to_string(p.scale_max) +
                                              " 之间的整数");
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
        return usage_error(p, "多余的参数 " + quoted(argv[optind + 1]) + "：只能给一个订单文件");
    if (o->orders && !*o->orders)
        return usage_error(p, "订单文件名 " + quoted(o->orders) + " 无效：文件名不能是空的");
    if (o->orders && std::strcmp(o->orders, "-") == 0 && p.window)
        return usage_error(p, "订单文件 “-”（标准输入）只属于 takeaway-batch");
    if (o->orders && o->record)
        return usage_error(
            p, "--record 录制鼠标派单，不能和订单文件 " + quoted(o->orders) + " 一起用");
    if (o->orders && o->mouse)
        return usage_error(p, "--mouse 不能和订单文件 " + quoted(o->orders) + " 一起用");
    if (o->force && !o->record)
        return usage_error(p, "--force 只和 --record 一起用");
    return APP_RUN;
}
