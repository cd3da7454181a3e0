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
    f.ascent = f.fm->ascent();
    f.raw.reset();
    f.drawing = QGlyphRun();
    f.glyphOfChar.clear();
    f.boxOfGlyph.clear();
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

bool glyphsOf(const CellFont &font, const QString &text, TextRun &run)
{
    if (text.isEmpty() || !simpleText(text))
        return false;
    if (!font.raw) {
        font.raw = QRawFont::fromFont(font.font);
        font.drawing.setRawFont(*font.raw);
        font.drawing.setUnderline(font.font.underline());
        font.drawing.setStrikeOut(font.font.strikeOut());
    }
    const QRawFont &raw = *font.raw;
    if (!raw.isValid())
        return false;
    // Simple texts are single UTF-16 units that map to glyphs one by one,
    // as Qt maps a whole string.
    constexpr quint32 kUnknown = 0xFFFFFFFF;
    constexpr size_t kPages = 0x22;   // beyond every character of a simple text
    if (font.glyphOfChar.empty())
        font.glyphOfChar.resize(kPages);
    const qsizetype n = text.size();
    std::vector<quint32> &indexes = run.glyphIndexes;
    std::vector<QPointF> &positions = run.glyphPositions;
    indexes.resize(size_t(n));
    positions.resize(size_t(n));
    quint32 *indexAt = indexes.data();
    QPointF *positionAt = positions.data();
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
    // The glyph of character i, its box asked of the font with it; 0 when
    // the character comes from a fallback font.
    auto glyphOf = [&](qsizetype i) -> quint32 {
        const char16_t u = text[i].unicode();
        if (size_t(u >> 8) >= kPages)
            return 0;
        std::vector<quint32> &page = font.glyphOfChar[u >> 8];
        if (page.empty())
            page.assign(256, kUnknown);
        quint32 &g = page[u & 0xFF];
        if (g == kUnknown) {
            int count = 1;
            const QChar ch = text[i];
            if (!raw.glyphIndexesForChars(&ch, 1, &g, &count) || count != 1)
                g = 0;
            if (g != 0) {
                auto &boxes = font.boxOfGlyph;
                if (boxes.size() <= g >> 8)
                    boxes.resize((g >> 8) + 1);
                if (boxes[g >> 8].empty())
                    boxes[g >> 8].resize(256);
                const QRectF b = raw.boundingRect(g);
                if (!b.isEmpty())
                    boxes[g >> 8][g & 0xFF] = {b.left(), b.right(), b.top(), b.bottom()};
            }
        }
        return g;
    };
    qreal x = 0;
    qreal inkTop = 0, inkBottom = 0;
    bool ink = false;
    quint32 next = glyphOf(0);
    for (qsizetype i = 0; i < n; ++i) {
        const quint32 g = next;
        if (g == 0) {
            indexes.clear();
            positions.clear();
            return false;
        }
        next = i + 1 < n ? glyphOf(i + 1) : kUnknown;
        indexAt[i] = g;
        positionAt[i] = QPointF(x, 0);
        x += advance(g, next == 0 ? kUnknown : next);
        const CellFont::GlyphBox &b = font.boxOfGlyph[g >> 8][g & 0xFF];
        if (b.left > b.right)
            continue;   // no ink
        inkTop = ink ? std::min(inkTop, b.top) : b.top;
        inkBottom = ink ? std::max(inkBottom, b.bottom) : b.bottom;
        ink = true;
    }
    run.font = &font;
    run.ascent = font.ascent;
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

void TextRun::drawGlyphs(QPainter &p, const QPointF &at) const
{
    if (!fast())
        return;
    QGlyphRun &run = font->drawing;
    run.setRawData(glyphIndexes.data(), glyphPositions.data(), int(glyphIndexes.size()));
    p.drawGlyphRun(at, run);
}

void TextRun::draw(QPainter &p, const CellFont &font, int x, int y) const
{
    if (fast()) {
        drawGlyphs(p, QPointF(x, y + ascent));
        return;
    }
    useFont(p, font.font);
    if (laidOut)
        p.drawStaticText(x, y, *laidOut);
}

GlyphParts::Part GlyphParts::keep(const TextRun &run, int left, int right)
{
    Part part{run.font, qsizetype(indexes_.size()), 0};
    if (!run.fast())
        return part;
    const CellFont &font = *run.font;
    const qsizetype n = qsizetype(run.glyphIndexes.size());
    const quint32 *glyph = run.glyphIndexes.data();
    const QPointF *at = run.glyphPositions.data();
    if (font.font.underline() || font.font.strikeOut()) {
        indexes_.insert(indexes_.end(), glyph, glyph + n);
        positions_.insert(positions_.end(), at, at + n);
        part.count = n;
        return part;
    }
    const size_t base = indexes_.size();
    indexes_.resize(base + size_t(n));
    positions_.resize(base + size_t(n));
    quint32 *keptGlyph = indexes_.data() + base;
    QPointF *keptAt = positions_.data() + base;
    for (qsizetype i = 0; i < n; ++i) {
        const quint32 g = glyph[i];
        // Every glyph of a run was asked of its font, so its box is known
        // (a glyph outside the table would be kept).
        const auto &boxes = font.boxOfGlyph;
        const bool known = (g >> 8) < boxes.size() && !boxes[g >> 8].empty();
        const CellFont::GlyphBox b = known ? boxes[g >> 8][g & 0xFF] : CellFont::GlyphBox{-1e9, 1e9, 0, 0};
        if (b.left > b.right)
            continue;   // no ink
        // Two pixels to spare: a glyph's bitmap at a subpixel position and
        // its anti-aliasing reach a little beyond its box.
        const qreal x0 = at[i].x() + b.left, x1 = at[i].x() + b.right;
        if (x1 + 2 < left || x0 - 2 > right + 1)
            continue;
        keptGlyph[part.count] = g;
        keptAt[part.count] = at[i];
        ++part.count;
    }
    indexes_.resize(base + size_t(part.count));
    positions_.resize(base + size_t(part.count));
    return part;
}

void GlyphParts::draw(QPainter &p, const Part &part, const QPointF &at)
{
    if (part.count == 0)
        return;
    QGlyphRun &run = part.font->drawing;
    run.setRawData(indexes_.data() + part.first, positions_.data() + part.first, int(part.count));
    p.drawGlyphRun(at, run);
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
    // Made in its place: a run is not copied.
    TextRun &run = texts_.try_emplace(std::move(k)).first->second;
    if (!glyphsOf(font, text, run)) {
        QStaticText &laidOut = run.laidOut.emplace(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
        laidOut.prepare(QTransform(), font.font);
        run.width = int(std::ceil(laidOut.size().width()));
    }
    return run;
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
    if (!run.fast())
        run.draw(p, font, line.x, line.y);
    else {
        GlyphParts parts;
        parts.draw(p, parts.keep(run, shown.left() - line.x, shown.right() - line.x),
                   QPointF(line.x, line.y + run.ascent));
    }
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
