#pragma once
// The screen's side of the cell types that show more than a text: which
// cells show their buttons, the geometry that the mouse handling shares with
// the painting (where the box, the arrow, the spin buttons are), and the
// reading of picture files. The looks themselves are drawn by
// grid/render/type_look.h, as on paper.

#include "grid/render/type_look.h"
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

// Paints the content of a typed cell through the renderer that paper uses
// (grid/render/type_look.h), with the screen's aids of input: the drop-down
// and spin buttons and the mark of an invalid value.
using render::TypePaint;
TypePaint paintTypedCell(QPainter &p, const TypeCellPaint &cell);

using render::typePaintsEmptyCell;

// --- geometry (device pixels) --------------------------------------------------
// The clickable part of a check box cell: the box and its caption.
QRect checkBoxHitRect(const Workbook &wb, int s, int c, int r, const QRect &area, const QFontMetrics &fm);
using render::dropButtonRect;
using render::spinButtonRect;

// --- pictures ------------------------------------------------------------------
// Decoding with limits is shared with the printout (grid/render/type_look.h).
using render::decodePicture;
using render::kMaxPictureSide;
using render::kMaxPicturePixels;
inline constexpr qint64 kMaxPictureFileBytes = 64ll * 1024 * 1024;
// Reads a picture file into a Picture (its bytes), checking that it decodes.
bool loadPictureFile(const QString &path, Picture &out, QString *error = nullptr);

} // namespace grid::widget
