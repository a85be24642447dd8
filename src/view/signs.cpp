// The signs the kit shows over the frame: the pause, the end of the run and
// the help. They are drawn only over a frame on the window, never into a
// tick's frames.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/words.h"
#include "kit/kit.h"
#include "report/report.h"
#include "sim/record.h"
#include "view/geometry.h"
#include "view/steps.h"
#include "view/view.h"

using namespace sim;

namespace {

void sign_box(const Box& b)
{
    setfillcolor(SIGN_EDGE);
    bar(b.x, b.y, b.x + b.w, b.y + b.h);
    setfillcolor(SIGN_FILL);
    bar(b.x + SIGN_BORDER, b.y + SIGN_BORDER, b.x + b.w - SIGN_BORDER, b.y + b.h - SIGN_BORDER);
    setbkmode(TRANSPARENT);
}

void text_in(const Box& b, const char* text)
{
    outtextrect(b.x, b.y, b.w, b.h, text);
}

// Lines of text in the current font, each centred in the width of b, and
// the whole of them in its height; line_h: from one line's top to the next.
void text_centred(const Box& b, const char* text, int line_h)
{
    std::string all = text;
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at <= all.size(); at = end + 1) {
        end = std::min(all.find('\n', at), all.size());
        lines.push_back(all.substr(at, end - at));
    }
    int y = b.y + (b.h - line_h * int(lines.size())) / 2;
    for (const std::string& line : lines) {
        int w = std::min(textwidth(line.c_str()), b.w);
        outtextrect(b.x + (b.w - w) / 2, y, w, line_h, line.c_str());
        y += line_h;
    }
}

// A sentence in lines no wider than w in the current font, broken after
// its clauses (a Chinese colon or comma) where it does not fit whole; a
// line's end takes the place of the mark there and of the full stop, as in
// the rest of the sign, whose lines end in no mark.
std::string broken(std::string sentence, int w)
{
    constexpr const char* MARKS[] = {"：", "，"};
    constexpr std::size_t MARK = 3;  // bytes of each, and of the full stop
    if (sentence.size() >= MARK && sentence.compare(sentence.size() - MARK, MARK, "。") == 0)
        sentence.resize(sentence.size() - MARK);
    std::string lines, line;
    for (std::size_t at = 0; at < sentence.size();) {
        std::size_t end = sentence.size();
        for (const char* mark : MARKS) {
            std::size_t m = sentence.find(mark, at);
            if (m != std::string::npos && m + MARK < end)
                end = m + MARK;
        }
        std::string clause = sentence.substr(at, end - at);
        if (!line.empty() && textwidth((line + clause).c_str()) > w) {
            std::string tail = line.substr(line.size() - MARK);
            if (tail == MARKS[0] || tail == MARKS[1])
                line.resize(line.size() - MARK);
            lines += line + '\n';
            line.clear();
        }
        line += clause;
        at = end;
    }
    return lines + line;
}

void draw_pause_sign()
{
    if (kit_model_view())
        draw_model();  // a pause is the time to look at it
    sign_box(PAUSE_BOX);
    setcolor(TEXT_BLACK);
    setfont(PAUSE_FONT, 0, FONT_FACE);
    text_centred(PAUSE_BOX, "暂停", PAUSE_FONT);
}

// The help's text, with the rules' numbers filled in by help_text.
const char* const HELP_TEXT = tr_mark(
    "Help (press any key or click to close)\n"
    "\n"
    "Houses: the town's %d × %d houses, where restaurants and diners are.\n"
    "Riders: walk the roads between the houses, %d squares a tick,\n"
    "picking up and delivering on their way.\n"
    "Heart: a rider stops at this restaurant to pick up.\n"
    "Check mark: a rider has delivered to this diner.\n"
    "\n"
    "Mouse orders (with no order file): press on a restaurant's house,\n"
    "drag to a diner's house and release there. The purple dot is the\n"
    "press, the green one the release, the blue line the drag. An order\n"
    "is taken only when both are on the town (not on the panel at the\n"
    "right, nor too far off); a rider gets it in the next tick.\n"
    "\n"
    "Panel: time, money, accepted, completed, overdue (orders fined), riders.\n"
    "\n"
    "Rules: the business starts with %d money and %d riders. An order goes, as\n"
    "it is placed, to the rider with the fewest jobs (the lowest number first);\n"
    "a rider holds at most %d, and while every one is full the order waits.\n"
    "A delivery earns %d; a job still in a queue in its tick %d there is fined %d.\n"
    "Money of %d or more at the start of a tick hires one more rider for %d.\n"
    "Bankrupt: money below 0 at the start of a tick, or a job in its tick %d.\n"
    "Orders are placed in the file's order, each in the tick after its time;\n"
    "one still not placed %d ticks after that costs the licence.\n"
    "\n"
    "Keys: Space pauses or resumes; + faster; - slower;\n"
    ". or → plays to the end of the tick and pauses; H or ? help.\n"
    "I shows or hides the model: each rider's number:jobs, its next stop framed,\n"
    "the pick-ups (orange) and deliveries (blue) to come, the orders waiting.");
void draw_help()
{
    std::string text = help_text();
    sign_box(HELP_BOX);
    setcolor(TEXT_BLACK);
    setfont(HELP_FONT, 0, FONT_FACE);
    text_in(inset(HELP_BOX, SIGN_PAD, SIGN_PAD), text.c_str());
}

// The last tick's record tells how the run ended.
void draw_banner()
{
    const tick_record& r = tick_out;
    const char* title = r.exits == BANKRUPT          ? label::BANKRUPT
                        : r.exits == LICENCE_REVOKED ? label::LICENCE_REVOKED
                                                     : "正常结束";
    sign_box(BANNER_BOX);
    const Box inner = inset(BANNER_BOX, SIGN_PAD, SIGN_PAD);
    setcolor(r.exits == RUNNING ? END_NORMAL : END_FAILED);
    setfont(BANNER_TITLE_FONT, 0, FONT_FACE);
    text_centred(Box{inner.x, inner.y, inner.w, BANNER_TITLE_H}, title, BANNER_TITLE_FONT);
    // Why it ended, its lines centred as the rest.
    setcolor(TEXT_BLACK);
    setfont(BANNER_CAUSE_FONT, 0, FONT_FACE);
    const int cause_y = inner.y + BANNER_TITLE_H;
    text_centred(Box{inner.x, cause_y, inner.w, BANNER_CAUSE_H},
                 broken(cause_text(r, BANNER_LANGUAGE), inner.w).c_str(), BANNER_CAUSE_FONT);
    char counts[160];
    std::snprintf(counts, sizeof counts, "时间：%d\n钱：%d\n完成数：%d\n超时数：%d", r.time,
                  r.money, r.completed, r.fined);
    const Box rest{inner.x, cause_y + BANNER_CAUSE_H, inner.w,
                   inner.h - BANNER_TITLE_H - BANNER_CAUSE_H - BANNER_KEY_H};
    setfont(FONT_HEIGHT, 0, FONT_FACE);
    text_centred(rest, counts, FONT_HEIGHT);
    // The window answers the prompt as the terminal does.
    text_centred(Box{inner.x, rest.y + rest.h, inner.w, BANNER_KEY_H}, tr("Press any key to end"),
                 FONT_HEIGHT);
}

}  // namespace

std::string help_text()
{
    return text_printf(tr(HELP_TEXT), HOUSES, HOUSES, TICK_UNITS, START_MONEY, START_RIDERS,
                       QUEUE_MAX, FARE, OVERDUE_TICK, FINE, HIRE_MONEY, HIRE_COST, BANKRUPT_TICK,
                       LICENCE_TICKS);
}

void signs_open()
{
    kit_set_pause_sign(draw_pause_sign);
    kit_set_model_view(draw_model);
    kit_set_help(draw_help);
}

void progress_note()
{
    if (automode == 0)
        return;                       // a mouse run has no end to count to
    const tick_record& r = tick_out;  // the counts as the panel shows them during the tick
    int total = book_size();          // the file's, fixed before the first tick
    char note[3 * NUMBER_BYTES + 64];
    int n = std::snprintf(note, sizeof note, "时间 %d，完成 %d/%d", r.time, r.completed, total);
    // The last order is placed in the tick after its time, unless the book
    // stalls before it (and the licence goes).
    long long ticks_left =
        total > 0 ? static_cast<long long>(order[total - 1].time) + 1 - r.time : 0;
    if (r.accepted >= total || ticks_left <= 0) {
        kit_set_title_note(note, -1);
        return;
    }
    std::snprintf(note + n, sizeof note - std::size_t(n), "，最后一单还有 ");
    kit_set_title_note(note, double(ticks_left) * TICK_SECONDS);
}

void tick_shown()
{
    // A step or a seek pauses here, on the tick's last frame.
    kit_tick_ended(cnt_t);
}

void show_end()
{
    kit_set_help(nullptr);  // nothing draws it while the program waits for the key
    kit_show_sign(draw_banner);
}
