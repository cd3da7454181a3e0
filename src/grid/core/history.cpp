// The undo history: the records of the workbook's changes and the steps
// they form. See history.h.

#include "grid/core/history.h"

#include "grid/core/sheet_editor.h"
#include "grid/core/workbook.h"

#include <algorithm>
#include <cassert>
#include <iterator>

namespace grid {

// The workbook's private parts the records restore.
struct JournalOps {
    static std::vector<std::unique_ptr<Sheet>> &sheets(Workbook &wb) { return wb.sheets_; }
    static std::map<MemberId, Variant> &settings(Workbook &wb) { return wb.settings_; }
    static std::vector<std::pair<std::string, std::string>> &names(Workbook &wb) { return wb.names_; }
    static auto &active(Workbook &wb) { return wb.active_; }
    static History &history(Workbook &wb) { return *wb.history_; }
    static void setOpen(Workbook &wb, bool open) { wb.steps_.open = open; }
    static bool recording(const Workbook &wb) { return wb.recording(); }
    static Workbook::StepGate &gate(Workbook &wb) { return wb.steps_; }
    static bool viewNoted(const Workbook &wb) { return wb.viewNoted(); }
    // After a change of what decides whether changes are recorded. A step
    // that starts recording while open starts from the view shown now.
    static void updateGate(Workbook &wb)
    {
        wb.steps_.record = wb.history_->recordable();
        if (wb.steps_.record && wb.steps_.depth > 0 && !wb.steps_.open && !wb.viewNoted())
            wb.noteView();
    }
    static void insertSpan(Workbook &wb, int s, bool columns, int at, int count)
    {
        wb.rawInsertSpan(s, columns, at, count);
    }
    static void deleteSpan(Workbook &wb, int s, bool columns, int at, int count)
    {
        wb.rawDeleteSpan(s, columns, at, count);
    }
    static void transfer(Workbook &wb, int s, bool columns, int src, int count, int dest)
    {
        wb.rawTransfer(s, columns, src, count, dest);
    }
    static void moveSheets(Workbook &wb, int from, int count, int to) { wb.rawMoveSheets(from, count, to); }
};

namespace {

using E = SheetEditor;
using J = JournalOps;

// ---------------------------------------------------------------------------
// pieces of a sheet, taken out or copied, and put back

// The bounds an area covers (-1 for all columns / rows).
Rect bounds(const Rect &a)
{
    Rect r = a;
    if (r.allColumns())
        r.col1 = 0, r.col2 = kMaxColumns;
    if (r.allRows())
        r.row1 = 0, r.row2 = kMaxRows;
    return r;
}

Cell cloneCell(const Cell &src)
{
    Cell c(src.col());
    c.setValue(src.value());
    c.setStyle(src.style());
    c.setHasExtras(src.hasExtras());
    return c;
}

size_t extrasBytes(const CellExtras &e)
{
    return sizeof(uint64_t) + sizeof(CellExtras) + e.formula.capacity() + e.note.capacity() +
           e.userTag.capacity() + e.picture.bytes.capacity();
}

size_t variantBytes(const Variant &v)
{
    size_t n = sizeof(Variant);
    if (v.type() == Variant::Type::String)
        n += v.toString().size();
    else if (v.type() == Variant::Type::Picture)
        n += v.toPicture().bytes.size();
    return n;
}

// The cells of an area, in row and column order, flat: 16 bytes a cell and
// 8 a row, plus texts and extras.
struct CellBlock {
    std::vector<Cell> cells;
    std::vector<std::pair<int32_t, uint32_t>> rows;   // row, number of its cells
    std::vector<std::pair<uint64_t, CellExtras>> extras;
    size_t heap = 0;

    size_t bytes() const
    {
        return cells.capacity() * sizeof(Cell) + rows.capacity() * sizeof(rows[0]) + heap;
    }
};

CellBlock copyCells(const Sheet &sh, const Rect &area)
{
    CellBlock b;
    const Rect a = bounds(area);
    sh.rows().forRows(a.row1, a.row2, [&](const RowEntry &re) {
        uint32_t n = 0;
        for (size_t i = re.lowerBound(a.col1); i < re.cells.size() && re.cells[i].col() <= a.col2; ++i) {
            const Cell &c = re.cells[i];
            b.cells.push_back(cloneCell(c));
            b.heap += c.heapBytes();
            if (c.hasExtras())
                if (const CellExtras *ex = sh.extras(c.col(), re.row)) {
                    b.extras.emplace_back(E::key(c.col(), re.row), *ex);
                    b.heap += extrasBytes(*ex);
                }
            ++n;
        }
        if (n)
            b.rows.emplace_back(re.row, n);
    });
    return b;
}

CellBlock takeCells(Sheet &sh, const Rect &area)
{
    CellBlock b;
    const Rect a = bounds(area);
    auto &map = E::extrasMap(sh);
    std::vector<int> blank;
    E::rows(sh).forRows(a.row1, a.row2, [&](RowEntry &re) {
        const size_t first = re.lowerBound(a.col1);
        size_t end = first;
        while (end < re.cells.size() && re.cells[end].col() <= a.col2)
            ++end;
        if (first == end)
            return;
        for (size_t i = first; i < end; ++i) {
            Cell &c = re.cells[i];
            if (c.hasExtras()) {
                auto it = map.find(E::key(c.col(), re.row));
                if (it != map.end()) {
                    b.heap += extrasBytes(it->second);
                    b.extras.emplace_back(it->first, std::move(it->second));
                    map.erase(it);
                }
            }
            b.heap += c.heapBytes();
            b.cells.push_back(std::move(c));
        }
        re.cells.erase(re.cells.begin() + ptrdiff_t(first), re.cells.begin() + ptrdiff_t(end));
        b.rows.emplace_back(re.row, uint32_t(end - first));
        if (re.isBlank())
            blank.push_back(re.row);
    });
    for (int r : blank)
        E::rows(sh).erase(r);
    return b;
}

// Into an area that holds no cells.
void putCells(Sheet &sh, CellBlock &&b)
{
    size_t k = 0;
    for (const auto &[row, n] : b.rows) {
        RowEntry &re = E::rows(sh).get(row);
        const size_t at = re.lowerBound(b.cells[k].col());
        re.cells.insert(re.cells.begin() + ptrdiff_t(at), std::make_move_iterator(b.cells.begin() + ptrdiff_t(k)),
                        std::make_move_iterator(b.cells.begin() + ptrdiff_t(k + n)));
        k += n;
    }
    auto &map = E::extrasMap(sh);
    for (auto &[key, ex] : b.extras)
        map[key] = std::move(ex);
    b = CellBlock();
}

using ColumnList = std::vector<std::pair<int, ColumnEntry>>;

size_t columnsBytes(const ColumnList &l)
{
    size_t n = l.capacity() * sizeof(l[0]);
    for (const auto &[c, e] : l)
        n += variantBytes(e.userTag) + variantBytes(e.data);
    return n;
}

ColumnList copyColumns(const Sheet &sh, int c1, int c2)
{
    ColumnList l;
    for (auto it = sh.columns().lower_bound(c1); it != sh.columns().end() && it->first <= c2; ++it)
        l.emplace_back(*it);
    return l;
}

ColumnList takeColumns(Sheet &sh, int c1, int c2)
{
    ColumnList l;
    auto &map = E::columns(sh);
    auto first = map.lower_bound(c1), it = first;
    for (; it != map.end() && it->first <= c2; ++it)
        l.emplace_back(it->first, std::move(it->second));
    map.erase(first, it);
    return l;
}

void putColumns(Sheet &sh, ColumnList &&l)
{
    auto &map = E::columns(sh);
    for (auto &[c, e] : l)
        map[c] = std::move(e);
    l.clear();
}

// Row settings of a range of rows: style, height and flags of the row
// records, and the rows' tags and data.
struct RowSettings {
    struct Attr {
        int32_t row;
        StyleId style;
        double height;
        uint8_t flags;
    };
    std::vector<Attr> attrs;
    std::vector<std::pair<int, Variant>> tags, data;

    size_t bytes() const
    {
        size_t n = attrs.capacity() * sizeof(Attr) + (tags.capacity() + data.capacity()) * sizeof(tags[0]);
        for (const auto &t : tags)
            n += variantBytes(t.second);
        for (const auto &d : data)
            n += variantBytes(d.second);
        return n;
    }
};

bool hasAttrs(const RowEntry &re)
{
    return re.style != 0 || re.height >= 0 || re.flags != 0;
}

// Entries of a row map inside r1..r2 (looked up one by one when the range is
// the smaller); taken out when `take`.
std::vector<std::pair<int, Variant>> rowMapRange(std::unordered_map<int, Variant> &map, int r1, int r2, bool take)
{
    std::vector<std::pair<int, Variant>> out;
    if (int64_t(r2) - r1 + 1 < int64_t(map.size())) {
        for (int r = r1; r <= r2; ++r)
            if (auto it = map.find(r); it != map.end()) {
                out.emplace_back(it->first, it->second);
                if (take)
                    map.erase(it);
            }
    } else {
        for (auto it = map.begin(); it != map.end();) {
            if (it->first >= r1 && it->first <= r2) {
                out.emplace_back(it->first, it->second);
                if (take) {
                    it = map.erase(it);
                    continue;
                }
            }
            ++it;
        }
    }
    return out;
}

RowSettings rowSettings(Sheet &sh, int r1, int r2, bool take)
{
    RowSettings rs;
    std::vector<int> blank;
    E::rows(sh).forRows(r1, r2, [&](RowEntry &re) {
        if (!hasAttrs(re))
            return;
        rs.attrs.push_back({re.row, re.style, re.height, re.flags});
        if (take) {
            re.style = 0;
            re.height = -1;
            re.flags = 0;
            if (re.isBlank())
                blank.push_back(re.row);
        }
    });
    for (int r : blank)
        E::rows(sh).erase(r);
    rs.tags = rowMapRange(E::rowTags(sh), r1, r2, take);
    rs.data = rowMapRange(E::rowData(sh), r1, r2, take);
    return rs;
}

void putRowSettings(Sheet &sh, RowSettings &&rs)
{
    for (const RowSettings::Attr &a : rs.attrs) {
        RowEntry &re = E::rows(sh).get(a.row);
        re.style = a.style;
        re.height = a.height;
        re.flags = a.flags;
    }
    for (auto &[r, v] : rs.tags)
        E::rowTags(sh)[r] = std::move(v);
    for (auto &[r, v] : rs.data)
        E::rowData(sh)[r] = std::move(v);
    rs = RowSettings();
}

// Selection and active cell of one sheet.
struct SheetSelection {
    std::vector<Rect> blocks;
    int col = 0, row = 0;

    static SheetSelection of(const Sheet &sh) { return {sh.selection(), sh.activeCol(), sh.activeRow()}; }
    void restore(Sheet &sh) const
    {
        E::selection(sh) = blocks;
        E::activeCol(sh) = col;
        E::activeRow(sh) = row;
    }
};

// ---------------------------------------------------------------------------
// records

class CellsRecord : public HistoryRecord {
public:
    CellsRecord(int s, const Rect &area, CellBlock block) : s_(s), area_(area), block_(std::move(block)) {}
    HistoryRecordPtr apply(Workbook &wb) override
    {
        Sheet &sh = E::sheet(wb, s_);
        CellBlock now = takeCells(sh, area_);
        putCells(sh, std::move(block_));
        return std::make_unique<CellsRecord>(s_, area_, std::move(now));
    }
    size_t bytes() const override { return sizeof(*this) + block_.bytes(); }
    bool cellArea(int &sheet, Rect &area) const override
    {
        sheet = s_;
        area = area_;
        return true;
    }

private:
    int s_;
    Rect area_;
    CellBlock block_;
};

// Copies the cell at c, r into `snap` (which notes where it is and holds
// nothing yet) if there is one.
void copyCellAt(CellSnapshot &snap, Sheet &sh, int c, int r)
{
    RowEntry *re = E::rows(sh).find(r);
    const Cell *cell = re ? re->find(c) : nullptr;
    if (!cell)
        return;
    snap.present = true;
    snap.cell = cloneCell(*cell);
    if (cell->hasExtras())
        if (const CellExtras *ex = sh.extras(c, r))
            snap.extras = std::make_unique<CellExtras>(*ex);
}

// Whether the sheet surely has no cell at c, r, known without a search:
// filling a sheet downwards writes past the last row in use, then past the
// last cell of the row written last. The row found for writing is
// remembered, and the change finds it again without a search.
[[gnu::always_inline]] inline bool surelyNoCell(Sheet &sh, int c, int r)
{
    RowStore &rows = E::rows(sh);
    if (const RowEntry *re = rows.remembered(r))
        return re->cells.empty() || re->cells.back().col() < c;
    return r > rows.lastRow();
}

// The same into the cell a step keeps, which is then plain no more if it
// found a cell.
[[gnu::noinline]] void copyCellAt(HistoryStep &step, Sheet &sh, int c, int r)
{
    copyCellAt(step.cell, sh, c, r);
    step.plain = !step.cell.present;
}

// The cell at c, r of sheet s as it is now, copied into `snap`.
inline void snapshotCell(CellSnapshot &snap, Sheet &sh, int s, int c, int r)
{
    snap.sheet = s, snap.col = c, snap.row = r;
    snap.present = false;
    if (!surelyNoCell(sh, c, r))
        copyCellAt(snap, sh, c, r);
}

// Puts the cell `snap` holds into the sheet; `snap` then holds what was there.
void swapCell(Sheet &sh, CellSnapshot &snap)
{
    const int c = snap.col, r = snap.row;
    CellSnapshot now;
    now.sheet = snap.sheet, now.col = c, now.row = r;
    if (RowEntry *re = E::rows(sh).find(r)) {
        if (Cell *cell = re->find(c)) {
            if (cell->hasExtras()) {
                auto &map = E::extrasMap(sh);
                if (auto it = map.find(E::key(c, r)); it != map.end()) {
                    now.extras = std::make_unique<CellExtras>(std::move(it->second));
                    map.erase(it);
                }
            }
            now.cell = std::move(*cell);
            now.present = true;
            re->erase(c);
            if (re->isBlank())
                E::rows(sh).erase(r);
        }
    }
    if (snap.present) {
        E::get(sh, c, r) = std::move(snap.cell);
        if (snap.extras)
            E::extrasMap(sh)[E::key(c, r)] = std::move(*snap.extras);
    }
    snap = std::move(now);
}

size_t snapshotBytes(const CellSnapshot &snap)
{
    return snap.cell.heapBytes() + (snap.extras ? extrasBytes(*snap.extras) : 0);
}

// One cell in a step of several records.
class CellRecord : public HistoryRecord {
public:
    explicit CellRecord(CellSnapshot snap) : snap_(std::move(snap)) {}
    HistoryRecordPtr apply(Workbook &wb) override
    {
        swapCell(E::sheet(wb, snap_.sheet), snap_);
        return std::make_unique<CellRecord>(std::move(snap_));
    }
    size_t bytes() const override { return sizeof(*this) + snapshotBytes(snap_); }
    bool cellArea(int &sheet, Rect &area) const override
    {
        sheet = snap_.sheet;
        area = Rect::cell(snap_.col, snap_.row);
        return true;
    }

private:
    CellSnapshot snap_;
};

class ColumnsRecord : public HistoryRecord {
public:
    ColumnsRecord(int s, int c1, int c2, ColumnList l) : s_(s), c1_(c1), c2_(c2), list_(std::move(l)) {}
    HistoryRecordPtr apply(Workbook &wb) override
    {
        Sheet &sh = E::sheet(wb, s_);
        ColumnList now = takeColumns(sh, c1_, c2_);
        putColumns(sh, std::move(list_));
        return std::make_unique<ColumnsRecord>(s_, c1_, c2_, std::move(now));
    }
    size_t bytes() const override { return sizeof(*this) + columnsBytes(list_); }

private:
    int s_, c1_, c2_;
    ColumnList list_;
};

class RowsRecord : public HistoryRecord {
public:
    RowsRecord(int s, int r1, int r2, RowSettings rs) : s_(s), r1_(r1), r2_(r2), rs_(std::move(rs)) {}
    HistoryRecordPtr apply(Workbook &wb) override
    {
        Sheet &sh = E::sheet(wb, s_);
        RowSettings now = rowSettings(sh, r1_, r2_, true);
        putRowSettings(sh, std::move(rs_));
        return std::make_unique<RowsRecord>(s_, r1_, r2_, std::move(now));
    }
    size_t bytes() const override { return sizeof(*this) + rs_.bytes(); }

private:
    int s_, r1_, r2_;
    RowSettings rs_;
};

// The sheet's own settings, default sizes and dimensions.
class SheetRecord : public HistoryRecord {
public:
    explicit SheetRecord(int s, Sheet &sh)
        : s_(s), style_(sh.sheetStyle()), settings_(sh.settings()), width_(sh.defaultColumnWidth()),
          height_(sh.defaultRowHeight()), cols_(sh.colCount()), rows_(sh.rowCount())
    {
    }
    HistoryRecordPtr apply(Workbook &wb) override
    {
        Sheet &sh = E::sheet(wb, s_);
        auto now = std::make_unique<SheetRecord>(s_, sh);
        E::sheetStyle(sh) = style_;
        E::settings(sh) = std::move(settings_);
        E::defaultWidth(sh) = width_;
        E::defaultHeight(sh) = height_;
        E::colCount(sh) = cols_;
        E::rowCount(sh) = rows_;
        return now;
    }
    size_t bytes() const override
    {
        size_t n = sizeof(*this);
        for (const auto &[m, v] : settings_)
            n += 32 + variantBytes(v);
        return n;
    }

private:
    int s_;
    StyleId style_;
    std::map<MemberId, Variant> settings_;
    double width_, height_;
    int cols_, rows_;
};

class MergesRecord : public HistoryRecord {
public:
    MergesRecord(int s, std::vector<Rect> areas) : s_(s), areas_(std::move(areas)) {}
    HistoryRecordPtr apply(Workbook &wb) override
    {
        Sheet &sh = E::sheet(wb, s_);
        auto now = std::make_unique<MergesRecord>(s_, sh.merges().areas());
        E::merges(sh).assign(std::move(areas_));
        return now;
    }
    size_t bytes() const override { return sizeof(*this) + areas_.capacity() * sizeof(Rect); }

private:
    int s_;
    std::vector<Rect> areas_;
};

class SettingsRecord : public HistoryRecord {
public:
    explicit SettingsRecord(std::map<MemberId, Variant> m) : map_(std::move(m)) {}
    HistoryRecordPtr apply(Workbook &wb) override
    {
        auto now = std::make_unique<SettingsRecord>(std::move(J::settings(wb)));
        J::settings(wb) = std::move(map_);
        return now;
    }
    size_t bytes() const override
    {
        size_t n = sizeof(*this);
        for (const auto &[m, v] : map_)
            n += 32 + variantBytes(v);
        return n;
    }

private:
    std::map<MemberId, Variant> map_;
};

class NamesRecord : public HistoryRecord {
public:
    using List = std::vector<std::pair<std::string, std::string>>;
    explicit NamesRecord(List l) : list_(std::move(l)) {}
    HistoryRecordPtr apply(Workbook &wb) override
    {
        auto now = std::make_unique<NamesRecord>(std::move(J::names(wb)));
        J::names(wb) = std::move(list_);
        return now;
    }
    size_t bytes() const override
    {
        size_t n = sizeof(*this) + list_.capacity() * sizeof(list_[0]);
        for (const auto &[a, b] : list_)
            n += a.capacity() + b.capacity();
        return n;
    }

private:
    List list_;
};

class RenameRecord : public HistoryRecord {
public:
    RenameRecord(int s, std::string name) : s_(s), name_(std::move(name)) {}
    HistoryRecordPtr apply(Workbook &wb) override
    {
        Sheet &sh = E::sheet(wb, s_);
        auto now = std::make_unique<RenameRecord>(s_, sh.name());
        E::rename(sh, std::move(name_));
        return now;
    }
    size_t bytes() const override { return sizeof(*this) + name_.capacity(); }

private:
    int s_;
    std::string name_;
};

size_t sheetBytes(const Sheet &sh)
{
    size_t n = sizeof(Sheet) + sh.cellCount() * sizeof(Cell) + sh.rows().rowCount() * sizeof(RowEntry) +
               sh.columns().size() * (sizeof(ColumnEntry) + 32) + sh.merges().areas().size() * sizeof(Rect) * 2;
    sh.forEachCell(Rect::wholeSheet(), [&](int, int, const Cell &c) { n += c.heapBytes(); });
    for (const auto &[k, e] : sh.extrasMap())
        n += extrasBytes(e) + 16;
    return n;
}

class SheetsDeletedRecord;

// Sheets at..at+count-1 were inserted; applying takes them out again.
class SheetsInsertedRecord : public HistoryRecord {
public:
    SheetsInsertedRecord(int at, int count, int active) : at_(at), count_(count), active_(active) {}
    HistoryRecordPtr apply(Workbook &wb) override;
    size_t bytes() const override { return sizeof(*this); }

private:
    int at_, count_, active_;
};

// Sheets that were deleted at `at`; applying puts them back.
class SheetsDeletedRecord : public HistoryRecord {
public:
    SheetsDeletedRecord(int at, std::vector<std::unique_ptr<Sheet>> sheets, int active)
        : at_(at), sheets_(std::move(sheets)), active_(active)
    {
        for (const auto &sh : sheets_)
            bytes_ += sheetBytes(*sh);
    }
    HistoryRecordPtr apply(Workbook &wb) override
    {
        auto &list = J::sheets(wb);
        const int now = J::active(wb);
        const int count = int(sheets_.size());
        list.insert(list.begin() + at_, std::make_move_iterator(sheets_.begin()),
                    std::make_move_iterator(sheets_.end()));
        sheets_.clear();
        E::sheetsRearranged();
        J::active(wb) = active_;
        return std::make_unique<SheetsInsertedRecord>(at_, count, now);
    }
    size_t bytes() const override { return sizeof(*this) + bytes_; }

private:
    int at_;
    std::vector<std::unique_ptr<Sheet>> sheets_;
    int active_;
    size_t bytes_ = 0;
};

HistoryRecordPtr SheetsInsertedRecord::apply(Workbook &wb)
{
    auto &list = J::sheets(wb);
    const int now = J::active(wb);
    std::vector<std::unique_ptr<Sheet>> taken(std::make_move_iterator(list.begin() + at_),
                                              std::make_move_iterator(list.begin() + at_ + count_));
    list.erase(list.begin() + at_, list.begin() + at_ + count_);
    E::sheetsRearranged();
    J::active(wb) = active_;
    return std::make_unique<SheetsDeletedRecord>(at_, std::move(taken), now);
}

// The block of sheets now at `b` came from `a`; applying moves it back.
class SheetsMovedRecord : public HistoryRecord {
public:
    SheetsMovedRecord(int a, int count, int b) : a_(a), count_(count), b_(b) {}
    HistoryRecordPtr apply(Workbook &wb) override
    {
        J::moveSheets(wb, b_, count_, a_);
        return std::make_unique<SheetsMovedRecord>(b_, count_, a_);
    }
    size_t bytes() const override { return sizeof(*this); }

private:
    int a_, count_, b_;
};

// What a span of columns (rows) holds: cells with extras, and the columns'
// entries or the rows' settings.
struct SpanContent {
    CellBlock cells;
    ColumnList columns;
    RowSettings rows;

    size_t bytes() const { return cells.bytes() + columnsBytes(columns) + rows.bytes(); }
};

SpanContent takeSpan(Sheet &sh, bool columns, int lo, int hi)
{
    SpanContent c;
    if (columns) {
        c.cells = takeCells(sh, Rect::columns(lo, hi));
        c.columns = takeColumns(sh, lo, hi);
    } else {
        c.cells = takeCells(sh, Rect::rows(lo, hi));
        c.rows = rowSettings(sh, lo, hi, true);
    }
    return c;
}

void putSpan(Sheet &sh, SpanContent &&c)
{
    putCells(sh, std::move(c.cells));
    putColumns(sh, std::move(c.columns));
    putRowSettings(sh, std::move(c.rows));
}

// Columns (rows) at..at+count-1 were inserted (`inserted`, the content is
// what fell off the end) or deleted (the content is what they held). The
// merged areas and the selection are those from before the change.
class SpanRecord : public HistoryRecord {
public:
    SpanRecord(int s, bool columns, bool inserted, int at, int count, SpanContent content, std::vector<Rect> merges,
               SheetSelection sel)
        : s_(s), columns_(columns), inserted_(inserted), at_(at), count_(count), content_(std::move(content)),
          merges_(std::move(merges)), sel_(std::move(sel))
    {
    }
    HistoryRecordPtr apply(Workbook &wb) override
    {
        Sheet &sh = E::sheet(wb, s_);
        std::vector<Rect> nowMerges = sh.merges().areas();
        SheetSelection nowSel = SheetSelection::of(sh);
        const int end = columns_ ? kMaxColumns : kMaxRows;
        SpanContent other;
        if (inserted_) {
            other = takeSpan(sh, columns_, at_, at_ + count_ - 1);
            J::deleteSpan(wb, s_, columns_, at_, count_);
        } else {
            other = takeSpan(sh, columns_, end - count_, end - 1);
            J::insertSpan(wb, s_, columns_, at_, count_);
        }
        putSpan(sh, std::move(content_));
        E::merges(sh).assign(std::move(merges_));
        sel_.restore(sh);
        return std::make_unique<SpanRecord>(s_, columns_, !inserted_, at_, count_, std::move(other),
                                            std::move(nowMerges), std::move(nowSel));
    }
    size_t bytes() const override
    {
        return sizeof(*this) + content_.bytes() + merges_.capacity() * sizeof(Rect) +
               sel_.blocks.capacity() * sizeof(Rect);
    }

private:
    int s_;
    bool columns_, inserted_;
    int at_, count_;
    SpanContent content_;
    std::vector<Rect> merges_;
    SheetSelection sel_;
};

// The span now at `b` came from the empty span at `a`; applying moves it back.
class TransferRecord : public HistoryRecord {
public:
    TransferRecord(int s, bool columns, int a, int count, int b, std::vector<Rect> merges, SheetSelection sel)
        : s_(s), columns_(columns), a_(a), count_(count), b_(b), merges_(std::move(merges)), sel_(std::move(sel))
    {
    }
    HistoryRecordPtr apply(Workbook &wb) override
    {
        Sheet &sh = E::sheet(wb, s_);
        std::vector<Rect> nowMerges = sh.merges().areas();
        SheetSelection nowSel = SheetSelection::of(sh);
        J::transfer(wb, s_, columns_, b_, count_, a_);
        E::merges(sh).assign(std::move(merges_));
        sel_.restore(sh);
        return std::make_unique<TransferRecord>(s_, columns_, b_, count_, a_, std::move(nowMerges),
                                                std::move(nowSel));
    }
    size_t bytes() const override
    {
        return sizeof(*this) + merges_.capacity() * sizeof(Rect) + sel_.blocks.capacity() * sizeof(Rect);
    }

private:
    int s_;
    bool columns_;
    int a_, count_, b_;
    std::vector<Rect> merges_;
    SheetSelection sel_;
};

// ---------------------------------------------------------------------------

BookView captureView(const Workbook &wb)
{
    BookView v;
    v.activeSheet = wb.activeSheet();
    v.sheets.reserve(size_t(wb.sheetCount()));
    for (int s = 0; s < wb.sheetCount(); ++s) {
        const Sheet &sh = wb.sheet(s);
        const std::vector<Rect> &sel = sh.selection();
        BookView::SheetView sv;
        sv.first = sel.empty() ? Rect::cell(sh.activeCol(), sh.activeRow()) : sel.front();
        if (sel.size() > 1)
            sv.more.assign(sel.begin() + 1, sel.end());
        sv.activeCol = sh.activeCol();
        sv.activeRow = sh.activeRow();
        v.sheets.push_back(std::move(sv));
    }
    return v;
}

// Notes that the workbook shows the view `h.lastView` now.
void noteShown(Workbook &wb)
{
    J::gate(wb).viewClock = Sheet::viewClock();
}

// Notes the view stamps the view `h.lastView` was captured with.
void rememberStamps(Workbook &wb, History &h)
{
    const auto &sheets = J::sheets(wb);
    h.lastActive = J::active(wb);
    h.lastStamps.resize(sheets.size());
    for (size_t s = 0; s < sheets.size(); ++s)
        h.lastStamps[s] = sheets[s]->viewStamp();
    noteShown(wb);
}

// Whether the workbook still shows the view captured last: the same active
// sheet and the same view stamps (every change of a selection or active
// cell takes a new stamp; a sheet added, removed or replaced brings its own).
[[gnu::noinline]] bool comparesToLastView(Workbook &wb, History &h)
{
    const auto &sheets = J::sheets(wb);
    if (!h.lastView || J::active(wb) != h.lastActive || sheets.size() != h.lastStamps.size())
        return false;
    for (size_t s = 0; s < sheets.size(); ++s)
        if (sheets[s]->viewStamp() != h.lastStamps[s])
            return false;
    noteShown(wb);
    return true;
}

// The same, at once while the view clock is the one noted when the view
// was last found shown.
inline bool showsLastView(Workbook &wb, History &h)
{
    return J::viewNoted(wb) || comparesToLastView(wb, h);
}

// A fresh capture of the view the workbook shows, kept as the last one.
[[gnu::noinline]] const ViewRef &captureViewNow(Workbook &wb)
{
    History &h = J::history(wb);
    h.lastView = ViewRef(captureView(wb));
    rememberStamps(wb, h);
    return h.lastView;
}

// The view the workbook shows now: the one captured last while it still
// holds, else a fresh capture.
inline const ViewRef &viewNow(Workbook &wb)
{
    History &h = J::history(wb);
    if (showsLastView(wb, h)) [[likely]]
        return h.lastView;
    return captureViewNow(wb);
}

void restoreView(Workbook &wb, const BookView &v)
{
    const size_t n = std::min(size_t(wb.sheetCount()), v.sheets.size());
    for (size_t s = 0; s < n; ++s) {
        Sheet &sh = E::sheet(wb, int(s));
        std::vector<Rect> &sel = E::selection(sh);
        sel.assign(1, v.sheets[s].first);
        sel.insert(sel.end(), v.sheets[s].more.begin(), v.sheets[s].more.end());
        E::activeCol(sh) = v.sheets[s].activeCol;
        E::activeRow(sh) = v.sheets[s].activeRow;
    }
    if (wb.validSheet(v.activeSheet))
        J::active(wb) = v.activeSheet;
}

// The slot of the step being recorded, taken at its first record: a step
// that records nothing takes none. It starts from the view noted when the
// step was opened (see Workbook::beginStep): nothing captures another one
// while a step is open. The slot usually still holds that view from the
// step it held last.
[[gnu::always_inline]] inline HistoryStep &openSlot(Workbook &wb, History &h)
{
    if (h.open) [[likely]]
        return *h.open;
    HistoryStep &st = h.undo.next();
    h.open = &st;
    J::setOpen(wb, true);
    if (!(st.before == h.lastView)) [[unlikely]]
        st.before = h.lastView;
    return st;
}

void add(Workbook &wb, HistoryRecordPtr r)
{
    History &h = J::history(wb);
    HistoryStep &open = openSlot(wb, h);
    open.plain = false;
    // A cell kept in the step itself was its first change: it becomes the
    // first record.
    if (!open.cell.empty()) {
        open.records.push_back(std::make_unique<CellRecord>(std::move(open.cell)));
        open.cell.reset();
    }
    open.records.push_back(std::move(r));
}

// Drops the oldest steps beyond the limits (the newest stays, whatever its
// size).
[[gnu::noinline]] void dropOldest(History &h)
{
    while (h.undo.size() > h.maxSteps || (h.bytes > h.maxBytes && h.undo.size() > 1)) {
        HistoryStep &oldest = h.undo.front();
        h.bytes -= oldest.bytes;
        h.base = oldest.id;
        h.undo.pop_front();
    }
}

// A new step drops what could be redone.
[[gnu::noinline]] void dropRedo(History &h)
{
    for (const HistoryStep &st : h.redo)
        h.bytes -= st.bytes;
    h.redo.clear();
}

inline void trim(History &h)
{
    if (h.undo.size() > h.maxSteps || h.bytes > h.maxBytes) [[unlikely]]
        dropOldest(h);
}

bool recording(Workbook &wb)
{
    return J::recording(wb);
}

inline size_t stepBytes(const HistoryStep &st)
{
    size_t n = sizeof(HistoryStep) + st.records.capacity() * sizeof(HistoryRecordPtr) + st.before.bytes() +
               st.after.bytes();
    if (st.cell.present)
        n += snapshotBytes(st.cell);
    for (const auto &r : st.records)
        n += r->bytes();
    return n;
}

} // namespace

// ---------------------------------------------------------------------------
// recording

namespace {

[[gnu::noinline]] void journalCellsInRecords(Workbook &wb, int s, const Rect &area)
{
    if (!wb.validSheet(s) || area.empty())
        return;
    if (area.col1 == area.col2 && area.row1 == area.row2 && !area.allColumns() && !area.allRows()) {
        CellSnapshot snap;
        snapshotCell(snap, E::sheet(wb, s), s, area.col1, area.row1);
        add(wb, std::make_unique<CellRecord>(std::move(snap)));
    } else
        add(wb, std::make_unique<CellsRecord>(s, area, copyCells(wb.sheet(s), area)));
}

} // namespace

namespace {

// The first change of a step, to one cell, when taking the step's slot
// needs more than a look (the ring is full, the slot holds another view).
[[gnu::noinline]] void journalFirstCell(Workbook &wb, int s, int c, int r)
{
    HistoryStep &open = openSlot(wb, J::history(wb));
    snapshotCell(open.cell, E::sheet(wb, s), s, c, r);
    open.plain = !open.cell.present;
}

// A further change of a step, to one cell.
[[gnu::noinline]] void journalLaterCell(Workbook &wb, int s, int c, int r)
{
    journalCellsInRecords(wb, s, Rect::cell(c, r));
}

} // namespace

namespace {

// Kept lean: every write of a program filling cells comes here, each a step
// of its own. Whatever needs more than the usual case goes on elsewhere.
[[gnu::always_inline]] inline void journalOneCell(Workbook &wb, Sheet &sh, int s, int c, int r)
{
    History &h = J::history(wb);
    HistoryStep *open = h.open;
    if (!open) {
        // The first change of the step, to one cell: kept in the step itself.
        open = h.undo.free();
        if (!open || !(open->before == h.lastView)) [[unlikely]]
            return journalFirstCell(wb, s, c, r);
        h.open = open;
        J::setOpen(wb, true);
    } else if (!open->cell.empty() || !open->records.empty()) {
        return journalLaterCell(wb, s, c, r);
    }
    CellSnapshot &snap = open->cell;
    snap.sheet = s, snap.col = c, snap.row = r;
    snap.present = false;
    open->plain = true;
    if (!surelyNoCell(sh, c, r))
        return copyCellAt(*open, sh, c, r);
}

} // namespace

void journalCells(Workbook &wb, int s, const Rect &area)
{
    if (!recording(wb))
        return;
    const int c = area.col1, r = area.row1;
    if (c != area.col2 || r != area.row2 || c < 0 || r < 0 || !wb.validSheet(s)) [[unlikely]]
        return journalCellsInRecords(wb, s, area);
    journalOneCell(wb, *J::sheets(wb)[size_t(s)], s, c, r);
}

void journalCell(Workbook &wb, Sheet &sh, int s, int c, int r)
{
    assert(recording(wb));
    journalOneCell(wb, sh, s, c, r);
}

void journalColumns(Workbook &wb, int s, int c1, int c2)
{
    if (recording(wb) && wb.validSheet(s) && c1 <= c2)
        add(wb, std::make_unique<ColumnsRecord>(s, c1, c2, copyColumns(wb.sheet(s), c1, c2)));
}

void journalRows(Workbook &wb, int s, int r1, int r2)
{
    if (recording(wb) && wb.validSheet(s) && r1 <= r2)
        add(wb, std::make_unique<RowsRecord>(s, r1, r2, rowSettings(E::sheet(wb, s), r1, r2, false)));
}

void journalSheet(Workbook &wb, int s)
{
    if (recording(wb) && wb.validSheet(s))
        add(wb, std::make_unique<SheetRecord>(s, E::sheet(wb, s)));
}

void journalMerges(Workbook &wb, int s)
{
    if (recording(wb) && wb.validSheet(s))
        add(wb, std::make_unique<MergesRecord>(s, wb.sheet(s).merges().areas()));
}

void journalSettings(Workbook &wb)
{
    if (recording(wb))
        add(wb, std::make_unique<SettingsRecord>(J::settings(wb)));
}

void journalNames(Workbook &wb)
{
    if (recording(wb))
        add(wb, std::make_unique<NamesRecord>(J::names(wb)));
}

void journalRename(Workbook &wb, int s)
{
    if (recording(wb) && wb.validSheet(s))
        add(wb, std::make_unique<RenameRecord>(s, wb.sheet(s).name()));
}

void journalSheetsInserted(Workbook &wb, int at, int count)
{
    if (recording(wb))
        add(wb, std::make_unique<SheetsInsertedRecord>(at, count, wb.activeSheet()));
}

void journalSheetsDeleted(Workbook &wb, int at, int count)
{
    if (!recording(wb))
        return;
    auto &list = J::sheets(wb);
    std::vector<std::unique_ptr<Sheet>> taken;
    for (int i = at; i < at + count; ++i)
        taken.push_back(std::move(list[size_t(i)]));
    add(wb, std::make_unique<SheetsDeletedRecord>(at, std::move(taken), wb.activeSheet()));
}

void journalSheetsMoved(Workbook &wb, int from, int count, int to)
{
    if (recording(wb))
        add(wb, std::make_unique<SheetsMovedRecord>(from, count, to));
}

void journalSpanInserted(Workbook &wb, int s, bool columns, int at, int count)
{
    if (!recording(wb))
        return;
    Sheet &sh = E::sheet(wb, s);
    const int end = columns ? kMaxColumns : kMaxRows;
    std::vector<Rect> merges = sh.merges().areas();
    SheetSelection sel = SheetSelection::of(sh);
    add(wb, std::make_unique<SpanRecord>(s, columns, true, at, count, takeSpan(sh, columns, end - count, end - 1),
                                         std::move(merges), std::move(sel)));
}

void journalSpanDeleted(Workbook &wb, int s, bool columns, int at, int count)
{
    if (!recording(wb))
        return;
    Sheet &sh = E::sheet(wb, s);
    std::vector<Rect> merges = sh.merges().areas();
    SheetSelection sel = SheetSelection::of(sh);
    add(wb, std::make_unique<SpanRecord>(s, columns, false, at, count, takeSpan(sh, columns, at, at + count - 1),
                                         std::move(merges), std::move(sel)));
}

void journalTransfer(Workbook &wb, int s, bool columns, int from, int count, int to)
{
    if (!recording(wb))
        return;
    const Sheet &sh = wb.sheet(s);
    add(wb, std::make_unique<TransferRecord>(s, columns, from, count, to, sh.merges().areas(),
                                             SheetSelection::of(sh)));
}

// ---------------------------------------------------------------------------
// the workbook's history members

void Workbook::setHistoryEnabled(bool on)
{
    history_->enabled = on;
    J::updateGate(*this);
    if (!on)
        clearHistory();
}

bool Workbook::historyEnabled() const
{
    return history_->enabled;
}

void Workbook::noteView()
{
    viewNow(*this);
}

namespace {

// Takes a closed step into the history, dropping the oldest steps beyond
// the limits (the newest stays, whatever its size).
[[gnu::noinline]] void keepStep(Workbook &wb, History &h, HistoryStep &step)
{
    if (!showsLastView(wb, h))
        step.after = captureViewNow(wb);
    if (!h.redo.empty())
        dropRedo(h);
    step.bytes = stepBytes(step);
    step.plain = step.plain && !step.after;
    step.id = h.nextId++;
    h.position = step.id;
    h.bytes += step.bytes;
    h.undo.commit();
    trim(h);
}

} // namespace

// Kept lean like journalCells: a step of one cell, that leaves the view as
// it found it, is the usual case.
void Workbook::closeStep()
{
    History &h = *history_;
    steps_.open = false;
    HistoryStep &step = *h.open;
    h.open = nullptr;
    if (!step.plain || !h.redo.empty() || !viewNoted()) [[unlikely]]
        return keepStep(*this, h, step);
    step.bytes = sizeof(HistoryStep) + step.records.capacity() * sizeof(HistoryRecordPtr) + step.before.bytes();
    step.id = h.nextId++;
    h.position = step.id;
    // The changes themselves set the modified flag; a command that restores
    // it (printing, loading) keeps what it restored.
    //
    // A full history makes way for the step by its oldest, whose slot the
    // step after this one takes; at once when that holds nothing to free.
    if (h.undo.size() == h.maxSteps) {
        HistoryStep &oldest = h.undo.front();
        const size_t bytes = h.bytes + step.bytes - oldest.bytes;
        if (oldest.plain && bytes <= h.maxBytes) [[likely]] {
            h.bytes = bytes;
            h.base = oldest.id;
            oldest.cell.sheet = -1;
            oldest.plain = false;
            return h.undo.commitDroppingEmptied();
        }
    }
    h.bytes += step.bytes;
    h.undo.commit();
    trim(h);
}

Workbook::HistoryPause::HistoryPause(Workbook &wb) : wb_(wb)
{
    ++wb_.history_->paused;
    J::updateGate(wb_);
}

Workbook::HistoryPause::~HistoryPause()
{
    --wb_.history_->paused;
    J::updateGate(wb_);
}

bool Workbook::canUndo() const
{
    return !history_->undo.empty();
}

bool Workbook::canRedo() const
{
    return !history_->redo.empty();
}

bool Workbook::undo()
{
    if (steps_.depth > 0 || history_->undo.empty())
        return false;
    applyStep(true);
    return true;
}

bool Workbook::redo()
{
    if (steps_.depth > 0 || history_->redo.empty())
        return false;
    applyStep(false);
    return true;
}

void Workbook::applyStep(bool undoing)
{
    History &h = *history_;
    HistoryStep step;
    if (undoing) {
        step = std::move(h.undo.back());
        h.undo.pop_back();
    } else {
        step = std::move(h.redo.back());
        h.redo.pop_back();
    }
    h.bytes -= step.bytes;

    std::vector<std::pair<int, Rect>> areas;
    bool everything = false;
    std::vector<HistoryRecordPtr> counter;
    counter.reserve(step.records.size());
    // A restore over whole rows or columns is told to the calculator as the
    // part of the sheet in use. What was in use before it counts as well: a
    // formula the step typed beyond the sheet's size goes, and the
    // calculator must hear of that.
    Rect usedBefore{0, 0, -1, -1};
    for (const HistoryRecordPtr &rec : step.records) {
        int s = 0;
        Rect a;
        if (rec->cellArea(s, a) && (a.allColumns() || a.allRows()) && validSheet(s)) {
            usedBefore = sheet(s).usedRange();
            break;
        }
    }
    {
        struct Applying {
            Workbook &wb;
            explicit Applying(Workbook &w) : wb(w)
            {
                J::history(wb).applying = true;
                J::updateGate(wb);
            }
            ~Applying()
            {
                J::history(wb).applying = false;
                J::updateGate(wb);
            }
        } applying(*this);
        for (size_t i = step.records.size(); i-- > 0;) {
            int s = 0;
            Rect a;
            if (step.records[i]->cellArea(s, a))
                areas.emplace_back(s, a);
            else
                everything = true;
            counter.push_back(step.records[i]->apply(*this));
            step.records[i].reset();
        }
        if (!step.cell.empty()) {
            areas.emplace_back(step.cell.sheet, Rect::cell(step.cell.col, step.cell.row));
            swapCell(E::sheet(*this, step.cell.sheet), step.cell);
        }
        const ViewRef &view = undoing || !step.after ? step.before : step.after;
        restoreView(*this, *view);
        h.lastView = view;
        rememberStamps(*this, h);
    }
    step.records = std::move(counter);
    step.plain = false;
    step.bytes = stepBytes(step);
    h.bytes += step.bytes;
    const uint64_t id = step.id;
    if (undoing)
        h.redo.push_back(std::move(step));
    else
        h.undo.push_back() = std::move(step);
    h.position = undoing ? (h.undo.empty() ? h.base : h.undo.back().id) : id;
    modified_ = h.position != h.saved;
    afterRestore(areas, everything, usedBefore);
}

void Workbook::afterRestore(const std::vector<std::pair<int, Rect>> &areas, bool everything, const Rect &usedBefore)
{
    for (auto &sh : sheets_)
        ++E::counter(*sh);
    if (quiet())
        return;
    if (calc_) {
        // The calculator hears of all restored cells at once: told area by
        // area, it would recalculate a formula of a later area, not yet
        // known to be gone, and leave its result behind. Areas of several
        // sheets, or more than cells, need a rebuild.
        for (const auto &[s, a] : areas)
            everything = everything || s != areas.front().first;
        if (everything) {
            calc_->reset();
            if (setting(member::AutoRecalc).toBool())
                calc_->recalculateAll();
        } else if (!areas.empty()) {
            Rect box = areas.front().second;
            for (const auto &[s, a] : areas) {
                if (a.allColumns() || box.allColumns())
                    box.col1 = box.col2 = -1;
                else
                    box.col1 = std::min(box.col1, a.col1), box.col2 = std::max(box.col2, a.col2);
                if (a.allRows() || box.allRows())
                    box.row1 = box.row2 = -1;
                else
                    box.row1 = std::min(box.row1, a.row1), box.row2 = std::max(box.row2, a.row2);
            }
            if ((box.allColumns() || box.allRows()) && !usedBefore.empty()) {
                const bool allColumns = box.allColumns(), allRows = box.allRows();
                box = clampToUsed(areas.front().first, box);
                if (allColumns)
                    box.col2 = std::max(box.col2, usedBefore.col2);
                if (allRows)
                    box.row2 = std::max(box.row2, usedBefore.row2);
            }
            notifyCalcBlock(areas.front().first, box);
        }
    }
    const Sheet &sh = sheet(active_);
    for (ChangeListener *l : listeners_) {
        l->sheetsChanged();
        l->settingsChanged();
        l->activeSheetChanged(active_);
        l->selectionChanged(active_);
        l->activeCellChanged(active_, sh.activeCol(), sh.activeRow());
    }
}

void Workbook::clearHistory()
{
    History &h = *history_;
    // The open step's slot first: it moves with the ring's size.
    if (h.open) {
        StepRing::release(*h.open);
        h.open = nullptr;
        steps_.open = false;
    }
    h.undo.clear();
    h.redo.clear();
    h.bytes = 0;
    h.base = h.nextId++;
    h.position = h.base;
    h.saved = modified_ ? 0 : h.base;
}

void Workbook::setHistoryLimits(size_t maxSteps, size_t maxBytes)
{
    History &h = *history_;
    h.maxSteps = std::max<size_t>(maxSteps, 1);
    h.maxBytes = maxBytes;
    trim(h);
}

size_t Workbook::undoCount() const
{
    return history_->undo.size();
}

size_t Workbook::redoCount() const
{
    return history_->redo.size();
}

size_t Workbook::historyBytes() const
{
    return history_->bytes;
}

void Workbook::setModified(bool m)
{
    modified_ = m;
    History &h = *history_;
    if (!m)
        h.saved = h.position;
    else if (h.saved == h.position)
        h.saved = 0;
}

} // namespace grid
