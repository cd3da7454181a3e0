#pragma once
// The sparse cell store of one sheet. Rows in use are kept in a paged sorted
// array (pages of at most kPageSize rows, each page sorted, pages in order), so
// finding a row is two binary searches and inserting one costs at most a page
// of moves. Each row holds its cells in a column-sorted vector of 16-byte
// records: column, style id and kind packed into 8 bytes, then either the
// number or a pointer to a length-prefixed UTF-8 string. Rarely used per-cell
// data (formula, note, user tag, picture, list choice) lives in a side table
// keyed by position; a flag bit in the record says whether to look there.
//
// Memory and time grow with the rows and cells in use only.

#include "grid/core/cell_types.h"
#include "grid/core/style_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace grid {

class Cell {
public:
    Cell() = default;
    explicit Cell(int col) : col_(col) {}
    Cell(const Cell &) = delete;
    Cell &operator=(const Cell &) = delete;
    Cell(Cell &&o) noexcept : col_(o.col_), meta_(o.meta_), bits_(o.bits_) { o.meta_ &= ~kKindMask; }
    Cell &operator=(Cell &&o) noexcept
    {
        if (this != &o) {
            release();
            col_ = o.col_;
            meta_ = o.meta_;
            bits_ = o.bits_;
            o.meta_ &= ~kKindMask;
        }
        return *this;
    }
    ~Cell() { release(); }

    int col() const { return col_; }
    void setCol(int c) { col_ = c; }

    ValueKind kind() const { return ValueKind(meta_ & kKindMask); }
    StyleId style() const { return meta_ >> kStyleShift; }
    void setStyle(StyleId s) { meta_ = (meta_ & ((1u << kStyleShift) - 1)) | (s << kStyleShift); }
    bool hasExtras() const { return meta_ & kExtrasBit; }
    void setHasExtras(bool on) { meta_ = on ? (meta_ | kExtrasBit) : (meta_ & ~kExtrasBit); }

    CellValue value() const;
    void setValue(const CellValue &v);
    void clearValue() { release(); meta_ &= ~kKindMask; }

    // A cell with nothing at all can be dropped from the store.
    bool isBlank() const { return kind() == ValueKind::Empty && style() == 0 && !hasExtras(); }
    // Bytes owned outside the record (for memory accounting in tests).
    size_t heapBytes() const;

    static constexpr uint32_t kMaxStyleId = (1u << 28) - 1;

private:
    static constexpr uint32_t kKindMask = 0x7;
    static constexpr uint32_t kExtrasBit = 0x8;
    static constexpr int kStyleShift = 4;

    bool ownsText() const { return kind() == ValueKind::Text || kind() == ValueKind::Error; }
    void release()
    {
        if (ownsText())
            freeText();
        bits_ = 0;
    }
    void freeText();

    int32_t col_ = 0;
    uint32_t meta_ = 0;
    union {
        double num_;
        char *str_;   // [uint32 length][bytes], malloc'ed
        uint64_t bits_ = 0;
    };
};
static_assert(sizeof(Cell) == 16, "cell records are 16 bytes");

// Row flags.
inline constexpr uint8_t kRowHidden = 1;
inline constexpr uint8_t kRowPageBreak = 2;

struct RowEntry {
    int32_t row = 0;
    StyleId style = 0;          // the row's own settings (inherited by its cells)
    double height = -1;         // points; negative: the sheet's default
    uint8_t flags = 0;
    std::vector<Cell> cells;    // sorted by column

    bool isBlank() const { return cells.empty() && style == 0 && height < 0 && flags == 0; }
    Cell *find(int col);
    const Cell *find(int col) const;
    // The cell at `col`, created blank when missing.
    Cell &get(int col);
    void erase(int col);
    // Index of the first cell whose column is >= col.
    size_t lowerBound(int col) const;
};

class RowStore {
public:
    RowEntry *find(int row);   // remembered for the next lookups
    // The row if it is the one last found or created for writing, else null
    // (it may still exist).
    RowEntry *remembered(int row) const { return last_.match(row); }
    const RowEntry *find(int row) const;
    RowEntry &get(int row);   // created when missing
    void erase(int row);

    // Calls f(RowEntry&) for every row in use from r1 to r2 (inclusive), in
    // order. f must not add or remove rows.
    template <class F>
    void forRows(int r1, int r2, F &&f);
    template <class F>
    void forRows(int r1, int r2, F &&f) const;

    // Every row >= from moves by delta (rows pushed below 0 must have been
    // removed first). Keeps order.
    void shift(int from, int delta);
    // Removes the rows r1..r2.
    void eraseRange(int r1, int r2);
    // Drops rows that hold nothing.
    void compact();

    size_t rowCount() const;
    bool empty() const { return pages_.empty(); }
    int firstRow() const { return pages_.empty() ? -1 : pages_.front().front().row; }
    int lastRow() const { return pages_.empty() ? -1 : pages_.back().back().row; }
    void clear()
    {
        last_.forget();
        pages_.clear();
    }

    // Structural check for tests: rows sorted and unique, pages non-empty and
    // ordered, cells of each row sorted and unique. Empty string when sound.
    std::string check() const;

    static constexpr size_t kPageSize = 256;

private:
    using Page = std::vector<RowEntry>;
    // Index of the page that holds `row` or where it would go.
    size_t pageFor(int row) const;
    bool pageHolds(size_t p, int row) const
    {
        return p < pages_.size() && pages_[p].front().row <= row &&
               (p + 1 == pages_.size() || pages_[p + 1].front().row > row);
    }
    // The row last found or created for writing: a write looks its row up
    // several times (the old value for the undo history, the cell's type and
    // style, the cell itself), and the lookups after the first cost a
    // comparison. Read-only lookups use it but never set it, so concurrent
    // readers of a sheet share nothing they write. Every change to the pages
    // forgets it (entries move); a copy or move of the store starts without.
    struct LastRow {
        RowEntry *entry = nullptr;
        int row = -1;
        LastRow() = default;
        LastRow(const LastRow &) {}
        LastRow &operator=(const LastRow &)
        {
            forget();
            return *this;
        }
        void forget()
        {
            entry = nullptr;
            row = -1;
        }
        RowEntry *match(int r) const { return entry && row == r ? entry : nullptr; }
        void set(RowEntry *e)
        {
            entry = e;
            row = e->row;
        }
    };
    RowEntry *search(int row);

    std::vector<Page> pages_;
    // The page of the last row created or found for writing: filling and
    // editing go row after row, so the search usually starts right there.
    size_t hint_ = 0;
    LastRow last_;
};

template <class F>
void RowStore::forRows(int r1, int r2, F &&f)
{
    if (pages_.empty() || r2 < r1)
        return;
    for (size_t p = pageFor(r1); p < pages_.size(); ++p) {
        Page &page = pages_[p];
        auto it = std::lower_bound(page.begin(), page.end(), r1,
                                   [](const RowEntry &e, int r) { return e.row < r; });
        for (; it != page.end(); ++it) {
            if (it->row > r2)
                return;
            f(*it);
        }
    }
}

template <class F>
void RowStore::forRows(int r1, int r2, F &&f) const
{
    const_cast<RowStore *>(this)->forRows(r1, r2, [&](RowEntry &e) { f(static_cast<const RowEntry &>(e)); });
}

} // namespace grid
