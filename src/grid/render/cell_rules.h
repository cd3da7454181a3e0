#pragma once
// What a cell shows when its content does not fit, one rule for the screen
// and paper: only a text runs into empty neighbours (one line, not rotated,
// not in a cell whose value is a number); a number never does, and one that
// does not fit shows as a row of '#' across the cell, so a cut number is
// never mistaken for a smaller one.

#include "grid/core/cell_types.h"

#include <QColor>
#include <QFontMetricsF>
#include <QString>

namespace grid {
class Sheet;
}

namespace grid::render {

bool runsIntoNeighbours(ValueKind kind, int cellType, bool wordWrap, int orientation);

// A number: a numeric value, or a value of a number, date or time cell that
// is not a text.
bool showsNumber(ValueKind kind, int cellType);

// `text` when it fits into `width`, else as many '#' as fit (at least one
// when any fits, none when not even one does).
QString numberThatFits(const QString &text, double textWidth, double width, const QFontMetricsF &fm);

// The sheet's colours of alternate rows (rows counted from 1): the
// background of a cell that sets none, and the text colour of a cell whose
// font keeps the default colour. On the screen and on paper alike.
class RowColours {
public:
    explicit RowColours(const Sheet &sheet);
    QColor back(int row0, bool backSet, const QColor &own) const
    {
        const QColor &rc = colour_[row0 % 2 == 0 ? 0 : 2];
        return !backSet && rc.isValid() ? rc : own;
    }
    QColor fore(int row0, uint32_t fontColour, const QColor &own) const
    {
        const QColor &rc = colour_[row0 % 2 == 0 ? 1 : 3];
        return rc.isValid() && fontColour == 0 ? rc : own;
    }
    bool any() const { return colour_[0].isValid() || colour_[1].isValid() || colour_[2].isValid() || colour_[3].isValid(); }

private:
    QColor colour_[4];   // odd back, odd text, even back, even text
};

} // namespace grid::render
