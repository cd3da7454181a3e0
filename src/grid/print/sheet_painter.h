#pragma once
// Paints a block of a sheet on a painter in points (1/72 inch): fills, grid
// lines, merged areas as one cell, and through grid/render, as the screen
// draws them, texts (fonts, alignment, wrapping, orientation, overflow into
// empty neighbours), borders and the cell types' looks. The printed page and
// the preview use it, so what the preview shows is what prints.

#include "grid/core/cell_types.h"
#include "grid/print/pagination.h"
#include "grid/render/colors.h"
#include "grid/render/type_look.h"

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

// Pictures and owner-drawn cells are drawn as on the screen
// (grid/render/type_look.h).
using render::decodePicture;
using render::kMaxPictureSide;
using render::kMaxPicturePixels;
using render::OwnerDraw;
using render::pictureTarget;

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
