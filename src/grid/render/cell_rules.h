#pragma once
// What a cell shows when its content does not fit, one rule for the screen
// and paper: only a text runs into empty neighbours (one line, not rotated,
// not in a cell whose value is a number); a number never does, and one that
// does not fit shows as a row of '#' across the cell, so a cut number is
// never mistaken for a smaller one.

#include "grid/core/cell_types.h"

#include <QFontMetricsF>
#include <QString>

namespace grid::render {

bool runsIntoNeighbours(ValueKind kind, int cellType, bool wordWrap, int orientation);

// A number: a numeric value, or a value of a number, date or time cell that
// is not a text.
bool showsNumber(ValueKind kind, int cellType);

// `text` when it fits into `width`, else as many '#' as fit (at least one
// when any fits, none when not even one does).
QString numberThatFits(const QString &text, double textWidth, double width, const QFontMetricsF &fm);

} // namespace grid::render
