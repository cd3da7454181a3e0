#pragma once
// Painting of the cell types that show more than a text: check boxes,
// buttons, drop-down arrows of lists and dates, spin buttons, pictures,
// raised and sunken static text, password fields, and the mark of a value
// that the cell's type cannot hold. Also the geometry that the mouse
// handling shares with the painting (where the box, the arrow, the spin
// buttons are), and the reading of pictures with limits.

#include "grid/print/sheet_painter.h"
#include "grid/widget/cell_look.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

namespace grid::widget {

// One cell to paint: its rectangle in device pixels and its look.
struct TypeCellPaint {
    const Workbook &wb;
    int s, c, r;
    QRect area;
    const CellLook &look;
    QColor fore;
    bool buttons = false;   // drop-down and spin buttons shown (typeButtonsShown)
    bool pressed = false;   // a button cell held down
};

// Whether the drop-down arrow (lists, dates) and spin buttons (numbers,
// times, dates with member 180 on) show at the cell: always, or only in the
// active cell, its column or its row, as member 13 says.
bool typeButtonsShown(const Workbook &wb, int s, int c, int r);

// Paints the content of a typed cell. Done: it painted everything the cell
// shows (the caller paints no text); Marked: it painted the mark of an
// invalid value and the caller paints the text as usual; None: nothing.
// After Done and Marked the painter's pen and font are changed.
enum class TypePaint { None, Marked, Done };
TypePaint paintTypedCell(QPainter &p, const TypeCellPaint &cell);

// Types whose cells show something even when they hold no value.
bool typePaintsEmptyCell(int type);

// --- geometry (device pixels) --------------------------------------------------
// The clickable part of a check box cell: the box and its caption.
QRect checkBoxHitRect(const Workbook &wb, int s, int c, int r, const QRect &area, const QFontMetrics &fm);
// The drop-down button at the right edge of a list or date cell.
QRect dropButtonRect(const QRect &area);
// The two spin buttons at the right edge (upper half up, lower half down).
QRect spinButtonRect(const QRect &area);

// --- pictures ------------------------------------------------------------------
// Decoding with limits is shared with the printout (grid/print/sheet_painter.h).
using print::decodePicture;
using print::kMaxPictureSide;
using print::kMaxPicturePixels;
inline constexpr qint64 kMaxPictureFileBytes = 64ll * 1024 * 1024;
// Reads a picture file into a Picture (its bytes), checking that it decodes.
bool loadPictureFile(const QString &path, Picture &out, QString *error = nullptr);

} // namespace grid::widget
