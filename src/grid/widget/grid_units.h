#pragma once
// Unit conversions of the on-screen grid, named once: points, twips and
// pixels at the device's logical resolution, and the grid's 32-bit colour
// numbers (0x00BBGGRR or a system-colour code) as Qt colours.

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

// System-colour codes (0x800000nn) are mapped to the colours the grid uses
// for them on every platform, so a workbook looks the same everywhere.
inline QColor systemColor(int index)
{
    switch (index) {
    case 5: return QColor(255, 255, 255);     // window background
    case 8: return QColor(0, 0, 0);           // window text
    case 15: return QColor(240, 240, 240);    // button face
    case 16: return QColor(160, 160, 160);    // button shadow
    case 18: return QColor(0, 0, 0);          // button text
    case 13: return QColor(0, 120, 215);      // highlight
    case 14: return QColor(255, 255, 255);    // highlight text
    case 12: return QColor(171, 171, 171);    // application workspace
    case 24: return QColor(255, 255, 225);    // tooltip background
    case 23: return QColor(0, 0, 0);          // tooltip text
    default: return QColor(128, 128, 128);
    }
}

inline QColor toQColor(int64_t c, QColor fallback = QColor())
{
    uint32_t u = uint32_t(c);
    if ((u & 0xFFFFFF00u) == 0x80000000u)
        return systemColor(int(u & 0xFF));
    if (c < 0 || c > 0xFFFFFF)
        return fallback;
    return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

inline uint32_t fromQColor(const QColor &q)
{
    return uint32_t(q.red()) | (uint32_t(q.green()) << 8) | (uint32_t(q.blue()) << 16);
}

} // namespace grid::widget::units
