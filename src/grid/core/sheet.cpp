/*
 * Answers read-only questions about one sheet from its sparse stores. Cells live in rows_ row by
 * row, and each RowEntry holds its cells in column order. The rarer extras sit in a hash map keyed
 * by position, and a cell's hasExtras flag says whether to look there. Column settings live in
 * columns_ and row settings in each RowEntry, so each lookup falls back to a default (style 0, the
 * default width or height, not hidden) when no entry exists. check confirms the rules the editing
 * side keeps: no blank row, cell, extras or column entry, and one extras record per flagged cell.
 */
#include "grid/core/sheet.h"

#include "grid/core/cell_format.h"

#include <algorithm>

namespace grid {

// Folds name_, not the parameter, which has already been moved from. This works because name_ is
// declared, and so initialised, before folded_.
Sheet::Sheet(std::string name) : name_(std::move(name)), folded_(foldCase(name_)) {}

const Cell *Sheet::cell(int col, int row) const
{
    const RowEntry *re = rows_.find(row);
    return re ? re->find(col) : nullptr;
}

CellValue Sheet::value(int col, int row) const
{
    const Cell *c = cell(col, row);
    return c ? c->value() : CellValue{};
}

const CellExtras *Sheet::extras(int col, int row) const
{
    if (extras_.empty())
        return nullptr;
    auto it = extras_.find(key(col, row));
    return it == extras_.end() ? nullptr : &it->second;
}

std::string_view Sheet::formula(int col, int row) const
{
    const Cell *c = cell(col, row);
    return c ? formulaOf(col, row, *c) : std::string_view();
}

std::string_view Sheet::formulaOf(int col, int row, const Cell &c) const
{
    // The flag spares the hash lookup for the many cells without extras.
    if (!c.hasExtras())
        return {};
    const CellExtras *e = extras(col, row);
    return e ? std::string_view(e->formula) : std::string_view();
}

size_t Sheet::cellCount() const
{
    size_t n = 0;
    rows_.forRows(0, kMaxRows, [&](const RowEntry &re) { n += re.cells.size(); });
    return n;
}

Rect Sheet::usedRange() const
{
    // Relies on rows coming in ascending order and each row's cells being sorted by column, so
    // front and back give its lowest and highest column. Example: cells at columns 2 and 7 of row
    // 5 and at column 0 of row 9 give {2,5,7,5}, then {0,5,7,9}.
    Rect r{0, 0, -1, -1};
    bool any = false;
    rows_.forRows(0, kMaxRows, [&](const RowEntry &re) {
        // Rows that hold only settings do not widen the range.
        if (re.cells.empty())
            return;
        if (!any) {
            r = {re.cells.front().col(), re.row, re.cells.back().col(), re.row};
            any = true;
        } else {
            r.col1 = std::min(r.col1, re.cells.front().col());
            r.col2 = std::max(r.col2, re.cells.back().col());
            r.row2 = re.row;
        }
    });
    return r;
}

Rect Sheet::usedPart(const Rect &block) const
{
    Rect b = block;
    // usedRange walks every row, so it runs only when whole columns or rows are asked for.
    const Rect used = b.allColumns() || b.allRows() ? usedRange() : Rect{};
    if (b.allColumns()) {
        b.col1 = 0;
        // An empty sheet narrows the block to column 0. Example: whole columns on a sheet used up
        // to column 12 give columns 0 to 12.
        b.col2 = used.empty() ? 0 : used.col2;
    }
    if (b.allRows()) {
        b.row1 = 0;
        b.row2 = used.empty() ? 0 : used.row2;
    }
    // Only the far corner is clamped: a row2 of 2000 with rowCount 1000 becomes 999.
    b.col2 = std::min(b.col2, colCount() - 1);
    b.row2 = std::min(b.row2, rowCount() - 1);
    return b;
}

StyleId Sheet::columnStyle(int col) const
{
    auto it = columns_.find(col);
    // Style 0 sets nothing, so a level without an entry adds no settings to the resolved look.
    return it == columns_.end() ? 0 : it->second.style;
}

StyleId Sheet::rowStyle(int row) const
{
    const RowEntry *re = rows_.find(row);
    return re ? re->style : 0;
}

StyleId Sheet::cellStyle(int col, int row) const
{
    const Cell *c = cell(col, row);
    return c ? c->style() : 0;
}

double Sheet::columnWidth(int col) const
{
    auto it = columns_.find(col);
    // A negative width marks an entry that keeps the default, as for a column that is only hidden.
    return it != columns_.end() && it->second.width >= 0 ? it->second.width : defaultWidth_;
}

double Sheet::rowHeight(int row) const
{
    const RowEntry *re = rows_.find(row);
    return re && re->height >= 0 ? re->height : defaultHeight_;
}

bool Sheet::columnHidden(int col) const
{
    auto it = columns_.find(col);
    return it != columns_.end() && it->second.hidden;
}

bool Sheet::rowHidden(int row) const
{
    const RowEntry *re = rows_.find(row);
    return re && (re->flags & kRowHidden);
}

bool Sheet::columnBreak(int col) const
{
    auto it = columns_.find(col);
    return it != columns_.end() && it->second.pageBreak;
}

bool Sheet::rowBreak(int row) const
{
    const RowEntry *re = rows_.find(row);
    return re && (re->flags & kRowPageBreak);
}

std::vector<int> Sheet::columnBreaks() const
{
    std::vector<int> out;
    for (const auto &[c, e] : columns_)
        if (e.pageBreak)
            out.push_back(c);
    return out;
}

std::vector<int> Sheet::rowBreaks() const
{
    std::vector<int> out;
    rows_.forRows(0, kMaxRows, [&](const RowEntry &re) {
        if (re.flags & kRowPageBreak)
            out.push_back(re.row);
    });
    return out;
}

Variant Sheet::rowTag(int row) const
{
    auto it = rowTags_.find(row);
    return it == rowTags_.end() ? Variant() : it->second;
}

Variant Sheet::rowData(int row) const
{
    auto it = rowData_.find(row);
    return it == rowData_.end() ? Variant() : it->second;
}

Variant Sheet::setting(MemberId id) const
{
    auto it = settings_.find(id);
    if (it != settings_.end())
        return it->second;
    if (const MemberInfo *m = findMember(id))
        return memberDefault(*m);
    return {};
}

std::string Sheet::check() const
{
    std::string err = rows_.check();
    if (!err.empty())
        return "cell store: " + err;
    size_t withExtras = 0;
    std::string bad;
    rows_.forRows(0, kMaxRows, [&](const RowEntry &re) {
        // This return ends only the current row's callback, so rows after the first problem are
        // visited but skipped.
        if (!bad.empty())
            return;
        if (re.isBlank())
            bad = "blank row " + std::to_string(re.row) + " kept";
        for (const Cell &c : re.cells) {
            if (c.isBlank()) {
                bad = "blank cell kept at " + std::to_string(c.col()) + "," + std::to_string(re.row);
                return;
            }
            if (c.hasExtras()) {
                ++withExtras;
                auto it = extras_.find(key(c.col(), re.row));
                if (it == extras_.end())
                    bad = "extras flag without extras at " + std::to_string(c.col()) + "," + std::to_string(re.row);
                else if (it->second.isBlank())
                    bad = "blank extras kept at " + std::to_string(c.col()) + "," + std::to_string(re.row);
            }
        }
    });
    if (!bad.empty())
        return "cell store: " + bad;
    // With each flagged cell's record found above, equal counts mean no extras record lacks a
    // flagged cell.
    if (withExtras != extras_.size())
        return "cell store: " + std::to_string(extras_.size()) + " extras for " + std::to_string(withExtras) +
               " flagged cells";
    for (const auto &[c, e] : columns_)
        if (e.isBlank())
            return "blank column entry " + std::to_string(c) + " kept";
    err = merges_.check();
    if (!err.empty())
        return "merges: " + err;
    return {};
}

} // namespace grid
