#include "grid/widget/cell_look.h"

#include "grid/core/cell_type_traits.h"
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

    const StyleTable &st = wb.styles();
    auto get = [&](MemberId m) -> Variant {
        for (StyleId id : {cell, row, col, sheet})
            if (const Variant *v = st.find(id, m))
                return *v;
        if (const MemberInfo *info = findMember(m))
            return memberDefault(*info);
        return Variant(int64_t(0));
    };
    CellLook l;
    int64_t back = get(member::BackColor).toInt();
    l.back = units::toQColor(back, Qt::white);
    for (StyleId id : {cell, row, col, sheet})
        l.backSet = l.backSet || st.find(id, member::BackColor) != nullptr;
    l.fontSpec.name = get(member::FontName).toString();
    l.fontSpec.size = get(member::FontSize).toDouble();
    l.fontSpec.bold = get(member::FontBold).toBool();
    l.fontSpec.italic = get(member::FontItalic).toBool();
    l.fontSpec.underline = get(member::FontUnderline).toBool();
    l.fontSpec.strikeOut = get(member::FontStrikeOut).toBool();
    l.fontSpec.color = uint32_t(get(member::ForeColor).toInt());
    l.font = toQFont(l.fontSpec);
    l.fm.emplace(l.font);
    l.fore = units::toQColor(int64_t(get(member::ForeColor).toInt()), Qt::black);
    l.hAlign = int(get(member::HAlign).toInt());
    l.vAlign = int(get(member::VAlign).toInt());
    l.wordWrap = get(member::WordWrap).toBool();
    l.ellipsis = get(member::ShowEllipsis).toBool();
    l.orientation = int(get(member::Orientation).toInt());
    l.cellType = int(get(member::CellType).toInt());
    if (l.cellType == celltype::Edit) {
        const int64_t charSet = get(member::EditCharSet).toInt();
        l.editRules = get(member::EditMaxLength).toInt() > 0 || (charSet >= 1 && charSet <= 3);
    }
    // Numbers of the number types stand at the right unless an alignment is set.
    bool alignSet = false;
    for (StyleId id : {cell, row, col, sheet})
        alignSet = alignSet || st.find(id, member::HAlign) != nullptr;
    if (!alignSet)
        l.hAlign = cellTypeTraits(l.cellType).defaultHAlign;
    l.locked = get(member::Locked).toBool();
    l.ownerDrawKind = int(get(member::OwnerDrawKind).toInt());
    const MemberId keys[4][2] = {{key::BorderLeftStyle, key::BorderLeftColor},
                                 {key::BorderRightStyle, key::BorderRightColor},
                                 {key::BorderTopStyle, key::BorderTopColor},
                                 {key::BorderBottomStyle, key::BorderBottomColor}};
    for (int i = 0; i < 4; ++i)
        l.border[i] = BorderLine{int(get(keys[i][0]).toInt()), uint32_t(get(keys[i][1]).toInt())};
    return map_.emplace(k, std::move(l)).first->second;
}

} // namespace grid::widget
