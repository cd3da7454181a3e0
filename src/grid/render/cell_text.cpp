#include "grid/render/cell_text.h"

#include "grid/render/borders.h"
#include "grid/render/cell_rules.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace grid::render {

QFont deviceFont(const FontSpec &spec, double pixelsPerPoint, const QPaintDevice *device)
{
    // Qt sizes a font in points of the device's logical resolution; the size
    // asked for is in device pixels.
    const double dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96.0;
    QFont f(QString::fromStdString(spec.name));
    f.setPointSizeF((spec.size > 0 ? spec.size : 10.0) * pixelsPerPoint * 72.0 / dpi);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setStrikeOut(spec.strikeOut);
    return device ? QFont(f, device) : f;
}

void setCellFont(CellFont &f, const QFont &font)
{
    f.font = font;
    f.fm.emplace(font);
    f.raw.reset();
    f.glyphBoxes.clear();
    f.glyphOfChar.clear();
    f.advanceOfPair.clear();
}

namespace {

// Characters that need no shaping: printable ones of the Latin, Greek and
// Cyrillic blocks and the common punctuation, symbols and spaces.
bool simpleText(const QString &text)
{
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0xAD)
            return false;
        if (u >= 0x0300 && u < 0x0370)   // combining diacritical marks
            return false;
        if (u >= 0x0483 && u < 0x048A)   // Cyrillic combining marks
            return false;
        if (u >= 0x0530 && u < 0x2000)   // Armenian, Hebrew, Arabic and further scripts
            return false;
        if (u >= 0x2000 && u < 0x2070 && (u < 0x2010 || (u >= 0x2028 && u < 0x2030) || u >= 0x2060))
            return false;                // special spaces, direction marks, joiners
        if (u >= 0x2070 && u != 0x20BD && u != 0x20AC && u != 0x2116 && u != 0x2122)
            return false;                // keep to what every text font holds
    }
    return true;
}

const QRectF &glyphBox(const CellFont &font, quint32 glyph)
{
    auto box = font.glyphBoxes.find(glyph);
    if (box == font.glyphBoxes.end())
        box = font.glyphBoxes.emplace(glyph, font.raw->boundingRect(glyph)).first;
    return box->second;
}

bool glyphsOf(const CellFont &font, const QString &text, TextRun &run)
{
    if (text.isEmpty() || !simpleText(text))
        return false;
    if (!font.raw)
        font.raw = QRawFont::fromFont(font.font);
    const QRawFont &raw = *font.raw;
    if (!raw.isValid())
        return false;
    // Simple texts are single UTF-16 units that map to glyphs one by one,
    // as Qt maps a whole string.
    constexpr quint32 kUnknown = 0xFFFFFFFF;
    constexpr size_t kPages = 0x22;   // beyond every character of a simple text
    if (font.glyphOfChar.empty())
        font.glyphOfChar.resize(kPages);
    QList<quint32> indexes(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (size_t(u >> 8) >= kPages)
            return false;
        std::vector<quint32> &page = font.glyphOfChar[u >> 8];
        if (page.empty())
            page.assign(256, kUnknown);
        quint32 &g = page[u & 0xFF];
        if (g == kUnknown) {
            int n = 1;
            const QChar ch = text[i];
            if (!raw.glyphIndexesForChars(&ch, 1, &g, &n) || n != 1)
                g = 0;
        }
        if (g == 0)
            return false;   // the character comes from a fallback font
        indexes[i] = g;
    }
    // A glyph's advance depends on the glyph after it only (kerning pairs).
    auto advance = [&](quint32 g, quint32 next) {
        const quint64 key = (quint64(g) << 32) | next;
        auto it = font.advanceOfPair.find(key);
        if (it == font.advanceOfPair.end()) {
            const quint32 pair[2] = {g, next};
            QPointF a[2];
            raw.advancesForGlyphIndexes(pair, a, next == kUnknown ? 1 : 2, QRawFont::KernedAdvances);
            it = font.advanceOfPair.emplace(key, a[0].x()).first;
        }
        return it->second;
    };
    QList<QPointF> positions;
    positions.reserve(indexes.size());
    qreal x = 0;
    qreal inkTop = 0, inkBottom = 0;
    bool ink = false;
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        positions.append(QPointF(x, 0));
        x += advance(indexes[i], i + 1 < indexes.size() ? indexes[i + 1] : kUnknown);
        const QRectF &b = glyphBox(font, indexes[i]);
        if (b.isEmpty())
            continue;
        inkTop = ink ? std::min(inkTop, b.top()) : b.top();
        inkBottom = ink ? std::max(inkBottom, b.bottom()) : b.bottom();
        ink = true;
    }
    run.glyphs.setRawFont(raw);
    run.glyphs.setGlyphIndexes(indexes);
    run.glyphs.setPositions(positions);
    run.glyphs.setUnderline(font.font.underline());
    run.glyphs.setStrikeOut(font.font.strikeOut());
    run.ascent = font.fm->ascent();
    run.width = int(std::ceil(x));
    run.advance = x;
    if (ink) {
        // A row to spare on either side for anti-aliasing and rounding.
        run.inkTop = int(std::floor(run.ascent + inkTop)) - 1;
        run.inkBottom = int(std::ceil(run.ascent + inkBottom)) + 1;
    }
    return true;
}

// A font set on the painter only when it differs from the one it holds.
void useFont(QPainter &p, const QFont &font)
{
    if (p.font() != font)
        p.setFont(font);
}

// Wrapped, rotated and stacked texts, laid out by Qt's text engine in the
// padded box `r`.
void drawLaidOut(QPainter &p, const QRect &r, const QString &text, const TextFlow &flow, bool allowElide)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const int h = flow.hAlign == 1 ? Qt::AlignRight : flow.hAlign == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    const int v = flow.vAlign == 1 ? Qt::AlignBottom : flow.vAlign == 2 ? Qt::AlignVCenter : Qt::AlignTop;
    switch (flow.orientation) {
    case 1:
    case 5: {   // letters stacked one under the other
        QString stacked;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (i)
                stacked += QLatin1Char('\n');
            stacked += text[i];
        }
        p.drawText(r, v | Qt::AlignHCenter, stacked);
        return;
    }
    case 2:
    case 3:
    case 4: {   // rotated by 90, 270 or 180 degrees
        const int angle = flow.orientation == 2 ? -90 : flow.orientation == 3 ? 90 : 180;
        p.save();
        p.translate(r.center());
        p.rotate(angle);
        const QSize sz = flow.orientation == 4 ? r.size() : r.size().transposed();
        const QRect rr(-sz.width() / 2, -sz.height() / 2, sz.width(), sz.height());
        p.drawText(rr, h | v | (flow.wordWrap ? Qt::TextWordWrap : 0), text);
        p.restore();
        return;
    }
    default: break;
    }
    if (flow.wordWrap) {
        p.drawText(r, h | v | Qt::TextWordWrap, text);
        return;
    }
    if (allowElide && flow.ellipsis) {
        const QFontMetrics fm = p.fontMetrics();
        if (fm.horizontalAdvance(text) > r.width()) {
            p.drawText(r, h | v, fm.elidedText(text, Qt::ElideRight, r.width()));
            return;
        }
    }
    p.drawText(r, h | v, text);
}

} // namespace

void TextRun::draw(QPainter &p, const CellFont &font, int x, int y) const
{
    if (!glyphs.isEmpty()) {
        p.drawGlyphRun(QPointF(x, y + ascent), glyphs);
        return;
    }
    useFont(p, font.font);
    if (laidOut)
        p.drawStaticText(x, y, *laidOut);
}

const QGlyphRun &TextRun::glyphsBetween(const CellFont &font, int left, int right) const
{
    if (glyphs.isEmpty() || glyphs.underline() || glyphs.strikeOut() || glyphs.overline() || !font.raw)
        return glyphs;
    if (cut_.uses == 0 || cut_.left != left || cut_.right != right) {
        cut_.uses = 1;
        cut_.left = left;
        cut_.right = right;
        return glyphs;
    }
    if (cut_.uses == 2)
        return cut_.glyphs;
    const QList<quint32> indexes = glyphs.glyphIndexes();
    const QList<QPointF> positions = glyphs.positions();
    QList<quint32> keptIndexes;
    QList<QPointF> keptPositions;
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        const QRectF &b = glyphBox(font, indexes[i]);
        if (b.isEmpty())
            continue;   // no ink
        // Two pixels to spare: a glyph's bitmap at a subpixel position and
        // its anti-aliasing reach a little beyond its box.
        const qreal x0 = positions[i].x() + b.left(), x1 = positions[i].x() + b.right();
        if (x1 + 2 < left || x0 - 2 > right + 1)
            continue;
        keptIndexes.append(indexes[i]);
        keptPositions.append(positions[i]);
    }
    cut_.uses = 2;
    if (keptIndexes.size() == indexes.size()) {
        cut_.glyphs = glyphs;
    } else {
        cut_.glyphs = QGlyphRun();
        cut_.glyphs.setRawFont(glyphs.rawFont());
        cut_.glyphs.setGlyphIndexes(keptIndexes);
        cut_.glyphs.setPositions(keptPositions);
    }
    return cut_.glyphs;
}

const TextRun &TextCache::run(const CellFont &font, const QString &text)
{
    constexpr size_t kMaxTexts = 50000;
    TextKey k{&font, text};
    auto it = texts_.find(k);
    if (it != texts_.end())
        return it->second;
    if (texts_.size() >= kMaxTexts)
        texts_.clear();
    TextRun run;
    if (!glyphsOf(font, text, run)) {
        QStaticText &laidOut = run.laidOut.emplace(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
        laidOut.prepare(QTransform(), font.font);
        run.width = int(std::ceil(laidOut.size().width()));
    }
    return texts_.emplace(std::move(k), std::move(run)).first->second;
}

const CellFont &TextCache::font(const FontSpec &spec, double pixelsPerPoint, const QPaintDevice *device)
{
    const int dpi = device ? device->logicalDpiY() : 0;
    FontKey k{spec.name, spec.size, spec.bold, spec.italic, spec.underline, spec.strikeOut, pixelsPerPoint, dpi};
    auto it = fonts_.find(k);
    if (it != fonts_.end())
        return *it->second;
    auto f = std::make_unique<CellFont>();
    setCellFont(*f, deviceFont(spec, pixelsPerPoint, device));
    return *fonts_.emplace(std::move(k), std::move(f)).first->second;
}

std::optional<PlacedLine> placeLine(TextCache &cache, const CellFont &font, const TextFlow &flow, const QRect &area,
                                    const QRect &clip, QString text, bool number, double scale)
{
    if (text.isEmpty())
        return std::nullopt;
    const int padX = devicePixels(kCellPadX, scale), padY = devicePixels(kCellPadY, scale);
    const QRect box = area.adjusted(padX, padY, -padX, -padY);
    const QFontMetrics &fm = *font.fm;
    const TextRun *placed = &cache.run(font, text);
    if (placed->width > box.width() && clip == area) {
        // A number that does not fit shows as '#'s; a text is cut, with an
        // ellipsis when the cell asks for one.
        if (number)
            text = numberThatFits(text, placed->width, std::max(0, box.width()), QFontMetricsF(fm));
        else if (flow.ellipsis)
            text = fm.elidedText(text, Qt::ElideRight, std::max(0, box.width()));
        if (text.isEmpty())
            return std::nullopt;
        placed = &cache.run(font, text);
    }
    const int width = placed->width;
    PlacedLine line;
    line.run = placed;
    line.x = flow.hAlign == 1 ? box.right() + 1 - width
             : flow.hAlign == 2 ? box.left() + (box.width() - width) / 2 : box.left();
    line.y = flow.vAlign == 1 ? box.bottom() + 1 - fm.height()
             : flow.vAlign == 2 ? box.top() + (box.height() - fm.height()) / 2 : box.top();
    const bool fits = width <= box.width() && fm.height() <= area.height() && line.x >= area.left();
    line.clipped = !fits || clip != area;
    return line;
}

void drawCellText(QPainter &p, TextCache &cache, const CellFont &font, const TextFlow &flow, const QRect &area,
                  const QRect &clip, const QRect &limit, QString text, bool number, double scale)
{
    if (text.isEmpty())
        return;
    if (flow.orientation != 0 || flow.wordWrap) {
        const int padX = devicePixels(kCellPadX, scale), padY = devicePixels(kCellPadY, scale);
        p.save();
        p.setClipRect(clip.intersected(limit));
        useFont(p, font.font);
        drawLaidOut(p, area.adjusted(padX, padY, -padX, -padY), text, flow, clip == area);
        p.restore();
        return;
    }
    // One line: placed by hand, which is much cheaper than a laid-out
    // rectangle, and clipped only when it does not fit.
    const std::optional<PlacedLine> line = placeLine(cache, font, flow, area, clip, std::move(text), number, scale);
    if (!line)
        return;
    if (!line->clipped) {
        line->run->draw(p, font, line->x, line->y);
        return;
    }
    drawCutLine(p, font, *line, clip.intersected(limit));
}

void drawCutLine(QPainter &p, const CellFont &font, const PlacedLine &line, const QRect &shown)
{
    p.save();
    p.setClipRect(shown);
    const TextRun &run = *line.run;
    if (run.glyphs.isEmpty())
        run.draw(p, font, line.x, line.y);
    else
        p.drawGlyphRun(QPointF(line.x, line.y + run.ascent),
                       run.glyphsBetween(font, shown.left() - line.x, shown.right() - line.x));
    p.restore();
}

void drawCellBorders(QPainter &p, const QRect &r, const BorderLine &left, const BorderLine &right,
                     const BorderLine &top, const BorderLine &bottom, const QRect &limit, double scale, bool colour)
{
    auto line = [&](const BorderLine &b, QPoint a, QPoint z) {
        if (b.style == 0 || b.style == 6)
            return;
        p.setPen(borderPen(b, scale, 1.0, colour));
        p.drawLine(a, z);
    };
    const int x1 = std::max(r.left() - 1, limit.left()), x2 = r.right();
    const int y1 = std::max(r.top() - 1, limit.top()), y2 = r.bottom();
    line(left, {x1, y1}, {x1, y2});
    line(right, {x2, y1}, {x2, y2});
    line(top, {x1, y1}, {x2, y1});
    line(bottom, {x1, y2}, {x2, y2});
}

} // namespace grid::render
