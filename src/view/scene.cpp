// The first scene: the window, the town and the status panel.
#include <algorithm>
#include <cstdio>
#include <string>

#include "kit/kit.h"
#include "view/steps.h"
#include "view/view.h"

namespace {

const char FILE_TEXT[] =
    "Tamsik制作\n\n时间：%d\n\n钱：%d\n\n接单数：%d\n\n完成数：%d\n\n超时数：%d\n\n骑手数量：%d\n\n"
    "从文件读取信息";
const char MOUSE_TEXT[] =
    "Tamsik制作\n\n时间：%d\n\n钱：%d\n\n接单数：%d\n\n完成数：%d\n\n超时数：%d\n\n骑手数量：%d\n\n"
    "鼠标拖拽房子派单";

}  // namespace

// Each of the six %d may become as long as "-2147483648": any value fits.
const std::size_t PANEL_SIZE = std::max(sizeof FILE_TEXT, sizeof MOUSE_TEXT) + 6 * (11 - 2);

const char* const PICTURE_FILES[PICTURE_COUNT] = {"House2.vzk", "Rider4.vzk", "OK2.vzk",
                                                  "Love2.vzk"};
const char* picture_folder = "";

IMAGE* load_picture(const char* file)
{
    IMAGE* picture = newimage();
    std::string path = *picture_folder ? std::string(picture_folder) + "/" + file : file;
    getimage(picture, path.c_str(), 10, 10);  // a missing file leaves one black pixel
    return picture;
}

int panel_format(char* buf)
{
    return std::snprintf(buf, PANEL_SIZE, automode ? FILE_TEXT : MOUSE_TEXT, cnt_t, MONEY,
                         state.accepted, state.completed, state.overdue, rider_num);
}

void panel_draw()
{
    char text[PANEL_SIZE];
    panel_format(text);
    outtextrect(760, 160, 200, 400, text);
}

void init_draw()
{
    initgraph(1000, 690, 256);
    setbkcolor(0xFFFFFF);  // also turns the logo's black end white
    setcolor(0);
    setfont(25, 0, "华文新魏");
    panel_draw();
    setbkmode(TRANSPARENT);  // the panel is redrawn over the scene every frame

    IMAGE* house = load_picture("House2.vzk");
    IMAGE* sprite = load_picture("Rider4.vzk");
    putimage(132, 132, sprite, SRCCOPY);
    putimage(212, 212, sprite, SRCCOPY);
    for (int i = 0; i < 9; i++)
        for (int j = 0; j < 9; j++)
            putimage(80 * j, 80 * i, house, SRCCOPY);
    // The animation loads its own copies every tick.
    delimage(house);
    delimage(sprite);
}
