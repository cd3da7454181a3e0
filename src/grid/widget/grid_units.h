#pragma once
// Unit conversions of the on-screen grid, named once: points, twips and
// pixels at the device's logical resolution, and the grid's 32-bit colour
// numbers (0x00BBGGRR or a system-colour code) as Qt colours.

#include "grid/render/colors.h"

#include <QColor>

#include <cmath>
#include <cstdint>

namespace grid::widget::units {

inline constexpr int kTwipsPerInch = 1440;
inline constexpr double kPointsPerInch = 72.0;

inline int pointsToPixels(double points, double dpi)
{
    return int(std::lround(points * dpi / kPointsPerInch));
}
inline double pixelsToPoints(int pixels, double dpi)
{
    return pixels * kPointsPerInch / dpi;
}
inline int pixelsToTwips(int pixels, double dpi)
{
    return int(std::lround(double(pixels) * kTwipsPerInch / dpi));
}
inline int twipsToPixels(int twips, double dpi)
{
    return int(std::floor(double(twips) * dpi / kTwipsPerInch));
}

// Colour numbers (plain and system colours) are resolved by grid/render for
// the screen and paper alike.
using render::fromQColor;
using render::toQColor;

} // namespace grid::widget::units
