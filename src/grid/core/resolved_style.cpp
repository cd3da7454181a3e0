/*
 * Merges the settings of a cell's four style levels into one ResolvedStyle and caches it per
 * combination of style ids. The sheet overload reads the cell, row, column and sheet style ids and
 * forwards them to the id overload. The id overload looks the StyleKey up in the cache and calls
 * resolveStyle only on a miss. resolveStyle asks the levels for each member in the order cell,
 * row, column, sheet.
 */
#include "grid/core/resolved_style.h"

#include "grid/core/cell_type_traits.h"
#include "grid/core/member_ids.h"
#include "grid/core/workbook.h"

namespace grid {

StyleResolver::StyleResolver() = default;
StyleResolver::~StyleResolver() = default;

void StyleResolver::clear() { map_.clear(); }

size_t StyleResolver::size() const { return map_.size(); }

const ResolvedStyle &StyleResolver::resolve(const Workbook &wb, int s, int c, int r)
{
    const Sheet &sh = wb.sheet(s);
    return resolve(wb, sh.cellStyle(c, r), sh.rowStyle(r), sh.columnStyle(c), sh.sheetStyle());
}

const ResolvedStyle &StyleResolver::resolve(const Workbook &wb, StyleId cell, StyleId row, StyleId col, StyleId sheet)
{
    const StyleTable &st = wb.styles();
    // A different table, or one smaller than last seen, means ids may now name other settings, so
    // every cached look is dropped. A table that only grew keeps its old ids' entries, so the
    // cache stays.
    if (&st != table_ || st.size() < tableSize_) {
        map_.clear();
        table_ = &st;
    }
    tableSize_ = st.size();
    const StyleKey k{cell, row, col, sheet};
    if (auto it = map_.find(k); it != map_.end())
        return it->second;
    return map_.emplace(k, resolveStyle(wb, cell, row, col, sheet)).first->second;
}

ResolvedStyle resolveStyle(const Workbook &wb, StyleId cell, StyleId row, StyleId col, StyleId sheet)
{
    const StyleTable &st = wb.styles();
    const StyleId levels[4] = {cell, row, col, sheet};
    // Example: the cell has style 0, the row's style sets FontBold true and the column's sets it
    // false. find returns null for id 0, so the row answers first and bold is true.
    auto own = [&](MemberId m) -> const Variant * {
        for (StyleId id : levels)
            if (const Variant *v = st.find(id, m))
                return v;
        return nullptr;
    };
    // Falls back to the member's default, and to integer 0 for ids that findMember does not know.
    auto get = [&](MemberId m) -> Variant {
        if (const Variant *v = own(m))
            return *v;
        if (const MemberInfo *info = findMember(m))
            return memberDefault(*info);
        return Variant(int64_t(0));   // border keys: no line, colour 0
    };
    ResolvedStyle l;
    l.backColor = get(member::BackColor).toInt();
    // Kept apart from the colour, since a level may set the background to the same colour as the
    // default.
    l.backSet = own(member::BackColor) != nullptr;
    l.fontSpec.name = get(member::FontName).toString();
    l.fontSpec.size = get(member::FontSize).toDouble();
    l.fontSpec.bold = get(member::FontBold).toBool();
    l.fontSpec.italic = get(member::FontItalic).toBool();
    l.fontSpec.underline = get(member::FontUnderline).toBool();
    l.fontSpec.strikeOut = get(member::FontStrikeOut).toBool();
    l.fontSpec.color = uint32_t(get(member::ForeColor).toInt());
    l.cellType = int(get(member::CellType).toInt());
    l.hAlignSet = own(member::HAlign) != nullptr;
    // Numbers of the number types stand at the right unless an alignment is set.
    l.hAlign = l.hAlignSet ? int(get(member::HAlign).toInt()) : cellTypeTraits(l.cellType).defaultHAlign;
    l.vAlign = int(get(member::VAlign).toInt());
    l.wordWrap = get(member::WordWrap).toBool();
    l.ellipsis = get(member::ShowEllipsis).toBool();
    l.orientation = int(get(member::Orientation).toInt());
    if (l.cellType == celltype::Edit) {
        const int64_t charSet = get(member::EditCharSet).toInt();
        // Example: EditMaxLength 0 with EditCharSet 2 gives true, while length 0 with character
        // set 0 gives false. Cells of other types keep the false defaults.
        l.editRules = get(member::EditMaxLength).toInt() > 0 || (charSet >= 1 && charSet <= 3);
        l.password = get(member::EditPassword).toBool();
    }
    l.locked = get(member::Locked).toBool();
    l.ownerDrawKind = int(get(member::OwnerDrawKind).toInt());
    const MemberId keys[4][2] = {{key::BorderLeftStyle, key::BorderLeftColor},
                                 {key::BorderRightStyle, key::BorderRightColor},
                                 {key::BorderTopStyle, key::BorderTopColor},
                                 {key::BorderBottomStyle, key::BorderBottomColor}};
    for (int i = 0; i < 4; ++i)
        l.border[i] = BorderLine{int(get(keys[i][0]).toInt()), uint32_t(get(keys[i][1]).toInt())};
    return l;
}

} // namespace grid
