/*
 * Serves the grid control's dispatch interface on top of a Workbook. Each get, set or invoke is
 * first shown to the observer, then checked against the member table for existence and kind.
 * Members of scope External go to a handler: the control's own handler first, then a process-wide
 * default. All other members are served by a table built once from the member table plus special
 * entries. Most handlers work on the addressed area: the 1-based sheet, corners and block flag in
 * addr_, set through the addressing properties, ApplyToBlock or ApplyToSheet, so a caller
 * addresses before reading or writing. Missing or ill-fitting arguments become DispatchError,
 * while refused operations answer false.
 */
#include "grid/core/grid_control.h"

#include "grid/core/dispatch_table.h"
#include "grid/core/file_util.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace grid {

namespace {

using Kind = DispatchCall::Kind;

// This is a function-local static shared by every GridControl and built on first use, so
// registrations made during static initialisation of other files do not depend on initialisation
// order. All access holds defaultHandlersMutex.
std::map<MemberId, GridControl::Handler> &defaultHandlers()
{
    static std::map<MemberId, GridControl::Handler> h;
    return h;
}

std::mutex &defaultHandlersMutex()
{
    static std::mutex m;
    return m;
}

// The message starts with the member's label, so every refusal names the member it came from.
[[noreturn]] void fail(MemberId id, const std::string &what)
{
    throw DispatchError(memberLabel(id) + ": " + what);
}

// A missing argument throws rather than defaulting, because it is a call that does not fit the
// member, not a refused operation.
const Variant &arg(std::span<const Variant> args, size_t i, MemberId id)
{
    if (i >= args.size())
        fail(id, "argument " + std::to_string(i + 1) + " is missing");
    return args[i];
}

// Returns a mutable slot, so by-reference results are written back into the caller's argument
// list.
Variant &refArg(std::span<Variant> args, size_t i, MemberId id)
{
    if (i >= args.size())
        fail(id, "by-reference argument " + std::to_string(i + 1) + " is missing");
    return args[i];
}

// Clamping keeps huge values from wrapping; for example 5000000000 becomes INT32_MAX, which the
// range checks of the callers then refuse.
int argInt(std::span<const Variant> args, size_t i, MemberId id)
{
    int64_t v = arg(args, i, id).toInt();
    return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A 1-based cell coordinate of a method argument, 0-based; -1 ("all") stays
// -1. Zero and other negatives are no coordinates: refusing them keeps an
// off-by-one caller from clearing a whole sheet.
int coord(std::span<const Variant> args, size_t i, MemberId id)
{
    // Worked values: 3 becomes 2, -1 stays -1, and 0 or -2 throw.
    int v = argInt(args, i, id);
    if (v == 0 || v < -1)
        fail(id, "argument " + std::to_string(i + 1) + " (" + std::to_string(v) + ") is not a column or row");
    return v == -1 ? -1 : v - 1;
}

} // namespace

// What the dispatch table serves (defined in GridControl::Members).
bool servedByTable(MemberId id, Kind kind);

// The handlers of the dispatch table. Each entry serves a get, a set or a
// call of one member; members of the Cell, Sheet and Workbook scopes share
// the generic handlers below.
struct GridControl::Members {
    using Getter = Variant (*)(GridControl &, MemberId, std::span<const Variant>);
    using Setter = void (*)(GridControl &, MemberId, const Variant &, std::span<const Variant>);
    using Method = Variant (*)(GridControl &, MemberId, std::span<Variant>);
    // A null pointer means the member does not serve that kind of call. getProperty, setProperty
    // and invoke turn it into a DispatchError, and servedByTable reports it as not served.
    struct Entry {
        Getter get = nullptr;
        Setter set = nullptr;
        Method call = nullptr;
    };

    // --- helpers ---
    static int sheet(GridControl &g, MemberId id)
    {
        // addr_.sheet is 1-based. A sheet that validSheet refuses throws here instead of falling
        // back to the active sheet.
        int s = g.addr_.sheet - 1;
        if (!g.wb_->validSheet(s))
            fail(id, "the addressed sheet " + std::to_string(g.addr_.sheet) + " does not exist");
        return s;
    }
    // The cell whose values a read reports: the cell, the block's first
    // cell, or (-1 for all) the column / row / sheet level.
    static std::pair<int, int> readCell(GridControl &g, MemberId id)
    {
        // Worked example: a block addressed as (3,2)-(5,4) reads cell (2,1) 0-based. Whole rows
        // give column -1, so the workbook answers from the row level.
        Rect a = area(g, id);
        return {a.allColumns() ? -1 : a.col1, a.allRows() ? -1 : a.row1};
    }
    static Rect area(GridControl &g, MemberId id)
    {
        try {
            return g.addressedArea();
        } catch (const DispatchError &e) {
            // fail never returns, so this catch needs no return of its own.
            fail(id, e.what());
        }
    }
    static bool isCellOrBlock(const Rect &a) { return !a.allColumns() && !a.allRows(); }
    // Column range of the addressed area (whole rows: the sheet's columns).
    static std::pair<int, int> colRange(GridControl &g, int s, MemberId id)
    {
        Rect a = area(g, id);
        // When whole rows are addressed, the range covers every column of the sheet, 0 through
        // colCount()-1.
        if (a.allColumns())
            return {0, g.wb_->sheet(s).colCount() - 1};
        return {a.col1, a.col2};
    }
    static std::pair<int, int> rowRange(GridControl &g, int s, MemberId id)
    {
        Rect a = area(g, id);
        if (a.allRows())
            return {0, g.wb_->sheet(s).rowCount() - 1};
        return {a.row1, a.row2};
    }
    static int indexOf(std::span<const Variant> index, MemberId id)
    {
        if (index.empty())
            fail(id, "the index is missing");
        // The raw index is clamped like argInt. getSize and setSize give the value -2 its own
        // meaning: take the line from the addressed area.
        return int(std::clamp<int64_t>(index[0].toInt(), INT32_MIN, INT32_MAX));
    }

    // --- generic settings ---
    static Variant getCellSetting(GridControl &g, MemberId id, std::span<const Variant>)
    {
        int s = sheet(g, id);
        auto [c, r] = readCell(g, id);
        return g.wb_->cellSetting(s, c, r, id);
    }
    static void setCellSetting(GridControl &g, MemberId id, const Variant &v, std::span<const Variant>)
    {
        int s = sheet(g, id);
        // The value is written to the whole addressed area, which may be whole columns, rows or
        // the sheet.
        g.wb_->setCellSetting(s, area(g, id), id, v);
    }
    static Variant getSheetSetting(GridControl &g, MemberId id, std::span<const Variant>)
    {
        return g.wb_->sheetSetting(sheet(g, id), id);
    }
    static void setSheetSetting(GridControl &g, MemberId id, const Variant &v, std::span<const Variant>)
    {
        // Members with an enumeration range refuse values outside it before anything is stored;
        // with a range of 0..2, a value of 3 throws with a Russian message naming the limits.
        if (const std::optional<EnumerationRange> range = enumerationRange(id)) {
            const int64_t n = v.toInt();
            if (n < range->lo || n > range->hi)
                throw DispatchError("Значение " + std::to_string(n) + " недопустимо для " + memberLabel(id) +
                                    ": допустимы значения от " + std::to_string(range->lo) + " до " +
                                    std::to_string(range->hi));
        }
        g.wb_->setSheetSetting(sheet(g, id), id, v);
    }
    static Variant getBookSetting(GridControl &g, MemberId id, std::span<const Variant>)
    {
        return g.wb_->setting(id);
    }
    static void setBookSetting(GridControl &g, MemberId id, const Variant &v, std::span<const Variant>)
    {
        g.wb_->setSetting(id, v);
    }

    // --- content ---
    static Variant getContent(GridControl &g, MemberId id, std::span<const Variant>)
    {
        int s = sheet(g, id);
        auto [c, r] = readCell(g, id);
        // A whole column, row or sheet has no single content, so reads of it answer an empty text
        // rather than throwing.
        if (c < 0 || r < 0)
            return Variant(std::string());
        switch (id) {
        // Text gives the displayed text and Value the stored text. Any other member mapped here
        // (Formula) gives the formula.
        case member::Text: return Variant(g.wb_->displayText(s, c, r));
        case member::Value: return Variant(g.wb_->storedText(s, c, r));
        default: return Variant(std::string(g.wb_->formula(s, c, r)));
        }
    }
    static void setContent(GridControl &g, MemberId id, const Variant &v, std::span<const Variant>)
    {
        int s = sheet(g, id);
        Rect a = area(g, id);
        if (id == member::Formula) {
            // Formulas are refused for whole columns, rows or sheets. Only cells and blocks take
            // them.
            if (!isCellOrBlock(a))
                fail(id, "a formula belongs to cells, not to whole columns, rows or sheets");
            std::string err;
            if (!g.wb_->setFormula(s, a, v.toString(), &err))
                throw DispatchError(err.empty() ? memberLabel(id) + ": the formula was refused" : err);
            return;
        }
        // Text and Value both write through writeValue across the whole area.
        g.wb_->writeValue(s, a, v);
    }
    static Variant getExtra(GridControl &g, MemberId id, std::span<const Variant>)
    {
        int s = sheet(g, id);
        auto [c, r] = readCell(g, id);
        return g.wb_->cellExtra(s, c, r, id);
    }
    static void setExtra(GridControl &g, MemberId id, const Variant &v, std::span<const Variant>)
    {
        int s = sheet(g, id);
        g.wb_->setCellExtra(s, area(g, id), id, v);
    }

    // --- addressing and control state ---
    static Variant getAddress(GridControl &g, MemberId id, std::span<const Variant>)
    {
        // Returns the raw 1-based values as they were set, including -1. The default case serves
        // BlockMode.
        switch (id) {
        case member::AddressedSheet: return Variant(g.addr_.sheet);
        case member::Col: return Variant(g.addr_.col);
        case member::Row: return Variant(g.addr_.row);
        case member::Col2: return Variant(g.addr_.col2);
        case member::Row2: return Variant(g.addr_.row2);
        default: return Variant(g.addr_.block);
        }
    }
    static void setAddress(GridControl &g, MemberId id, const Variant &v, std::span<const Variant>)
    {
        // Setting an address checks nothing beyond clamping into int. A bad coordinate is only
        // refused when a handler later calls addressedArea.
        int n = int(std::clamp<int64_t>(v.toInt(), INT32_MIN, INT32_MAX));
        switch (id) {
        case member::AddressedSheet: g.addr_.sheet = n; break;
        case member::Col: g.addr_.col = n; break;
        case member::Row: g.addr_.row = n; break;
        case member::Col2: g.addr_.col2 = n; break;
        case member::Row2: g.addr_.row2 = n; break;
        default: g.addr_.block = v.toBool(); break;
        }
    }
    static Variant getState(GridControl &g, MemberId id, std::span<const Variant>)
    {
        Workbook &wb = *g.wb_;
        switch (id) {
        // ActiveCol and ActiveRow describe the active sheet, not the addressed one, and count from
        // 1.
        case member::ActiveCol: return Variant(wb.sheet(wb.activeSheet()).activeCol() + 1);
        case member::ActiveRow: return Variant(wb.sheet(wb.activeSheet()).activeRow() + 1);
        case member::Modified: return Variant(wb.modified());
        case member::Redraw: return Variant(wb.redraw());
        case member::SheetCount: return Variant(wb.sheetCount());
        case member::ActiveSheet: return Variant(wb.activeSheet() + 1);
        // MaxCol, MaxRow and SheetName use the addressed sheet and throw when it does not exist.
        case member::MaxCol: return Variant(wb.sheet(sheet(g, id)).colCount());
        case member::MaxRow: return Variant(wb.sheet(sheet(g, id)).rowCount());
        case member::SheetName: return Variant(wb.sheet(sheet(g, id)).name());
        case member::CanUndo: return Variant(wb.canUndo());
        case member::CanRedo: return Variant(wb.canRedo());
        // The default case serves SheetCounter.
        default: return Variant(int64_t(wb.sheet(sheet(g, id)).changeCounter()));
        }
    }
    static void setState(GridControl &g, MemberId id, const Variant &v, std::span<const Variant>)
    {
        Workbook &wb = *g.wb_;
        switch (id) {
        case member::ActiveCol:
        case member::ActiveRow: {
            int s = wb.activeSheet();
            int c = wb.sheet(s).activeCol(), r = wb.sheet(s).activeRow();
            // Out-of-range values are clamped, not refused: 0 or a negative becomes the first
            // line, and 5 becomes index 4. The other coordinate keeps the sheet's current active
            // value.
            int n = int(std::clamp<int64_t>(v.toInt(), 1, id == member::ActiveCol ? kMaxColumns : kMaxRows)) - 1;
            (id == member::ActiveCol ? c : r) = n;
            wb.setActiveCell(s, c, r);
            break;
        }
        case member::Modified: wb.setModified(v.toBool()); break;
        case member::Redraw: wb.setRedraw(v.toBool()); break;
        // The sheet count is clamped to 1..kMaxSheets, so a sheet count of 0 still leaves one
        // sheet.
        case member::SheetCount: wb.setSheetCount(int(std::clamp<int64_t>(v.toInt(), 1, kMaxSheets))); break;
        case member::ActiveSheet: {
            // Unlike the active column and row, an active sheet that does not exist is refused.
            int s = int(std::clamp<int64_t>(v.toInt(), INT32_MIN, INT32_MAX)) - 1;
            if (!wb.validSheet(s))
                fail(id, "sheet " + std::to_string(s + 1) + " does not exist");
            wb.setActiveSheet(s);
            break;
        }
        case member::MaxCol: wb.setColCount(sheet(g, id), int(std::clamp<int64_t>(v.toInt(), 1, kMaxColumns))); break;
        case member::MaxRow: wb.setRowCount(sheet(g, id), int(std::clamp<int64_t>(v.toInt(), 1, kMaxRows))); break;
        case member::SheetName: wb.renameSheet(sheet(g, id), v.toString()); break;
        // SheetCounter, CanUndo and CanRedo are mapped to this setter but land here, so writing
        // them throws.
        default: fail(id, "the property is read only");
        }
    }

    // --- columns and rows ---
    static Variant getLineFlag(GridControl &g, MemberId id, std::span<const Variant>)
    {
        int s = sheet(g, id);
        Rect a = area(g, id);
        const Sheet &sh = g.wb_->sheet(s);
        switch (id) {
        // Only the first line of the area is asked. When no column is addressed (whole rows), the
        // answer is false.
        case member::ColHidden: return Variant(!a.allColumns() && sh.columnHidden(a.col1));
        case member::RowHidden: return Variant(!a.allRows() && sh.rowHidden(a.row1));
        case member::ColPageBreak: return Variant(!a.allColumns() && sh.columnBreak(a.col1));
        default: return Variant(!a.allRows() && sh.rowBreak(a.row1));
        }
    }
    static void setLineFlag(GridControl &g, MemberId id, const Variant &v, std::span<const Variant>)
    {
        int s = sheet(g, id);
        bool on = v.toBool();
        Rect a = area(g, id);
        switch (id) {
        case member::ColHidden: {
            // Hiding applies to every column of the area; with whole rows addressed, that means
            // every column of the sheet.
            auto [c1, c2] = colRange(g, s, id);
            g.wb_->setColumnsHidden(s, c1, c2, on);
            break;
        }
        case member::RowHidden: {
            auto [r1, r2] = rowRange(g, s, id);
            g.wb_->setRowsHidden(s, r1, r2, on);
            break;
        }
        case member::ColPageBreak:
            // A page break belongs to one line, the first of the area; whole-row addressing has no
            // column to take it.
            if (a.allColumns())
                fail(id, "no column is addressed");
            g.wb_->setColumnBreak(s, a.col1, on);
            break;
        default:
            if (a.allRows())
                fail(id, "no row is addressed");
            g.wb_->setRowBreak(s, a.row1, on);
            break;
        }
    }
    static Variant getSize(GridControl &g, MemberId id, std::span<const Variant> index)
    {
        int s = sheet(g, id);
        int i = indexOf(index, id);
        const bool cols = id == member::ColWidth || id == member::BestWidth;
        int n;
        // An index of -2 means the addressed area decides. With whole columns (or rows) addressed,
        // ColWidth and RowHeight report the sheet's default, while BestWidth and BestHeight need a
        // real line.
        if (i == -2) {
            Rect a = area(g, id);
            if (cols ? a.allColumns() : a.allRows()) {
                if (id == member::BestWidth || id == member::BestHeight)
                    fail(id, cols ? "no column is addressed" : "no row is addressed");
                return Variant(cols ? g.wb_->sheet(s).defaultColumnWidth() : g.wb_->sheet(s).defaultRowHeight());
            }
            n = cols ? a.col1 : a.row1;
        } else {
            n = i - 1;
            if (n < 0 || n >= (cols ? kMaxColumns : kMaxRows))
                fail(id, "index " + std::to_string(i) + " is out of range");
        }
        switch (id) {
        case member::ColWidth: return Variant(g.wb_->columnWidth(s, n));
        case member::RowHeight: return Variant(g.wb_->rowHeight(s, n));
        case member::BestWidth: return Variant(g.wb_->bestWidth(s, n));
        default: return Variant(g.wb_->bestHeight(s, n));
        }
    }
    static void setSize(GridControl &g, MemberId id, const Variant &v, std::span<const Variant> index)
    {
        // This check comes before the sheet check, so these members are reported as read only even
        // when the addressed sheet does not exist.
        if (id == member::BestWidth || id == member::BestHeight)
            fail(id, "the property is read only");
        int s = sheet(g, id);
        int i = indexOf(index, id);
        const bool cols = id == member::ColWidth;
        double size = v.toDouble();
        int n1, n2;
        if (i == -2) {
            Rect a = area(g, id);
            // With index -2 and whole columns (or rows) addressed, the value becomes the sheet's
            // default size. Otherwise it is applied from the area's first to its last line.
            if (cols ? a.allColumns() : a.allRows()) {
                if (cols)
                    g.wb_->setDefaultColumnWidth(s, size);
                else
                    g.wb_->setDefaultRowHeight(s, size);
                return;
            }
            n1 = cols ? a.col1 : a.row1;
            n2 = cols ? a.col2 : a.row2;
        } else {
            // An explicit index sets one line only, 1-based.
            n1 = n2 = i - 1;
            if (n1 < 0 || n1 >= (cols ? kMaxColumns : kMaxRows))
                fail(id, "index " + std::to_string(i) + " is out of range");
        }
        if (cols)
            g.wb_->setColumnWidth(s, n1, n2, size);
        else
            g.wb_->setRowHeight(s, n1, n2, size);
    }

    // --- methods ---
    static Variant columnName(GridControl &, MemberId id, std::span<Variant> a)
    {
        return Variant(grid::columnName(argInt(a, 0, id)));
    }
    static Variant lineData(GridControl &g, MemberId id, std::span<Variant> a)
    {
        int s = sheet(g, id);
        int n = argInt(a, 0, id) - 1;
        const bool cols = id == member::GetColumnData || id == member::SetColumnData;
        // The data index is 1-based, and its range is checked against the sheet's hard limits, not
        // its current size.
        if (n < 0 || n >= (cols ? kMaxColumns : kMaxRows))
            fail(id, "index " + std::to_string(n + 1) + " is out of range");
        switch (id) {
        case member::GetColumnData: return g.wb_->columnData(s, n);
        case member::GetRowData: return g.wb_->rowData(s, n);
        // The set forms answer an empty Variant.
        case member::SetColumnData: g.wb_->setColumnData(s, n, arg(a, 1, id)); return {};
        default: g.wb_->setRowData(s, n, arg(a, 1, id)); return {};
        }
    }
    static Variant names(GridControl &g, MemberId id, std::span<Variant> a)
    {
        switch (id) {
        case member::NextName: return Variant(g.wb_->nextName(arg(a, 0, id).toString()));
        case member::NameValue: return Variant(g.wb_->nameValue(arg(a, 0, id).toString()));
        default: return Variant(g.wb_->setName(arg(a, 0, id).toString(), arg(a, 1, id).toString()));
        }
    }
    static Variant sheetCounter(GridControl &g, MemberId id, std::span<Variant>)
    {
        return Variant(int64_t(g.wb_->sheet(sheet(g, id)).changeCounter()));
    }
    static Variant sheetParameter(GridControl &g, MemberId id, std::span<Variant> a)
    {
        // The argument is stored directly as the addressed sheet's SheetParameter setting; the
        // enumeration check of setSheetSetting is not involved.
        g.wb_->setSheetSetting(sheet(g, id), key::SheetParameter, arg(a, 0, id));
        return {};
    }
    static Variant rowColors(GridControl &g, MemberId id, std::span<Variant> a)
    {
        int s = sheet(g, id);
        // The key order is the argument order: odd rows' back and fore colours, then even rows'
        // back and fore colours.
        static const MemberId keys[] = {key::RowColorOddBack, key::RowColorOddFore, key::RowColorEvenBack,
                                        key::RowColorEvenFore};
        if (id == member::GetRowColors) {
            for (size_t i = 0; i < 4; ++i) {
                Variant v = g.wb_->sheetSetting(s, keys[i]);
                // A colour that was never set comes back as -1, meaning no colour.
                refArg(a, i, id) = Variant(v.isNull() ? int64_t(-1) : v.toInt());
            }
        } else {
            for (size_t i = 0; i < 4; ++i)
                g.wb_->setSheetSetting(s, keys[i], Variant(arg(a, i, id).toInt()));
        }
        return Variant(true);
    }
    static Variant numbers(GridControl &g, MemberId id, std::span<Variant> a)
    {
        int s = sheet(g, id);
        // Column and row are 1-based arguments and are passed to the workbook without a range
        // check here.
        int c = argInt(a, 0, id) - 1, r = argInt(a, 1, id) - 1;
        switch (id) {
        case member::GetFloat: {
            double d = 0;
            bool ok = g.wb_->getNumber(s, c, r, d);
            // When the cell gives no number, the output is 0 and the call answers false.
            refArg(a, 2, id) = Variant(ok ? d : 0.0);
            return Variant(ok);
        }
        case member::GetInteger: {
            int32_t n = 0;
            bool ok = g.wb_->getInteger(s, c, r, n);
            refArg(a, 2, id) = Variant(ok ? n : 0);
            return Variant(ok);
        }
        case member::SetFloat: return Variant(g.wb_->setNumber(s, c, r, arg(a, 2, id).toDouble()));
        default: {
            const Variant &v = arg(a, 2, id);
            // SetInteger answers false for a non-numeric argument rather than converting it.
            if (!v.isNumeric())
                return Variant(false);
            return Variant(g.wb_->setNumber(s, c, r, double(v.toInt())));
        }
        }
    }
    static Variant textTip(GridControl &g, MemberId id, std::span<Variant> a)
    {
        Workbook &wb = *g.wb_;
        // Any text-tip setting that was never set is reported with its default value.
        auto get = [&](MemberId k, Variant def) {
            Variant v = wb.setting(k);
            return v.isNull() ? def : v;
        };
        if (id == member::GetTextTip) {
            refArg(a, 0, id) = get(key::TextTipFontName, Variant("Arial"));
            refArg(a, 1, id) = get(key::TextTipFontSize, Variant(8));
            refArg(a, 2, id) = get(key::TextTipBold, Variant(false));
            refArg(a, 3, id) = get(key::TextTipItalic, Variant(false));
            refArg(a, 4, id) = get(key::TextTipBackColor, Variant(int64_t(0x00E1FFFF)));
            refArg(a, 5, id) = get(key::TextTipForeColor, Variant(int64_t(0)));
            return Variant(true);
        }
        wb.setSetting(key::TextTipFontName, Variant(arg(a, 0, id).toString()));
        // The font size is clamped to the 16-bit signed range.
        wb.setSetting(key::TextTipFontSize, Variant(std::clamp<int64_t>(arg(a, 1, id).toInt(), -32768, 32767)));
        wb.setSetting(key::TextTipBold, Variant(arg(a, 2, id).toBool()));
        wb.setSetting(key::TextTipItalic, Variant(arg(a, 3, id).toBool()));
        wb.setSetting(key::TextTipBackColor, Variant(arg(a, 4, id).toInt()));
        wb.setSetting(key::TextTipForeColor, Variant(arg(a, 5, id).toInt()));
        return Variant(true);
    }
    static Variant recalc(GridControl &g, MemberId id, std::span<Variant> a)
    {
        // Recalc recalculates the whole workbook. RecalcCell takes a 1-based column and row on the
        // addressed sheet.
        if (id == member::Recalc) {
            g.wb_->recalculate();
            return {};
        }
        int s = sheet(g, id);
        g.wb_->recalculateCell(s, argInt(a, 0, id) - 1, argInt(a, 1, id) - 1);
        return {};
    }
    // Four 1-based corners of a method, 0-based and ordered; -1 keeps "all".
    static Rect block(std::span<const Variant> a, size_t first, MemberId id)
    {
        // Worked example: arguments (5,3,2,7) become Rect{4,2,1,6}; after ordering, the columns
        // run 1..4 and the rows 2..6. A -1 in either column corner makes it all columns, and
        // likewise for rows.
        Rect r{coord(a, first, id), coord(a, first + 1, id), coord(a, first + 2, id), coord(a, first + 3, id)};
        if (r.col1 < 0 || r.col2 < 0)
            r.col1 = r.col2 = -1;
        if (r.row1 < 0 || r.row2 < 0)
            r.row1 = r.row2 = -1;
        if (r.col1 > r.col2)
            std::swap(r.col1, r.col2);
        if (r.row1 > r.row2)
            std::swap(r.row1, r.row2);
        // For example, a 1-based column 1048577 gives col2 == kMaxColumns and is refused.
        if ((r.col1 < -1 || r.row1 < -1) || (!r.allColumns() && r.col2 >= kMaxColumns) ||
            (!r.allRows() && r.row2 >= kMaxRows))
            fail(id, "the block lies outside the sheet");
        return r;
    }
    static Variant applyToBlock(GridControl &g, MemberId id, std::span<Variant> a)
    {
        // All four arguments are checked for presence before addr_ changes, so a short call leaves
        // the address as it was. The values themselves are only checked when addressedArea uses
        // them.
        for (size_t i = 0; i < 4; ++i)
            arg(a, i, id);
        g.addr_.col = argInt(a, 0, id);
        g.addr_.row = argInt(a, 1, id);
        g.addr_.col2 = argInt(a, 2, id);
        g.addr_.row2 = argInt(a, 3, id);
        g.addr_.block = true;
        return {};
    }
    static Variant applyToSheet(GridControl &g, MemberId id, std::span<Variant> a)
    {
        // A sheet that does not exist answers false rather than throwing. On success the address
        // becomes the whole sheet: column and row -1, block mode off.
        int s = argInt(a, 0, id);
        if (!g.wb_->validSheet(s - 1))
            return Variant(false);
        g.addr_.sheet = s;
        g.addr_.col = g.addr_.row = -1;
        g.addr_.block = false;
        return Variant(true);
    }
    static Variant clearBlock(GridControl &g, MemberId id, std::span<Variant> a)
    {
        int s = sheet(g, id);
        g.wb_->clear(s, block(a, 0, id), arg(a, 4, id).toBool());
        return {};
    }
    static Variant moveBlock(GridControl &g, MemberId id, std::span<Variant> a)
    {
        int s = sheet(g, id);
        Rect b = block(a, 0, id);
        // The target column and row are the fifth and sixth arguments, 1-based, going through
        // coord like the corners.
        return Variant(g.wb_->moveBlock(s, b, coord(a, 4, id), coord(a, 5, id)));
    }
    static Variant insertDelete(GridControl &g, MemberId id, std::span<Variant> a)
    {
        int s = sheet(g, id);
        // `at` is 1-based; `count` is passed unchanged to the workbook.
        int at = argInt(a, 0, id) - 1, count = argInt(a, 1, id);
        switch (id) {
        case member::InsertCols: return Variant(g.wb_->insertColumns(s, at, count));
        case member::InsertRows: return Variant(g.wb_->insertRows(s, at, count));
        case member::DeleteCols: return Variant(g.wb_->deleteColumns(s, at, count));
        default: return Variant(g.wb_->deleteRows(s, at, count));
        }
    }
    static Variant getBorder(GridControl &g, MemberId id, std::span<Variant> a)
    {
        int s = sheet(g, id);
        int c = argInt(a, 0, id) - 1, r = argInt(a, 1, id) - 1;
        int side = argInt(a, 2, id);
        // Both output slots are checked to exist before any result is written, so a missing slot
        // throws without leaving partial output.
        refArg(a, 3, id);
        refArg(a, 4, id);
        // A coordinate outside the sheet answers false with colour and style 0, instead of
        // throwing.
        if (c < 0 || r < 0 || c >= kMaxColumns || r >= kMaxRows) {
            a[3] = Variant(0);
            a[4] = Variant(0);
            return Variant(false);
        }
        BorderLine l = g.wb_->border(s, c, r, side);
        a[3] = Variant(int64_t(l.color));
        a[4] = Variant(l.style);
        return Variant(true);
    }
    static Variant setBorder(GridControl &g, MemberId id, std::span<Variant> a)
    {
        int s = sheet(g, id);
        Rect b = block(a, 0, id);
        // The fifth argument is the side. The sixth is the colour, taken bit for bit, so -1
        // becomes 0xFFFFFFFF. The seventh is the style, clamped to 0..255.
        g.wb_->setBorder(s, b, argInt(a, 4, id),
                         BorderLine{int(std::clamp(argInt(a, 6, id), 0, 255)), uint32_t(argInt(a, 5, id))});
        return {};
    }
    static Variant selection(GridControl &g, MemberId id, std::span<Variant> a)
    {
        int s = sheet(g, id);
        if (id == member::SelectBlock) {
            Rect b = block(a, 0, id);
            // A -1 in the block is widened to the sheet's current extent before select, so the
            // workbook receives concrete lines.
            if (b.allColumns())
                b.col1 = 0, b.col2 = g.wb_->sheet(s).colCount() - 1;
            if (b.allRows())
                b.row1 = 0, b.row2 = g.wb_->sheet(s).rowCount() - 1;
            g.wb_->select(s, b);
            return {};
        }
        // The selection index is 0-based, while the corners written back are 1-based. An index
        // outside the list answers false.
        int i = argInt(a, 0, id);
        for (size_t k = 1; k <= 4; ++k)
            refArg(a, k, id);
        const auto &sel = g.wb_->sheet(s).selection();
        if (i < 0 || size_t(i) >= sel.size())
            return Variant(false);
        // Whole columns, rows or the sheet come back as the block they
        // cover, from the first to the sheet's last row or column.
        Rect r = sel[size_t(i)];
        if (r.allColumns())
            r.col1 = 0, r.col2 = g.wb_->sheet(s).colCount() - 1;
        if (r.allRows())
            r.row1 = 0, r.row2 = g.wb_->sheet(s).rowCount() - 1;
        a[1] = Variant(r.col1 + 1);
        a[2] = Variant(r.row1 + 1);
        a[3] = Variant(r.col2 + 1);
        a[4] = Variant(r.row2 + 1);
        return Variant(true);
    }
    static Variant merges(GridControl &g, MemberId id, std::span<Variant> a)
    {
        int s = sheet(g, id);
        int c = argInt(a, 0, id) - 1, r = argInt(a, 1, id) - 1;
        switch (id) {
        case member::AddMerge: {
            int nc = argInt(a, 2, id), nr = argInt(a, 3, id);
            // Width and height are counts from the 1-based top-left cell. The sum is taken in 64
            // bits so that a huge count cannot overflow the bound check; for example, column 1
            // with width 3 merges 0-based columns 0..2.
            if (c < 0 || r < 0 || nc < 1 || nr < 1 || int64_t(c) + nc > kMaxColumns || int64_t(r) + nr > kMaxRows)
                return Variant(false);
            return Variant(g.wb_->addMerge(s, Rect{c, r, c + nc - 1, r + nr - 1}));
        }
        case member::QueryMerge: {
            for (size_t k = 2; k <= 5; ++k)
                refArg(a, k, id);
            // With no merge, the cell reports itself as a 1x1 area and the call answers 0; a merge
            // answers 1 with its top-left corner and size.
            std::optional<Rect> m = c >= 0 && r >= 0 ? g.wb_->mergeAt(s, c, r) : std::nullopt;
            if (!m) {
                a[2] = Variant(c + 1);
                a[3] = Variant(r + 1);
                a[4] = Variant(1);
                a[5] = Variant(1);
                return Variant(0);
            }
            a[2] = Variant(m->col1 + 1);
            a[3] = Variant(m->row1 + 1);
            a[4] = Variant(m->width());
            a[5] = Variant(m->height());
            return Variant(1);
        }
        default: return Variant(g.wb_->removeMerge(s, c, r));
        }
    }
    static Variant sheets(GridControl &g, MemberId id, std::span<Variant> a)
    {
        Workbook &wb = *g.wb_;
        // Positions are 1-based. MoveSheets takes its 1-based target as a third argument.
        int at = argInt(a, 0, id) - 1, count = argInt(a, 1, id);
        switch (id) {
        case member::InsertSheets: return Variant(wb.insertSheets(at, count));
        case member::DeleteSheets: return Variant(wb.deleteSheets(at, count));
        default: return Variant(wb.moveSheets(at, count, argInt(a, 2, id) - 1));
        }
    }
    static Variant clearAll(GridControl &g, MemberId, std::span<Variant>)
    {
        g.wb_->clearAll();
        // Clearing everything also resets the addressing to its defaults, so a stale sheet or
        // block does not outlive the old content.
        g.addr_ = Address{};
        return {};
    }
    static Variant history(GridControl &g, MemberId id, std::span<Variant>)
    {
        return Variant(id == member::Undo ? g.wb_->undo() : g.wb_->redo());
    }
    static Variant savePicture(GridControl &, MemberId id, std::span<Variant> a)
    {
        Picture p = arg(a, 0, id).toPicture();
        std::string file = arg(a, 1, id).toString();
        // An empty picture or file name answers false without touching any file. The save is
        // atomic, so a failed save leaves an existing file as it was.
        if (p.empty() || file.empty())
            return Variant(false);
        return Variant(writeFileAtomic(file, p.bytes));
    }

    friend bool servedByTable(MemberId id, Kind kind)
    {
        const auto &t = table();
        const auto it = t.find(id);
        if (it == t.end())
            return false;
        switch (kind) {
        case Kind::Get: return it->second.get != nullptr;
        case Kind::Set: return it->second.set != nullptr;
        case Kind::Invoke: return it->second.call != nullptr;
        }
        // Reached only for a kind outside the three handled above.
        return false;
    }

    static const std::unordered_map<MemberId, Entry> &table()
    {
        // Built once on first use; initialisation of a function-local static is thread-safe in
        // C++, and the table is never changed afterwards.
        static const std::unordered_map<MemberId, Entry> t = build();
        return t;
    }

    static std::unordered_map<MemberId, Entry> build()
    {
        std::unordered_map<MemberId, Entry> t;
        // Stored settings share the generic handlers of their scope.
        for (const MemberInfo &m : memberTable()) {
            switch (m.scope) {
            // Members of any other scope (External among them) get no generic entry. The specials
            // below, or the routed handlers, serve them.
            case MemberScope::Cell: t[m.id] = {getCellSetting, setCellSetting, nullptr}; break;
            case MemberScope::Sheet: t[m.id] = {getSheetSetting, setSheetSetting, nullptr}; break;
            case MemberScope::Workbook: t[m.id] = {getBookSetting, setBookSetting, nullptr}; break;
            default: break;
            }
        }
        // Members with behaviour of their own.
        struct Special {
            MemberId id;
            Entry e;
        };
        const Special specials[] = {
            {member::AddressedSheet, {getAddress, setAddress, nullptr}},
            {member::Col, {getAddress, setAddress, nullptr}},
            {member::Row, {getAddress, setAddress, nullptr}},
            {member::Col2, {getAddress, setAddress, nullptr}},
            {member::Row2, {getAddress, setAddress, nullptr}},
            {member::BlockMode, {getAddress, setAddress, nullptr}},
            {member::ActiveCol, {getState, setState, nullptr}},
            {member::ActiveRow, {getState, setState, nullptr}},
            {member::Modified, {getState, setState, nullptr}},
            {member::Redraw, {getState, setState, nullptr}},
            {member::SheetCount, {getState, setState, nullptr}},
            {member::ActiveSheet, {getState, setState, nullptr}},
            {member::MaxCol, {getState, setState, nullptr}},
            {member::MaxRow, {getState, setState, nullptr}},
            {member::SheetName, {getState, setState, nullptr}},
            {member::SheetCounter, {getState, setState, nullptr}},
            {member::Text, {getContent, setContent, nullptr}},
            {member::Value, {getContent, setContent, nullptr}},
            {member::Formula, {getContent, setContent, nullptr}},
            {member::Picture, {getExtra, setExtra, nullptr}},
            {member::ListIndex, {getExtra, setExtra, nullptr}},
            {member::Note, {getExtra, setExtra, nullptr}},
            {member::UserTag, {getExtra, setExtra, nullptr}},
            {member::ColHidden, {getLineFlag, setLineFlag, nullptr}},
            {member::RowHidden, {getLineFlag, setLineFlag, nullptr}},
            {member::ColPageBreak, {getLineFlag, setLineFlag, nullptr}},
            {member::RowPageBreak, {getLineFlag, setLineFlag, nullptr}},
            {member::ColWidth, {getSize, setSize, nullptr}},
            {member::RowHeight, {getSize, setSize, nullptr}},
            {member::BestWidth, {getSize, setSize, nullptr}},
            {member::BestHeight, {getSize, setSize, nullptr}},
            {member::ColumnName, {nullptr, nullptr, columnName}},
            {member::GetColumnData, {nullptr, nullptr, lineData}},
            {member::SetColumnData, {nullptr, nullptr, lineData}},
            {member::GetRowData, {nullptr, nullptr, lineData}},
            {member::SetRowData, {nullptr, nullptr, lineData}},
            {member::NextName, {nullptr, nullptr, names}},
            {member::NameValue, {nullptr, nullptr, names}},
            {member::SetName, {nullptr, nullptr, names}},
            {member::QuerySheetCounter, {nullptr, nullptr, sheetCounter}},
            {member::SetSheetParameter, {nullptr, nullptr, sheetParameter}},
            {member::GetRowColors, {nullptr, nullptr, rowColors}},
            {member::SetRowColors, {nullptr, nullptr, rowColors}},
            {member::GetFloat, {nullptr, nullptr, numbers}},
            {member::SetFloat, {nullptr, nullptr, numbers}},
            {member::GetInteger, {nullptr, nullptr, numbers}},
            {member::SetInteger, {nullptr, nullptr, numbers}},
            {member::GetTextTip, {nullptr, nullptr, textTip}},
            {member::SetTextTip, {nullptr, nullptr, textTip}},
            {member::Recalc, {nullptr, nullptr, recalc}},
            {member::RecalcCell, {nullptr, nullptr, recalc}},
            {member::ApplyToBlock, {nullptr, nullptr, applyToBlock}},
            {member::ApplyToSheet, {nullptr, nullptr, applyToSheet}},
            {member::ClearBlock, {nullptr, nullptr, clearBlock}},
            {member::MoveBlock, {nullptr, nullptr, moveBlock}},
            {member::InsertCols, {nullptr, nullptr, insertDelete}},
            {member::InsertRows, {nullptr, nullptr, insertDelete}},
            {member::DeleteCols, {nullptr, nullptr, insertDelete}},
            {member::DeleteRows, {nullptr, nullptr, insertDelete}},
            {member::GetBorder, {nullptr, nullptr, getBorder}},
            {member::SetBorder, {nullptr, nullptr, setBorder}},
            {member::SelectBlock, {nullptr, nullptr, selection}},
            {member::GetSelection, {nullptr, nullptr, selection}},
            {member::AddMerge, {nullptr, nullptr, merges}},
            {member::QueryMerge, {nullptr, nullptr, merges}},
            {member::RemoveMerge, {nullptr, nullptr, merges}},
            {member::InsertSheets, {nullptr, nullptr, sheets}},
            {member::DeleteSheets, {nullptr, nullptr, sheets}},
            {member::MoveSheets, {nullptr, nullptr, sheets}},
            {member::ClearAll, {nullptr, nullptr, clearAll}},
            {member::SavePicture, {nullptr, nullptr, savePicture}},
            {member::Undo, {nullptr, nullptr, history}},
            {member::Redo, {nullptr, nullptr, history}},
            {member::CanUndo, {getState, setState, nullptr}},
            {member::CanRedo, {getState, setState, nullptr}},
        };
        // The specials are written after the generic entries, so a special entry replaces any
        // generic one with the same id.
        for (const Special &sp : specials)
            t[sp.id] = sp.e;
        return t;
    }
};

// ---------------------------------------------------------------------------

bool dispatchTableServes(MemberId id, Kind kind) { return servedByTable(id, kind); }

// Undo history is on from the start, so Undo and Redo work without further setup.
GridControl::GridControl() : wb_(std::make_unique<Workbook>())
{
    wb_->setHistoryEnabled(true);
}

GridControl::~GridControl() = default;

Rect GridControl::addressedArea() const
{
    // A coordinate is bad when it is 0 or below -1; -1 means all.
    auto bad = [](int v) { return v == 0 || v < -1; };
    const Address &a = addr_;
    if (a.block) {
        if (bad(a.col) || bad(a.row) || bad(a.col2) || bad(a.row2))
            throw DispatchError("the addressed block (" + std::to_string(a.col) + ", " + std::to_string(a.row) +
                                ") - (" + std::to_string(a.col2) + ", " + std::to_string(a.row2) +
                                ") lies outside the sheet");
        Rect r;
        // If either column corner is -1, the block covers all columns; the same holds for rows.
        if (a.col == -1 || a.col2 == -1)
            r.col1 = r.col2 = -1;
        else
            r.col1 = std::min(a.col, a.col2) - 1, r.col2 = std::max(a.col, a.col2) - 1;
        if (a.row == -1 || a.row2 == -1)
            r.row1 = r.row2 = -1;
        else
            r.row1 = std::min(a.row, a.row2) - 1, r.row2 = std::max(a.row, a.row2) - 1;
        // Lower bounds are already checked by `bad`; this catches too-large corners, for example
        // col2 = kMaxColumns + 1 gives r.col2 == kMaxColumns.
        if (r.col2 >= kMaxColumns || r.row2 >= kMaxRows)
            throw DispatchError("the addressed block lies outside the sheet");
        return r;
    }
    // In cell mode, column kMaxColumns (1-based) is the last valid one, which is why the
    // comparison here is > rather than >=.
    if (bad(a.col) || bad(a.row) || a.col > kMaxColumns || a.row > kMaxRows)
        throw DispatchError("the addressed cell (" + std::to_string(a.col) + ", " + std::to_string(a.row) +
                            ") lies outside the sheet");
    Rect r;
    r.col1 = r.col2 = a.col == -1 ? -1 : a.col - 1;
    r.row1 = r.row2 = a.row == -1 ? -1 : a.row - 1;
    return r;
}

void GridControl::setHandler(MemberId id, Handler handler)
{
    // A null handler removes the control's own entry, which lets a default handler serve the
    // member again.
    if (handler)
        handlers_[id] = std::move(handler);
    else
        handlers_.erase(id);
}

void GridControl::registerDefaultHandler(MemberId id, Handler handler)
{
    std::lock_guard lock(defaultHandlersMutex());
    if (handler)
        defaultHandlers()[id] = std::move(handler);
    else
        defaultHandlers().erase(id);
}

bool GridControl::hasHandler(MemberId id) const
{
    // The control's own handlers take precedence. They belong to this control alone, so no lock is
    // taken for them.
    if (handlers_.count(id))
        return true;
    std::lock_guard lock(defaultHandlersMutex());
    return defaultHandlers().count(id) != 0;
}

Variant GridControl::routed(MemberId id, Kind kind, std::span<Variant> args)
{
    Handler h;
    // The handler is copied out and the lock released before the call. A handler that registers a
    // default handler of its own would otherwise deadlock on the non-recursive mutex.
    if (auto it = handlers_.find(id); it != handlers_.end()) {
        h = it->second;
    } else {
        std::lock_guard lock(defaultHandlersMutex());
        if (auto d = defaultHandlers().find(id); d != defaultHandlers().end())
            h = d->second;
    }
    if (!h) {
        const MemberInfo *m = findMember(id);
        // The message names the owner recorded for the member, so the caller learns what must be
        // installed.
        fail(id, std::string("needs ") + (m && m->owner ? m->owner : "a handler") + ", which is not installed");
    }
    return h(*this, kind, args);
}

Variant GridControl::getProperty(MemberId id, std::span<const Variant> index)
{
    // The observer sees every call before any check, including calls that then throw.
    if (observer_)
        observer_(DispatchCall{Kind::Get, id, VariantList(index.begin(), index.end())});
    const MemberInfo *info = findMember(id);
    if (!info)
        throw DispatchError("the grid has no member " + std::to_string(id));
    if (info->kind != MemberKind::Property)
        fail(id, "is a method, not a property");
    if (info->scope == MemberScope::External) {
        VariantList a(index.begin(), index.end());
        // A routed get passes the index as the argument list.
        return routed(id, Kind::Get, a);
    }
    const auto &t = Members::table();
    auto it = t.find(id);
    if (it == t.end() || !it->second.get)
        fail(id, "cannot be read");
    return it->second.get(*this, id, index);
}

void GridControl::setProperty(MemberId id, const Variant &value, std::span<const Variant> index)
{
    if (observer_) {
        VariantList a(index.begin(), index.end());
        // For a set, the observer and a routed handler both receive the index followed by the
        // value as its last element.
        a.push_back(value);
        observer_(DispatchCall{Kind::Set, id, std::move(a)});
    }
    const MemberInfo *info = findMember(id);
    if (!info)
        throw DispatchError("the grid has no member " + std::to_string(id));
    if (info->kind != MemberKind::Property)
        fail(id, "is a method, not a property");
    if (info->scope == MemberScope::External) {
        VariantList a(index.begin(), index.end());
        a.push_back(value);
        routed(id, Kind::Set, a);
        return;
    }
    const auto &t = Members::table();
    auto it = t.find(id);
    if (it == t.end() || !it->second.set)
        fail(id, "the property is read only");
    it->second.set(*this, id, value, index);
}

Variant GridControl::invoke(MemberId id, std::span<Variant> args)
{
    if (observer_)
        observer_(DispatchCall{Kind::Invoke, id, VariantList(args.begin(), args.end())});
    const MemberInfo *info = findMember(id);
    if (!info)
        throw DispatchError("the grid has no member " + std::to_string(id));
    if (info->kind != MemberKind::Method)
        fail(id, "is a property, not a method");
    // The caller's own span is routed, so by-reference results written by the handler reach the
    // caller.
    if (info->scope == MemberScope::External)
        return routed(id, Kind::Invoke, args);
    const auto &t = Members::table();
    auto it = t.find(id);
    if (it == t.end() || !it->second.call)
        fail(id, "has no implementation");
    return it->second.call(*this, id, args);
}

} // namespace grid
