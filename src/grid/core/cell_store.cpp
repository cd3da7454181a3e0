/*
 * Stores a sheet's cells in three layers. A Cell holds a number, a bool or a text or error string;
 * a RowEntry keeps its cells in a vector sorted by column; a RowStore keeps rows sorted by row
 * number in pages of at most kPageSize entries. Lookups try the last_ row cache first, then the
 * hint_ page, then a binary search over the pages' first rows. Every call that removes or
 * renumbers rows clears last_ before it changes anything, and check() walks the whole structure to
 * confirm the ordering and page-size rules.
 */
#include "grid/core/cell_store.h"

#include <cstdlib>
#include <new>
#include <string>

namespace grid {

// --- Cell --------------------------------------------------------------------

void Cell::freeText()
{
    std::free(str_);
    str_ = nullptr;
}

CellValue Cell::value() const
{
    // Text and error share one layout: a malloc'd block holding a uint32_t length followed by that
    // many bytes, with no terminator. The view returned here points into that block and stays
    // valid only until the cell is changed or freed.
    switch (kind()) {
    case ValueKind::Empty: return {};
    case ValueKind::Number: return CellValue::ofNumber(num_);
    case ValueKind::Bool: return CellValue::ofBool(num_ != 0.0);
    case ValueKind::Text:
    case ValueKind::Error: {
        uint32_t len;
        std::memcpy(&len, str_, sizeof len);
        CellValue v;
        v.kind = kind();
        v.text = std::string_view(str_ + sizeof len, len);
        return v;
    }
    }
    return {};
}

void Cell::setValue(const CellValue &v)
{
    // The new text may point into this cell's own string: copy before release.
    char *fresh = nullptr;
    if (v.kind == ValueKind::Text || v.kind == ValueKind::Error) {
        uint32_t len = uint32_t(v.text.size());
        fresh = static_cast<char *>(std::malloc(sizeof len + len));
        if (!fresh)
            throw std::bad_alloc();
        std::memcpy(fresh, &len, sizeof len);
        if (len)
            std::memcpy(fresh + sizeof len, v.text.data(), len);
    }
    release();
    meta_ = (meta_ & ~kKindMask) | uint32_t(v.kind);
    switch (v.kind) {
    case ValueKind::Empty: break;
    case ValueKind::Number: num_ = v.number; break;
    // Any non-zero number stored as a bool becomes exactly 1.0, so value() reads it back as true.
    case ValueKind::Bool: num_ = v.number != 0.0 ? 1.0 : 0.0; break;
    case ValueKind::Text:
    case ValueKind::Error: str_ = fresh; break;
    }
}

size_t Cell::heapBytes() const
{
    if (!ownsText())
        return 0;
    uint32_t len;
    std::memcpy(&len, str_, sizeof len);
    // The length prefix counts too, so a three-byte text reports 4 + 3 = 7 bytes.
    return sizeof len + len;
}

// --- RowEntry ----------------------------------------------------------------

size_t RowEntry::lowerBound(int col) const
{
    // Cells are kept in strictly increasing column order, which check() verifies, so a binary
    // search finds either the cell or the slot where it belongs.
    auto it = std::lower_bound(cells.begin(), cells.end(), col, [](const Cell &c, int v) { return c.col() < v; });
    return size_t(it - cells.begin());
}

Cell *RowEntry::find(int col)
{
    size_t i = lowerBound(col);
    return i < cells.size() && cells[i].col() == col ? &cells[i] : nullptr;
}

const Cell *RowEntry::find(int col) const
{
    return const_cast<RowEntry *>(this)->find(col);
}

Cell &RowEntry::get(int col)
{
    size_t i = lowerBound(col);
    if (i < cells.size() && cells[i].col() == col)
        return cells[i];
    if (cells.size() == cells.capacity()) {
        // Grow by half (at least 4): rows of ten cells waste little.
        size_t cap = cells.capacity();
        // Capacity grows 0 → 4, 10 → 15 and 20 → 30, instead of letting the vector pick its own
        // growth.
        cells.reserve(cap + std::max<size_t>(4, cap / 2));
    }
    // Inserting at the lower-bound slot keeps the columns sorted.
    return *cells.emplace(cells.begin() + ptrdiff_t(i), col);
}

void RowEntry::erase(int col)
{
    size_t i = lowerBound(col);
    if (i < cells.size() && cells[i].col() == col)
        cells.erase(cells.begin() + ptrdiff_t(i));
}

// --- RowStore ----------------------------------------------------------------

size_t RowStore::pageFor(int row) const
{
    if (pageHolds(hint_, row))
        return hint_;
    // The last page whose first row is <= row (or page 0).
    size_t lo = 0, hi = pages_.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        // Example: with pages starting at rows 0, 100 and 250, row 180 ends with lo = 2 and picks
        // page 1. A row below the first page's first row falls back to page 0.
        if (pages_[mid].front().row <= row)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo == 0 ? 0 : lo - 1;
}

RowEntry *RowStore::search(int row)
{
    if (pages_.empty())
        return nullptr;
    Page &page = pages_[pageFor(row)];
    auto it = std::lower_bound(page.begin(), page.end(), row, [](const RowEntry &e, int r) { return e.row < r; });
    return it != page.end() && it->row == row ? &*it : nullptr;
}

RowEntry *RowStore::find(int row)
{
    if (RowEntry *e = last_.match(row))
        return e;
    RowEntry *e = search(row);
    if (e)
        last_.set(e);
    return e;
}

const RowEntry *RowStore::find(int row) const
{
    if (const RowEntry *e = last_.match(row))
        return e;
    // The const lookup can't refresh last_, so repeated const lookups of the same row search each
    // time.
    return const_cast<RowStore *>(this)->search(row);
}

RowEntry &RowStore::get(int row)
{
    if (RowEntry *e = last_.match(row))
        return *e;
    if (pages_.empty()) {
        pages_.emplace_back();
        pages_.back().reserve(16);
        pages_.back().emplace_back();
        pages_.back().back().row = row;
        last_.set(&pages_.back().back());
        return pages_.back().back();
    }
    size_t p = pageFor(row);
    hint_ = p;
    Page *page = &pages_[p];
    auto it = std::lower_bound(page->begin(), page->end(), row, [](const RowEntry &e, int r) { return e.row < r; });
    if (it != page->end() && it->row == row) {
        last_.set(&*it);
        return *it;
    }
    // Only a page already at kPageSize is split. The halves hold kPageSize/2 and the rest, so the
    // insert below never pushes a page past the limit that check() enforces.
    if (page->size() >= kPageSize) {
        // Split the full page in two halves and retry in the right one.
        Page upper(std::make_move_iterator(page->begin() + kPageSize / 2), std::make_move_iterator(page->end()));
        page->erase(page->begin() + kPageSize / 2, page->end());
        pages_.insert(pages_.begin() + ptrdiff_t(p) + 1, std::move(upper));
        // The new row goes to the upper half when it is at or after that half's first row. This
        // keeps rows ordered across pages.
        if (row >= pages_[p + 1].front().row)
            ++p;
        hint_ = p;
        page = &pages_[p];
        it = std::lower_bound(page->begin(), page->end(), row, [](const RowEntry &e, int r) { return e.row < r; });
    }
    it = page->emplace(it);
    it->row = row;
    last_.set(&*it);
    return *it;
}

void RowStore::erase(int row)
{
    last_.forget();
    if (pages_.empty())
        return;
    size_t p = pageFor(row);
    Page &page = pages_[p];
    auto it = std::lower_bound(page.begin(), page.end(), row, [](const RowEntry &e, int r) { return e.row < r; });
    if (it == page.end() || it->row != row)
        return;
    page.erase(it);
    // Empty pages are dropped because pageFor reads front() of every page, and check() reports
    // them.
    if (page.empty())
        pages_.erase(pages_.begin() + ptrdiff_t(p));
}

void RowStore::shift(int from, int delta)
{
    last_.forget();
    // Row order is kept only when the shifted rows do not land on or below rows that sit before
    // from.
    for (Page &page : pages_)
        for (RowEntry &e : page)
            if (e.row >= from)
                e.row += delta;
}

void RowStore::eraseRange(int r1, int r2)
{
    if (r2 < r1)
        return;
    last_.forget();
    for (Page &page : pages_) {
        auto b = std::lower_bound(page.begin(), page.end(), r1, [](const RowEntry &e, int r) { return e.row < r; });
        // Both bounds are inclusive, so r1..r2 removes rows r1 and r2 themselves. Each page is
        // already sorted, so the range is cut out of each page separately.
        auto e = std::upper_bound(b, page.end(), r2, [](int r, const RowEntry &x) { return r < x.row; });
        page.erase(b, e);
    }
    pages_.erase(std::remove_if(pages_.begin(), pages_.end(), [](const Page &p) { return p.empty(); }), pages_.end());
}

void RowStore::compact()
{
    last_.forget();
    // Blank rows are removed first. Pages they leave empty are dropped in the next step.
    for (Page &page : pages_)
        page.erase(std::remove_if(page.begin(), page.end(), [](const RowEntry &e) { return e.isBlank(); }),
                   page.end());
    pages_.erase(std::remove_if(pages_.begin(), pages_.end(), [](const Page &p) { return p.empty(); }), pages_.end());
}

size_t RowStore::rowCount() const
{
    size_t n = 0;
    for (const Page &p : pages_)
        n += p.size();
    return n;
}

std::string RowStore::check() const
{
    // Returns an empty string when every rule holds, otherwise text naming the first rule broken.
    // The rules are: no empty or oversized page, rows non-negative and strictly increasing across
    // all pages, and columns non-negative and strictly increasing within each row.
    long long prev = -1;
    for (size_t p = 0; p < pages_.size(); ++p) {
        if (pages_[p].empty())
            return "empty page " + std::to_string(p);
        if (pages_[p].size() > kPageSize)
            return "oversized page " + std::to_string(p);
        for (const RowEntry &e : pages_[p]) {
            if (e.row < 0 || e.row <= prev)
                return "row order broken at row " + std::to_string(e.row);
            prev = e.row;
            int prevCol = -1;
            for (const Cell &c : e.cells) {
                if (c.col() < 0 || c.col() <= prevCol)
                    return "cell order broken in row " + std::to_string(e.row) + " at column " +
                           std::to_string(c.col());
                prevCol = c.col();
            }
        }
    }
    return {};
}

} // namespace grid
