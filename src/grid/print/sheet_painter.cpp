#include "grid/print/sheet_painter.h"

#include "grid/core/cell_type_rules.h"
#include "grid/core/member_ids.h"
#include "grid/core/resolved_style.h"
#include "grid/core/workbook.h"
#include "grid/render/borders.h"
#include "grid/render/cell_rules.h"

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

Qt::Alignment alignmentOf(int h, int v)
{
    Qt::Alignment a = h == 1 ? Qt::AlignRight : h == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    a |= v == 1 ? Qt::AlignBottom : v == 2 ? Qt::AlignVCenter : Qt::AlignTop;
    return a;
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
    const int nc = block.col2 - block.col1 + 1;
    const int nr = block.row2 - block.row1 + 1;
    std::vector<double> xs(size_t(nc) + 1), ys(size_t(nr) + 1);
    for (int i = 0; i < nc; ++i)
        xs[size_t(i) + 1] = xs[size_t(i)] + geo_.colWidth(block.col1 + i);
    for (int i = 0; i < nr; ++i)
        ys[size_t(i) + 1] = ys[size_t(i)] + geo_.rowHeight(block.row1 + i);
    auto colX = [&](int c) { return xs[size_t(std::clamp(c, block.col1, block.col2 + 1) - block.col1)]; };
    auto rowY = [&](int r) { return ys[size_t(std::clamp(r, block.row1, block.row2 + 1) - block.row1)]; };
    // Rectangle of a cell or of the merged area it starts, clipped to the block.
    auto cellRect = [&](const Rect &r) {
        return QRectF(QPointF(colX(r.col1), rowY(r.row1)), QPointF(colX(r.col2 + 1), rowY(r.row2 + 1)));
    };
    auto colour = [&](int64_t code, QColor fallback) {
        const QColor c = render::toQColor(code, fallback);
        return opt.colour ? c : toGrey(c);
    };
    // One device pixel in points: the thinnest line the device draws.
    const double devicePixel = p.device() && p.device()->logicalDpiX() > 0 ? 72.0 / p.device()->logicalDpiX() : 1.0;

    StyleResolver styles;
    auto style = [&](int c, int r) -> const ResolvedStyle & { return styles.resolve(wb_, sheet_, c, r); };
    const std::vector<Rect> merges = sheet.merges().overlapping(block);
    auto mergeOf = [&](int c, int r) -> const Rect * {
        for (const Rect &mr : merges)
            if (mr.contains(c, r))
                return &mr;
        return nullptr;
    };

    p.save();
    p.setClipRect(QRectF(0, 0, xs.back(), ys.back()));

    // Fills: a white (default) background is the paper; every other colour is
    // painted, merged areas once.
    for (int r = block.row1; r <= block.row2; ++r) {
        if (geo_.rowHeight(r) <= 0)
            continue;
        for (int c = block.col1; c <= block.col2; ++c) {
            if (geo_.colWidth(c) <= 0)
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
    }

    // Grid lines, left out inside merged areas.
    if (opt.gridLines) {
        QPen pen(opt.gridColor, 0.5);
        p.setPen(pen);
        for (int c = block.col1; c <= block.col2 + 1; ++c) {
            const double x = colX(c);
            for (int r = block.row1; r <= block.row2; ++r) {
                const Rect *mr = c <= block.col2 ? mergeOf(c, r) : nullptr;
                if (mr && mr->col1 < c)
                    continue;
                p.drawLine(QPointF(x, rowY(r)), QPointF(x, rowY(r + 1)));
            }
        }
        for (int r = block.row1; r <= block.row2 + 1; ++r) {
            const double y = rowY(r);
            for (int c = block.col1; c <= block.col2; ++c) {
                const Rect *mr = r <= block.row2 ? mergeOf(c, r) : nullptr;
                if (mr && mr->row1 < r)
                    continue;
                p.drawLine(QPointF(colX(c), y), QPointF(colX(c + 1), y));
            }
        }
    }

    // Texts. A text that does not fit flows over empty neighbours on the side
    // its alignment points to, when the workbook allows overflow.
    const bool overflow = wb_.setting(m::CellOverflow).toBool();
    auto emptyAt = [&](int c, int r) {
        return wb_.value(sheet_, c, r).kind == ValueKind::Empty && !mergeOf(c, r);
    };
    sheet.forEachCell(block, [&](int c, int r, const Cell &) {
        if (geo_.rowHeight(r) <= 0 || geo_.colWidth(c) <= 0)
            return;
        Rect area = Rect::cell(c, r);
        if (const Rect *mr = mergeOf(c, r)) {
            if (c != mr->col1 || r != mr->row1)
                return;
            area = *mr;
        }
        const ResolvedStyle &st = style(c, r);
        const std::string text = wb_.displayText(sheet_, c, r);
        const int type = st.cellType;
        if (type == celltype::OwnerDrawn && opt.ownerDraw) {
            const QRectF box = cellRect(area);
            p.save();
            p.setClipRect(box, Qt::IntersectClip);
            opt.ownerDraw(c, r, p, box, st.ownerDrawKind);
            p.restore();
        }
        if (type == celltype::CheckBox || type == celltype::Button) {
            paintControlCell(p, wb_, sheet_, cellRect(area), c, r, type);
            return;
        }
        if (type == celltype::Picture) {
            const Picture pic = wb_.cellExtra(sheet_, c, r, m::Picture).toPicture();
            const QImage img = pic.empty() ? QImage() : cachedPicture(pic);
            if (img.isNull())
                return;
            const QRectF box = cellRect(area).adjusted(0.5, 0.5, -0.5, -0.5);
            p.save();
            p.setClipRect(box, Qt::IntersectClip);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // At its own size a picture takes its points at the screen's 96 per inch.
            const QSizeF own(img.width() * 72.0 / 96.0, img.height() * 72.0 / 96.0);
            p.drawImage(pictureTarget(own, box, wb_.cellSetting(sheet_, c, r, m::PictureStretch).toBool(),
                                      wb_.cellSetting(sheet_, c, r, m::PictureKeepAspect).toBool()),
                        img);
            p.restore();
            return;
        }
        if (text.empty())
            return;
        const FontSpec &spec = st.fontSpec;
        const QFont font = pointFont(spec, p.device());
        const int h = st.hAlign;
        const int v = st.vAlign;
        const bool wrap = st.wordWrap;
        const bool ellipsis = st.ellipsis;
        const int orientation = st.orientation;
        QString qtext = QString::fromStdString(text);
        if (st.password)
            qtext = QString(qtext.size(), QChar(0x2022));   // a password prints as dots

        QRectF rect = cellRect(area);
        const double pad = 2.0;
        QRectF inner = rect.adjusted(pad, 0.5, -pad, -0.5);
        p.setFont(font);
        p.setPen(colour(int64_t(spec.color), Qt::black));
        QFontMetricsF fm(font, p.device());

        if (orientation != 0) {
            // 1 and 5 stack the letters, 2 turns by 90 degrees, 3 by 270, 4 by 180.
            p.save();
            p.setClipRect(rect, Qt::IntersectClip);
            const QPointF centre = rect.center();
            p.translate(centre);
            QRectF r2 = inner.translated(-centre);
            if (orientation == 2 || orientation == 3) {
                p.rotate(orientation == 2 ? -90 : 90);
                r2 = QRectF(-r2.height() / 2, -r2.width() / 2, r2.height(), r2.width());
            } else if (orientation == 4) {
                p.rotate(180);
            }
            QString shown = qtext;
            if (orientation == 1 || orientation == 5)
                shown = [&] {
                    QString s;
                    for (QChar ch : qtext)
                        s += ch, s += QChar('\n');
                    return s.trimmed();
                }();
            p.drawText(r2, int(alignmentOf(h, v)) | (wrap ? Qt::TextWordWrap : 0), shown);
            p.restore();
            return;
        }

        if (wrap) {
            p.save();
            p.setClipRect(rect, Qt::IntersectClip);
            p.drawText(inner, int(alignmentOf(h, v)) | Qt::TextWordWrap, qtext);
            p.restore();
            return;
        }
        const double need = fm.horizontalAdvance(qtext);
        QRectF textRect = inner;
        const bool isMerged = area.col1 != area.col2 || area.row1 != area.row2;
        const ValueKind kind = wb_.value(sheet_, c, r).kind;
        if (need > inner.width() && overflow && !isMerged && render::runsIntoNeighbours(kind, type, wrap, orientation)) {
            // Extend over empty neighbours within the block.
            double extra = need - inner.width();
            if (h == 0 || h == 2) {
                for (int cc = c + 1; cc <= block.col2 && extra > 0 && emptyAt(cc, r); ++cc) {
                    const double w = geo_.colWidth(cc);
                    textRect.setRight(textRect.right() + w * (h == 2 ? 0.5 : 1));
                    extra -= w;
                }
            }
            if (h == 1 || h == 2) {
                extra = need - textRect.width();
                for (int cc = c - 1; cc >= block.col1 && extra > 0 && emptyAt(cc, r); --cc) {
                    const double w = geo_.colWidth(cc);
                    textRect.setLeft(textRect.left() - w * (h == 2 ? 0.5 : 1));
                    extra -= w;
                }
            }
        }
        QString shown = qtext;
        if (render::showsNumber(kind, type))
            shown = render::numberThatFits(qtext, need, inner.width(), fm);
        else if (ellipsis && need > textRect.width() && textRect == inner)
            shown = fm.elidedText(qtext, Qt::ElideRight, textRect.width());
        p.save();
        p.setClipRect(textRect.adjusted(-pad, 0, pad, 0), Qt::IntersectClip);
        p.drawText(textRect, int(alignmentOf(h, v)) | Qt::TextSingleLine, shown);
        p.restore();
    });

    // Borders: each cell's right and bottom edge, and the left and top edges of
    // the block's first column and row. A side set on either neighbour shows.
    auto side = [&](int c, int r, int which) {
        const int i = which == border::Left ? 0 : which == border::Right ? 1 : which == border::Top ? 2 : 3;
        return style(c, r).border[i];
    };
    auto drawEdge = [&](const BorderLine &line, QPointF a, QPointF b) {
        if (line.style == 0 || line.style == 6)
            return;
        p.setPen(render::borderPen(line, 0.75, devicePixel, opt.colour));
        p.drawLine(a, b);
    };
    for (int r = block.row1; r <= block.row2; ++r) {
        if (geo_.rowHeight(r) <= 0)
            continue;
        for (int c = block.col1; c <= block.col2; ++c) {
            if (geo_.colWidth(c) <= 0)
                continue;
            const double x1 = colX(c), x2 = colX(c + 1), y1 = rowY(r), y2 = rowY(r + 1);
            BorderLine right = side(c, r, border::Right);
            if (right.style == 0 && c < sheet.colCount() - 1)
                right = side(c + 1, r, border::Left);
            drawEdge(right, {x2, y1}, {x2, y2});
            BorderLine bottom = side(c, r, border::Bottom);
            if (bottom.style == 0 && r < sheet.rowCount() - 1)
                bottom = side(c, r + 1, border::Top);
            drawEdge(bottom, {x1, y2}, {x2, y2});
            if (c == block.col1) {
                BorderLine left = side(c, r, border::Left);
                if (left.style == 0 && c > 0)
                    left = side(c - 1, r, border::Right);
                drawEdge(left, {x1, y1}, {x1, y2});
            }
            if (r == block.row1) {
                BorderLine top = side(c, r, border::Top);
                if (top.style == 0 && r > 0)
                    top = side(c, r - 1, border::Bottom);
                drawEdge(top, {x1, y1}, {x2, y1});
            }
        }
    }
    p.restore();
}

} // namespace grid::print
