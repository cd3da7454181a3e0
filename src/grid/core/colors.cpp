#include "grid/core/colors.h"

namespace grid {

namespace {

constexpr uint32_t rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

constexpr uint32_t kSystemColors[] = {
    rgb(200, 200, 200),   //  0 scroll bar
    rgb(0, 0, 0),         //  1 desktop
    rgb(153, 180, 209),   //  2 active caption
    rgb(191, 205, 219),   //  3 inactive caption
    rgb(240, 240, 240),   //  4 menu
    rgb(255, 255, 255),   //  5 window background
    rgb(100, 100, 100),   //  6 window frame
    rgb(0, 0, 0),         //  7 menu text
    rgb(0, 0, 0),         //  8 window text
    rgb(0, 0, 0),         //  9 caption text
    rgb(180, 180, 180),   // 10 active border
    rgb(244, 247, 252),   // 11 inactive border
    rgb(171, 171, 171),   // 12 application workspace
    rgb(0, 120, 215),     // 13 highlight
    rgb(255, 255, 255),   // 14 highlight text
    rgb(240, 240, 240),   // 15 button face
    rgb(160, 160, 160),   // 16 button shadow
    rgb(109, 109, 109),   // 17 grey text
    rgb(0, 0, 0),         // 18 button text
    rgb(0, 0, 0),         // 19 inactive caption text
    rgb(255, 255, 255),   // 20 button highlight
    rgb(105, 105, 105),   // 21 dark 3D shadow
    rgb(227, 227, 227),   // 22 3D light
    rgb(0, 0, 0),         // 23 tooltip text
    rgb(255, 255, 225),   // 24 tooltip background
    rgb(128, 128, 128),   // 25 (unused)
    rgb(0, 102, 204),     // 26 hot light
    rgb(185, 209, 234),   // 27 active caption gradient
    rgb(215, 228, 242),   // 28 inactive caption gradient
    rgb(51, 153, 255),    // 29 menu highlight
    rgb(240, 240, 240),   // 30 menu bar
};

} // namespace

uint32_t systemColorRgb(int index)
{
    if (index < 0 || index >= int(sizeof kSystemColors / sizeof kSystemColors[0]))
        return rgb(128, 128, 128);
    return kSystemColors[index];
}

} // namespace grid
