#pragma once
// The looks of the cell types that show more than a text, one drawing for
// the screen, the preview and paper: check boxes, buttons, drop-down arrows
// of lists and dates, spin buttons, pictures, raised and sunken static text,
// password fields, and the mark of a value that the cell's type cannot
// hold. Sizes are in reference pixels (1/96 inch) scaled by `scale`, as in
// cell_text.h. Also the reading of pictures with limits and the geometry
// that the screen's mouse handling shares with the drawing.

#include "grid/render/cell_text.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace grid {
class Workbook;
struct Picture;
}

namespace grid::render {

// One typed cell to draw: its area in device pixels (without its last
// column and row, see cell_text.h), font, flow and colours.
struct TypeCell {
    const Workbook &wb;
    int s, c, r;
    QRect area;
    const CellFont &font;
    TextFlow flow;
    int cellType = 0;
    bool editRules = false;   // an edit cell with a length limit or a character set
    QColor fore;
    double scale = 1.0;
    // Aids of input that only the screen shows: the drop-down and spin
    // buttons (where member 13 shows them) and the mark of an invalid value.
    bool buttons = false;
    bool invalidMarks = false;
    bool pressed = false;     // a button cell held down
    bool colour = true;       // false: everything in grey (printing without colour)
    int password = -1;        // an edit cell's dots as its style says (1, 0), or -1: asked of the workbook
};

// Done: everything the cell shows is drawn (no text follows); Marked: the
// mark of an invalid value is drawn and the text follows as usual; None:
// nothing. After Done and Marked the painter's pen, brush and font changed.
enum class TypePaint { None, Marked, Done };
TypePaint paintTypedCell(QPainter &p, const TypeCell &cell);

// Types whose cells show something even when they hold no value.
bool typePaintsEmptyCell(int type);

// Draws an owner-drawn cell (type 11): its column and row (0-based), the
// painter in device pixels (its transform at most a translation), the
// cell's full rectangle in them (the painter clips to it) and the cell's
// owner-draw kind (member 173). The screen, the preview and paper call it
// alike, before the cell's text.
using OwnerDraw = std::function<void(int col, int row, QPainter &p, const QRect &cell, int kind)>;

// --- geometry (device pixels) ---------------------------------------------------
// Where a check box's box and caption go in `area`.
void checkBoxLayout(const QRect &area, const TextFlow &flow, const QString &caption, bool captionLeft,
                    const QFontMetrics &fm, double scale, QRect &box, QRect &text);
// The drop-down button at the right edge of a list or date cell.
QRect dropButtonRect(const QRect &area, double scale = 1.0);
// The two spin buttons at the right edge (upper half up, lower half down).
QRect spinButtonRect(const QRect &area, double scale = 1.0);

// --- pictures -------------------------------------------------------------------
// Pictures of cells (member 178) come from files and workbooks: one larger
// than these limits, or one the image readers cannot decode, is refused with
// a Russian message instead of being decoded.
inline constexpr qint64 kMaxPicturePixels = 40'000'000;   // e.g. 8000 x 5000
inline constexpr int kMaxPictureSide = 20'000;
inline constexpr int kPictureAllocationLimitMb = 256;
bool decodePicture(const Picture &pic, QImage &out, QString *error = nullptr);
// Where a picture goes in its cell: stretched over it (stretch without
// keeping proportions), scaled to fit keeping proportions (stretch with
// them, or a picture larger than the cell), else at its own size, centred.
QRectF pictureTarget(const QSizeF &image, const QRectF &box, bool stretch, bool keepAspect);

} // namespace grid::render
