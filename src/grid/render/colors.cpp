/*
 * Maps a colour number to a QColor, or to `fallback` when it names no colour.
 */
#include "grid/render/colors.h"

namespace grid::render {

QColor toQColor(int64_t code, QColor fallback)
{
    if (!isSystemColor(code) && (code < 0 || code > 0xFFFFFF))
        return fallback;
    return fromRgb(resolveColor(code, 0));
}

} // namespace grid::render
