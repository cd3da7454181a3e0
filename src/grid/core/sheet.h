#pragma once
// One sheet of a workbook: its sparse cells, column and row settings, merged
// areas, page breaks, sheet settings, selection and active cell. Everything
// here is read-only for outside code; changes go through Workbook, which
// tells the calculator and the listeners.

#include "grid/core/cell_store.h"
#include "grid/core/member_ids.h"
#include "grid/core/merge_index.h"
#include "grid/core/style_table.h"

#include <atomic>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace grid {

// Per-column settings; only columns that differ from the defaults have one.
struct ColumnEntry {
    StyleId style = 0;
    double width = -1;          // characters; negative: the sheet's default
    bool hidden = false;
    bool pageBreak = false;
    Variant userTag;            // 374 addressed on the whole column
    Variant data;               // 241 / 262
    bool isBlank() const
    {
        return style == 0 && width < 0 && !hidden && !pageBreak && userTag.isNull() && data.isNull();
    }
};

// Rarely used per-cell data, kept beside the cell records.
struct CellExtras {
    std::string formula;        // stored form, empty when none
    std::string note;           // 318
    std::string userTag;        // 374
    Picture picture;            // 178
    int listIndex = -1;         // 145
    bool isBlank() const
    {
        return formula.empty() && note.empty() && userTag.empty() && picture.empty() && listIndex == -1;
    }
};

class Sheet {
public:
    explicit Sheet(std::string name);

    const std::string &name() const { return name_; }
    const std::string &foldedName() const { return folded_; }   // for comparisons without case
    int colCount() const { return colCount_; }   // maximum column (member 67)
    int rowCount() const { return rowCount_; }   // maximum row (member 68)

    // --- cells ---
    CellValue value(int col, int row) const;
    const Cell *cell(int col, int row) const;
    const CellExtras *extras(int col, int row) const;
    std::string_view formula(int col, int row) const;
    bool hasFormula(int col, int row) const { return !formula(col, row).empty(); }
    // Calls f(int col, int row, const Cell &) for every stored cell inside the
    // area (Rect conventions: -1 for all columns / rows), row by row, in
    // column order. Cost grows with the cells in use, not with the area.
    template <class F>
    void forEachCell(const Rect &area, F &&f) const;
    // Formula of a cell met during forEachCell (cheap when it has none).
    std::string_view formulaOf(int col, int row, const Cell &c) const;
    size_t cellCount() const;
    // Smallest rectangle holding every stored cell; empty Rect when none.
    Rect usedRange() const;
    // A block with whole columns (rows) narrowed to the part in use and its
    // far corner clamped to the sheet's size: what a user command over a
    // selection touches (copying whole columns takes what is in use, not a
    // million empty cells).
    Rect usedPart(const Rect &block) const;

    // --- styles (own settings of each level; 0 = none) ---
    StyleId sheetStyle() const { return sheetStyle_; }
    StyleId columnStyle(int col) const;
    StyleId rowStyle(int row) const;
    StyleId cellStyle(int col, int row) const;

    // --- columns and rows ---
    double defaultColumnWidth() const { return defaultWidth_; }
    double defaultRowHeight() const { return defaultHeight_; }
    double columnWidth(int col) const;      // characters
    double rowHeight(int row) const;        // points
    bool columnHidden(int col) const;
    bool rowHidden(int row) const;
    bool columnBreak(int col) const;
    bool rowBreak(int row) const;
    std::vector<int> columnBreaks() const;
    std::vector<int> rowBreaks() const;
    const std::map<int, ColumnEntry> &columns() const { return columns_; }
    const RowStore &rows() const { return rows_; }
    Variant rowTag(int row) const;
    Variant rowData(int row) const;
    const std::unordered_map<int, Variant> &rowTags() const { return rowTags_; }
    const std::unordered_map<int, Variant> &rowDataMap() const { return rowData_; }
    // Extras of all cells, keyed by position (see keyCol / keyRow).
    const std::unordered_map<uint64_t, CellExtras> &extrasMap() const { return extras_; }
    static int keyCol(uint64_t k) { return int(uint32_t(k)); }
    static int keyRow(uint64_t k) { return int(uint32_t(k >> 32)); }

    // --- merged areas ---
    const MergeIndex &merges() const { return merges_; }

    // --- sheet settings (Sheet-scope members and internal keys) ---
    // The stored value or the member's default.
    Variant setting(MemberId id) const;
    const std::map<MemberId, Variant> &settings() const { return settings_; }

    // --- view state ---
    const std::vector<Rect> &selection() const { return selection_; }
    int activeCol() const { return activeCol_; }
    int activeRow() const { return activeRow_; }
    uint64_t changeCounter() const { return counter_; }
    // Changes whenever the selection or the active cell may have changed;
    // no two sheets (nor a sheet and its copy) ever share a value, so equal
    // stamps mean an unchanged view of the same sheet.
    uint64_t viewStamp() const { return viewStamp_.value; }
    // The stamp the next view change of any sheet will take: while it stays
    // the same, no sheet of any workbook has changed its view, and no sheet
    // was made (those that reorder, drop or swap sheets take a stamp too).
    static uint64_t viewClock() { return ViewStamp::counter.load(std::memory_order_relaxed); }
    // Moves the clock for a change of the view that is no sheet's own (the
    // active sheet, the order of the sheets).
    static void advanceViewClock() { ViewStamp::next(); }

    // Consistency check for tests: cell store, extras table and merge index.
    std::string check() const;

private:
    friend class Workbook;
    friend class SheetEditor;

    static uint64_t key(int col, int row) { return (uint64_t(uint32_t(row)) << 32) | uint32_t(col); }

    std::string name_;
    std::string folded_;
    int colCount_ = 256;
    int rowCount_ = 1000;
    double defaultWidth_ = 8.43;
    double defaultHeight_ = 12.75;
    StyleId sheetStyle_ = 0;
    RowStore rows_;
    std::map<int, ColumnEntry> columns_;
    std::unordered_map<uint64_t, CellExtras> extras_;
    std::unordered_map<int, Variant> rowTags_;
    std::unordered_map<int, Variant> rowData_;
    MergeIndex merges_;
    std::map<MemberId, Variant> settings_;
    std::vector<Rect> selection_{Rect::cell(0, 0)};
    int activeCol_ = 0;
    int activeRow_ = 0;
    uint64_t counter_ = 0;
    struct ViewStamp {
        uint64_t value = next();
        ViewStamp() = default;
        ViewStamp(const ViewStamp &) : value(next()) {}
        ViewStamp &operator=(const ViewStamp &)
        {
            value = next();
            return *this;
        }
        void bump() { value = next(); }
        static uint64_t next() { return counter.fetch_add(1, std::memory_order_relaxed); }
        static inline std::atomic<uint64_t> counter{1};
    };
    ViewStamp viewStamp_;
};

template <class F>
void Sheet::forEachCell(const Rect &area, F &&f) const
{
    if (area.empty())
        return;
    const int r1 = area.allRows() ? 0 : area.row1;
    const int r2 = area.allRows() ? kMaxRows : area.row2;
    const int c1 = area.allColumns() ? 0 : area.col1;
    const int c2 = area.allColumns() ? kMaxColumns : area.col2;
    rows_.forRows(r1, r2, [&](const RowEntry &re) {
        for (size_t i = re.lowerBound(c1); i < re.cells.size(); ++i) {
            const Cell &c = re.cells[i];
            if (c.col() > c2)
                break;
            f(c.col(), re.row, c);
        }
    });
}

} // namespace grid
