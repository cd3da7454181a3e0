#include "grid/widget/cell_look.h"

#include "grid/core/cell_type_traits.h"
#include "grid/core/resolved_style.h"
#include "grid/widget/grid_units.h"

#include <QPainter>

#include <cmath>

namespace grid::widget {

QFont toQFont(const FontSpec &f)
{
    QFont q(QString::fromStdString(f.name));
    q.setPointSizeF(f.size > 0 ? f.size : 10.0);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    q.setStrikeOut(f.strikeOut);
    return q;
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

bool glyphsOf(const CellLook &look, const QString &text, TextRun &run)
{
    if (text.isEmpty() || !simpleText(text))
        return false;
    if (!look.raw)
        look.raw = QRawFont::fromFont(look.font);
    const QRawFont &raw = *look.raw;
    if (!raw.isValid())
        return false;
    const QList<quint32> indexes = raw.glyphIndexesForString(text);
    if (indexes.size() != text.size())
        return false;
    for (quint32 g : indexes)
        if (g == 0)
            return false;   // the character comes from a fallback font
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes, QRawFont::KernedAdvances);
    QList<QPointF> positions;
    positions.reserve(advances.size());
    qreal x = 0;
    for (const QPointF &a : advances) {
        positions.append(QPointF(x, 0));
        x += a.x();
    }
    run.glyphs.setRawFont(raw);
    run.glyphs.setGlyphIndexes(indexes);
    run.glyphs.setPositions(positions);
    run.glyphs.setUnderline(look.font.underline());
    run.glyphs.setStrikeOut(look.font.strikeOut());
    run.ascent = look.fm->ascent();
    run.width = int(std::ceil(x));
    return true;
}

} // namespace

void TextRun::draw(QPainter &p, int x, int y) const
{
    if (!glyphs.isEmpty())
        p.drawGlyphRun(QPointF(x, y + ascent), glyphs);
    else
        p.drawStaticText(x, y, laidOut);
}

const TextRun &LookCache::textRun(const CellLook &look, const QString &text)
{
    constexpr size_t kMaxTexts = 50000;
    TextKey k{&look, text};
    auto it = texts_.find(k);
    if (it != texts_.end())
        return it->second;
    if (texts_.size() >= kMaxTexts)
        texts_.clear();
    TextRun run;
    if (!glyphsOf(look, text, run)) {
        run.laidOut.setText(text);
        run.laidOut.setTextFormat(Qt::PlainText);
        run.laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
        run.laidOut.prepare(QTransform(), look.font);
        run.width = int(std::ceil(run.laidOut.size().width()));
    }
    return texts_.emplace(std::move(k), std::move(run)).first->second;
}

const CellLook &LookCache::look(const Workbook &wb, int s, int c, int r)
{
    const Sheet &sh = wb.sheet(s);
    return look(wb, sh.cellStyle(c, r), sh.rowStyle(r), sh.columnStyle(c), sh.sheetStyle());
}

const CellLook &LookCache::look(const Workbook &wb, StyleId cell, StyleId row, StyleId col, StyleId sheet)
{
    // A cleared and refilled style table reuses ids with other meanings.
    if (wb.styles().size() < styleCount_)
        clear();
    styleCount_ = wb.styles().size();
    Key k{cell, row, col, sheet};
    auto it = map_.find(k);
    if (it != map_.end())
        return it->second;

    // The engine's one resolution of the four levels (shared with paper and
    // the office export); the screen adds its fonts and colours.
    const ResolvedStyle st = resolveStyle(wb, cell, row, col, sheet);
    CellLook l;
    l.back = units::toQColor(st.backColor, Qt::white);
    l.backSet = st.backSet;
    l.fontSpec = st.fontSpec;
    l.font = toQFont(l.fontSpec);
    l.fm.emplace(l.font);
    l.fore = units::toQColor(int64_t(l.fontSpec.color), Qt::black);
    l.hAlign = st.hAlign;
    l.vAlign = st.vAlign;
    l.wordWrap = st.wordWrap;
    l.ellipsis = st.ellipsis;
    l.orientation = st.orientation;
    l.cellType = st.cellType;
    l.editRules = st.editRules;
    l.locked = st.locked;
    l.ownerDrawKind = st.ownerDrawKind;
    for (int i = 0; i < 4; ++i)
        l.border[i] = st.border[i];
    return map_.emplace(k, std::move(l)).first->second;
}

} // namespace grid::widget
