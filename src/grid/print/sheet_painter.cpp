#include "grid/print/sheet_painter.h"

#include "grid/core/cell_type_rules.h"
#include "grid/core/member_ids.h"
#include "grid/core/resolved_style.h"
#include "grid/core/workbook.h"
#include "grid/render/borders.h"
#include "grid/render/cell_rules.h"
#include "grid/render/cell_text.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace grid::print {

namespace m = grid::member;

QFont pointFont(const FontSpec &spec, const QPaintDevice *device)
{
    QFont f(QString::fromStdString(spec.name));
    const int dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 72;
    f.setPointSizeF(std::max(1.0, spec.size) * 72.0 / dpi);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setStrikeOut(spec.strikeOut);
    return f;
}

SheetPainter::SheetPainter(const Workbook &wb, int sheet, const SheetGeometry &geometry)
    : wb_(wb), sheet_(sheet), geo_(geometry)
{
}

double SheetPainter::blockWidth(const Rect &b) const
{
    double w = 0;
    for (int c = b.col1; c <= b.col2; ++c)
        w += geo_.colWidth(c);
    return w;
}

double SheetPainter::blockHeight(const Rect &b) const
{
    double h = 0;
    for (int r = b.row1; r <= b.row2; ++r)
        h += geo_.rowHeight(r);
    return h;
}

namespace {

QImage cachedPicture(const Picture &pic)
{
    // The last few decoded pictures, by their bytes: a page shows the same
    // logo on every repaint of the preview.
    struct Entry {
        std::vector<uint8_t> bytes;
        QImage image;
    };
    static std::vector<Entry> cache;
    for (const Entry &e : cache)
        if (e.bytes == pic.bytes)
            return e.image;
    Entry e{pic.bytes, QImage()};
    decodePicture(pic, e.image, nullptr);
    if (cache.size() >= 8)
        cache.erase(cache.begin());
    cache.push_back(e);
    return e.image;
}

// Check boxes print as a box with its mark and caption, buttons as a framed
// caption: the printout shows the form as the user filled it in.
void paintControlCell(QPainter &p, const Workbook &wb, int s, const QRectF &rect, int c, int r, int type)
{
    const FontSpec spec = wb.font(s, c, r);
    const QFont font = pointFont(spec, p.device());
    const QFontMetricsF fm(font, p.device());
    const double pad = 1.5;   // points
    p.save();
    p.setClipRect(rect, Qt::IntersectClip);
    p.setFont(font);
    p.setPen(QColor(0, 0, 0));
    if (type == celltype::Button) {
        const QRectF b = rect.adjusted(pad, pad / 2, -pad, -pad / 2);
        p.drawRect(b);
        p.drawText(b, Qt::AlignCenter | Qt::TextSingleLine,
                   QString::fromStdString(wb.cellSetting(s, c, r, member::ButtonText).toString()));
        p.restore();
        return;
    }
    const int state = checkBoxState(wb.displayText(s, c, r));
    const QString caption = QString::fromStdString(wb.cellSetting(s, c, r, member::CheckBoxText).toString());
    const bool captionLeft = wb.cellSetting(s, c, r, member::CheckBoxAlign).toInt() == 0;
    const double size = std::min(fm.height() * 0.8, rect.height() - pad);
    const double gap = pad * 2;
    const double textW = caption.isEmpty() ? 0 : fm.horizontalAdvance(caption);
    double x = rect.left() + pad;
    QRectF text;
    if (captionLeft && !caption.isEmpty()) {
        text = QRectF(x, rect.top(), textW, rect.height());
        x += textW + gap;
    }
    const QRectF box(x, rect.center().y() - size / 2, size, size);
    if (!captionLeft && !caption.isEmpty())
        text = QRectF(box.right() + gap, rect.top(), rect.right() - box.right() - gap, rect.height());
    p.setPen(QPen(QColor(0, 0, 0), std::max(1.0, size / 14)));
    p.drawRect(box);
    if (state == 1) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(0, 0, 0), std::max(1.0, size / 7), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QRectF b = box.adjusted(size / 5, size / 5, -size / 5, -size / 5);
        QPainterPath path;
        path.moveTo(b.left(), b.top() + b.height() * 0.55);
        path.lineTo(b.left() + b.width() * 0.38, b.bottom());
        path.lineTo(b.right(), b.top());
        p.drawPath(path);
    } else if (state == 2) {
        p.fillRect(box.adjusted(size / 4, size / 4, -size / 4, -size / 4), QColor(110, 110, 110));
    }
    if (!text.isNull()) {
        p.setPen(QColor(0, 0, 0));
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    }
    p.restore();
}

} // namespace

bool decodePicture(const Picture &pic, QImage &out, QString *error)
{
    out = QImage();
    auto fail = [&](const QString &msg) {
        if (error)
            *error = msg;
        out = QImage();
        return false;
    };
    if (pic.empty())
        return fail(QStringLiteral("Рисунок пуст"));
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(pic.bytes.data()),
                                               qsizetype(pic.bytes.size()));
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader::setAllocationLimit(kPictureAllocationLimitMb);
    QImageReader reader(&buf);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return fail(QStringLiteral("Не удалось прочитать рисунок: формат не распознан"));
    auto tooLarge = [](QSize sz) {
        return sz.width() > kMaxPictureSide || sz.height() > kMaxPictureSide ||
               qint64(sz.width()) * sz.height() > kMaxPicturePixels;
    };
    const QSize size = reader.size();
    if (size.isValid() && tooLarge(size))
        return fail(QStringLiteral("Рисунок слишком велик: %1 × %2 точек").arg(size.width()).arg(size.height()));
    QImage img;
    if (!reader.read(&img) || img.isNull())
        return fail(QStringLiteral("Не удалось прочитать рисунок: %1").arg(reader.errorString()));
    if (tooLarge(img.size()))
        return fail(QStringLiteral("Рисунок слишком велик: %1 × %2 точек").arg(img.width()).arg(img.height()));
    out = std::move(img);
    return true;
}

QRectF pictureTarget(const QSizeF &image, const QRectF &box, bool stretch, bool keepAspect)
{
    if (stretch && !keepAspect)
        return box;
    QSizeF s = image;
    if (stretch || s.width() > box.width() || s.height() > box.height())
        s = image.scaled(box.size(), Qt::KeepAspectRatio);
    QRectF t(QPointF(0, 0), s);
    t.moveCenter(box.center());
    return t;
}

void SheetPainter::paint(QPainter &p, const Rect &block, const PaintOptions &opt) const
{
    if (block.empty())
        return;
    const Sheet &sheet = wb_.sheet(sheet_);
    // The block is laid out in device pixels, as the screen lays out its
    // cells: column edges fall on whole pixels, and texts and lines are drawn
    // by the code the screen uses, scaled by the device pixels per reference
    // pixel (1/96 inch).
    const QTransform points = p.combinedTransform();
    const double ppx = std::abs(points.m11()) > 0 ? std::abs(points.m11()) : 1.0;
    const double ppy = std::abs(points.m22()) > 0 ? std::abs(points.m22()) : 1.0;
    const double sx = ppx * 72.0 / 96.0, sy = ppy * 72.0 / 96.0;
    const QPointF origin = points.map(QPointF(0, 0));
    const QTransform pixels = QTransform::fromTranslate(std::round(origin.x()), std::round(origin.y()));

    const int nc = block.col2 - block.col1 + 1;
    const int nr = block.row2 - block.row1 + 1;
    std::vector<int> xs(size_t(nc) + 1), ys(size_t(nr) + 1);
    std::vector<int> visible;   // the block's shown columns, left to right
    std::vector<int> slot(size_t(nc), -1);
    {
        long ref = 0;
        for (int i = 0; i < nc; ++i) {
            const double w = geo_.colWidth(block.col1 + i);
            ref += std::lround(w * 96.0 / 72.0);
            xs[size_t(i) + 1] = render::devicePixels(double(ref), sx);
            if (xs[size_t(i) + 1] > xs[size_t(i)]) {
                slot[size_t(i)] = int(visible.size());
                visible.push_back(block.col1 + i);
            }
        }
        ref = 0;
        for (int i = 0; i < nr; ++i) {
            ref += std::lround(geo_.rowHeight(block.row1 + i) * 96.0 / 72.0);
            ys[size_t(i) + 1] = render::devicePixels(double(ref), sy);
        }
    }
    auto colX = [&](int c) { return xs[size_t(std::clamp(c, block.col1, block.col2 + 1) - block.col1)]; };
    auto rowY = [&](int r) { return ys[size_t(std::clamp(r, block.row1, block.row2 + 1) - block.row1)]; };
    auto shown = [&](int c, int r) { return colX(c + 1) > colX(c) && rowY(r + 1) > rowY(r); };
    // Full rectangle of a cell or of a merged area, clipped to the block.
    auto cellRect = [&](const Rect &r) {
        return QRect(QPoint(colX(r.col1), rowY(r.row1)), QPoint(colX(r.col2 + 1) - 1, rowY(r.row2 + 1) - 1));
    };
    const QRect limit(0, 0, xs.back(), ys.back());
    auto colour = [&](int64_t code, QColor fallback) {
        const QColor c = render::toQColor(code, fallback);
        return opt.colour ? c : toGrey(c);
    };
    // Cell types not yet drawn by the shared renderer draw in points, in a
    // rectangle of the cell's pixels.
    auto inPoints = [&](const QRect &r) {
        return QRectF((r.left() + pixels.dx() - origin.x()) / ppx, (r.top() + pixels.dy() - origin.y()) / ppy,
                      (r.width()) / ppx, (r.height()) / ppy);
    };

    render::TextCache ownTexts;
    render::TextCache &texts = texts_ ? *texts_ : ownTexts;
    StyleResolver styles;
    auto style = [&](int c, int r) -> const ResolvedStyle & { return styles.resolve(wb_, sheet_, c, r); };
    const std::vector<Rect> merges = sheet.merges().overlapping(block);
    auto mergeOf = [&](int c, int r) -> const Rect * {
        for (const Rect &mr : merges)
            if (mr.contains(c, r))
                return &mr;
        return nullptr;
    };
    auto backOf = [&](const ResolvedStyle &st) { return colour(st.backColor, Qt::white); };

    p.save();
    p.setWorldTransform(pixels);
    p.setClipRect(limit);

    // Fills: a white (default) background is the paper; every other colour is
    // painted, merged areas once.
    for (int r = block.row1; r <= block.row2; ++r)
        for (int c = block.col1; c <= block.col2; ++c) {
            if (!shown(c, r))
                continue;
            Rect area = Rect::cell(c, r);
            if (const Rect *mr = mergeOf(c, r)) {
                if (c != std::max(mr->col1, block.col1) || r != std::max(mr->row1, block.row1))
                    continue;
                area = *mr;
            }
            const QColor back = render::toQColor(style(area.col1, area.row1).backColor);
            if (!back.isValid() || back == QColor(Qt::white))
                continue;
            p.fillRect(cellRect(area), opt.colour ? back : toGrey(back));
        }

    // Grid lines on each cell's last column and row of pixels (and on the
    // block's first ones), left out inside merged areas.
    const int gridX = std::max(1, int(std::lround(0.5 * ppx))), gridY = std::max(1, int(std::lround(0.5 * ppy)));
    if (opt.gridLines) {
        p.fillRect(QRect(0, 0, gridX, limit.height()), opt.gridColor);
        p.fillRect(QRect(0, 0, limit.width(), gridY), opt.gridColor);
        for (int r = block.row1; r <= block.row2; ++r)
            for (int c = block.col1; c <= block.col2; ++c) {
                if (!shown(c, r))
                    continue;
                const Rect *mr = mergeOf(c, r);
                const int x2 = colX(c + 1), y1 = rowY(r), y2 = rowY(r + 1), x1 = colX(c);
                if (!mr || mr->col2 == c)
                    p.fillRect(QRect(x2 - gridX, y1, gridX, y2 - y1), opt.gridColor);
                if (!mr || mr->row2 == r)
                    p.fillRect(QRect(x1, y2 - gridY, x2 - x1, gridY), opt.gridColor);
            }
    }

    // Texts. A text that does not fit flows over empty neighbours on the side
    // its alignment points to, when the workbook allows overflow.
    const bool overflow = wb_.setting(m::CellOverflow).toBool();
    auto emptyAt = [&](int c, int r) {
        return wb_.value(sheet_, c, r).kind == ValueKind::Empty && !mergeOf(c, r);
    };
    sheet.forEachCell(block, [&](int c, int r, const Cell &) {
        if (!shown(c, r))
            return;
        Rect area = Rect::cell(c, r);
        if (const Rect *mr = mergeOf(c, r)) {
            if (c != mr->col1 || r != mr->row1)
                return;
            area = *mr;
        }
        const ResolvedStyle &st = style(c, r);
        const QRect full = cellRect(area);
        const QRect inner = full.adjusted(0, 0, -1, -1);
        const int type = st.cellType;
        if (type == celltype::OwnerDrawn && opt.ownerDraw) {
            p.save();
            p.setClipRect(full, Qt::IntersectClip);
            p.setWorldTransform(points);
            opt.ownerDraw(c, r, p, inPoints(full), st.ownerDrawKind);
            p.restore();
        }
        if (type == celltype::CheckBox || type == celltype::Button) {
            p.save();
            p.setWorldTransform(points);
            paintControlCell(p, wb_, sheet_, inPoints(full), c, r, type);
            p.restore();
            return;
        }
        if (type == celltype::Picture) {
            const Picture pic = wb_.cellExtra(sheet_, c, r, m::Picture).toPicture();
            const QImage img = pic.empty() ? QImage() : cachedPicture(pic);
            if (img.isNull())
                return;
            p.save();
            p.setClipRect(inner, Qt::IntersectClip);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // At its own size a picture takes its pixels at the screen's 96 per inch.
            const QSizeF own(img.width() * sx, img.height() * sy);
            p.drawImage(pictureTarget(own, QRectF(inner), wb_.cellSetting(sheet_, c, r, m::PictureStretch).toBool(),
                                      wb_.cellSetting(sheet_, c, r, m::PictureKeepAspect).toBool()),
                        img);
            p.restore();
            return;
        }
        const std::string text = wb_.displayText(sheet_, c, r);
        if (text.empty())
            return;
        QString qtext = QString::fromStdString(text);
        if (st.password)
            qtext = QString(qtext.size(), QChar(0x2022));   // a password prints as dots
        const render::CellFont &font = texts.font(st.fontSpec, ppy, p.device());
        const render::TextFlow flow{st.hAlign, st.vAlign, st.wordWrap, st.ellipsis, st.orientation};
        const ValueKind kind = wb_.value(sheet_, c, r).kind;
        QRect clip = inner;
        const bool isMerged = area.col1 != area.col2 || area.row1 != area.row2;
        if (overflow && !isMerged && render::runsIntoNeighbours(kind, type, st.wordWrap, st.orientation)) {
            const QColor back = backOf(st);
            const int at = slot[size_t(c - block.col1)];
            clip = render::overflowClip(
                inner, st.hAlign, texts.run(font, qtext).width, sx,
                [&](int k) -> std::optional<std::pair<int, int>> {
                    const int n = at + k;
                    if (n < 0 || n >= int(visible.size()) || !emptyAt(visible[size_t(n)], r))
                        return std::nullopt;
                    return std::pair{colX(visible[size_t(n)]), colX(visible[size_t(n)] + 1)};
                },
                [&](int x) {
                    if (opt.gridLines)
                        p.fillRect(QRect(x - gridX + 1, inner.top(), gridX, inner.height() + 1 - gridY), back);
                });
        }
        p.setPen(colour(int64_t(st.fontSpec.color), Qt::black));
        render::drawCellText(p, texts, font, flow, inner, clip, limit, qtext, render::showsNumber(kind, type), sx);
    });

    // Borders: each cell draws its own lines (merged areas as one), the right
    // and bottom ones on its last pixels, the left and top ones on its
    // neighbours'. At the block's edges a line that the neighbour outside
    // the block sets shows too.
    auto side = [&](int c, int r, int i) { return style(c, r).border[i]; };
    const double scale = std::min(sx, sy);
    for (int r = block.row1; r <= block.row2; ++r)
        for (int c = block.col1; c <= block.col2; ++c) {
            if (!shown(c, r))
                continue;
            Rect area = Rect::cell(c, r);
            if (const Rect *mr = mergeOf(c, r)) {
                if (c != std::max(mr->col1, block.col1) || r != std::max(mr->row1, block.row1))
                    continue;
                area = *mr;
            }
            BorderLine left = side(area.col1, area.row1, 0), right = side(area.col2, area.row1, 1);
            BorderLine top = side(area.col1, area.row1, 2), bottom = side(area.col1, area.row2, 3);
            if (left.style == 0 && area.col1 <= block.col1 && area.col1 > 0)
                left = side(area.col1 - 1, r, 1);
            if (right.style == 0 && area.col2 >= block.col2 && area.col2 < sheet.colCount() - 1)
                right = side(area.col2 + 1, r, 0);
            if (top.style == 0 && area.row1 <= block.row1 && area.row1 > 0)
                top = side(c, area.row1 - 1, 3);
            if (bottom.style == 0 && area.row2 >= block.row2 && area.row2 < sheet.rowCount() - 1)
                bottom = side(c, area.row2 + 1, 2);
            if (!(left.style | right.style | top.style | bottom.style))
                continue;
            render::drawCellBorders(p, cellRect(area), left, right, top, bottom, limit, scale, opt.colour);
        }
    p.restore();
}

} // namespace grid::print
