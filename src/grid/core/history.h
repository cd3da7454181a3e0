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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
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

// A view shared by the steps that start or end in it: most steps leave the
// selection as they found it, and consecutive steps then point at one view
// instead of each keeping a copy. Counted without atomic operations: a
// history belongs to one workbook, used by one thread at a time.
class ViewRef {
public:
    ViewRef() = default;
    explicit ViewRef(BookView v) : p_(new Shared{std::move(v), 1, 0})
    {
        for (const auto &sv : p_->view.sheets)
            p_->bytes += sizeof(sv) + sv.more.capacity() * sizeof(Rect);
    }
    ViewRef(const ViewRef &o) : p_(o.p_)
    {
        if (p_)
            ++p_->refs;
    }
    ViewRef(ViewRef &&o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ViewRef &operator=(const ViewRef &o) noexcept
    {
        if (p_ == o.p_)
            return *this;
        if (o.p_)
            ++o.p_->refs;
        reset();
        p_ = o.p_;
        return *this;
    }
    ViewRef &operator=(ViewRef &&o) noexcept
    {
        if (this != &o) {
            reset();
            p_ = o.p_;
            o.p_ = nullptr;
        }
        return *this;
    }
    ~ViewRef() { reset(); }
    void reset()
    {
        if (p_) {
            if (--p_->refs == 0)
                destroy();
            p_ = nullptr;
        }
    }
    explicit operator bool() const { return p_ != nullptr; }
    const BookView &operator*() const { return p_->view; }
    const BookView *operator->() const { return &p_->view; }
    bool operator==(const ViewRef &o) const { return p_ == o.p_; }
    // Memory of the view's sheets (counted with each step that shares it:
    // it is small).
    size_t bytes() const { return p_ ? p_->bytes : 0; }

private:
    struct Shared {
        BookView view;
        size_t refs;
        size_t bytes;
    };
    [[gnu::noinline]] void destroy() { delete p_; }
    Shared *p_ = nullptr;
};

// One cell as it was before a change, or as a redo puts it back.
struct CellSnapshot {
    int sheet = -1;          // -1: holds nothing
    int col = 0, row = 0;
    bool present = false;    // false: there was no cell
    Cell cell;
    std::unique_ptr<CellExtras> extras;

    bool empty() const { return sheet < 0; }
    // A snapshot of no cell holds nothing on the heap: only a present one
    // needs freeing.
    void reset()
    {
        sheet = -1;
        if (present) {
            present = false;
            cell = Cell();
        }
        if (extras)
            extras.reset();
    }
};

struct HistoryStep {
    uint64_t id = 0;
    std::vector<HistoryRecordPtr> records;   // applied from the back
    // A step that changed one cell only (typing, a program writing cell
    // after cell) keeps it here, with no records: such a step allocates
    // nothing and calls nothing virtual.
    CellSnapshot cell;
    size_t bytes = 0;
    // The view the step starts from. An empty slot of the ring may still
    // hold the one of the step it held last.
    ViewRef before;
    ViewRef after;   // empty: the same as before
    // A step of one cell that was not there (so far, while recorded), with
    // no view after: dropping it frees nothing.
    bool plain = false;
};

// The undo steps, oldest first, in a ring of slots: dropping the oldest step
// empties its slot but keeps the capacity of its record list for the step
// that takes the slot next, so a full history recording cell after cell
// allocates no lists. The step being recorded is kept in the slot after the
// newest (`next`) and becomes the newest when it is committed: a finished
// step is not moved anywhere.
class StepRing {
public:
    StepRing() = default;
    StepRing(const StepRing &) = delete;
    StepRing &operator=(const StepRing &) = delete;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    HistoryStep &front() { return *first_; }
    HistoryStep &back() { return (*this)[size_ - 1]; }
    const HistoryStep &back() const { return const_cast<StepRing &>(*this)[size_ - 1]; }
    HistoryStep &operator[](size_t i)
    {
        HistoryStep *p = first_ + i;
        return p >= end_ ? p[-ptrdiff_t(cap_)] : *p;
    }
    // The slot after the newest step (empty unless a step is being
    // recorded in it). Stays where it is until the ring grows, which only
    // next() and push_back() do.
    HistoryStep &next()
    {
        if (!free_)
            grow();
        return *free_;
    }
    // The same slot without growing the ring: null when it is full.
    HistoryStep *free() const { return free_; }
    // The step in `next` becomes the newest.
    void commit()
    {
        ++size_;
        free_ = size_ == cap_ ? nullptr : following(free_);
    }
    // The same, dropping the oldest step at once (a full history) after
    // its slot was emptied (drop).
    void commitDroppingEmptied()
    {
        first_ = following(first_);
        free_ = following(free_);
    }
    // An empty step at the back.
    HistoryStep &push_back()
    {
        HistoryStep &st = next();
        commit();
        return st;
    }
    void pop_front()
    {
        drop(front());
        first_ = following(first_);
        --size_;
        findFree();
    }
    void pop_back()
    {
        release(back());
        --size_;
        findFree();
    }
    void clear()
    {
        while (size_ > 0)
            pop_back();
    }

    static void release(HistoryStep &st)
    {
        drop(st);
        st.before.reset();
    }
    // Empties a slot for reuse, except for the view the step started from:
    // that is small, and the next step in the slot usually starts from the
    // same one (see HistoryStep::before).
    [[gnu::always_inline]] static void drop(HistoryStep &st)
    {
        if (!st.records.empty()) [[unlikely]]
            clearRecords(st);
        if (st.cell.present || st.cell.extras) [[unlikely]]
            clearCell(st);
        st.cell.sheet = -1;
        if (st.after) [[unlikely]]
            st.after.reset();
        st.plain = false;
    }

private:
    [[gnu::noinline]] static void clearRecords(HistoryStep &st) { st.records.clear(); }
    [[gnu::noinline]] static void clearCell(HistoryStep &st) { st.cell.reset(); }
    [[gnu::noinline]] void grow()
    {
        std::vector<HistoryStep> bigger(std::max<size_t>(8, cap_ * 2));
        for (size_t i = 0; i < size_; ++i)
            bigger[i] = std::move((*this)[i]);
        slots_ = std::move(bigger);
        cap_ = slots_.size();
        first_ = slots_.data();
        end_ = first_ + cap_;
        findFree();
    }
    HistoryStep *following(HistoryStep *slot) { return slot + 1 == end_ ? slots_.data() : slot + 1; }
    void findFree() { free_ = size_ < cap_ ? &(*this)[size_] : nullptr; }

    std::vector<HistoryStep> slots_;
    HistoryStep *first_ = nullptr;   // the oldest step's slot
    HistoryStep *end_ = nullptr;     // past the last slot
    HistoryStep *free_ = nullptr;    // the slot after the newest, null when full
    size_t size_ = 0;
    size_t cap_ = 0;
};

class History {
public:
    static constexpr size_t kDefaultMaxSteps = 100;
    static constexpr size_t kDefaultMaxBytes = size_t(64) << 20;

    bool enabled = false;
    int paused = 0;
    bool applying = false;
    size_t maxSteps = kDefaultMaxSteps;
    size_t maxBytes = kDefaultMaxBytes;

    StepRing undo;                   // back: newest
    std::vector<HistoryStep> redo;   // back: the next to redo
    // The step being recorded (in undo.next()) once it has recorded
    // something, else null.
    HistoryStep *open = nullptr;
    // The view captured last, and the active sheet and the sheets' view
    // stamps it was captured with: while they are the same, so is the view
    // (the workbook's step gate notes when they were last found so).
    ViewRef lastView;
    int lastActive = -1;
    std::vector<uint64_t> lastStamps;
    uint64_t nextId = 1;
    uint64_t base = 0;       // state with every kept step undone
    uint64_t position = 0;   // newest applied step (or base)
    uint64_t saved = 0;      // state last marked saved; 0 when none is kept
    size_t bytes = 0;        // of the kept steps

    bool recordable() const { return enabled && paused == 0 && !applying; }
};

// Records made by the workbook's changes; each does nothing unless the
// history is recording. Areas follow the Rect conventions (-1 for all).
void journalCells(Workbook &wb, int s, const Rect &area);
// One cell, c and r in the sheet's bounds, of sheet s (which is sh), while
// the history is recording (Workbook::recording).
void journalCell(Workbook &wb, Sheet &sh, int s, int c, int r);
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
