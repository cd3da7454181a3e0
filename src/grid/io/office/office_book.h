#pragma once
// The workbook as the office formats see it: sheets of cells with resolved
// formatting ("looks"), merged areas, column widths, row heights, hidden
// columns and rows, frozen panes.
//
// The exporters write from a Book of the workbook's globals and sheet
// structure and read the cells from the workbook as they write them
// (WorkbookCells): no second copy of the cells is made. The importers pass
// the cells on to a fresh workbook as they read them (WorkbookImport), a
// band of rows at a time; that workbook replaces the target's content only
// when the whole file was read without error, so a bad file never leaves a
// half-imported workbook behind.

#include "grid/core/cell_format.h"
#include "grid/core/cell_types.h"
#include "grid/core/variant.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace grid {
class Workbook;
}

namespace grid::office {

inline constexpr uint32_t kNoColor = 0xFFFFFFFFu;

// Resolved formatting of a cell.
struct Look {
    FontSpec font;
    uint32_t fill = kNoColor;        // 0x00BBGGRR or kNoColor
    BorderLine border[4];            // left, right, top, bottom (grid line-style codes)
    int hAlign = -1;                 // -1 general, 0 left, 1 right, 2 centre
    int vAlign = 0;                  // 0 top, 1 bottom, 2 centre
    bool wrap = false;
    int cellType = celltype::Edit;
    int decimals = 2;                // number, currency, percent, scientific
    bool thousands = false;          // number and currency
    std::string currency;            // currency symbol ("" the locale's)
    bool century = true;             // date: four-digit year
    bool seconds = true;             // time: seconds shown
    int diagonal = 0;                // an owner-drawn cell's diagonal line: 1 down, 2 up
    bool operator==(const Look &) const = default;
};

// A text held in one allocation behind one pointer (8 bytes where a string
// takes 32): a workbook of a million cells has a million of these, and
// nearly all of them are empty.
class PackedText {
public:
    PackedText() = default;
    PackedText(std::string_view s) { set(s); }
    PackedText(const PackedText &o) { set(o.view()); }
    PackedText(PackedText &&o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    PackedText &operator=(const PackedText &o)
    {
        if (this != &o)
            set(o.view());
        return *this;
    }
    PackedText &operator=(PackedText &&o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }
    PackedText &operator=(std::string_view s)
    {
        set(s);
        return *this;
    }
    ~PackedText() { std::free(p_); }
    void assign(std::string_view s) { set(s); }
    void clear()
    {
        std::free(p_);
        p_ = nullptr;
    }
    bool empty() const { return p_ == nullptr; }
    std::string_view view() const
    {
        if (!p_)
            return {};
        uint32_t n;
        std::memcpy(&n, p_, sizeof n);
        return {p_ + sizeof n, n};
    }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    friend bool operator==(const PackedText &a, const PackedText &b) { return a.view() == b.view(); }
    friend bool operator==(const PackedText &a, std::string_view b) { return a.view() == b; }

private:
    void set(std::string_view s);
    char *p_ = nullptr;   // 32-bit length, then the characters; null when empty
};

struct BookCell {
    int col = 0, row = 0;
    uint32_t look = 0;               // index into Book::looks
    ValueKind kind = ValueKind::Empty;
    double number = 0;               // numbers, booleans (0/1)
    PackedText text;                 // texts, error texts ("#DIV/0!")
    PackedText formula;              // formula text without "=", empty when none
};

struct BookSheet {
    std::string name;
    std::vector<BookCell> cells;     // row by row, columns ascending
    std::vector<Rect> merges;
    double defaultWidth = 8.43;      // characters
    double defaultHeight = 12.75;    // points
    std::map<int, double> widths;    // column -> characters
    std::map<int, double> heights;   // row -> points
    std::vector<int> hiddenCols, hiddenRows;
    int frozenCols = 0, frozenRows = 0;
    // The last row and column of cells that are not in `cells` (an export
    // reading them from the workbook), -1 when none.
    int cellsLastRow = -1, cellsLastCol = -1;
    // Rows and columns in use (cells, merges, sizes), -1 when none.
    int lastRow() const;
    int lastCol() const;
};

struct Book {
    std::vector<BookSheet> sheets;
    // Workbook-wide defined names: the name and its formula without "=".
    std::vector<std::pair<std::string, std::string>> names;
    std::vector<Look> looks{Look{}};   // index 0: the default look
    int activeSheet = 0;
    uint32_t addLook(const Look &l);   // index of an equal look, added when new

private:
    std::unordered_map<size_t, std::vector<uint32_t>> lookIndex_;
};

// Puts cells in row and column order; of two for the same cell the later wins.
void sortCells(std::vector<BookCell> &cells);

// Merged areas a reader accepts per sheet: their count and the rows they
// span together (the merge index registers an area once per 64 rows).
inline constexpr size_t kMaxMerges = 65536;
inline constexpr size_t kMaxMergedRowBuckets = size_t(1) << 22;
// True when one more area still fits; counts it.
bool acceptMerge(const Rect &area, size_t &count, size_t &buckets);

// Reader limits shared by the importers.
inline constexpr size_t kMaxFileBytes = size_t(512) << 20;
inline constexpr size_t kMaxCells = size_t(50) << 20;
inline constexpr size_t kMaxLooks = 65536;

// A cell as the writers see it; the texts are views into the book or the
// workbook the cells come from.
struct CellView {
    int col = 0, row = 0;
    uint32_t look = 0;
    ValueKind kind = ValueKind::Empty;
    double number = 0;
    std::string_view text;           // texts, error texts
    std::string_view formula;        // without "=", empty when none
};

// The distinct texts of a workbook in the order first seen, for the shared
// string tables of the writers: an open-addressing table of indexes with
// their hashes, so that a text seen before costs one probe and one compare
// (and no allocation). The views must stay valid while the index lives.
class TextIndex {
public:
    // The text's index; `added` tells whether it was new.
    uint32_t add(std::string_view t, bool &added)
    {
        if ((texts_.size() + 1) * 2 > slots_.size())
            grow();
        const uint64_t h = hash(t);
        const uint32_t tag = uint32_t(h >> 32) | 1u;
        for (size_t i = size_t(h) & mask_;; i = (i + 1) & mask_) {
            Slot &sl = slots_[i];
            if (sl.tag == 0) {
                sl.tag = tag;
                sl.index = uint32_t(texts_.size());
                texts_.push_back(t);
                added = true;
                return sl.index;
            }
            if (sl.tag == tag && texts_[sl.index] == t) {
                added = false;
                return sl.index;
            }
        }
    }
    size_t size() const { return texts_.size(); }
    const std::vector<std::string_view> &texts() const { return texts_; }

private:
    // Eight bytes at a time, multiplied and folded: short cell texts hash in
    // a few instructions.
    static uint64_t hash(std::string_view t)
    {
        uint64_t h = 0x9E3779B97F4A7C15ull ^ t.size();
        size_t i = 0;
        for (; i + 8 <= t.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, t.data() + i, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        uint64_t w = 0;
        if (i < t.size())   // (an empty view may have no characters at all)
            std::memcpy(&w, t.data() + i, t.size() - i);
        h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
        return h ^ (h >> 29);
    }
    struct Slot {
        uint32_t tag = 0;   // 0: empty
        uint32_t index = 0;
    };
    void grow()
    {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<size_t>(old.size() * 2, 1024), Slot{});
        mask_ = slots_.size() - 1;
        for (const Slot &sl : old) {
            if (sl.tag == 0)
                continue;
            const uint64_t h = hash(texts_[sl.index]);
            size_t i = size_t(h) & mask_;
            while (slots_[i].tag != 0)
                i = (i + 1) & mask_;
            slots_[i] = sl;
        }
    }
    std::vector<std::string_view> texts_;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

// The cells the writers write, a band of rows at a time. Views stay valid
// while the source lives.
class CellSource {
public:
    virtual ~CellSource() = default;
    // The cells of sheet `s` in rows row1..row2 (inclusive), in row and
    // column order.
    virtual void forEach(size_t s, int row1, int row2, const std::function<void(const CellView &)> &f) const = 0;
};

// The cells of a Book's sheets.
class BookCells : public CellSource {
public:
    explicit BookCells(const Book &book) : book_(book) {}
    void forEach(size_t s, int row1, int row2, const std::function<void(const CellView &)> &f) const override;

private:
    const Book &book_;
};

// Workbook -> export: book() holds the looks, names and every sheet's
// structure (no cells; cellsLastRow and cellsLastCol say where they end),
// and the cells are read from the workbook when a writer asks for them:
// values (number-like cells with numeric texts become numbers, date and
// time cells serials), formulas, looks. The workbook must not change while
// this lives.
class WorkbookCells : public CellSource {
public:
    explicit WorkbookCells(const Workbook &wb);
    ~WorkbookCells() override;
    const Book &book() const { return book_; }
    void forEach(size_t s, int row1, int row2, const std::function<void(const CellView &)> &f) const override;

private:
    struct SheetLooks;
    const Workbook &wb_;
    Book book_;
    std::vector<std::unique_ptr<SheetLooks>> looks_;
};

// The whole export model at once (tests compare books).
Book bookFromWorkbook(const Workbook &wb);

// What a reader hands on while it reads: the cells of the sheet it is
// reading, a band at a time, then each sheet when it is complete. The looks
// the cells use are in the book by then.
class SheetSink {
public:
    virtual ~SheetSink() = default;
    // How many cells a reader gathers before it hands them on; it does so
    // only between two rows.
    virtual size_t bandCells() const = 0;
    // Cells of the `index`-th sheet handed on (counting the sheets the reader
    // passes on), in the file's order; later cells win over earlier ones for
    // the same place. The sink may reorder them; the reader empties them.
    virtual void cells(const Book &book, size_t index, std::vector<BookCell> &cells) = 0;
    // The sheet is complete: its remaining cells (in row and column order)
    // and its structure.
    virtual void sheet(const Book &book, size_t index, const BookSheet &sheet) = 0;
};

// A sheet a reader has completed: handed to the sink, which takes its cells,
// leaving only its name in the book; without a sink the book keeps it whole.
void finishSheet(Book &book, BookSheet &sheet, SheetSink *sink);

// Book -> Workbook through a fresh workbook: cells and sheets go into it as
// the reader hands them on; finish() makes it the target's content. Formulas
// are entered through the target's calculator when it has one; without one
// (or when it refuses them) the cached value stays.
class WorkbookImport : public SheetSink {
public:
    explicit WorkbookImport(size_t bandCells = 16384);
    ~WorkbookImport() override;
    size_t bandCells() const override { return band_; }
    void cells(const Book &book, size_t index, std::vector<BookCell> &cells) override;
    void sheet(const Book &book, size_t index, const BookSheet &sheet) override;
    // The target's content is replaced (a new history starts); call only
    // when the reader succeeded.
    void finish(const Book &book, Workbook &target);

private:
    struct State;
    size_t band_;
    std::unique_ptr<State> d_;
};

// Book -> Workbook: the workbook is cleared and refilled (WorkbookImport).
void applyBook(Workbook &wb, const Book &book);

// Number format codes for a look and back. `code` is an office format code
// such as "0.00", "#,##0.00\ \"₽\"", "dd.mm.yyyy".
std::string formatCodeFor(const Look &l);
void lookFromFormatCode(std::string_view code, Look &l);
// Built-in format codes of the office formats (ids 0..49), "" when unknown.
std::string_view builtinFormatCode(int id);

// Grid line-style code <-> office border style (0 none, 1 thin, 2 medium,
// 3 dashed, 4 dotted, 5 thick, 6 double, 7 hair, 8 medium dashed, 9 dash-dot,
// 10 medium dash-dot, 11 dash-dot-dot, 12 medium dash-dot-dot, 13 slanted).
int officeBorderStyle(int gridStyle);
int gridBorderStyle(int officeStyle);

// Error texts <-> BIFF error codes.
int errorCode(std::string_view text);          // #VALUE! when unknown
std::string_view errorText(int code);          // "" when unknown

// UTF-8 <-> UTF-16 (invalid sequences become U+FFFD).
std::u16string toUtf16(std::string_view s);
std::string toUtf8(std::u16string_view s);
using grid::appendUtf8;   // one code point as UTF-8 (cell_format.h)

} // namespace grid::office
