#pragma once
// Border lines, one definition for the screen and paper. Sizes are in
// reference pixels (1/96 inch: one screen pixel at 100 %), so a line has the
// same width and dashes on every device:
//
//   0, 6      no line ("no line", "empty")
//   1 - 5     normal (1): solid, dash, dot, dash-dot, dash-dot-dot
//   11 - 15   the thin forms (1/2) of 1 - 5, with shorter dashes
//   7, 9, 10  medium solid (2)
//   8         heavy solid (3)
//   other     normal solid (codes from files we do not know)
//
// A line is never thinner than one pixel of the device, so on a 96-dpi
// screen the thin forms differ from the normal ones by their dashes only.

#include "grid/core/cell_types.h"

#include <QPen>

#include <vector>

namespace grid::render {

struct BorderForm {
    double width = 0;              // reference pixels; 0: no line
    std::vector<double> dashes;    // on, off, ... in reference pixels; empty: solid
};

BorderForm borderForm(int style);

// The pen of a border line on a painter whose unit is `unit` reference
// pixels (1 on the screen, 0.75 on a painter in points) and whose device
// pixel is `devicePixel` painter units. Qt::NoPen for no line. Without
// `colour` the line is grey.
QPen borderPen(const BorderLine &line, double unit = 1.0, double devicePixel = 1.0, bool colour = true);

} // namespace grid::render
