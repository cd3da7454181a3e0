/*
 * Maps border style codes to a width and dash lengths in reference pixels, and turns a border line
 * into a QPen scaled to the painter's unit and never thinner than one device pixel.
 */
#include "grid/render/borders.h"

#include "grid/render/colors.h"

#include <algorithm>

namespace grid::render {

BorderForm borderForm(int style)
{
    switch (style) {
    case 0:
    case 6: return {};
    case 1: return {1, {}};
    case 2: return {1, {4, 2}};
    case 3: return {1, {1, 2}};
    case 4: return {1, {4, 2, 1, 2}};
    case 5: return {1, {4, 2, 1, 2, 1, 2}};
    case 11: return {0.5, {}};
    case 12: return {0.5, {2, 2}};
    case 13: return {0.5, {1, 1}};
    case 14: return {0.5, {3, 2, 1, 2}};
    case 15: return {0.5, {3, 2, 1, 2, 1, 2}};
    case 7:
    case 9:
    case 10: return {2, {}};
    case 8: return {3, {}};
    default: return {1, {}};
    }
}

QPen borderPen(const BorderLine &line, double unit, double devicePixel, bool colour)
{
    const BorderForm form = borderForm(line.style);
    if (form.width <= 0)
        return QPen(Qt::NoPen);
    QColor c = toQColor(int64_t(line.color), Qt::black);
    if (!colour)
        c = toGrey(c);
    // Example: a thin line (0.5) on a painter in points (unit 0.75) is 0.375 units wide, raised to
    // devicePixel when that is larger.
    const double width = std::max(form.width * unit, devicePixel);
    QPen pen(c, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (!form.dashes.empty()) {
        // Qt counts dashes in pen widths; ours are fixed lengths.
        QList<qreal> pattern;
        for (double d : form.dashes)
            pattern.append(std::max(d * unit, devicePixel) / width);
        pen.setDashPattern(pattern);
    }
    return pen;
}

} // namespace grid::render
