#include "grid/widget/cell_look.h"

#include "grid/widget/grid_units.h"

namespace grid {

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

const QStaticText &LookCache::staticText(const CellLook &look, const QString &text)
{
    constexpr size_t kMaxTexts = 50000;
    TextKey k{&look, text};
    auto it = texts_.find(k);
    if (it != texts_.end())
        return it->second;
    if (texts_.size() >= kMaxTexts)
        texts_.clear();
    QStaticText st(text);
    st.setTextFormat(Qt::PlainText);
    st.setPerformanceHint(QStaticText::AggressiveCaching);
    st.prepare(QTransform(), look.font);
    return texts_.emplace(std::move(k), std::move(st)).first->second;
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
    // Numbers of the number types stand at the right unless an alignment is set.
    bool alignSet = false;
    for (StyleId id : {cell, row, col, sheet})
        alignSet = alignSet || st.find(id, member::HAlign) != nullptr;
    if (!alignSet && l.cellType >= celltype::Currency && l.cellType <= celltype::Scientific)
        l.hAlign = 1;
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

} // namespace grid
