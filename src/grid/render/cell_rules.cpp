/*
 * Decides how a cell's content behaves when it does not fit, and reads the sheet's alternate-row
 * colours into a small table used by screen and paper painting.
 */
#include "grid/render/cell_rules.h"

#include "grid/core/cell_type_traits.h"
#include "grid/core/member_ids.h"
#include "grid/core/sheet.h"
#include "grid/render/colors.h"

#include <algorithm>

namespace grid::render {

bool runsIntoNeighbours(ValueKind kind, int cellType, bool wordWrap, int orientation)
{
    return kind == ValueKind::Text && !cellTypeTraits(cellType).numberValue && !wordWrap && orientation == 0;
}

bool showsNumber(ValueKind kind, int cellType)
{
    return kind == ValueKind::Number || (cellTypeTraits(cellType).numberValue && kind != ValueKind::Text &&
                                         kind != ValueKind::Empty);
}

QString numberThatFits(const QString &text, double textWidth, double width, const QFontMetricsF &fm)
{
    if (textWidth <= width)
        return text;
    const double hash = fm.horizontalAdvance(QLatin1Char('#'));
    // The count of '#' that fit, clamped to 0–1000; a '#' of zero width gives none. Example: width
    // 50 with a 7-wide '#' gives 7.
    const int n = hash > 0 ? int(std::clamp(width / hash, 0.0, 1000.0)) : 0;
    return QString(n, QLatin1Char('#'));
}

RowColours::RowColours(const Sheet &sheet)
{
    const MemberId keys[4] = {key::RowColorOddBack, key::RowColorOddFore, key::RowColorEvenBack, key::RowColorEvenFore};
    for (int k = 0; k < 4; ++k) {
        const Variant v = sheet.setting(keys[k]);
        // An unset setting stays an invalid QColor, which back and fore treat as no row colour.
        colour_[k] = v.isNull() ? QColor() : toQColor(v.toInt());
    }
}

} // namespace grid::render
