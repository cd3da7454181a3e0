#include "grid/widget/cell_look.h"

#include "grid/core/cell_type_traits.h"
#include "grid/core/resolved_style.h"
#include "grid/widget/grid_units.h"

#include <cstring>

namespace grid::widget {

QFont toQFont(const FontSpec &f)
{
    // Points of the screen's 96 dpi reference resolution.
    return render::deviceFont(f, 96.0 / 72.0, nullptr);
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
    const StyleKey k{cell, row, col, sheet};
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
    l.font = &texts_.font(l.fontSpec, 96.0 / 72.0, nullptr);
    l.fore = units::toQColor(int64_t(l.fontSpec.color), Qt::black);
    l.hAlign = st.hAlign;
    l.vAlign = st.vAlign;
    l.wordWrap = st.wordWrap;
    l.ellipsis = st.ellipsis;
    l.orientation = st.orientation;
    l.cellType = st.cellType;
    l.editRules = st.editRules;
    l.password = st.password;
    l.locked = st.locked;
    l.ownerDrawKind = st.ownerDrawKind;
    for (int i = 0; i < 4; ++i)
        l.border[i] = st.border[i];
    return map_.emplace(k, std::move(l)).first->second;
}

QString LookCache::shownText(const Workbook &wb, int s, int c, int r, const Cell &cell, const CellLook &look)
{
    constexpr size_t kMaxShown = 20000;   // a few screens of cells
    if (!(wb.locale() == shownLocale_)) {
        shown_.clear();
        shownLocale_ = wb.locale();
    }
    if (shown_.size() >= kMaxShown)
        shown_.clear();
    const CellValue v = cell.value();
    uint64_t bits;
    std::memcpy(&bits, &v.number, sizeof bits);
    Shown &e = shown_[&cell];
    if (e.look != &look || e.kind != v.kind || e.number != bits || e.text != v.text) {
        e.look = &look;
        e.kind = v.kind;
        e.number = bits;
        e.text.assign(v.text);
        e.shown = QString::fromStdString(wb.displayText(s, c, r, v, look.cellType));
    }
    return e.shown;
}

const render::CellFont &LookCache::headerFont(const QFont &font)
{
    if (!header_.fm || header_.font != font) {
        // Laid-out labels of the font before are keyed by this same font.
        texts_.clearTexts();
        render::setCellFont(header_, font);
    }
    return header_;
}

} // namespace grid::widget
