/*
 * Works out where keyboard moves take the active cell on one sheet, reading only the workbook,
 * that sheet and the lock test it was given. The bound helpers (lastCol, navLastCol and their row
 * twins) limit the visible-neighbour walkers, which skip hidden sections. moveBy, moveToEdge,
 * nextCell, afterEnter and coverMerges are built on those walkers. nextUnlockedCell searches row
 * by row, pruning with style lock settings before asking the lock test. The Navigator keeps
 * references to the workbook and the sheet, so it must not outlive them, and none of its methods
 * change them.
 */
#include "grid/widget/grid_navigation.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>
#include <vector>

namespace grid::widget {

Navigator::Navigator(const Workbook &wb, int sheet, LockTest locked)
    : wb_(wb), sh_(wb.sheet(sheet)), locked_(std::move(locked))
{
}

int Navigator::lastCol() const
{
    // A sheet with no columns still reports column 0, so callers always get an index they can use.
    return std::max(0, sh_.colCount() - 1);
}

int Navigator::lastRow() const
{
    return std::max(0, sh_.rowCount() - 1);
}

// With the column (row) restriction on (99, 100), the active cell goes no
// further than one past the last column (row) holding data, so a list can
// grow by one entry at a time but the user does not wander into the void.
int Navigator::navLastCol() const
{
    if (!sh_.setting(member::RestrictCols).toBool())
        return lastCol();
    const Rect used = sh_.usedRange();
    // With data reaching column 4, the limit is min(lastCol, 5). An empty used range gives 0, so
    // only the first column can be reached.
    return std::min(lastCol(), used.empty() ? 0 : used.col2 + 1);
}

int Navigator::navLastRow() const
{
    if (!sh_.setting(member::RestrictRows).toBool())
        return lastRow();
    const Rect used = sh_.usedRange();
    return std::min(lastRow(), used.empty() ? 0 : used.row2 + 1);
}

bool Navigator::hasValue(int c, int r) const
{
    return !sh_.value(c, r).isEmpty();
}

int Navigator::visibleNeighbourCol(int c, int step) const
{
    const int last = navLastCol();
    // The walk moves one step at a time and stops at 0 and at navLastCol, so a step of 1 from -1
    // finds the first visible column. If every column up to the limit is hidden, the walk returns
    // its start, which callers read as no move.
    for (int n = c + step; n >= 0 && n <= last; n += step)
        if (!sh_.columnHidden(n))
            return n;
    return c;
}

int Navigator::visibleNeighbourRow(int r, int step) const
{
    const int last = navLastRow();
    for (int n = r + step; n >= 0 && n <= last; n += step)
        if (!sh_.rowHidden(n))
            return n;
    return r;
}

Rect Navigator::coverMerges(Rect b) const
{
    // Growing the block can pull in further merges that overlap its new edges, so the pass repeats
    // until nothing changes. The guard stops the loop after eight passes.
    for (int guard = 0; guard < 8; ++guard) {
        Rect grown = b;
        for (const Rect &m : sh_.merges().overlapping(b)) {
            grown.col1 = std::min(grown.col1, m.col1);
            grown.row1 = std::min(grown.row1, m.row1);
            grown.col2 = std::max(grown.col2, m.col2);
            grown.row2 = std::max(grown.row2, m.row2);
        }
        if (grown == b)
            break;
        b = grown;
    }
    return b;
}

CellPos Navigator::moveBy(int c, int r, int dc, int dr, bool fromMergeFarSide) const
{
    // Only moves right or down are shifted to the merge's far column or row, so one step lands
    // just outside the merge. Moves up or left start from (c, r) as given.
    if (fromMergeFarSide)
        if (auto m = sh_.merges().find(c, r)) {
            // Step off the far side of a merged area.
            if (dc > 0)
                c = m->col2;
            if (dr > 0)
                r = m->row2;
        }
    // Each pass moves both axes one visible section, so (3, 0) takes three steps over visible
    // columns. An axis that cannot move stays put, because the walker returns its input.
    const int step = std::max(std::abs(dc), std::abs(dr));
    for (int i = 0; i < step; ++i) {
        if (dc)
            c = visibleNeighbourCol(c, dc > 0 ? 1 : -1);
        if (dr)
            r = visibleNeighbourRow(r, dr > 0 ? 1 : -1);
    }
    return {c, r};
}

CellPos Navigator::moveToEdge(int c, int r, int dc, int dr) const
{
    // Returns the next visible cell along (dc, dr), one section away, and whether anything moved.
    // It returns false at the reachable edge, so dc and dr are used here as single steps.
    auto next = [&](int cc, int rr, int &nc, int &nr) {
        nc = dc ? visibleNeighbourCol(cc, dc) : cc;
        nr = dr ? visibleNeighbourRow(rr, dr) : rr;
        return nc != cc || nr != rr;
    };
    int nc, nr;
    if (!next(c, r, nc, nr))
        return {c, r};
    // When both the start and its neighbour are filled, the target is the last filled cell before
    // the first gap.
    if (hasValue(c, r) && hasValue(nc, nr)) {
        // Run to the last filled cell of this block.
        while (hasValue(nc, nr)) {
            c = nc, r = nr;
            if (!next(c, r, nc, nr))
                break;
        }
    } else if (dr != 0) {
        // Jump to the next filled cell in the column, or to the edge.
        int target = dr > 0 ? lastRow() : 0;
        // Only the sheet's stored rows are scanned with forRows, not every row index. The target
        // starts at the sheet's edge and is pulled to the nearest stored row whose cell in column
        // c is not empty.
        const int from = r;
        if (dr > 0)
            sh_.rows().forRows(from + 1, lastRow(), [&](const RowEntry &re) {
                // The first match lowers the target from lastRow. A later row replaces it only
                // when it is nearer, so the order in which rows arrive does not matter.
                if (target == lastRow() || re.row < target)
                    if (const Cell *cell = re.find(c); cell && cell->kind() != ValueKind::Empty)
                        target = std::min(target, re.row);
            });
        else
            sh_.rows().forRows(0, from - 1, [&](const RowEntry &re) {
                if (const Cell *cell = re.find(c); cell && cell->kind() != ValueKind::Empty)
                    target = std::max(target, re.row);
            });
        r = target;
    } else {
        // For a horizontal jump, the walk starts at the neighbour and goes over visible columns
        // until it finds a filled cell. It stops at the reachable edge, where the walker returns
        // its input.
        c = nc;
        while (!hasValue(c, r)) {
            int n = visibleNeighbourCol(c, dc);
            if (n == c)
                break;
            c = n;
        }
    }
    return {c, r};
}

CellPos Navigator::nextCell(int col, int row, bool forward) const
{
    // On a protected workbook the lock-aware search replaces the plain walk. When that search
    // finds nothing (-1), the cursor stays where it is.
    if (wb_.setting(member::Protect).toBool()) {
        CellPos p = nextUnlockedCell(col, row, forward);
        return p.col < 0 ? CellPos{col, row} : p;
    }
    int c = col, r = row;
    // A forward Tab out of a merge continues from the merge's right column, so the next cell lies
    // past the merge.
    if (auto m = sh_.merges().find(c, r); m && forward)
        c = m->col2;
    int n = visibleNeighbourCol(c, forward ? 1 : -1);
    if (n != c)
        return {n, r};
    // Past the end of the row: on to the next (previous) row.
    int nr = visibleNeighbourRow(r, forward ? 1 : -1);
    // When there is no further visible row, the row wraps to 0 going forward, or to the last
    // reachable row going back.
    if (nr == r)
        nr = forward ? 0 : navLastRow();
    // Starting just outside the range makes the walker return the first visible column (or the
    // last, going back). If all columns are hidden, the walker returns that start unchanged and
    // the current column is kept.
    int first = forward ? -1 : navLastCol() + 1;
    int nc = visibleNeighbourCol(first, forward ? 1 : -1);
    if (nc == first)
        nc = c;
    return {nc, nr};
}

CellPos Navigator::nextUnlockedCell(int col, int row, bool forward) const
{
    // Style lookups only narrow which cells are worth testing. The final answer for each candidate
    // comes from usable, and so from locked_.
    const Sheet &sh = sh_;
    const StyleTable &st = wb_.styles();
    auto setsLocked = [&](StyleId id, bool &v) {
        if (const Variant *p = st.find(id, member::Locked)) {
            v = p->toBool();
            return true;
        }
        return false;
    };
    // The sheet style's own Locked value is used when it sets one; otherwise the member's default
    // is used.
    bool sheetLocked = false;
    if (!setsLocked(sh.sheetStyle(), sheetLocked))
        sheetLocked = memberDefault(*findMember(member::Locked)).toBool();
    // Only columns whose own style explicitly sets Locked to false are listed. They are added as
    // candidates in rows that set no lock of their own.
    std::vector<int> unlockedCols;
    for (const auto &[c, e] : sh.columns()) {
        bool v = true;
        if (setsLocked(e.style, v) && !v)
            unlockedCols.push_back(c);
    }
    const int lc = lastCol(), lr = lastRow();
    // A cell is rejected when it is out of range, in a hidden column, or covered by a merge
    // without being the merge's top-left cell. Otherwise the lock test decides.
    auto usable = [&](int c, int r) {
        if (c < 0 || c > lc || sh.columnHidden(c))
            return false;
        if (auto m = sh.merges().find(c, r); m && (m->col1 != c || m->row1 != r))
            return false;
        return !locked_(c, r);
    };
    // First usable column of row r strictly after `from` in the direction.
    auto searchRow = [&](int r, int from) -> int {
        if (sh.rowHidden(r))
            return -1;
        bool rowVal = true;
        const bool rowSets = setsLocked(sh.rowStyle(r), rowVal);
        // A row counts as dense when its own Locked setting is false, or, if it sets none, when
        // the sheet's is false. A dense row is walked column by column. Otherwise only its stored
        // cells, plus the unlocked columns when the row sets nothing, are tested.
        const bool dense = rowSets ? !rowVal : !sheetLocked;
        if (dense) {
            for (int c = forward ? from + 1 : from - 1; c >= 0 && c <= lc; c += forward ? 1 : -1)
                if (usable(c, r))
                    return c;
            return -1;
        }
        std::set<int> cand;
        if (const RowEntry *re = sh.rows().find(r))
            for (const Cell &cell : re->cells)
                cand.insert(cell.col());
        if (!rowSets)
            cand.insert(unlockedCols.begin(), unlockedCols.end());
        if (forward) {
            for (auto it = cand.upper_bound(from); it != cand.end(); ++it)
                if (usable(*it, r))
                    return *it;
        } else {
            // Going back, reverse iteration from lower_bound(from) visits the candidates strictly
            // below from, largest first.
            for (auto it = std::make_reverse_iterator(cand.lower_bound(from)); it != cand.rend(); ++it)
                if (usable(*it, r))
                    return *it;
        }
        return -1;
    };
    // The rest of the starting row, past the current column, is tried first.
    if (int c = searchRow(row, col); c >= 0)
        return {c, row};
    // When the sheet locks by default and no column unlocks, only rows with stored entries are
    // searched.
    const bool sparse = sheetLocked && unlockedCols.empty();
    const int restart = forward ? -1 : lc + 1;
    if (sparse) {
        // Only rows in use can hold an unlocked cell.
        std::vector<int> rowsInUse;
        sh.rows().forRows(0, lr, [&](const RowEntry &re) { rowsInUse.push_back(re.row); });
        auto it = std::upper_bound(rowsInUse.begin(), rowsInUse.end(), row);
        const size_t n = rowsInUse.size();
        // Example with rows in use {2, 5, 9}, row 5, going forward: start is the index of 9, and k
        // = 0..3 visits 9, 2, 5, 9. The extra pass searches row 5 again from its start, which
        // finds cells before col. Going back, k = 0 gives index start-1, the last used row above
        // row.
        size_t start = forward ? size_t(it - rowsInUse.begin())
                               : size_t(std::lower_bound(rowsInUse.begin(), rowsInUse.end(), row) - rowsInUse.begin());
        for (size_t k = 0; k < n + 1 && n > 0; ++k) {
            size_t i = forward ? (start + k) % n : (start + n - 1 - (k % n)) % n;
            if (int c = searchRow(rowsInUse[i], restart); c >= 0)
                return {c, rowsInUse[i]};
        }
        return {-1, -1};
    }
    // Every row is tried in turn, wrapping modulo lr+1. The last try is the starting row, searched
    // from its first column. The double modulo keeps a backward index non-negative: with lr 9, row
    // 0 and k 1, it gives 9.
    for (long long k = 1; k <= (long long)lr + 1; ++k) {
        int r = int(forward ? (row + k) % (lr + 1) : ((row - k) % (lr + 1) + (lr + 1)) % (lr + 1));
        if (int c = searchRow(r, restart); c >= 0)
            return {c, r};
    }
    return {-1, -1};
}

std::optional<CellPos> Navigator::afterEnter(int action, bool back, int c, int r) const
{
    // Here `back` reverses direction: action 1 moves up (dr -1), and with Shift it moves down.
    // Moves 1 to 4 leave a merge by its far side.
    switch (action) {
    case 1: return moveBy(c, r, 0, back ? 1 : -1, true);
    case 2: return moveBy(c, r, 0, back ? -1 : 1, true);
    case 3: return moveBy(c, r, back ? 1 : -1, 0, true);
    case 4: return moveBy(c, r, back ? -1 : 1, 0, true);
    case 5: return nextCell(c, r, !back);
    case 6: return nextCell(c, r, back);
    // The first visible column of the next visible row, or of the previous one with `back`. At the
    // last reachable row, the row stays the same.
    case 8: return CellPos{visibleNeighbourCol(-1, 1), visibleNeighbourRow(r, back ? -1 : 1)};
    default: return std::nullopt;   // 0 none, 7 the same cell
    }
}

CellPos Navigator::rowEnd(int r) const
{
    int c = 0;
    // The last stored cell of the row gives the column, whatever its value. Hidden columns are not
    // skipped here.
    if (const RowEntry *re = sh_.rows().find(r); re && !re->cells.empty())
        c = re->cells.back().col();
    return {c, r};
}

CellPos Navigator::lastUsedCell() const
{
    // The bottom-right corner of the used range, or (0, 0) on an empty sheet.
    const Rect used = sh_.usedRange();
    return used.empty() ? CellPos{0, 0} : CellPos{used.col2, used.row2};
}

} // namespace grid::widget
