#pragma once
// Pagination of a sheet for printing: which columns and rows go on which
// page, at what scale, and where the page's parts lie. Pure arithmetic on the
// workbook model, in points (1/72 inch); the page painter and the preview
// draw from the result, so the preview is exactly what prints.
//
// Print settings honoured (member ids): margins 86-89 (twips), orientation
// 214 (0 default = portrait, 1 portrait, 2 landscape), scaling mode 392 (0 none,
// 1 automatic: shrink so the printed width fits one page, never enlarge;
// 2 the factor 388; 3 fit to 393 pages across and 394 down), page order 283
// (0 automatic = down then across, 1 down then across, 2 across then down),
// centring 395/396, column and row headers 80/92, header and footer 84/82,
// manual page breaks 26/106 (a new page starts at the column or row that
// carries the break), hidden columns and rows (skipped).

#include "grid/core/cell_types.h"
#include "grid/core/text_measurer.h"

#include <string>
#include <vector>

namespace grid {
class Workbook;
}

namespace grid::print {

struct PaperSize {
    double widthPt = 595.276;    // A4 portrait
    double heightPt = 841.890;
    static PaperSize a4() { return {}; }
};

struct RectF {
    double x = 0, y = 0, w = 0, h = 0;
};

// One printed page: an inclusive block of the sheet (hidden columns and rows
// inside it are skipped when painting).
struct Page {
    int col1 = 0, col2 = -1, row1 = 0, row2 = -1;
    int across = 0, down = 0;    // position in the grid of pages, 0-based
};

struct Layout {
    PaperSize paper;             // after orientation
    bool landscape = false;
    double scale = 1.0;          // content points per sheet point
    // In page points, unscaled: the area inside the margins, and in it where
    // the sheet's cells start (after the headers, with centring applied for
    // the widest/tallest page it is computed per page by the painter).
    RectF printable;
    double colHeaderHeight = 0;  // in sheet points (scaled when drawn); 0 when not printed
    double rowHeaderWidth = 0;
    double headerBaseline = 0;   // page points from the top of the paper
    double footerBaseline = 0;
    bool centerHoriz = false, centerVert = false;
    std::vector<Page> pages;     // in print order
    int pagesAcross = 0, pagesDown = 0;
    Rect area;                   // the printed block of the sheet; empty when nothing prints
};

// Geometry of columns and rows in sheet points (hidden ones are 0).
class SheetGeometry {
public:
    SheetGeometry(const Workbook &wb, int sheet, const TextMeasurer &measurer);
    double colWidth(int c) const;
    double rowHeight(int r) const;
    double digitWidth() const { return digit_; }

private:
    const Workbook &wb_;
    int sheet_;
    double digit_;
};

// The printed block: the used area of the sheet (values, formats, merged
// areas), kept inside the sheet's maximum column and row.
Rect printArea(const Workbook &wb, int sheet);

Layout paginate(const Workbook &wb, int sheet, const TextMeasurer &measurer,
                const PaperSize &portraitPaper = PaperSize::a4());

// Header and footer texts: plain text with control sequences, each an
// ampersand and one character (letters in either case). The table below is
// the one list of them: the expansion follows it, and the help texts shown
// to users are made from it. Text before any section sequence is centred; an
// ampersand before a character that is no sequence is kept as written, and a
// line feed in the text breaks the line too.
enum class HeaderCode { Left, Center, Right, Page, Pages, SheetName, Date, Time, LineBreak, Ampersand };
struct HeaderSequence {
    char ch;               // the character after '&' (upper case for letters)
    HeaderCode code;
    const char *meaning;   // for help texts
};
inline constexpr HeaderSequence kHeaderSequences[] = {
    {'L', HeaderCode::Left, "далее текст слева"},
    {'C', HeaderCode::Center, "далее текст по центру"},
    {'R', HeaderCode::Right, "далее текст справа"},
    {'P', HeaderCode::Page, "номер страницы"},
    {'N', HeaderCode::Pages, "число страниц"},
    {'A', HeaderCode::SheetName, "имя листа"},
    {'D', HeaderCode::Date, "дата (дд.мм.гггг)"},
    {'T', HeaderCode::Time, "время (чч:мм)"},
    {'/', HeaderCode::LineBreak, "новая строка"},
    {'&', HeaderCode::Ampersand, "знак &"},
};
// The sequence written as '&' followed by `ch`; null when there is none.
const HeaderSequence *findHeaderSequence(char ch);

struct HeaderLine {
    std::string left, center, right;
};
struct HeaderContext {
    int page = 1, pageCount = 1;
    std::string sheetName, date, time;
};
std::vector<HeaderLine> expandHeaderFooter(const std::string &text, const HeaderContext &ctx);
// The control sequences with their meaning, one per line ("&P — номер
// страницы"), for help texts.
std::string headerFooterHelp();

} // namespace grid::print
