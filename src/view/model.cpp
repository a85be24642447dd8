// The model view that I turns on: what the tables hold, drawn by the kit
// over every frame shown, never into a tick's frames.
#include <string>

#include "base/text.h"
#include "base/words.h"
#include "kit/kit.h"
#include "sim/sim.h"
#include "view/geometry.h"
#include "view/steps.h"

using namespace sim;

namespace {

// A filled square in a corner of the house at (row, col): top left for a
// pick-up, bottom right for a delivery.
void corner_mark(int row, int col, bool diner)
{
    int left = UNIT * col + (diner ? HOUSE_SIZE - MODEL_MARK : 0);
    int top = UNIT * row + (diner ? HOUSE_SIZE - MODEL_MARK : 0);
    setfillcolor(diner ? MODEL_DINER : MODEL_RESTAURANT);
    bar(left, top, left + MODEL_MARK, top + MODEL_MARK);
}

void outline(int row, int col)
{
    int l = UNIT * col, t = UNIT * row, s = HOUSE_SIZE, w = MODEL_OUTLINE;
    setfillcolor(MODEL_NEXT);
    bar(l, t, l + s, t + w);
    bar(l, t + s - w, l + s, t + s);
    bar(l, t + w, l + w, t + s - w);
    bar(l + s - w, t + w, l + s, t + s - w);
}

}  // namespace

void draw_model()
{
    setbkmode(TRANSPARENT);
    for (int i = 0; i < rider_num; i++) {
        const rider_queue& q = rider[i];
        for (int j = 0; j < q.count; j++) {
            // Job 0's food is on its way once the rider has turned to the diner.
            if (j > 0 || flag[i] < TO_DINER_COL)
                corner_mark(q.restaurant_row[j], q.restaurant_col[j], false);
            corner_mark(q.diner_row[j], q.diner_col[j], true);
        }
        if (q.count > 0) {
            bool to_diner = flag[i] >= TO_DINER_COL;
            outline(to_diner ? q.diner_row[0] : q.restaurant_row[0],
                    to_diner ? q.diner_col[0] : q.restaurant_col[0]);
        }
    }
    // Each rider: its number and its queue, on a label above its sprite.
    setfont(MODEL_FONT, 0, FONT_FACE);
    for (int i = 0; i < rider_num; i++) {
        std::string label = std::to_string(i) + ":" + std::to_string(rider[i].count);
        int w = textwidth(label.c_str()) + 2;
        int left = state.pixel_x[i] + SPRITE_SIZE / 2 - w / 2;
        int top = state.pixel_y[i] - MODEL_LABEL_H;
        setfillcolor(MODEL_LABEL_FILL);
        bar(left, top, left + w, top + MODEL_LABEL_H);
        setcolor(TEXT_BLACK);
        outtextrect(left + 1, top, w, MODEL_LABEL_H, label.c_str());
    }
    // The orders placed that no rider has yet, and what the marks mean.
    setfillcolor(SIGN_FILL);
    bar(MODEL_BOX.x, MODEL_BOX.y, MODEL_BOX.x + MODEL_BOX.w, MODEL_BOX.y + MODEL_BOX.h);
    setfont(MODEL_BOX_FONT, 0, FONT_FACE);
    const int left = MODEL_BOX.x + MODEL_PAD, line_h = MODEL_BOX_FONT + MODEL_PAD;
    int y = MODEL_BOX.y + MODEL_PAD;
    setcolor(TEXT_BLACK);
    std::string waiting = text_printf(tr("waiting for a rider: %d"), x - order_num);
    outtextrect(left, y, MODEL_BOX.w - 2 * MODEL_PAD, line_h, waiting.c_str());
    const struct {
        color_t colour;
        const char* mark;
        const char* words;
    } keys[] = {{MODEL_RESTAURANT, "■", tr_mark("pick-up")},
                {MODEL_DINER, "■", tr_mark("delivery")},
                {MODEL_NEXT, "□", tr_mark("next stop")}};
    y += line_h;
    int at = left;
    for (const auto& k : keys) {
        std::string piece = std::string(k.mark) + tr(k.words);
        setcolor(k.colour);
        outtextrect(at, y, MODEL_BOX.x + MODEL_BOX.w - at, line_h, piece.c_str());
        at += textwidth(piece.c_str()) + MODEL_PAD;
    }
    y += line_h;
    setcolor(TEXT_BLACK);
    outtextrect(left, y, MODEL_BOX.w - 2 * MODEL_PAD, line_h, tr("rider:jobs at each rider"));
}
