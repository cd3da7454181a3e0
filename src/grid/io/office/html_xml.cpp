// HTML and XML exports. Both escape every text taken from the workbook, so a
// cell can never inject markup or script into the page or the document.

#include "grid/io/office/office.h"

#include "grid/core/cell_format.h"
#include "grid/core/workbook.h"
#include "grid/io/office/office_book.h"
#include "grid/io/office/xls_biff.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace grid::office {

namespace {

// Each markup character, both quote marks included, becomes an entity, so the text can go into
// element content and into attributes quoted either way. A CR is dropped so that CR LF yields a
// single break. With lineBreaks, LF becomes <br>; without it, LF becomes a space. Other control
// characters except tab also become spaces.
void escapeHtml(std::string &out, std::string_view text, bool lineBreaks)
{
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        case '\r': break;
        case '\n':
            if (lineBreaks) {
                out += "<br>";
                break;
            }
            out += ' ';
            break;
        default:
            if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t')
                out += ' ';
            else
                out += ch;
        }
    }
}

// XML 1.0 text: markup characters as entities; control characters that XML
// cannot carry become spaces (tab and line feed stay).
void escapeXml(std::string &out, std::string_view text)
{
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // A CR is kept as a character reference because XML parsers turn a literal CR into LF.
        case '\r': out += "&#13;"; break;
        default:
            if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n')
                out += ' ';
            else
                out += ch;
        }
    }
}

// The colour is stored with red in the low byte. For example, 0x0000FF becomes "#ff0000" and
// 0xFF0000 becomes "#0000ff".
std::string cssColor(uint32_t bgr)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    return buf;
}

std::string cssBorder(const BorderLine &b)
{
    // The grid style is first mapped to the office style number and then to a CSS line. For
    // example, grid style 2 (dash) maps to office 8 and gives "2px dashed".
    const int os = officeBorderStyle(b.style);
    const char *kind = "solid";
    int width = 1;
    switch (os) {
    case 2: width = 2; break;
    case 5: width = 3; break;
    case 3: kind = "dashed"; break;
    case 4: case 7: kind = "dotted"; break;
    case 6: kind = "double"; width = 3; break;
    case 8: case 10: case 12: kind = "dashed"; width = 2; break;
    case 9: case 11: case 13: kind = "dashed"; break;
    default: break;
    }
    return std::to_string(width) + "px " + kind + " " + cssColor(b.color);
}

std::string cssOf(const Look &l, bool number)
{
    // The font name is stripped of quote marks, angle brackets, ampersand, semicolon and
    // backslash, so it cannot close the quoted CSS string or the style attribute.
    std::string css = "font-family:'";
    for (char c : l.font.name)
        if (c != '\'' && c != '"' && c != '<' && c != '>' && c != '&' && c != ';' && c != '\\')
            css += c;
    char size[32];
    // %.4g drops trailing zeros: a size of 10.5 gives "10.5" and a size of 11 gives "11".
    std::snprintf(size, sizeof size, "%.4g", l.font.size);
    css += std::string("';font-size:") + size + "pt";
    if (l.font.bold)
        css += ";font-weight:bold";
    if (l.font.italic)
        css += ";font-style:italic";
    if (l.font.underline || l.font.strikeOut)
        css += std::string(";text-decoration:") + (l.font.underline ? "underline" : "") +
               (l.font.underline && l.font.strikeOut ? " " : "") + (l.font.strikeOut ? "line-through" : "");
    // Colour 0 writes no color property.
    if (l.font.color != 0)
        css += ";color:" + cssColor(l.font.color);
    if (l.fill != kNoColor)
        css += ";background:" + cssColor(l.fill);
    const char *sides[4] = {"left", "right", "top", "bottom"};
    for (int k = 0; k < 4; ++k)
        if (officeBorderStyle(l.border[k].style) != 0)
            css += std::string(";border-") + sides[k] + ":" + cssBorder(l.border[k]);
    // A negative hAlign means no alignment was set: numbers then align right and everything else
    // left. A vAlign other than 0 or 2 gives bottom.
    const int h = l.hAlign >= 0 ? l.hAlign : (number ? 1 : 0);
    css += h == 0 ? ";text-align:left" : h == 1 ? ";text-align:right" : ";text-align:center";
    css += l.vAlign == 0 ? ";vertical-align:top" : l.vAlign == 2 ? ";vertical-align:middle" : ";vertical-align:bottom";
    css += l.wrap ? ";white-space:pre-wrap" : ";white-space:nowrap";
    return css;
}

// A name must start with an ASCII letter, an underscore or any byte from 0x80 up; later characters
// may also be digits, hyphens or dots. A colon is never accepted, and names starting with "xml" in
// any letter case are refused.
bool validXmlName(std::string_view n)
{
    if (n.empty())
        return false;
    auto startOk = [](unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; };
    if (!startOk(static_cast<unsigned char>(n[0])))
        return false;
    if (n.size() >= 3 && (n[0] == 'x' || n[0] == 'X') && (n[1] == 'm' || n[1] == 'M') && (n[2] == 'l' || n[2] == 'L'))
        return false;
    return std::all_of(n.begin(), n.end(), [&](char ch) {
        unsigned char c = static_cast<unsigned char>(ch);
        return startOk(c) || std::isdigit(c) || c == '-' || c == '.';
    });
}

} // namespace

std::string htmlDocument(const Workbook &wb)
{
    // The Book gives the cells sorted by row and then column, each with its resolved look; the
    // shown text itself still comes from the workbook's displayText.
    const Book book = bookFromWorkbook(wb);
    std::string out;
    out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    // The page title is the first sheet's name, or empty when there are no sheets.
    escapeHtml(out, book.sheets.empty() ? std::string() : book.sheets[0].name, false);
    out += "</title>\n<style>table{border-collapse:collapse;table-layout:fixed;margin-bottom:2em}"
           "td{padding:1px 3px;overflow:hidden}</style>\n</head>\n<body>\n";
    for (size_t s = 0; s < book.sheets.size(); ++s) {
        const BookSheet &bs = book.sheets[s];
        out += "<h2>";
        escapeHtml(out, bs.name, false);
        out += "</h2>\n<table>\n";
        // One <col> per column up to the last used one, capped at kMaxColumns - 1. The width in
        // pixels is w * 7 + 5, so a width of 10 gives 75px.
        const int lastCol = std::min(bs.lastCol(), kMaxColumns - 1);
        for (int c = 0; c <= lastCol; ++c) {
            auto it = bs.widths.find(c);
            const double w = it != bs.widths.end() ? it->second : bs.defaultWidth;
            out += "<col style=\"width:" + std::to_string(long(std::lround(w * 7 + 5))) + "px\">";
        }
        out += "\n";
        // Rows written: those with cells and those of merged areas (up to
        // kMergeRows of each area, which caps its rowspan).
        constexpr int kMergeRows = 4096;
        // A std::set, so the rows come out unique and in ascending order, which the ci and
        // nextMerge cursors below rely on.
        std::set<int> rows;
        for (const BookCell &c : bs.cells)
            rows.insert(c.row);
        std::vector<Rect> merges = bs.merges;
        for (Rect &m : merges) {
            // The clipped copy of each area is also what sets its rowspan below, so a 10000-row
            // area spans at most 4096 rows.
            m.row2 = std::min(m.row2, m.row1 + kMergeRows - 1);
            for (int r = m.row1; r <= m.row2; ++r)
                rows.insert(r);
        }
        // The areas are sorted by first row so that nextMerge can activate them as the ascending
        // rows reach them.
        std::sort(merges.begin(), merges.end(), [](const Rect &a, const Rect &b) { return a.row1 < b.row1; });
        size_t nextMerge = 0;
        std::vector<Rect> active;   // merged areas that cover the current row
        size_t ci = 0;
        for (int r : rows) {
            // Because the cells are sorted by row and column, this moves ci to the first cell of
            // row r or beyond it.
            while (ci < bs.cells.size() && bs.cells[ci].row < r)
                ++ci;
            out += "<tr";
            if (auto h = bs.heights.find(r); h != bs.heights.end()) {
                char buf[48];
                std::snprintf(buf, sizeof buf, " style=\"height:%.4gpt\"", h->second);
                out += buf;
            }
            out += ">";
            // Areas that ended above this row are dropped before the areas starting at this row
            // are added.
            std::erase_if(active, [&](const Rect &m) { return m.row2 < r; });
            while (nextMerge < merges.size() && merges[nextMerge].row1 <= r)
                active.push_back(merges[nextMerge++]);
            for (int c = 0; c <= lastCol; ++c) {
                const Rect *starts = nullptr;
                bool covered = false;
                // The first active area containing the column decides. Its top-left cell carries
                // the spans; every other cell it covers writes no <td>, because the spanning cell
                // already takes its place.
                for (const Rect &m : active)
                    if (c >= m.col1 && c <= m.col2) {
                        if (m.row1 == r && m.col1 == c)
                            starts = &m;
                        else
                            covered = true;
                        break;
                    }
                if (covered)
                    continue;
                // A cell is written only when the cursor is exactly at (r, c); columns without a
                // cell get an empty <td> so the table keeps its grid.
                const BookCell *cell = ci < bs.cells.size() && bs.cells[ci].row == r && bs.cells[ci].col == c
                                           ? &bs.cells[ci]
                                           : nullptr;
                if (cell)
                    ++ci;
                out += "<td";
                if (starts) {
                    // For example, a merge of columns 2..4 gives colspan="3".
                    if (starts->width() > 1)
                        out += " colspan=\"" + std::to_string(starts->width()) + "\"";
                    if (starts->height() > 1)
                        out += " rowspan=\"" + std::to_string(starts->height()) + "\"";
                }
                if (cell) {
                    const Look &l = book.looks[cell->look];
                    out += " style=\"" + cssOf(l, cell->kind == ValueKind::Number) + "\">";
                    escapeHtml(out, wb.displayText(int(s), c, r), true);
                } else {
                    out += ">";
                }
                out += "</td>";
            }
            out += "</tr>\n";
        }
        out += "</table>\n";
    }
    out += "</body>\n</html>\n";
    return out;
}

// Root and row element names that are not valid XML names fall back to "Rows" and "Row".
std::string xmlDocument(const Workbook &wb, std::string_view rootName, std::string_view rowName)
{
    const std::string root = validXmlName(rootName) ? std::string(rootName) : std::string("Rows");
    const std::string rowEl = validXmlName(rowName) ? std::string(rowName) : std::string("Row");
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">\n";
    // Reads the workbook directly rather than a Book, so the values, types and formulas are the
    // cells' own.
    for (int s = 0; s < wb.sheetCount(); ++s) {
        const Sheet &sh = wb.sheet(s);
        out += "  <Sheet number=\"" + std::to_string(s + 1) + "\" name=\"";
        escapeXml(out, sh.name());
        out += "\">\n";
        // openRow is the row whose element is open, or -1 when none is; a new row element opens
        // whenever the row changes, so the cells of one row must arrive together.
        int openRow = -1;
        sh.forEachCell(Rect::wholeSheet(), [&](int c, int r, const Cell &cell) {
            const CellValue v = cell.value();
            // Empty cells are skipped, so a row that holds only empty cells writes no element.
            if (v.kind == ValueKind::Empty)
                return;
            if (r != openRow) {
                if (openRow >= 0)
                    out += "    </" + rowEl + ">\n";
                out += "    <" + rowEl + " number=\"" + std::to_string(r + 1) + "\">\n";
                openRow = r;
            }
            const int type = wb.cellType(s, c, r);
            const char *kind = "text";
            double number = 0;
            bool hasNumber = false;
            switch (v.kind) {
            case ValueKind::Number: kind = "number"; break;
            case ValueKind::Bool: kind = "boolean"; break;
            case ValueKind::Error: kind = "error"; break;
            default: break;
            }
            std::string_view f = sh.formulaOf(c, r, cell);
            // Date and time cells take their number from numberAt. If numberAt fails, the kind
            // stays as the value's kind and no value attribute is written.
            if (type == celltype::Date || type == celltype::Time) {
                if (wb.numberAt(s, c, r, number)) {
                    kind = type == celltype::Date ? "date" : "time";
                    hasNumber = true;
                }
            } else if (v.kind == ValueKind::Number) {
                number = v.number;
                hasNumber = true;
            } else if (v.kind == ValueKind::Text && f.empty() && wb.numberAt(s, c, r, number)) {
                // a text the cell holds as a number, as the Excel exports write it
                kind = "number";
                hasNumber = true;
            }
            // The column and row numbers are 1-based in both the column attribute and the cell
            // name.
            out += "      <Cell column=\"" + std::to_string(c + 1) + "\" name=\"" + columnName(c + 1) +
                   std::to_string(r + 1) + "\" type=\"" + kind + "\"";
            if (hasNumber)
                out += " value=\"" + formatInvariant(number) + "\"";
            if (!f.empty()) {
                out += " formula=\"";
                escapeXml(out, f);
                out += "\"";
            }
            out += ">";
            escapeXml(out, wb.displayText(s, c, r));
            out += "</Cell>\n";
        });
        // Closes the last row's element, which the cell callback leaves open.
        if (openRow >= 0)
            out += "    </" + rowEl + ">\n";
        out += "  </Sheet>\n";
    }
    out += "</" + root + ">\n";
    return out;
}

} // namespace grid::office
