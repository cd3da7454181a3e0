#pragma once
// Paints a block of a sheet with QPainter in points (1/72 inch): fills,
// grid lines, texts with their fonts, alignment, wrapping, orientation and
// overflow into empty neighbours, merged areas as one cell, borders. The
// printed page and the preview use it, so what the preview shows is what
// prints.

#include "grid/core/cell_types.h"
#include "grid/print/pagination.h"
#include "grid/render/colors.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QFont>
#include <QPen>

#include <functional>

class QPainter;
class QPaintDevice;

namespace grid {
class Workbook;
struct Picture;
}

namespace grid::render {
class TextCache;
}

namespace grid::print {

// Colours and border pens come from grid/render (the screen uses the same).
using render::toGrey;
// A font of `points` size that measures `points` painter units on a painter
// whose unit is one point on `device`.
QFont pointFont(const FontSpec &spec, const QPaintDevice *device);

// Pictures of cells (member 178) come from files and workbooks: one larger
// than these limits, or one the image readers cannot decode, is refused with
// a Russian message instead of being decoded. The screen uses the same.
inline constexpr qint64 kMaxPicturePixels = 40'000'000;   // e.g. 8000 x 5000
inline constexpr int kMaxPictureSide = 20'000;
inline constexpr int kPictureAllocationLimitMb = 256;
bool decodePicture(const Picture &pic, QImage &out, QString *error = nullptr);
// Where a picture goes in its cell: stretched over it (stretch without
// keeping proportions), scaled to fit keeping proportions (stretch with
// them, or a picture larger than the cell), else at its own size, centred.
QRectF pictureTarget(const QSizeF &image, const QRectF &box, bool stretch, bool keepAspect);

// Draws an owner-drawn cell (type 11): its column and row (0-based), the
// painter, the cell's rectangle in the painter's units (clipped to it) and
// the cell's owner-draw kind (member 173). The grid widget turns it into its
// draw-item event, so owner-drawn cells print as they show.
using OwnerDraw = std::function<void(int col, int row, QPainter &p, const QRectF &cell, int kind)>;

struct PaintOptions {
    bool gridLines = true;
    bool colour = true;
    QColor gridColor = QColor(192, 192, 192);
    OwnerDraw ownerDraw;
};

class SheetPainter {
public:
    SheetPainter(const Workbook &wb, int sheet, const SheetGeometry &geometry);

    // Paints `block` with its top-left corner at (0, 0). Hidden columns and
    // rows take no room. The painter's unit is one point.
    void paint(QPainter &p, const Rect &block, const PaintOptions &options) const;

    // Laid-out texts and fonts kept between calls (a page painter paints
    // many pages); without one each call lays out afresh.
    void setTextCache(render::TextCache *cache) { texts_ = cache; }

    // Width and height of the block in points.
    double blockWidth(const Rect &block) const;
    double blockHeight(const Rect &block) const;

private:
    const Workbook &wb_;
    int sheet_;
    const SheetGeometry &geo_;
    render::TextCache *texts_ = nullptr;
};

} // namespace grid::print
