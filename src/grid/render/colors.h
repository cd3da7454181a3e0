#pragma once
// The grid's colour numbers as Qt colours, for every painter: plain colours
// (0x00BBGGRR) and system colours (0x800000nn, resolved through the fixed
// table of grid/core/colors.h) alike.

#include "grid/core/colors.h"

#include <QColor>

#include <cstdint>

namespace grid::render {

inline QColor fromRgb(uint32_t bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

// The colour a number shows; `fallback` (invalid unless given) when it is none.
QColor toQColor(int64_t code, QColor fallback = QColor());

inline uint32_t fromQColor(const QColor &q)
{
    return uint32_t(q.red()) | (uint32_t(q.green()) << 8) | (uint32_t(q.blue()) << 16);
}

// Grey of the same lightness, for printing without colour.
inline QColor toGrey(const QColor &c)
{
    const int g = qGray(c.rgb());
    return QColor(g, g, g, c.alpha());
}

} // namespace grid::render
