/*
 * Turns a byte stream into repeatable edits of a workbook, and prints a workbook as text so that
 * two states can be compared. Bytes hands out input bytes and gives zeros once they run out, so
 * any input, even empty, yields a full run. Small generators turn bytes into columns, rows, areas,
 * values, formula texts and sheet names. change applies one edit picked from twenty-four kinds,
 * and step groups one to three of these into one undo step. dump prints the whole workbook,
 * settled recomputes results before printing, and difference reports the first line on which two
 * printouts part.
 */
#pragma once
// Drives a small workbook through changes of every kind chosen by a byte
// source (fuzz input or a seeded generator), and writes the whole workbook
// out as text for comparisons: the undo property test and the undo fuzz
// target share it.

#include "grid/core/history.h"
#include "grid/core/member_ids.h"
#include "grid/core/workbook.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Inside grid so that the engine's names need no qualifying and no using
// directive leaks into the files that include this header.
namespace grid::historytest {

class Bytes {
public:
    // The object neither copies nor owns the bytes, so they must outlive it.
    Bytes(const uint8_t *p, size_t n) : p_(p), n_(n) {}
    bool empty() const { return n_ == 0; }
    uint8_t next()
    {
        // Past the end every read gives 0, so the generators stay defined on short input and take
        // their first choice.
        if (n_ == 0)
            return 0;
        --n_;
        return *p_++;
    }
    // n of 0 or 1 gives 0 without reading a byte, which avoids a modulo by zero. Otherwise one
    // byte is read: pick(3) on byte 7 gives 1.
    int pick(int n) { return n <= 1 ? 0 : next() % n; }

private:
    const uint8_t *p_;
    size_t n_;
};

// Mostly a small corner of the sheet, now and then its far end (where
// insertions push content off).
inline int col(Bytes &b)
{
    const uint8_t v = b.next();
    // Bytes 0 to 239 give columns 0 to 7. Bytes 240 to 255 give one of the last four columns, e.g.
    // 243 gives kMaxColumns - 4.
    return v < 240 ? v % 8 : kMaxColumns - 1 - v % 4;
}
inline int row(Bytes &b)
{
    const uint8_t v = b.next();
    // Likewise, bytes give rows 0 to 11 or one of the last four rows.
    return v < 240 ? v % 12 : kMaxRows - 1 - v % 4;
}

inline Rect area(Bytes &b)
{
    // Of the nine kinds, 0 and 1 give a cell, 5 whole columns, 6 whole rows and 7 the sheet; the
    // other four give a plain rectangle.
    const int kind = b.pick(9);
    // Every corner byte is read before the kind is applied, so an area takes the same bytes
    // whatever its kind.
    const int c1 = col(b), r1 = row(b);
    // The far corner is clamped, so a rectangle starting at the last column or row stays inside
    // the sheet.
    const int c2 = std::min(c1 + b.pick(3), kMaxColumns - 1), r2 = std::min(r1 + b.pick(4), kMaxRows - 1);
    switch (kind) {
    case 0:
    case 1: return Rect::cell(c1, r1);
    case 5: return Rect::columns(c1, c2);
    case 6: return Rect::rows(r1, r2);
    case 7: return Rect::wholeSheet();
    default: return {c1, r1, c2, r2};
    }
}

inline Variant value(Bytes &b)
{
    switch (b.pick(6)) {
    // Integers from -100 to 155.
    case 0: return Variant(int64_t(b.next()) - 100);
    // Multiples of one eighth from 0 to 31.875.
    case 1: return Variant(b.next() / 8.0);
    case 2: return Variant(std::string("текст") + std::to_string(b.pick(5)));
    case 3: return Variant(bool(b.pick(2)));
    case 4: return Variant();
    // Text with a leading zero, such as 07, which reads like a number.
    default: return Variant(std::string("0") + std::to_string(b.pick(100)));
    }
}

inline std::string formula(Bytes &b)
{
    static const char *const forms[] = {"=A1+B2",           "=SUM(A1:C4)",      "=Лист2!A1*2",     "=$B$3-A2",
                                        "=COUNT(A:A)",      "=SUM(2:3)",        "=IF(A1>0;1;2)",   "=Итог+1",
                                        "=A1&\"x\"",        "=Лист1!C2+Лист3!B1", "=MAX(B1:B12)", "=D5"};
    // One byte picks among twelve forms that reach other sheets, whole columns and rows, absolute
    // cells and the name Итог.
    return forms[b.pick(int(std::size(forms)))];
}

inline std::string sheetName(Bytes &b)
{
    // лист2 differs from Лист2 only in letter case.
    static const char *const names[] = {"Лист1", "Лист2", "Лист3", "Итоги", "Data", "лист2"};
    return names[b.pick(int(std::size(names)))];
}

// When set, the operation codes change() runs are added to it (debugging).
inline std::vector<int> *trace = nullptr;

// One change chosen by the bytes. Refused changes are part of the test too.
inline void change(Workbook &wb, Bytes &b)
{
    // The sheet is picked from the current count; with a single sheet, pick reads no byte and
    // gives 0.
    const int s = b.pick(wb.sheetCount());
    // Codes 0 to 22 have their own cases, and 23 falls to the default.
    const int op = b.pick(24);
    if (trace)
        trace->push_back(op);
    switch (op) {
    // Either a number from one byte or the text т.
    case 0: wb.setValue(s, col(b), row(b), b.pick(2) ? CellValue::ofNumber(b.next()) : CellValue::ofText("т")); break;
    case 1: wb.writeValue(s, area(b), value(b)); break;
    case 2: {
        const int c = col(b), r = row(b);
        std::string text = b.pick(2) ? formula(b) : std::to_string(b.next());
        wb.typeText(s, c, r, text);
        break;
    }
    case 3: {
        const int c = col(b), r = row(b);
        wb.setFormula(s, {c, r, std::min(c + b.pick(2), kMaxColumns - 1), std::min(r + b.pick(3), kMaxRows - 1)},
                      b.pick(4) ? formula(b) : std::string());
        break;
    }
    case 4: {
        static const MemberId members[] = {member::BackColor, member::FontBold, member::CellType, member::HAlign,
                                           member::Locked,    member::FontSize};
        const MemberId m = members[b.pick(int(std::size(members)))];
        // About one time in five the value is empty. CellType only ever gets 1 or 13, and the
        // other members get a byte.
        Variant v = b.pick(5) == 0 ? Variant() : Variant(int64_t(m == member::CellType ? (b.pick(3) ? 1 : 13) : b.next()));
        wb.setCellSetting(s, area(b), m, v);
        break;
    }
    // The mask is one of the five single bits 1 to 16, and the line gets values 0 to 3 and 0 to
    // 255.
    case 5: wb.setBorder(s, area(b), 1 << b.pick(5), BorderLine{b.pick(4), uint32_t(b.next())}); break;
    case 6: {
        static const MemberId members[] = {member::Note, member::UserTag, member::ListIndex, member::Picture};
        const MemberId m = members[b.pick(4)];
        Variant v;
        // ListIndex gets -1 to 2, a picture gets four bytes or none, and note or tag text is empty
        // about one time in three.
        if (m == member::ListIndex)
            v = Variant(int64_t(b.pick(4)) - 1);
        else if (m == member::Picture)
            v = b.pick(2) ? Variant(Picture{{1, 2, 3, b.next()}}) : Variant(Picture{});
        else
            v = Variant(b.pick(3) ? std::string("метка") + std::to_string(b.pick(4)) : std::string());
        Rect a = area(b);
        if (m != member::UserTag && (a.allColumns() || a.allRows()))
            a = Rect::cell(std::max(a.col1, 0), std::max(a.row1, 0));   // not a quarter million notes
        wb.setCellExtra(s, a, m, v);
        break;
    }
    case 7:
        switch (b.pick(4)) {
        case 0: {
            const int c = col(b);
            // About a quarter of the calls pass -1 instead of a byte divided by ten.
            wb.setColumnWidth(s, c, c + b.pick(3), b.pick(4) ? b.next() / 10.0 : -1);
            break;
        }
        case 1: {
            const int r = row(b);
            wb.setRowHeight(s, r, r + b.pick(3), b.pick(4) ? b.next() / 5.0 : -1);
            break;
        }
        case 2: wb.setDefaultColumnWidth(s, b.next() / 10.0); break;
        default: wb.setDefaultRowHeight(s, b.next() / 5.0); break;
        }
        break;
    case 8:
        if (b.pick(2)) {
            const int c = col(b);
            wb.setColumnsHidden(s, c, c + b.pick(3), b.pick(2));
        } else {
            const int r = row(b);
            wb.setRowsHidden(s, r, r + b.pick(3), b.pick(2));
        }
        break;
    case 9:
        if (b.pick(2))
            wb.setColumnBreak(s, col(b), b.pick(2));
        else
            wb.setRowBreak(s, row(b), b.pick(2));
        break;
    case 10:
        if (b.pick(2))
            wb.setColumnData(s, col(b), value(b));
        else
            wb.setRowData(s, row(b), value(b));
        break;
    case 11:
        if (b.pick(3)) {
            const int c = col(b), r = row(b);
            wb.addMerge(s, {c, r, std::min(c + b.pick(3), kMaxColumns - 1), std::min(r + b.pick(3), kMaxRows - 1)});
        } else {
            wb.removeMerge(s, col(b), row(b));
        }
        break;
    case 12:
        if (b.pick(2))
            wb.insertRows(s, row(b), 1 + b.pick(3));
        else
            wb.insertColumns(s, col(b), 1 + b.pick(3));
        break;
    case 13:
        if (b.pick(2))
            wb.deleteRows(s, row(b), 1 + b.pick(3));
        else
            wb.deleteColumns(s, col(b), 1 + b.pick(3));
        break;
    case 14:
        if (b.pick(2))
            wb.moveRows(s, row(b), 1 + b.pick(3), row(b));
        else
            wb.moveColumns(s, col(b), 1 + b.pick(3), col(b));
        break;
    case 15: {
        const int c = col(b), r = row(b);
        wb.moveBlock(s, {c, r, std::min(c + b.pick(3), kMaxColumns - 1), std::min(r + b.pick(3), kMaxRows - 1)},
                     col(b), row(b));
        break;
    }
    case 16: wb.clear(s, area(b), b.pick(2)); break;
    case 17:
        switch (b.pick(5)) {
        // The position may equal the count, so sheets can also be added after the last one.
        case 0: wb.insertSheets(b.pick(wb.sheetCount() + 1), 1 + b.pick(2)); break;
        case 1: wb.deleteSheets(b.pick(wb.sheetCount()), 1 + b.pick(2)); break;
        case 2: wb.moveSheets(b.pick(wb.sheetCount()), 1, b.pick(wb.sheetCount())); break;
        case 3: wb.renameSheet(s, sheetName(b)); break;
        // Sets the workbook to one to four sheets.
        default: wb.setSheetCount(1 + b.pick(4)); break;
        }
        break;
    case 18: {
        static const char *const names[] = {"Итог", "Доля", "итог"};
        static const char *const values[] = {"=Лист1!$A$1", "=Лист1!$B$2:$C$3", "", "=2*3"};
        wb.setName(names[b.pick(3)], values[b.pick(4)]);
        break;
    }
    case 19:
        switch (b.pick(4)) {
        case 0: wb.setSheetSetting(s, member::FrozenCols, Variant(int64_t(b.pick(3)))); break;
        case 1: wb.setSetting(member::ScrollBars, Variant(int64_t(b.pick(4)))); break;
        // Column counts run from 1 to 256 and row counts from 1 to 1021 (1 + 255 * 4).
        case 2: wb.setColCount(s, 1 + b.next()); break;
        default: wb.setRowCount(s, 1 + b.next() * 4); break;
        }
        break;
    case 20: wb.select(s, area(b)); break;
    case 21: wb.setActiveSheet(s); break;
    case 22: {
        // Readers use the raw setters inside a batch, which resets the calculator.
        Workbook::Batch batch(wb);
        const int c = col(b), r = row(b);
        // The style id is drawn from the styles that already exist.
        wb.setCellRaw(s, c, r, CellValue::ofNumber(b.next()), StyleId(b.pick(int(wb.styles().size()))));
        break;
    }
    default: {
        Workbook::Batch batch(wb);
        std::vector<Cell> cells;
        int c = b.pick(3);
        // Columns start at 0 to 2 and rise by 1 or 2 each time, so the up to three cells come in
        // strictly rising column order, e.g. 1, 2, 4.
        for (int i = 0, n = b.pick(4); i < n; ++i) {
            cells.emplace_back(c);
            cells.back().setValue(CellValue::ofNumber(i));
            c += 1 + b.pick(2);
        }
        wb.setRowCellsRaw(s, row(b), std::move(cells));
        break;
    }
    }
}

// A step of one to three changes, as one user command makes them. A step
// that changed nothing leaves no trace in the history: the selection it
// moved is put back, so that undoing everything gives the start exactly.
// Whether the history took a step is told by its counts, or by `took` when
// given (a full history keeps its count); returns it.
inline bool step(Workbook &wb, Bytes &b, std::optional<bool> took = std::nullopt)
{
    // These counts taken before the step are compared after it to see whether the history took
    // anything.
    const size_t before = wb.undoCount(), redoable = wb.redoCount();
    const int active = wb.activeSheet();
    // Each sheet's selection and active cell are kept so they can be put back if the step leaves
    // no trace.
    std::vector<std::pair<std::vector<Rect>, std::pair<int, int>>> views;
    for (int s = 0; s < wb.sheetCount(); ++s)
        views.push_back({wb.sheet(s).selection(), {wb.sheet(s).activeCol(), wb.sheet(s).activeRow()}});
    {
        // The changes run inside one UndoStep whose scope closes before the counts are read, so
        // the comparison sees the finished step.
        Workbook::UndoStep st(wb);
        for (int i = 0, n = 1 + b.pick(3); i < n; ++i)
            change(wb, b);
    }
    if (!took)
        took = wb.undoCount() != before || wb.redoCount() != redoable;
    if (!*took) {
        for (int s = 0; s < wb.sheetCount(); ++s)
            wb.setSelection(s, views[size_t(s)].first, views[size_t(s)].second.first, views[size_t(s)].second.second);
        wb.setActiveSheet(active);
    }
    return *took;
}

inline void put(std::ostringstream &o, const Variant &v)
{
    // A value prints as its type number, a colon and its text; a picture prints only its byte
    // count.
    o << int(v.type()) << ':';
    if (v.type() == Variant::Type::Picture)
        o << v.toPicture().bytes.size();
    else
        o << v.toString();
}

inline void putStyle(std::ostringstream &o, const Workbook &wb, StyleId id)
{
    o << '{';
    // Prints every member and value that the style id stands for, between braces.
    for (const auto &[m, v] : wb.styles().entries(id)) {
        o << m << '=';
        put(o, v);
        o << ';';
    }
    o << '}';
}

template <class Map>
void putSorted(std::ostringstream &o, const Map &map)
{
    std::vector<int> keys;
    for (const auto &kv : map)
        keys.push_back(kv.first);
    // Sorting the keys makes the text independent of the map's iteration order; keys are taken as
    // int.
    std::sort(keys.begin(), keys.end());
    for (int k : keys) {
        o << k << '=';
        put(o, map.at(k));
        o << ' ';
    }
}

inline void putRect(std::ostringstream &o, const Rect &r)
{
    o << '[' << r.col1 << ',' << r.row1 << ',' << r.col2 << ',' << r.row2 << ']';
}

// The whole workbook as text: sheets with their settings, columns, rows,
// cells (values, formulas and results, formats, extras), merged areas,
// selection; workbook settings, names and the active sheet.
std::string dump(const Workbook &wb);

// The workbook with every result computed afresh from the formula texts,
// as text. Snapshots compare such settled results: undo rebuilds the
// calculator's state from the texts, so what counts is what the texts give.
inline std::string settled(Workbook &wb)
{
    // calculator() may be null, and then only the recalculation runs.
    if (Calculator *calc = wb.calculator())
        calc->reset();
    wb.recalculate();
    return dump(wb);
}

// Empty when equal, else the first differing line of each with its number.
inline std::string difference(const std::string &a, const std::string &b)
{
    if (a == b)
        return {};
    std::istringstream x(a), y(b);
    std::string la, lb;
    for (int line = 1;; ++line) {
        // Both lines are read each round, so the line numbers stay paired.
        const bool ga = bool(std::getline(x, la)), gb = bool(std::getline(y, lb));
        if (!ga && !gb)
            return "equal lines, different ends";
        if (!ga || !gb || la != lb)
            return "line " + std::to_string(line) + ":\n  " + (ga ? la : "<end>") + "\n  " + (gb ? lb : "<end>");
    }
}

inline std::string dump(const Workbook &wb)
{
    std::ostringstream o;
    o << "active " << wb.activeSheet() << '\n';
    // Workbook settings and names print in the order their maps give them.
    for (const auto &[m, v] : wb.settingsMap()) {
        o << "setting " << m << '=';
        put(o, v);
        o << '\n';
    }
    for (const auto &[n, v] : wb.names())
        o << "name " << n << '=' << v << '\n';
    for (int s = 0; s < wb.sheetCount(); ++s) {
        const Sheet &sh = wb.sheet(s);
        // The sheet line gives the index, name, columns x rows, default width/height and the
        // sheet's style.
        o << "sheet " << s << ' ' << sh.name() << ' ' << sh.colCount() << 'x' << sh.rowCount() << ' '
          << sh.defaultColumnWidth() << '/' << sh.defaultRowHeight() << ' ';
        putStyle(o, wb, sh.sheetStyle());
        o << '\n';
        for (const auto &[m, v] : sh.settings()) {
            o << " setting " << m << '=';
            put(o, v);
            o << '\n';
        }
        for (const auto &[c, e] : sh.columns()) {
            // hidden and pageBreak are written with no space between them.
            o << " col " << c << ' ' << e.width << ' ' << e.hidden << e.pageBreak << ' ';
            putStyle(o, wb, e.style);
            put(o, e.userTag);
            o << ' ';
            put(o, e.data);
            o << '\n';
        }
        // Rows are visited from 0 up to kMaxRows, each followed by its cells indented by two
        // spaces.
        sh.rows().forRows(0, kMaxRows, [&](const RowEntry &re) {
            o << " row " << re.row << ' ' << re.height << ' ' << int(re.flags) << ' ';
            putStyle(o, wb, re.style);
            o << '\n';
            for (const Cell &c : re.cells) {
                const CellValue v = c.value();
                // A cell prints its column, its value kind as a number, its number part and its
                // text part.
                o << "  " << c.col() << ':' << int(v.kind) << ':' << v.number << ':' << v.text << ' ';
                putStyle(o, wb, c.style());
                if (const CellExtras *ex = sh.extras(c.col(), re.row))
                    o << " f=" << ex->formula << " n=" << ex->note << " t=" << ex->userTag
                      << " p=" << ex->picture.bytes.size() << " l=" << ex->listIndex;
                else if (c.hasExtras())
                    o << " (extras flag without extras)";
                o << '\n';
            }
        });
        o << " tags ";
        putSorted(o, sh.rowTags());
        o << "\n data ";
        putSorted(o, sh.rowDataMap());
        std::vector<Rect> merges = sh.merges().areas();
        // Merged areas are sorted by top row, then left column, so the text does not depend on how
        // they are stored.
        std::sort(merges.begin(), merges.end(), [](const Rect &a, const Rect &b) {
            return std::tie(a.row1, a.col1) < std::tie(b.row1, b.col1);
        });
        o << "\n merges ";
        for (const Rect &r : merges)
            putRect(o, r);
        o << "\n selection ";
        for (const Rect &r : sh.selection())
            putRect(o, r);
        // The active cell follows the selection rectangles.
        o << ' ' << sh.activeCol() << ',' << sh.activeRow() << '\n';
    }
    return o.str();
}

} // namespace grid::historytest
