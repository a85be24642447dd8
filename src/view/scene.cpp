// The first scene: the window, the town and the status panel.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "kit/kit.h"
#include "report/report.h"
#include "sim/record.h"
#include "view/geometry.h"
#include "view/steps.h"
#include "view/view.h"

using namespace sim;

namespace {

const char FILE_TEXT[] =
    "Tamsik制作\n\n时间：%d\n\n钱：%d\n\n接单数：%d\n\n完成数：%d\n\n超时数：%d\n\n骑手数量：%d\n\n"
    "从文件读取信息";
const char MOUSE_TEXT[] =
    "Tamsik制作\n\n时间：%d\n\n钱：%d\n\n接单数：%d\n\n完成数：%d\n\n超时数：%d\n\n骑手数量：%d\n\n"
    "鼠标拖拽房子派单";

}  // namespace

// Each of the six %d may become a number of NUMBER_BYTES: any value fits.
const std::size_t PANEL_SIZE =
    std::max(sizeof FILE_TEXT, sizeof MOUSE_TEXT) + 6 * (NUMBER_BYTES - bytes("%d"));

const char* picture_folder = "";

IMAGE* load_picture(picture_id id)
{
    IMAGE* picture = newimage();
    const char* file = PICTURE_FILES[id];
    std::string path = *picture_folder ? std::string(picture_folder) + "/" + file : file;
    getimage(picture, path.c_str(), 10, 10);  // a missing file leaves one black pixel
    return picture;
}

int panel_format(char* buf)
{
    const tick_record& r = tick_out;
    return std::snprintf(buf, PANEL_SIZE, automode ? FILE_TEXT : MOUSE_TEXT, r.time, r.money,
                         r.accepted, r.completed, r.fined, r.riders);
}

void panel_draw()
{
    // Drawn every frame, but its values change once a tick at most: the
    // text is formatted again only when one of them has.
    static char text[PANEL_SIZE];
    static int shown[7];
    static bool formatted = false;
    const tick_record& r = tick_out;
    const int now[7] = {automode, r.time, r.money, r.accepted, r.completed, r.fined, r.riders};
    if (!formatted || !std::equal(now, now + 7, shown)) {
        panel_format(text);
        std::copy(now, now + 7, shown);
        formatted = true;
    }
    outtextrect(PANEL_BOX.x, PANEL_BOX.y, PANEL_BOX.w, PANEL_BOX.h, text);
}

void draw_town(const IMAGE* house)
{
    // Row by row, as the town has always been drawn.
    static const auto places = [] {
        std::array<int, 2 * HOUSES * HOUSES> xy{};
        for (int i = 0; i < HOUSES; i++)
            for (int j = 0; j < HOUSES; j++) {
                xy[std::size_t(2 * (HOUSES * i + j))] = HOUSE_SPACING * j;
                xy[std::size_t(2 * (HOUSES * i + j) + 1)] = HOUSE_SPACING * i;
            }
        return xy;
    }();
    kit_putimages(house, places.data(), HOUSES * HOUSES);
}

void init_draw()
{
    kit_set_title(TITLE);
    initgraph(WINDOW_W, WINDOW_H, 0);
    signs_open();
    if (kit_speed() > 0)
        play_logo();         // ends black; no waits, no logo
    setbkcolor(BACKGROUND);  // also turns the logo's black end white
    setcolor(TEXT_BLACK);
    setfont(FONT_HEIGHT, 0, FONT_FACE);
    panel_draw();
    setbkmode(TRANSPARENT);  // the panel is redrawn over the scene every frame

    IMAGE* house = load_picture(HOUSE_PICTURE);
    IMAGE* sprite = load_picture(RIDER_PICTURE);
    putimage(FIRST_SPRITE_1, FIRST_SPRITE_1, sprite, SRCCOPY);
    putimage(FIRST_SPRITE_2, FIRST_SPRITE_2, sprite, SRCCOPY);
    draw_town(house);
    // The animation loads its own copies every tick.
    delimage(house);
    delimage(sprite);
}
