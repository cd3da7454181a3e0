// Structure changes of a workbook: inserting and deleting columns and rows,
// moving and clearing blocks, clearing the workbook.

#include "grid/core/history.h"
#include "grid/core/sheet_editor.h"
#include "grid/core/workbook.h"
#include "grid/core/workbook_ops.h"

#include <algorithm>
#include <functional>

namespace grid {

namespace {

using E = SheetEditor;

// Maps an index to its new place, or -1 when it goes away.
using IndexMap = std::function<int(int)>;

void remapExtras(Sheet &sh, const IndexMap &cols, const IndexMap &rows)
{
    auto &map = E::extrasMap(sh);
    if (map.empty())
        return;
    std::unordered_map<uint64_t, CellExtras> out;
    out.reserve(map.size());
    for (auto &[k, e] : map) {
        int c = cols(E::keyCol(k)), r = rows(E::keyRow(k));
        if (c >= 0 && r >= 0)
            out.emplace(E::key(c, r), std::move(e));
    }
    map = std::move(out);
}

void remapIntMap(std::unordered_map<int, Variant> &map, const IndexMap &f)
{
    std::unordered_map<int, Variant> out;
    for (auto &[k, v] : map) {
        int n = f(k);
        if (n >= 0)
            out.emplace(n, std::move(v));
    }
    map = std::move(out);
}

// New [lo, hi] of a span after inserting `count` at `at` (an area starting
// at `at` moves; one spanning it grows).
std::pair<int, int> spanInserted(int lo, int hi, int at, int count)
{
    return {lo >= at ? lo + count : lo, hi >= at ? hi + count : hi};
}

// New [lo, hi] after deleting at..at+count-1; hi < lo when nothing is left.
std::pair<int, int> spanDeleted(int lo, int hi, int at, int count)
{
    const int end = at + count - 1;
    int nlo = lo < at ? lo : (lo <= end ? at : lo - count);
    int nhi = hi < at ? hi : (hi <= end ? at - 1 : hi - count);
    return {nlo, nhi};
}

void shiftSelection(Sheet &sh, bool columns, const IndexMap &f, int fallback)
{
    for (Rect &r : E::selection(sh)) {
        int &a = columns ? r.col1 : r.row1;
        int &b = columns ? r.col2 : r.row2;
        if (a < 0)
            continue;
        int na = f(a), nb = f(b);
        a = na < 0 ? fallback : na;
        b = nb < 0 ? std::max(a, fallback) : nb;
        if (b < a)
            b = a;
    }
    int &active = columns ? E::activeCol(sh) : E::activeRow(sh);
    int na = f(active);
    active = na < 0 ? std::max(fallback, 0) : na;
}

} // namespace

bool Workbook::insertRows(int s, int at, int count)
{
    return StructureOps::changeSpan(*this, s, false, at, count, true);
}

bool Workbook::deleteRows(int s, int at, int count)
{
    return StructureOps::changeSpan(*this, s, false, at, count, false);
}

bool Workbook::insertColumns(int s, int at, int count)
{
    return StructureOps::changeSpan(*this, s, true, at, count, true);
}

bool Workbook::deleteColumns(int s, int at, int count)
{
    return StructureOps::changeSpan(*this, s, true, at, count, false);
}

void Workbook::rawInsertSpan(int s, bool columns, int at, int count)
{
    StructureOps::rawChangeSpan(*this, s, columns, at, count, true);
}

void Workbook::rawDeleteSpan(int s, bool columns, int at, int count)
{
    StructureOps::rawChangeSpan(*this, s, columns, at, count, false);
}

bool StructureOps::changeSpan(Workbook &wb, int s, bool columns, int at, int count, bool insert)
{
    const int max = columns ? kMaxColumns : kMaxRows;
    if (!wb.validSheet(s) || at < 0 || at >= max || count <= 0)
        return false;
    count = std::min(count, max - at);
    Workbook::Change change(wb);
    if (insert)
        journalSpanInserted(wb, s, columns, at, count);
    else
        journalSpanDeleted(wb, s, columns, at, count);
    rawChangeSpan(wb, s, columns, at, count, insert);
    if (wb.calc_ && !wb.quiet()) {
        const auto axis = columns ? Calculator::Axis::Columns : Calculator::Axis::Rows;
        if (insert)
            wb.calc_->inserted(s, axis, at, count);
        else
            wb.calc_->deleted(s, axis, at, count);
    }
    wb.structureTouched(s);
    return true;
}

void StructureOps::rawChangeSpan(Workbook &wb, int s, bool columns, int at, int count, bool insert)
{
    const int max = columns ? kMaxColumns : kMaxRows;
    Sheet &sh = wb.sheetRef(s);
    // Inserting pushes the last `count` lines off the sheet; deleting takes
    // at..end out and pulls the lines after it up.
    const int limit = max - count;
    const int end = at + count - 1;
    IndexMap moved = insert ? IndexMap([&](int i) { return i >= limit ? -1 : (i >= at ? i + count : i); })
                            : IndexMap([&](int i) { return i < at ? i : (i <= end ? -1 : i - count); });
    IndexMap same = [](int i) { return i; };

    if (columns) {
        E::rows(sh).forRows(0, kMaxRows, [&](RowEntry &re) {
            size_t from = re.lowerBound(insert ? at : end + 1);
            if (insert) {
                re.cells.erase(re.cells.begin() + ptrdiff_t(re.lowerBound(limit)), re.cells.end());
            } else {
                const size_t b = re.lowerBound(at);
                re.cells.erase(re.cells.begin() + ptrdiff_t(b), re.cells.begin() + ptrdiff_t(from));
                from = b;
            }
            const int shift = insert ? count : -count;
            for (size_t i = from; i < re.cells.size(); ++i)
                re.cells[i].setCol(re.cells[i].col() + shift);
        });
        E::rows(sh).compact();
        remapExtras(sh, moved, same);
        std::map<int, ColumnEntry> entries;
        for (auto &[c, e] : E::columns(sh))
            if (int n = moved(c); n >= 0)
                entries.emplace(n, std::move(e));
        E::columns(sh) = std::move(entries);
    } else {
        if (insert) {
            E::rows(sh).eraseRange(limit, kMaxRows);
            E::rows(sh).shift(at, count);
        } else {
            E::rows(sh).eraseRange(at, end);
            E::rows(sh).shift(end + 1, -count);
        }
        remapExtras(sh, same, moved);
        remapIntMap(E::rowTags(sh), moved);
        remapIntMap(E::rowData(sh), moved);
    }

    std::vector<Rect> areas;
    for (Rect a : sh.merges().areas()) {
        int &lo = columns ? a.col1 : a.row1;
        int &hi = columns ? a.col2 : a.row2;
        std::tie(lo, hi) = insert ? spanInserted(lo, hi, at, count) : spanDeleted(lo, hi, at, count);
        if (insert ? hi < max : hi >= lo)
            areas.push_back(a);
    }
    E::merges(sh).assign(std::move(areas));
    shiftSelection(sh, columns, moved, at);
}

void Workbook::clear(int s, const Rect &area, bool contentsOnly)
{
    if (!validSheet(s) || area.empty())
        return;
    Change change(*this);
    journalCells(*this, s, area);
    if (!contentsOnly) {
        journalMerges(*this, s);
        if (area.allColumns() && area.allRows()) {
            journalSheet(*this, s);
            journalColumns(*this, s, 0, kMaxColumns);
            journalRows(*this, s, 0, kMaxRows);
        } else if (area.allRows()) {
            journalColumns(*this, s, area.col1, area.col2);
        } else if (area.allColumns()) {
            journalRows(*this, s, area.row1, area.row2);
        }
    }
    Sheet &sh = sheetRef(s);
    std::vector<std::pair<int, int>> cells;
    sh.forEachCell(area, [&](int c, int r, const Cell &) { cells.emplace_back(c, r); });
    bool structure = false;
    if (contentsOnly) {
        for (auto [c, r] : cells) {
            Cell *cell = E::find(sh, c, r);
            if (!cell || sh.formulaOf(c, r, *cell).size())
                continue;   // formulas stay and keep their last result until recalculated
            cell->clearValue();
            E::prune(sh, c, r);
        }
    } else {
        for (auto [c, r] : cells)
            E::removeCell(sh, c, r);
        if (!area.allColumns() && !area.allRows()) {
            // nothing more: the cells carried all that the block had
        } else if (area.allColumns() && area.allRows()) {
            E::sheetStyle(sh) = 0;
            E::settings(sh).erase(member::UserTag);
            for (auto &[c, e] : E::columns(sh))
                e.style = 0, e.userTag = Variant();
            E::rows(sh).forRows(0, kMaxRows, [](RowEntry &re) { re.style = 0; });
            E::rowTags(sh).clear();
        } else if (area.allRows()) {
            for (int c = area.col1; c <= area.col2 && c < kMaxColumns; ++c) {
                auto it = E::columns(sh).find(c);
                if (it != E::columns(sh).end())
                    it->second.style = 0, it->second.userTag = Variant();
            }
        } else {
            E::rows(sh).forRows(area.row1, area.row2, [](RowEntry &re) { re.style = 0; });
            for (int r = area.row1; r <= area.row2 && r < kMaxRows; ++r)
                E::rowTags(sh).erase(r);
        }
        for (auto it = E::columns(sh).begin(); it != E::columns(sh).end();)
            it = it->second.isBlank() ? E::columns(sh).erase(it) : std::next(it);
        E::rows(sh).compact();
        Rect inside = area;
        if (inside.allColumns())
            inside.col1 = 0, inside.col2 = kMaxColumns;
        if (inside.allRows())
            inside.row1 = 0, inside.row2 = kMaxRows;
        size_t before = sh.merges().areas().size();
        E::merges(sh).removeInside(inside);
        structure = before != sh.merges().areas().size();
    }
    touched(s, area, true);
    if (structure)
        structureTouched(s);
}

void Workbook::clearAll()
{
    sheets_.clear();
    sheets_.push_back(std::make_unique<Sheet>("Лист1"));
    styles_.clear();
    settings_.clear();
    names_.clear();
    active_ = 0;
    modified_ = false;
    clearHistory();
    if (quiet())
        return;
    if (calc_)
        calc_->reset();
    for (ChangeListener *l : listeners_) {
        l->sheetsChanged();
        l->settingsChanged();
    }
}

bool Workbook::moveBlock(int s, const Rect &block, int destCol, int destRow)
{
    if (!validSheet(s) || block.allColumns() || block.allRows() || block.empty() || block.col1 < 0 ||
        block.row1 < 0 || destCol < 0 || destRow < 0)
        return false;
    const int dc = destCol - block.col1, dr = destRow - block.row1;
    if (block.col2 + dc >= kMaxColumns || block.row2 + dr >= kMaxRows || block.col2 >= kMaxColumns ||
        block.row2 >= kMaxRows)
        return false;
    if (dc == 0 && dr == 0)
        return true;
    Sheet &sh = sheetRef(s);
    const Rect dest{block.col1 + dc, block.row1 + dr, block.col2 + dc, block.row2 + dr};
    Change change(*this);
    journalCells(*this, s, block);
    journalCells(*this, s, dest);
    journalMerges(*this, s);

    // Take the source cells out with their extras.
    struct Moved {
        int col, row;
        Cell cell;
        CellExtras extras;
    };
    std::vector<Moved> moved;
    std::vector<std::pair<int, int>> positions;
    sh.forEachCell(block, [&](int c, int r, const Cell &) { positions.emplace_back(c, r); });
    moved.reserve(positions.size());
    for (auto [c, r] : positions) {
        Cell *cell = E::find(sh, c, r);
        Moved m{c + dc, r + dr, std::move(*cell), {}};
        if (m.cell.hasExtras()) {
            auto it = E::extrasMap(sh).find(E::key(c, r));
            if (it != E::extrasMap(sh).end()) {
                m.extras = std::move(it->second);
                E::extrasMap(sh).erase(it);
            }
            m.cell.setHasExtras(false);
        }
        moved.push_back(std::move(m));
        E::removeCell(sh, c, r);   // the record is blank now
    }
    // The destination loses what it held.
    positions.clear();
    sh.forEachCell(dest, [&](int c, int r, const Cell &) { positions.emplace_back(c, r); });
    for (auto [c, r] : positions)
        E::removeCell(sh, c, r);
    for (Moved &m : moved) {
        Cell &target = E::get(sh, m.col, m.row);
        m.cell.setCol(m.col);
        target = std::move(m.cell);
        if (!m.extras.isBlank())
            E::extras(sh, m.col, m.row) = std::move(m.extras);
        E::prune(sh, m.col, m.row);
    }
    // Merged areas inside the block travel; those cut by the block or lying
    // under the destination go.
    std::vector<Rect> areas;
    auto overlaps = [](const Rect &a, const Rect &b) {
        return a.col1 <= b.col2 && b.col1 <= a.col2 && a.row1 <= b.row2 && b.row1 <= a.row2;
    };
    auto inside = [](const Rect &a, const Rect &o) {
        return a.col1 >= o.col1 && a.col2 <= o.col2 && a.row1 >= o.row1 && a.row2 <= o.row2;
    };
    bool mergesChanged = false;
    for (const Rect &a : sh.merges().areas()) {
        if (inside(a, block)) {
            areas.push_back({a.col1 + dc, a.row1 + dr, a.col2 + dc, a.row2 + dr});
            mergesChanged = true;
        } else if (overlaps(a, block) || overlaps(a, dest)) {
            mergesChanged = true;
        } else {
            areas.push_back(a);
        }
    }
    if (mergesChanged)
        E::merges(sh).assign(std::move(areas));
    if (calc_ && !quiet())
        calc_->moved(s, block.col1, block.row1, block.col2, block.row2, destCol, destRow);
    ++E::counter(sh);
    modified_ = true;
    if (!quiet())
        for (ChangeListener *l : listeners_) {
            l->cellsChanged(s, block);
            l->cellsChanged(s, dest);
            if (mergesChanged)
                l->structureChanged(s);
        }
    return true;
}

} // namespace grid

namespace grid {

// A move is an insertion of empty columns (rows) where the span goes, a
// transfer of the span into them, and the deletion of the emptied source.
// Each step leaves the workbook and the calculator consistent, so formula
// references are rewritten by the same rules as for inserts and deletes.
bool Workbook::moveColumns(int s, int from, int count, int to)
{
    return moveSpan(s, true, from, count, to);
}

bool Workbook::moveRows(int s, int from, int count, int to)
{
    return moveSpan(s, false, from, count, to);
}

bool Workbook::moveSpan(int s, bool columns, int from, int count, int to)
{
    const int limit = columns ? kMaxColumns : kMaxRows;
    if (!validSheet(s) || count <= 0 || from < 0 || to < 0 || from > limit - count || to > limit - count)
        return false;
    if (from == to)
        return true;
    Sheet &sh = sheetRef(s);
    // Columns (rows) pushed off the end by the temporary insertion would be lost.
    int lastUsed = -1;
    if (columns) {
        E::rows(sh).forRows(0, kMaxRows, [&](const RowEntry &re) {
            if (!re.cells.empty())
                lastUsed = std::max(lastUsed, re.cells.back().col());
        });
        if (!E::columns(sh).empty())
            lastUsed = std::max(lastUsed, E::columns(sh).rbegin()->first);
    } else {
        lastUsed = E::rows(sh).lastRow();
    }
    if (lastUsed >= limit - count)
        return false;
    // A merged area may not cross an edge of the span or the gap it goes to.
    const int gap = to > from ? to + count : to;   // old index before which the span lands
    auto cut = [&](int edge) {
        for (const Rect &a : sh.merges().areas()) {
            const int lo = columns ? a.col1 : a.row1, hi = columns ? a.col2 : a.row2;
            if (lo < edge && hi >= edge)
                return true;
        }
        return false;
    };
    if (cut(from) || cut(from + count) || cut(gap))
        return false;
    Change change(*this);
    auto removeSpan = [&](int at) {
        if (columns)
            deleteColumns(s, at, count);
        else
            deleteRows(s, at, count);
    };

    auto insertSpan = [&](int at) {
        if (columns)
            insertColumns(s, at, count);
        else
            insertRows(s, at, count);
    };

    // Where there is room, the insertion takes the span and nothing ever
    // lies beyond the sheet's last line.
    if (to > from ? to + 2 * count <= limit : from + 2 * count <= limit) {
        insertSpan(gap);
        const int src = to > from ? from : from + count;
        transferSpan(s, columns, src, count, gap);
        removeSpan(src);
        return true;
    }
    // Near the end there is no such room, but the last `count` lines are
    // empty (checked above). No step may put anything beyond the last line:
    // undoing it would lose what went there.
    if (to < from) {
        // The span reaches into the empty end: only its part before that
        // end has anything to move, into the lines inserted for it.
        insertSpan(to);
        const int part = limit - (from + count);
        if (part > 0)
            transferSpan(s, columns, from + count, part, to);
        removeSpan(from + count);   // cut at the end
        return true;
    }
    const int park = limit - count;
    if (from + count <= park) {
        // Parked in the empty end, the source closed up, then put in place;
        // what lay past the destination is part of the empty end.
        transferSpan(s, columns, from, count, park);
        removeSpan(from);
        transferSpan(s, columns, park - count, count, to);
    } else {
        // The span overlaps the empty end; what lies between it and its
        // place is empty, so the move is a shift of the span alone.
        transferSpan(s, columns, from, count, to);
    }
    return true;
}

void Workbook::transferSpan(int s, bool columns, int src, int count, int dest)
{
    journalTransfer(*this, s, columns, src, count, dest);
    rawTransfer(s, columns, src, count, dest);
    const int end = src + count - 1;
    if (calc_ && !quiet()) {
        if (columns)
            calc_->moved(s, src, 0, end, kMaxRows - 1, dest, 0);
        else
            calc_->moved(s, 0, src, kMaxColumns - 1, end, 0, dest);
    }
    structureTouched(s);
}

void Workbook::rawTransfer(int s, bool columns, int src, int count, int dest)
{
    Sheet &sh = sheetRef(s);
    const int end = src + count - 1, delta = dest - src;
    IndexMap span = [&](int i) { return i >= src && i <= end ? i + delta : i; };
    IndexMap same = [](int i) { return i; };
    if (columns) {
        E::rows(sh).forRows(0, kMaxRows, [&](RowEntry &re) {
            const size_t b = re.lowerBound(src), e = re.lowerBound(end + 1);
            if (b == e)
                return;
            for (size_t i = b; i < e; ++i)
                re.cells[i].setCol(re.cells[i].col() + delta);
            std::stable_sort(re.cells.begin(), re.cells.end(),
                             [](const Cell &x, const Cell &y) { return x.col() < y.col(); });
        });
        std::map<int, ColumnEntry> cols;
        for (auto &[c, e] : E::columns(sh))
            cols.emplace(span(c), std::move(e));
        E::columns(sh) = std::move(cols);
        remapExtras(sh, span, same);
    } else {
        std::vector<RowEntry> moved;
        E::rows(sh).forRows(src, end, [&](RowEntry &re) { moved.push_back(std::move(re)); });
        E::rows(sh).eraseRange(src, end);
        for (RowEntry &re : moved) {
            const int r = re.row + delta;
            RowEntry &target = E::rows(sh).get(r);
            target = std::move(re);
            target.row = r;
        }
        remapExtras(sh, same, span);
        remapIntMap(E::rowTags(sh), span);
        remapIntMap(E::rowData(sh), span);
    }
    std::vector<Rect> areas;
    for (Rect a : sh.merges().areas()) {
        if (columns && a.col1 >= src && a.col2 <= end)
            a.col1 += delta, a.col2 += delta;
        else if (!columns && a.row1 >= src && a.row2 <= end)
            a.row1 += delta, a.row2 += delta;
        areas.push_back(a);
    }
    E::merges(sh).assign(std::move(areas));
    // The selection follows the span.
    for (Rect &r : E::selection(sh)) {
        int &a = columns ? r.col1 : r.row1;
        int &b = columns ? r.col2 : r.row2;
        if (a >= src && b <= end)
            a += delta, b += delta;
    }
    int &active = columns ? E::activeCol(sh) : E::activeRow(sh);
    active = span(active);
}

} // namespace grid
