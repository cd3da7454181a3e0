#pragma once
// Internal: the undo history of a workbook. Every change the workbook makes
// first hands the history a record of what the change is about to alter (the
// cells of an area, some column or row settings, the sheet's settings, the
// merged areas, a deleted sheet, ...). A record can put that state back; doing
// so it captures what it replaces, which becomes the record that repeats the
// change. Records of one user action form a step; undo applies a step's
// records newest first, redo applies the captured counterparts the same way.
//
// While records are applied nothing else is recorded and the calculator is
// not told of each piece; afterwards it is told of the cells (or reset when
// the step changed more than cells) and the listeners redo everything.

#include "grid/core/sheet.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace grid {

class Workbook;

// Selection and active cell of every sheet, and the active sheet.
struct BookView {
    struct SheetView {
        Rect first;                 // the selection's first block (usually its only one)
        std::vector<Rect> more;     // any further blocks
        int activeCol = 0, activeRow = 0;
    };
    int activeSheet = 0;
    std::vector<SheetView> sheets;
};

class HistoryRecord {
public:
    virtual ~HistoryRecord() = default;
    // Puts back the state this record holds and returns the record that
    // takes that back again.
    virtual std::unique_ptr<HistoryRecord> apply(Workbook &wb) = 0;
    // Memory held (approximately), for the history's budget.
    virtual size_t bytes() const = 0;
    // True for a record of the cells of one area: the calculator then needs
    // to hear of that area only.
    virtual bool cellArea(int &sheet, Rect &area) const
    {
        (void)sheet;
        (void)area;
        return false;
    }
};
using HistoryRecordPtr = std::unique_ptr<HistoryRecord>;

struct HistoryStep {
    uint64_t id = 0;
    std::vector<HistoryRecordPtr> records;   // applied from the back
    size_t bytes = 0;
    BookView before, after;
};

class History {
public:
    static constexpr size_t kDefaultMaxSteps = 100;
    static constexpr size_t kDefaultMaxBytes = size_t(64) << 20;

    bool enabled = false;
    int depth = 0;          // open steps (nested opens join the outer one)
    int paused = 0;
    bool applying = false;
    size_t maxSteps = kDefaultMaxSteps;
    size_t maxBytes = kDefaultMaxBytes;

    std::deque<HistoryStep> undo, redo;   // back: newest
    std::optional<HistoryStep> open;      // the step being recorded
    uint64_t nextId = 1;
    uint64_t base = 0;       // state with every kept step undone
    uint64_t position = 0;   // newest applied step (or base)
    uint64_t saved = 0;      // state last marked saved; 0 when none is kept
    size_t bytes = 0;        // of the kept steps

    bool recording() const { return enabled && depth > 0 && paused == 0 && !applying; }
};

// Records made by the workbook's changes; each does nothing unless the
// history is recording. Areas follow the Rect conventions (-1 for all).
void journalCells(Workbook &wb, int s, const Rect &area);
void journalColumns(Workbook &wb, int s, int c1, int c2);
void journalRows(Workbook &wb, int s, int r1, int r2);   // row settings, tags and data
void journalSheet(Workbook &wb, int s);                  // the sheet's own settings and sizes
void journalMerges(Workbook &wb, int s);
void journalSettings(Workbook &wb);
void journalNames(Workbook &wb);
void journalRename(Workbook &wb, int s);
void journalSheetsInserted(Workbook &wb, int at, int count);
// Before sheets at..at+count-1 are erased: takes them into the history.
void journalSheetsDeleted(Workbook &wb, int at, int count);
void journalSheetsMoved(Workbook &wb, int from, int count, int to);
// Before columns (rows) are inserted: takes what the insertion pushes off
// the end of the sheet.
void journalSpanInserted(Workbook &wb, int s, bool columns, int at, int count);
// Before columns (rows) are deleted: takes their content out of the sheet.
void journalSpanDeleted(Workbook &wb, int s, bool columns, int at, int count);
// Before a span of `count` columns (rows) moves from `from` to the empty
// span at `to`.
void journalTransfer(Workbook &wb, int s, bool columns, int from, int count, int to);

} // namespace grid
