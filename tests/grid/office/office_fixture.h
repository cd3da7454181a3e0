/*
 * Builds one rich workbook and compares two workbooks by first turning each into an office Book
 * with bookFromWorkbook, so both sides are judged through the same model an export writes. The
 * comparison walks sheets in order, then each sheet's cells pairwise by index, then the
 * sheet-level structure, and returns a message at the first mismatch. describe turns a Look into a
 * line of text for that message. Cell pairing by index relies on both Books listing the same cells
 * in the same order.
 */
#pragma once
// A workbook that uses everything the office formats carry, and a comparison
// of two workbooks through the office model (values, formulas, looks,
// structure), reporting the first difference.

#include "grid/core/member_ids.h"
#include "grid/core/workbook.h"
#include "grid/io/office/office_book.h"

#include <cstdio>
#include <string>

namespace grid::office_test {

// The first sheet holds the values, looks, typed cells and structure; the second holds bulk text;
// the third is only renamed and stays empty.
inline void fillSample(Workbook &wb)
{
    // The Batch lives until the function returns, so every change below is made under it.
    Workbook::Batch batch(wb);
    wb.setSheetCount(3);
    wb.renameSheet(0, "Отчёт");
    wb.renameSheet(1, "Data & <more>");
    wb.renameSheet(2, "Пустой");
    // values
    wb.setValue(0, 0, 0, CellValue::ofText("Заголовок отчёта"));
    wb.setValue(0, 1, 0, CellValue::ofNumber(0.1));
    wb.setValue(0, 2, 0, CellValue::ofNumber(1.0 / 3));
    // The lowest finite double and the smallest positive subnormal, to test that numbers survive
    // bit for bit at both ends of the range.
    wb.setValue(0, 3, 0, CellValue::ofNumber(-1.7976931348623157e308));
    wb.setValue(0, 4, 0, CellValue::ofNumber(5e-324));
    // This has more digits than a double holds, so the stored value is the nearest double, not the
    // literal as written.
    wb.setValue(0, 5, 0, CellValue::ofNumber(123456789.123456789));
    wb.setValue(0, 0, 1, CellValue::ofBool(true));
    wb.setValue(0, 1, 1, CellValue::ofBool(false));
    wb.setValue(0, 2, 1, CellValue::ofError("#DIV/0!"));
    wb.setValue(0, 3, 1, CellValue::ofError("#N/A"));
    wb.setValue(0, 4, 1, CellValue::ofText("emoji 😀 and \"quotes\" <b>&amp;</b>"));
    // A newline, a tab and the _xHHHH_ form that .xlsx uses for escaped characters all sit in one
    // text.
    wb.setValue(0, 5, 1, CellValue::ofText("line one\nline two\ttab _x0041_"));
    // An empty text is a cell of its own, unlike a cell never set.
    wb.setValue(0, 6, 1, CellValue::ofText(""));
    // formats
    Rect a1 = Rect::cell(0, 0);
    wb.setCellSetting(0, a1, member::FontBold, true);
    wb.setCellSetting(0, a1, member::FontSize, 14.0);
    wb.setCellSetting(0, a1, member::FontName, "Times New Roman");
    wb.setCellSetting(0, a1, member::ForeColor, int64_t(0x0000FF));
    wb.setCellSetting(0, a1, member::BackColor, int64_t(0x00FFFF));
    wb.setCellSetting(0, a1, member::HAlign, int64_t(2));
    wb.setCellSetting(0, a1, member::VAlign, int64_t(2));
    wb.setCellSetting(0, a1, member::WordWrap, true);
    wb.setCellSetting(0, Rect::cell(1, 0), member::FontItalic, true);
    wb.setCellSetting(0, Rect::cell(1, 0), member::FontUnderline, true);
    wb.setCellSetting(0, Rect::cell(2, 0), member::FontStrikeOut, true);
    wb.setCellSetting(0, Rect::cell(2, 0), member::HAlign, int64_t(1));
    wb.setBorder(0, Rect{0, 3, 2, 4}, border::Outline, BorderLine{1, 0x123456});
    wb.setBorder(0, Rect::cell(4, 4), border::Left, BorderLine{13, 0});
    wb.setBorder(0, Rect::cell(4, 4), border::Bottom, BorderLine{12, 0xFF0000});
    // number-like cell types with their settings
    struct TypedCell {
        int col, type;
        double value;
    };
    // Each entry sets the type before the value in row 5. The settings that follow adjust all but
    // the Date cell in column 4, which keeps its defaults.
    const TypedCell typed[] = {{0, celltype::Number, 1234.5678},   {1, celltype::Currency, 99.95},
                               {2, celltype::Percent, 0.125},      {3, celltype::Scientific, 6.02e23},
                               {4, celltype::Date, 45000},         {5, celltype::Time, 0.5}};
    for (const TypedCell &t : typed) {
        wb.setCellSetting(0, Rect::cell(t.col, 5), member::CellType, int64_t(t.type));
        wb.setValue(0, t.col, 5, CellValue::ofNumber(t.value));
    }
    wb.setCellSetting(0, Rect::cell(0, 5), member::StyleCode, int64_t(3));
    wb.setCellSetting(0, Rect::cell(0, 5), member::NumberShowThousandSep, true);
    wb.setCellSetting(0, Rect::cell(1, 5), member::CurrencySymbol, "₽");
    wb.setCellSetting(0, Rect::cell(2, 5), member::PercentDecPlaces, int64_t(1));
    wb.setCellSetting(0, Rect::cell(3, 5), member::ScientificDecPlaces, int64_t(3));
    wb.setCellSetting(0, Rect::cell(5, 5), member::TimeShowSeconds, false);
    // structure
    wb.addMerge(0, Rect{0, 7, 2, 8});
    wb.setValue(0, 0, 7, CellValue::ofText("merged"));
    wb.addMerge(0, Rect{4, 7, 4, 9});
    wb.setColumnWidth(0, 0, 0, 20.5);
    wb.setColumnWidth(0, 3, 3, 4.25);
    wb.setRowHeight(0, 0, 0, 30);
    wb.setRowHeight(0, 9, 9, 6.5);
    wb.setColumnsHidden(0, 6, 6, true);
    wb.setRowsHidden(0, 10, 10, true);
    wb.setSheetSetting(0, member::FrozenRows, int64_t(1));
    wb.setSheetSetting(0, member::FrozenCols, int64_t(2));
    // second sheet: many strings (the shared-string table spans records)
    for (int r = 0; r < 3000; ++r) {
        wb.setValue(1, 0, r, CellValue::ofNumber(r * 1.5));
        std::string t = "строка номер " + std::to_string(r) + (r % 7 == 0 ? std::string(300, 'x') : "");
        wb.setValue(1, 1, r, CellValue::ofText(t));
    }
    wb.setValue(1, 2, 0, CellValue::ofText(std::string(20000, 'z')));
    wb.setSheetSetting(1, member::FrozenRows, int64_t(3));
    wb.setActiveSheet(1);
}

inline std::string describe(const grid::office::Look &l)
{
    // snprintf cuts the output at the buffer size, so a very long font name or currency only
    // shortens the message.
    char buf[400];
    std::snprintf(buf, sizeof buf,
                  "font %s %.2f b%d i%d u%d s%d c%06x fill %08x borders %d/%06x %d/%06x %d/%06x %d/%06x h%d v%d "
                  "w%d type %d dec %d th%d cur '%s' cen%d sec%d",
                  l.font.name.c_str(), l.font.size, l.font.bold, l.font.italic, l.font.underline, l.font.strikeOut,
                  l.font.color, l.fill, l.border[0].style, l.border[0].color, l.border[1].style, l.border[1].color,
                  l.border[2].style, l.border[2].color, l.border[3].style, l.border[3].color, l.hAlign, l.vAlign,
                  l.wrap, l.cellType, l.decimals, l.thousands, l.currency.c_str(), l.century, l.seconds);
    return buf;
}

// Empty when the two workbooks carry the same through the office model.
inline std::string difference(const Workbook &a, const Workbook &b, bool formulas = true)
{
    using grid::office::Book;
    // Both sides go through the same conversion, so differences that the office model cannot carry
    // are not reported.
    const Book x = grid::office::bookFromWorkbook(a), y = grid::office::bookFromWorkbook(b);
    if (x.sheets.size() != y.sheets.size())
        return "sheet count " + std::to_string(x.sheets.size()) + " vs " + std::to_string(y.sheets.size());
    if (x.activeSheet != y.activeSheet)
        return "active sheet";
    for (size_t s = 0; s < x.sheets.size(); ++s) {
        const auto &p = x.sheets[s], &q = y.sheets[s];
        const std::string at = "sheet " + p.name + ": ";
        if (p.name != q.name)
            return at + "name " + q.name;
        // A missing or extra cell shows up as a count mismatch before any position is compared.
        if (p.cells.size() != q.cells.size())
            return at + "cell count " + std::to_string(p.cells.size()) + " vs " + std::to_string(q.cells.size());
        for (size_t i = 0; i < p.cells.size(); ++i) {
            const auto &c = p.cells[i], &d = q.cells[i];
            const std::string cell = at + "cell " + std::to_string(c.col) + "," + std::to_string(c.row) + ": ";
            if (c.col != d.col || c.row != d.row)
                return cell + "position";
            if (c.kind != d.kind)
                return cell + "kind " + std::to_string(int(c.kind)) + " vs " + std::to_string(int(d.kind));
            // Comparing the 8 raw bytes tells -0 from 0 and any last-bit change; %.17g prints
            // enough digits to show two different doubles apart.
            if (c.kind == ValueKind::Number && std::memcmp(&c.number, &d.number, 8) != 0) {
                char buf[80];
                std::snprintf(buf, sizeof buf, "%.17g vs %.17g", c.number, d.number);
                return cell + buf;
            }
            // A boolean cell keeps its value in number.
            if (c.kind == ValueKind::Bool && c.number != d.number)
                return cell + "bool";
            // Text is compared for every kind, not only text cells.
            if (c.text != d.text)
                return cell + "text '" + c.text.str().substr(0, 40) + "' vs '" + d.text.str().substr(0, 40) + "'";
            // Callers pass formulas = false to skip formula text and compare only what the cells
            // show.
            if (formulas && c.formula != d.formula)
                return cell + "formula '" + c.formula.str() + "' vs '" + d.formula.str() + "'";
            // Look indices may differ between the two Books; only the looks they point to in each
            // Book's own table must be equal.
            if (!(x.looks[c.look] == y.looks[d.look]))
                return cell + "look\n  " + describe(x.looks[c.look]) + "\n  " + describe(y.looks[d.look]);
        }
        if (p.merges != q.merges)
            return at + "merges";
        // Heights must match exactly, while widths below allow 0.01 of slack per column.
        if (p.heights != q.heights)
            return at + "heights";
        if (p.widths.size() != q.widths.size())
            return at + "width count";
        for (const auto &[c, w] : p.widths)
            if (!q.widths.count(c) || std::abs(q.widths.at(c) - w) > 0.01)
                return at + "width of column " + std::to_string(c);
        if (p.hiddenCols != q.hiddenCols || p.hiddenRows != q.hiddenRows)
            return at + "hidden columns or rows";
        if (p.frozenCols != q.frozenCols || p.frozenRows != q.frozenRows)
            return at + "frozen panes";
    }
    // An empty string means no difference was found.
    return {};
}

} // namespace grid::office_test

namespace office_test = grid::office_test;
