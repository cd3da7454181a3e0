/*
 * Packs a sheet, column and row into one 64-bit key, and defines the inline lookups over the
 * dependency index. Single cells map to DepRef lists (a formula cell's readers, or cellDeps_ for
 * other cells), and blocks map to per-sheet interval sets: one per column for narrow blocks, plus
 * one wide set. Every lookup checks live(id, gen) before reporting, so entries of an older
 * generation are skipped. The per-cell visitors also delete those entries and lower staleEntries_.
 * A callback receives formula ids and can see the same id more than once, for example when a
 * formula reads a cell both alone and inside a block.
 */
#pragma once
// Private to the formula engine's source files: how a cell is keyed in the
// engine's maps, and the lookups of the dependency index ("which formulas
// read this cell or block?"), which recalculation inlines. The index is kept
// up to date by engine_deps.cpp.

#include "grid/calc/engine.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace grid::calc {

// Cell keys: 12 bits of sheet, 20 bits of column, 32 bits of row.
constexpr int kKeySheets = 1 << 12;
// Columns at or beyond this are not keyable, though a formula's own place may still use columns up
// to it.
constexpr int32_t kKeyColumns = 1 << 20;

inline bool keyable(int sheet, int32_t col, int32_t row)
{
    // Rows need only be non-negative: any int32 row fits in the low 32 bits.
    return sheet >= 0 && sheet < kKeySheets && col >= 0 && col < kKeyColumns && row >= 0;
}
inline uint64_t makeKey(int sheet, int32_t col, int32_t row)
{
    // The sheet goes in bits 52–63, the column in bits 32–51 and the row in bits 0–31. For
    // example, sheet 2, column 3, row 7 gives (2<<52)|(3<<32)|7. The caller must check keyable
    // first, or the fields overlap.
    return (uint64_t(sheet) << 52) | (uint64_t(col) << 32) | uint32_t(row);
}
inline int keySheet(uint64_t k) { return int(k >> 52); }
inline int32_t keyCol(uint64_t k) { return int32_t((k >> 32) & (kKeyColumns - 1)); }
inline int32_t keyRow(uint64_t k) { return int32_t(uint32_t(k)); }

// Rectangles at most this many columns wide are indexed under each column.
constexpr int32_t kNarrow = 4;

// A text without the blanks and line breaks around it.
inline std::string_view trimSpace(std::string_view s)
{
    // Only space, tab, CR and LF are stripped. The result is a view into s, so it is valid only
    // while the text it came from is.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

template <typename F>
void Engine::visitReaders(SmallList<DepRef> &list, F &&f)
{
    // One pass does both jobs: live entries are reported and kept, and dead ones are dropped.
    const size_t gone = list.filter([&](const DepRef &r) {
        if (!live(r.id, r.gen))
            return false;
        f(r.id);
        return true;
    });
    staleEntries_ -= std::min(staleEntries_, gone);
}

template <typename F>
void Engine::visitAreaReaders(uint64_t key, F &&f)
{
    const int sheet = keySheet(key);
    if (size_t(sheet) >= areas_.size() || areas_[size_t(sheet)].entries == 0)
        return;
    SheetAreas &sa = areas_[size_t(sheet)];
    const int32_t col = keyCol(key), row = keyRow(key);
    const auto cit = sa.byColumn.find(col);
    if (cit != sa.byColumn.end()) {
        // Entries in a column's set already cover this column, so only the rows and liveness need
        // checking.
        cit->second.query(row, row, [&](const AreaEntry &e) {
            if (live(e.id, e.gen))
                f(e.id);
        });
    }
    sa.wide.query(row, row, [&](const AreaEntry &e) {
        // The wide set is indexed by rows only, so the column has to be tested here.
        if (col >= e.c1 && col <= e.c2 && live(e.id, e.gen))
            f(e.id);
    });
}

template <typename F>
void Engine::forEachDependent(uint64_t key, F &&f)
{
    // Uses the same list that addDep chose for this key, so the two must agree on whether the cell
    // holds a formula.
    if (const uint32_t *id = formulaAt_.find(key))
        visitReaders(formulas_[*id].readers, f);
    else if (SmallList<DepRef> *list = cellDeps_.find(key))
        visitReaders(*list, f);
    visitAreaReaders(key, f);
}

template <typename F>
void Engine::forEachDependentOf(uint32_t id, F &&f)
{
    visitReaders(formulas_[id].readers, f);
    // The formula's own key picks up the blocks that cover its cell.
    visitAreaReaders(formulas_[id].key, f);
}

template <typename F>
void Engine::forEachDependentOfArea(const Dep &a, F &&f)
{
    if (a.sheet < 0 || a.sheet >= kKeySheets)
        return;
    // Computed in 64 bits, because a whole-sheet block has more cells than an int32 can count.
    const int64_t cells = (int64_t(a.c2) - a.c1 + 1) * (int64_t(a.r2) - a.r1 + 1);
    auto inArea = [&](uint64_t k) {
        return keySheet(k) == a.sheet && keyCol(k) >= a.c1 && keyCol(k) <= a.c2 && keyRow(k) >= a.r1
            && keyRow(k) <= a.r2;
    };
    // Chooses the cheaper way. For example, a 10×10 block is probed cell by cell only if the two
    // maps hold at least 100 keys together; otherwise every key in the maps is scanned and tested
    // against the block.
    if (cells <= int64_t(cellDeps_.size() + formulaAt_.size())) {
        for (int32_t c = a.c1; c <= a.c2; ++c) {
            for (int32_t r = a.r1; r <= a.r2; ++r) {
                if (!keyable(a.sheet, c, r))
                    continue;
                const uint64_t k = makeKey(a.sheet, c, r);
                if (const uint32_t *id = formulaAt_.find(k))
                    visitReaders(formulas_[*id].readers, f);
                else if (SmallList<DepRef> *list = cellDeps_.find(k))
                    visitReaders(*list, f);
            }
        }
    } else {
        cellDeps_.forEach([&](uint64_t k, SmallList<DepRef> &list) {
            if (inArea(k))
                visitReaders(list, f);
        });
        formulaAt_.forEach([&](uint64_t k, uint32_t id) {
            if (inArea(k))
                visitReaders(formulas_[id].readers, f);
        });
    }
    if (size_t(a.sheet) >= areas_.size())
        return;
    SheetAreas &sa = areas_[size_t(a.sheet)];
    // Checks column overlap for the wide set. Per-column hits already lie inside the queried
    // columns. A narrow block spanning several of those columns is reported once per column.
    auto report = [&](const AreaEntry &e) {
        if (e.c1 <= a.c2 && e.c2 >= a.c1 && live(e.id, e.gen))
            f(e.id);
    };
    // Likewise, the code probes each column of the block when that is no more than the number of
    // indexed columns; otherwise it scans the indexed columns.
    if (int64_t(a.c2) - a.c1 + 1 <= int64_t(sa.byColumn.size())) {
        for (int32_t c = a.c1; c <= a.c2; ++c) {
            const auto it = sa.byColumn.find(c);
            if (it != sa.byColumn.end())
                it->second.query(a.r1, a.r2, report);
        }
    } else {
        for (auto &entry : sa.byColumn) {
            if (entry.first >= a.c1 && entry.first <= a.c2)
                entry.second.query(a.r1, a.r2, report);
        }
    }
    sa.wide.query(a.r1, a.r2, report);
}

} // namespace grid::calc
