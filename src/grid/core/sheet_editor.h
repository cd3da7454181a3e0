#pragma once
// Internal: low-level edits of a sheet's stores shared by the workbook's
// translation units. Keeps the stores compact: blank cells, rows, extras and
// column entries are dropped as soon as they hold nothing.

#include "grid/core/cell_format.h"
#include "grid/core/sheet.h"
#include "grid/core/workbook.h"

namespace grid {

class SheetEditor {
public:
    static Cell *find(Sheet &sh, int c, int r)
    {
        RowEntry *re = sh.rows_.find(r);
        return re ? re->find(c) : nullptr;
    }
    static Cell &get(Sheet &sh, int c, int r) { return sh.rows_.get(r).get(c); }

    // Drops the cell (and its row) when it holds nothing any more.
    static void prune(Sheet &sh, int c, int r)
    {
        RowEntry *re = sh.rows_.find(r);
        if (!re)
            return;
        Cell *cell = re->find(c);
        if (cell && cell->isBlank())
            re->erase(c);
        if (re->isBlank())
            sh.rows_.erase(r);
    }
    static void pruneRow(Sheet &sh, int r)
    {
        RowEntry *re = sh.rows_.find(r);
        if (re && re->isBlank())
            sh.rows_.erase(r);
    }

    static CellExtras &extras(Sheet &sh, int c, int r)
    {
        Cell &cell = get(sh, c, r);
        cell.setHasExtras(true);
        return sh.extras_[Sheet::key(c, r)];
    }
    static CellExtras *findExtras(Sheet &sh, int c, int r)
    {
        auto it = sh.extras_.find(Sheet::key(c, r));
        return it == sh.extras_.end() ? nullptr : &it->second;
    }
    // Drops blank extras and then a blank cell.
    static void pruneExtras(Sheet &sh, int c, int r)
    {
        auto it = sh.extras_.find(Sheet::key(c, r));
        if (it != sh.extras_.end() && it->second.isBlank()) {
            sh.extras_.erase(it);
            if (Cell *cell = find(sh, c, r))
                cell->setHasExtras(false);
        }
        prune(sh, c, r);
    }
    static void removeCell(Sheet &sh, int c, int r)
    {
        RowEntry *re = sh.rows_.find(r);
        if (!re)
            return;
        if (Cell *cell = re->find(c); cell && cell->hasExtras())
            sh.extras_.erase(Sheet::key(c, r));
        re->erase(c);
        if (re->isBlank())
            sh.rows_.erase(r);
    }

    static ColumnEntry &column(Sheet &sh, int c) { return sh.columns_[c]; }
    static void pruneColumn(Sheet &sh, int c)
    {
        auto it = sh.columns_.find(c);
        if (it != sh.columns_.end() && it->second.isBlank())
            sh.columns_.erase(it);
    }

    static RowStore &rows(Sheet &sh) { return sh.rows_; }
    static std::map<int, ColumnEntry> &columns(Sheet &sh) { return sh.columns_; }
    static std::unordered_map<uint64_t, CellExtras> &extrasMap(Sheet &sh) { return sh.extras_; }
    static std::unordered_map<int, Variant> &rowTags(Sheet &sh) { return sh.rowTags_; }
    static std::unordered_map<int, Variant> &rowData(Sheet &sh) { return sh.rowData_; }
    static MergeIndex &merges(Sheet &sh) { return sh.merges_; }
    static StyleId &sheetStyle(Sheet &sh) { return sh.sheetStyle_; }
    static std::map<MemberId, Variant> &settings(Sheet &sh) { return sh.settings_; }
    // After sheets were reordered, dropped or swapped for others: moves the
    // view clock (see Sheet::viewClock).
    static void sheetsRearranged() { Sheet::advanceViewClock(); }
    // Any write access to the view state takes a new view stamp.
    static std::vector<Rect> &selection(Sheet &sh)
    {
        sh.viewStamp_.bump();
        return sh.selection_;
    }
    static int &activeCol(Sheet &sh)
    {
        sh.viewStamp_.bump();
        return sh.activeCol_;
    }
    static int &activeRow(Sheet &sh)
    {
        sh.viewStamp_.bump();
        return sh.activeRow_;
    }
    static int &colCount(Sheet &sh) { return sh.colCount_; }
    static int &rowCount(Sheet &sh) { return sh.rowCount_; }
    static double &defaultWidth(Sheet &sh) { return sh.defaultWidth_; }
    static double &defaultHeight(Sheet &sh) { return sh.defaultHeight_; }
    static void rename(Sheet &sh, std::string name)
    {
        sh.name_ = std::move(name);
        sh.folded_ = foldCase(sh.name_);
    }
    static uint64_t &counter(Sheet &sh) { return sh.counter_; }
    static uint64_t key(int c, int r) { return Sheet::key(c, r); }
    static int keyCol(uint64_t k) { return int(uint32_t(k)); }
    static int keyRow(uint64_t k) { return int(uint32_t(k >> 32)); }

    static Sheet &sheet(Workbook &wb, int s) { return wb.sheetRef(s); }
};

} // namespace grid
