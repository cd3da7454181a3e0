/*
 * Keeps a workbook's cells in memory and serves them to the formula engine through the Context
 * interface. Each sheet maps a column index to a vector of entries sorted by row. A lookup
 * therefore does one map search and then a binary search on the row. The private helpers find, at
 * and erase do all cell access: at creates an entry in sorted position, and erase drops a column
 * once it has no entries left. Row and column insertions and deletions take every cell out with
 * takeAll and put each one back at its shifted position. setResult and setFormulaText, which the
 * engine calls, only touch cells that already exist and never create one.
 */
#include "grid/calc/memory_context.h"

#include "grid/calc/text.h"

#include <algorithm>

namespace grid::calc {

MemoryContext::MemoryContext()
{
    // A new context starts with one sheet at index 0, with the header's default bounds of 256
    // columns and 65536 rows.
    addSheet("Лист1");
}

// Appends the sheet and returns its index. Duplicate names are not rejected, and findSheet then
// returns the first match.
int MemoryContext::addSheet(std::string name, int32_t columns, int32_t rows)
{
    sheets_.push_back({std::move(name), columns, rows, {}});
    return int(sheets_.size()) - 1;
}

void MemoryContext::insertSheet(int at, std::string name, int32_t columns, int32_t rows)
{
    // An out-of-range position is clamped rather than rejected. With 2 sheets, at = 7 becomes 2
    // (append) and at = -3 becomes 0.
    at = std::clamp(at, 0, int(sheets_.size()));
    sheets_.insert(sheets_.begin() + at, Sheet{std::move(name), columns, rows, {}});
}

void MemoryContext::removeSheet(int sheet)
{
    // An invalid index is ignored. Later sheets shift down by one, and nothing here adjusts sheet
    // indices held outside this object.
    if (sheet >= 0 && sheet < int(sheets_.size()))
        sheets_.erase(sheets_.begin() + sheet);
}

void MemoryContext::moveSheet(int from, int to)
{
    // Both indices must name existing sheets. Because the erase happens before the insert, `to` is
    // a position in the final order: with A,B,C, moveSheet(0, 2) gives B,C,A.
    if (from < 0 || from >= int(sheets_.size()) || to < 0 || to >= int(sheets_.size()))
        return;
    Sheet s = std::move(sheets_[size_t(from)]);
    sheets_.erase(sheets_.begin() + from);
    sheets_.insert(sheets_.begin() + to, std::move(s));
}

void MemoryContext::renameSheet(int sheet, std::string name)
{
    // Unlike removeSheet, a bad index throws std::out_of_range through vector::at.
    sheets_.at(size_t(sheet)).name = std::move(name);
}

void MemoryContext::setBounds(int sheet, int32_t columns, int32_t rows)
{
    // Only the stored bounds change. Cells already beyond the new bounds stay where they are.
    sheets_.at(size_t(sheet)).columns = columns;
    sheets_.at(size_t(sheet)).rows = rows;
}

// Never creates anything. It returns null for an unknown sheet, a column with no cells, or a row
// with no entry.
const MemoryContext::Cell *MemoryContext::find(int sheet, int32_t col, int32_t row) const
{
    if (sheet < 0 || sheet >= int(sheets_.size()))
        return nullptr;
    const auto &cols = sheets_[size_t(sheet)].cols;
    const auto it = cols.find(col);
    if (it == cols.end())
        return nullptr;
    const Column &c = it->second;
    // Rows in a column are kept sorted, so lower_bound finds the first entry at or below the
    // requested row. The cell matches only if that entry's row is equal.
    const auto e = std::lower_bound(c.begin(), c.end(), row, [](const Entry &x, int32_t r) { return x.row < r; });
    return e != c.end() && e->row == row ? &e->cell : nullptr;
}

MemoryContext::Cell *MemoryContext::find(int sheet, int32_t col, int32_t row)
{
    // Reuses the const lookup. Casting the result back is sound because this overload only runs on
    // a non-const object.
    return const_cast<Cell *>(static_cast<const MemoryContext *>(this)->find(sheet, col, row));
}

MemoryContext::Cell &MemoryContext::at(int sheet, int32_t col, int32_t row)
{
    // operator[] creates an empty column on demand, and sheets_.at throws for a bad sheet. The
    // returned reference stays valid only until that column's vector changes again.
    Column &c = sheets_.at(size_t(sheet)).cols[col];
    auto e = std::lower_bound(c.begin(), c.end(), row, [](const Entry &x, int32_t r) { return x.row < r; });
    if (e == c.end() || e->row != row)
        e = c.insert(e, Entry{row, Cell{}});
    return e->cell;
}

void MemoryContext::erase(int sheet, int32_t col, int32_t row)
{
    if (sheet < 0 || sheet >= int(sheets_.size()))
        return;
    auto &cols = sheets_[size_t(sheet)].cols;
    const auto it = cols.find(col);
    if (it == cols.end())
        return;
    Column &c = it->second;
    const auto e = std::lower_bound(c.begin(), c.end(), row, [](const Entry &x, int32_t r) { return x.row < r; });
    if (e != c.end() && e->row == row)
        c.erase(e);
    // Removing an emptied column keeps the map limited to columns that hold cells, so
    // forEachUsedCell does not walk empty ones.
    if (c.empty())
        cols.erase(it);
}

void MemoryContext::setValue(int sheet, int32_t col, int32_t row, Value v)
{
    // Storing an empty value deletes the whole cell, including any formula, rather than keeping an
    // empty entry.
    if (v.isEmpty()) {
        erase(sheet, col, row);
        return;
    }
    Cell &c = at(sheet, col, row);
    c.value = std::move(v);
    c.formula.clear();
}

void MemoryContext::setFormula(int sheet, int32_t col, int32_t row, std::string text)
{
    Cell &c = at(sheet, col, row);
    c.formula = std::move(text);
    // The value stays empty until the engine writes a result through setResult. The entry is kept
    // because its formula is set.
    c.value = Value();
}

void MemoryContext::clearCell(int sheet, int32_t col, int32_t row)
{
    erase(sheet, col, row);
}

Value MemoryContext::shown(int sheet, int32_t col, int32_t row) const
{
    const Cell *c = find(sheet, col, row);
    return c ? c->value : Value();
}

std::string MemoryContext::formulaText(int sheet, int32_t col, int32_t row) const
{
    const Cell *c = find(sheet, col, row);
    return c ? c->formula : std::string();
}

std::vector<std::pair<std::pair<int32_t, int32_t>, MemoryContext::Cell>> MemoryContext::takeAll(int sheet)
{
    // Pairs are (column, row) and come out in column order, then row order. A bad sheet index
    // throws.
    std::vector<std::pair<std::pair<int32_t, int32_t>, Cell>> all;
    for (auto &[col, column] : sheets_.at(size_t(sheet)).cols) {
        for (Entry &e : column)
            all.push_back({{col, e.row}, std::move(e.cell)});
    }
    // The entries were moved from in the loop above, so they are discarded rather than left as
    // empty cells.
    sheets_[size_t(sheet)].cols.clear();
    return all;
}

void MemoryContext::insertRows(int sheet, int32_t at, int32_t count)
{
    const int32_t limit = sheets_.at(size_t(sheet)).rows;
    for (auto &[pos, cell] : takeAll(sheet)) {
        // The shifted row is computed in 64 bits so that row + count cannot overflow int32. Cells
        // pushed to or past the row limit are dropped. For example, with 65536 rows, at 10 and
        // count 5, a cell in row 65533 would land at 65538 and is lost, while row 3 stays put.
        const int64_t r = pos.second >= at ? int64_t(pos.second) + count : pos.second;
        if (r < limit)
            this->at(sheet, pos.first, int32_t(r)) = std::move(cell);
    }
}

void MemoryContext::deleteRows(int sheet, int32_t at, int32_t count)
{
    for (auto &[pos, cell] : takeAll(sheet)) {
        // Rows in [at, at+count) are deleted and later rows move up by count. For example, with at
        // 2 and count 3, rows 2, 3 and 4 go and row 7 becomes row 4.
        if (pos.second >= at && pos.second < at + count)
            continue;
        this->at(sheet, pos.first, pos.second >= at + count ? pos.second - count : pos.second) = std::move(cell);
    }
}

void MemoryContext::insertColumns(int sheet, int32_t at, int32_t count)
{
    const int32_t limit = sheets_.at(size_t(sheet)).columns;
    for (auto &[pos, cell] : takeAll(sheet)) {
        // This is the same scheme as insertRows, applied to the column index and limited by the
        // sheet's column count.
        const int64_t c = pos.first >= at ? int64_t(pos.first) + count : pos.first;
        if (c < limit)
            this->at(sheet, int32_t(c), pos.second) = std::move(cell);
    }
}

void MemoryContext::deleteColumns(int sheet, int32_t at, int32_t count)
{
    for (auto &[pos, cell] : takeAll(sheet)) {
        if (pos.first >= at && pos.first < at + count)
            continue;
        this->at(sheet, pos.first >= at + count ? pos.first - count : pos.first, pos.second) = std::move(cell);
    }
}

void MemoryContext::moveBlock(int sheet, int32_t c1, int32_t r1, int32_t c2, int32_t r2, int32_t destCol,
                              int32_t destRow)
{
    // The source cells are gathered and removed before anything is written. This way an
    // overlapping destination cannot overwrite a cell that has not been read yet.
    std::vector<std::pair<std::pair<int32_t, int32_t>, Cell>> moving;
    for (int32_t c = c1; c <= c2; ++c) {
        for (int32_t r = r1; r <= r2; ++r) {
            if (Cell *cell = find(sheet, c, r)) {
                moving.push_back({{c, r}, std::move(*cell)});
                // The pointer from find is not used after this erase, which can invalidate it.
                erase(sheet, c, r);
            }
        }
    }
    // Clears the destination rectangle, which has the source's size, so cells there that were not
    // part of the block are dropped. For example, moving B2:C3 (c1=1, r1=1, c2=2, r2=2) to (3,5)
    // sends cell (2,2) to (4,6).
    for (int32_t c = destCol; c <= destCol + (c2 - c1); ++c) {
        for (int32_t r = destRow; r <= destRow + (r2 - r1); ++r)
            erase(sheet, c, r);
    }
    for (auto &[pos, cell] : moving)
        at(sheet, pos.first - c1 + destCol, pos.second - r1 + destRow) = std::move(cell);
}

void MemoryContext::setName(std::string name, std::string value)
{
    // Names match case-insensitively. An update keeps the spelling of the first definition, and
    // new names are appended in order.
    auto it = std::find_if(names_.begin(), names_.end(),
                           [&](const auto &n) { return text::equalNoCase(n.first, name); });
    if (value.empty()) {
        if (it != names_.end())
            names_.erase(it);
        return;
    }
    if (it != names_.end())
        it->second = std::move(value);
    else
        names_.emplace_back(std::move(name), std::move(value));
}

int MemoryContext::findSheet(std::string_view name) const
{
    for (size_t i = 0; i < sheets_.size(); ++i) {
        // Sheet names match case-insensitively, and the first hit wins. The method returns -1 when
        // no sheet matches.
        if (text::equalNoCase(sheets_[i].name, name))
            return int(i);
    }
    return -1;
}

std::string MemoryContext::sheetName(int sheet) const
{
    if (sheet < 0 || sheet >= int(sheets_.size()))
        return std::string();
    return sheets_[size_t(sheet)].name;
}

int32_t MemoryContext::columnCount(int sheet) const
{
    // An unknown sheet reports a size of 1, not 0.
    return sheet >= 0 && sheet < int(sheets_.size()) ? sheets_[size_t(sheet)].columns : 1;
}

int32_t MemoryContext::rowCount(int sheet) const
{
    return sheet >= 0 && sheet < int(sheets_.size()) ? sheets_[size_t(sheet)].rows : 1;
}

Value MemoryContext::cellValue(int sheet, int32_t col, int32_t row) const
{
    const Cell *c = find(sheet, col, row);
    return c ? c->value : Value();
}

void MemoryContext::forEachUsedCell(int sheet, int32_t c1, int32_t r1, int32_t c2, int32_t r2,
                                    CellVisitor visit) const
{
    if (sheet < 0 || sheet >= int(sheets_.size()))
        return;
    const auto &cols = sheets_[size_t(sheet)].cols;
    // map::lower_bound skips columns left of c1 and the row lower_bound skips rows above r1, so
    // only stored cells inside the rectangle are visited. They come column by column, each in
    // ascending row order. A false return from visit ends the whole walk.
    for (auto it = cols.lower_bound(c1); it != cols.end() && it->first <= c2; ++it) {
        const Column &c = it->second;
        auto e = std::lower_bound(c.begin(), c.end(), r1, [](const Entry &x, int32_t r) { return x.row < r; });
        for (; e != c.end() && e->row <= r2; ++e) {
            if (!visit(it->first, e->row, e->cell.value, !e->cell.formula.empty()))
                return;
        }
    }
}

bool MemoryContext::formula(int sheet, int32_t col, int32_t row, std::string &text) const
{
    const Cell *c = find(sheet, col, row);
    // For a cell without a formula this returns false and leaves `text` unchanged.
    if (!c || c->formula.empty())
        return false;
    text = c->formula;
    return true;
}

void MemoryContext::forEachFormula(FunctionRef<void(int, int32_t, int32_t, std::string_view)> visit) const
{
    // Visits sheets in index order, then columns and rows in ascending order.
    for (size_t s = 0; s < sheets_.size(); ++s) {
        for (const auto &[col, column] : sheets_[s].cols) {
            for (const Entry &e : column) {
                if (!e.cell.formula.empty())
                    visit(int(s), col, e.row, e.cell.formula);
            }
        }
    }
}

void MemoryContext::setResult(int sheet, int32_t col, int32_t row, const Value &v)
{
    // Every call is counted, including those for cells that do not exist. Those results are
    // discarded.
    ++resultWrites_;
    if (Cell *c = find(sheet, col, row))
        c->value = v;
}

void MemoryContext::setFormulaText(int sheet, int32_t col, int32_t row, std::string_view text)
{
    // Replaces only the text of an existing formula cell and keeps its current value.
    if (Cell *c = find(sheet, col, row))
        c->formula.assign(text);
}

bool MemoryContext::nameValue(std::string_view name, std::string &text) const
{
    for (const auto &n : names_) {
        if (text::equalNoCase(n.first, name)) {
            text = n.second;
            return true;
        }
    }
    return false;
}

void MemoryContext::forEachName(FunctionRef<void(std::string_view, std::string_view)> visit) const
{
    for (const auto &n : names_)
        visit(n.first, n.second);
}

void MemoryContext::setNameValue(std::string_view name, std::string_view text)
{
    // Empty text removes the name, as setName does.
    setName(std::string(name), std::string(text));
}

} // namespace grid::calc
