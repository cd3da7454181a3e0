/*
 * Computes how a sheet is cut into printed pages, and expands page header and footer texts.
 * SheetGeometry gives column widths and row heights in points, rounded as the screen rounds them,
 * and printArea finds the block to print. paginate reads the sheet's print settings, picks a
 * scale, splits columns and rows into runs with splitRuns and lists the pages in the chosen order.
 * expandHeaderFooter turns a text with &-codes into lines of left, centre and right parts for one
 * page.
 */
#include "grid/print/pagination.h"

#include "grid/core/member_ids.h"
#include "grid/core/workbook.h"

#include <algorithm>
#include <cmath>

namespace grid::print {

namespace m = grid::member;

SheetGeometry::SheetGeometry(const Workbook &wb, int sheet, const TextMeasurer &measurer)
    : wb_(wb), sheet_(sheet)
{
    // The unit of column widths is the digit of the sheet's font, as on the
    // screen.
    digit_ = measurer.digitWidth(wb.font(sheet, -1, -1));
}

namespace {
// Sizes come in whole reference pixels (1/96 inch), as the screen shows them
// at 100 %, so that a page lays its cells out as the screen does.
double wholeReferencePixels(double points) { return std::round(points * 96.0 / 72.0) * 72.0 / 96.0; }
} // namespace

double SheetGeometry::colWidth(int c) const
{
    const Sheet &s = wb_.sheet(sheet_);
    // Hidden columns take no space, so pagination and painting both skip them.
    if (s.columnHidden(c))
        return 0;
    // The stored width is converted with the digit width and then rounded: 10 points is 13.33
    // reference pixels, which rounds to 13, or 9.75 points.
    return std::max(0.0, wholeReferencePixels(columnWidthToPoints(s.columnWidth(c), digit_)));
}

double SheetGeometry::rowHeight(int r) const
{
    const Sheet &s = wb_.sheet(sheet_);
    if (s.rowHidden(r))
        return 0;
    return std::max(0.0, wholeReferencePixels(s.rowHeight(r)));
}

Rect printArea(const Workbook &wb, int sheet)
{
    const Sheet &s = wb.sheet(sheet);
    // The used range is widened by every merged area, so merges without content still print; when
    // the range is empty, the first merge replaces it instead of widening it.
    Rect area = s.usedRange();
    bool any = !area.empty();
    for (const Rect &mr : s.merges().areas()) {
        if (!any) {
            area = mr;
            any = true;
            continue;
        }
        area.col1 = std::min(area.col1, mr.col1);
        area.row1 = std::min(area.row1, mr.row1);
        area.col2 = std::max(area.col2, mr.col2);
        area.row2 = std::max(area.row2, mr.row2);
    }
    // With nothing used and no merges the block is empty, and paginate then returns a layout
    // without pages.
    if (!any)
        return Rect{0, 0, -1, -1};
    // Printing starts at the first column and row, as on screen.
    area.col1 = 0;
    area.row1 = 0;
    // The near edges are pinned to 0 above; the far edges are clamped to the sheet's column and
    // row counts.
    area.col2 = std::min(area.col2, s.colCount() - 1);
    area.row2 = std::min(area.row2, s.rowCount() - 1);
    return area;
}

namespace {

int settingInt(const Workbook &wb, int s, MemberId id) { return int(wb.sheetSetting(s, id).toInt()); }
bool settingBool(const Workbook &wb, int s, MemberId id) { return wb.sheetSetting(s, id).toBool(); }

// Splits [first, last] into runs that fit `avail` points at `scale`; a run
// also ends before an index that carries a manual break. Zero-size (hidden)
// sections never start a run of their own. Returns the first index of each run.
template <typename SizeF, typename BreakF>
std::vector<std::pair<int, int>> splitRuns(int first, int last, double avail, double scale,
                                           SizeF size, BreakF breakBefore)
{
    // Each pair holds the first and last index of one run.
    std::vector<std::pair<int, int>> runs;
    if (last < first)
        return runs;
    int start = first;
    double used = 0;
    for (int i = first; i <= last; ++i) {
        const double w = size(i) * scale;
        // A break or an overflow ends a run only when the run already holds a section, so a break
        // at the first index is ignored and a section wider than avail still gets a run of its
        // own. Zero-size sections never overflow. With avail 100, scale 1 and sizes 40, 40, 40,
        // the runs are [0,1] and [2,2]; the 1e-6 keeps a run that fits exactly from being split by
        // rounding.
        const bool forced = i > start && breakBefore(i);
        if (i > start && (forced || (w > 0 && used + w > avail + 1e-6))) {
            runs.push_back({start, i - 1});
            start = i;
            used = 0;
        }
        used += w;
    }
    runs.push_back({start, last});
    return runs;
}

} // namespace

Layout paginate(const Workbook &wb, int sheetIndex, const TextMeasurer &measurer,
                const PaperSize &portraitPaper)
{
    Layout L;
    // An invalid sheet gives a default layout with no pages.
    if (!wb.validSheet(sheetIndex))
        return L;
    const Sheet &sheet = wb.sheet(sheetIndex);
    const int s = sheetIndex;

    L.landscape = settingInt(wb, s, m::PrintOrientation) == 2;
    L.paper = portraitPaper;
    if (L.landscape)
        std::swap(L.paper.widthPt, L.paper.heightPt);

    // Margins are stored in twips, twenty to a point; negative values count as zero.
    auto twipsToPt = [](int tw) { return std::max(0, tw) / 20.0; };
    const double mTop = twipsToPt(settingInt(wb, s, m::PrintMarginTop));
    const double mBottom = twipsToPt(settingInt(wb, s, m::PrintMarginBottom));
    const double mLeft = twipsToPt(settingInt(wb, s, m::PrintMarginLeft));
    const double mRight = twipsToPt(settingInt(wb, s, m::PrintMarginRight));
    // Each side keeps at least 36 points, even when the margins use up the paper.
    L.printable = {mLeft, mTop, std::max(36.0, L.paper.widthPt - mLeft - mRight),
                   std::max(36.0, L.paper.heightPt - mTop - mBottom)};
    // The bands sit in the middle of the top and bottom margins, 4 points lower: a 72-point top
    // margin puts the header baseline at 40.
    L.headerBaseline = mTop * 0.5 + 4;
    L.footerBaseline = L.paper.heightPt - mBottom * 0.5 + 4;
    L.centerHoriz = settingBool(wb, s, m::PrintCenterHoriz);
    L.centerVert = settingBool(wb, s, m::PrintCenterVert);

    L.area = printArea(wb, s);
    // With nothing to print, paper, margins and bands are still filled in, but pages stays empty.
    if (L.area.empty())
        return L;

    SheetGeometry geo(wb, s, measurer);
    if (settingBool(wb, s, m::PrintColHeaders))
        L.colHeaderHeight = sheet.defaultRowHeight();
    if (settingBool(wb, s, m::PrintRowHeaders)) {
        const std::string widest = std::to_string(L.area.row2 + 1);
        FontSpec font;
        // The row header is as wide as the last row number in the default font, plus 8 points:
        // printing up to row 250 measures "250".
        L.rowHeaderWidth = measurer.textWidth(widest, font) + 8;
    }

    // Sizes of the whole printed block, for the scaling modes that need them.
    double totalW = L.rowHeaderWidth, totalH = L.colHeaderHeight;
    for (int c = L.area.col1; c <= L.area.col2; ++c)
        totalW += geo.colWidth(c);
    auto rowSize = [&](int r) { return geo.rowHeight(r); };
    auto colSize = [&](int c) { return geo.colWidth(c); };
    // Row heights are summed once; the fit mode paginates several times.
    std::vector<double> heights;
    heights.reserve(size_t(L.area.row2 - L.area.row1 + 1));
    for (int r = L.area.row1; r <= L.area.row2; ++r) {
        heights.push_back(rowSize(r));
        totalH += heights.back();
    }
    auto rowHeightCached = [&](int r) { return heights[size_t(r - L.area.row1)]; };
    auto colBreak = [&](int c) { return sheet.columnBreak(c); };
    auto rowBreak = [&](int r) { return sheet.rowBreak(r); };

    auto split = [&](double scale, std::vector<std::pair<int, int>> &cols,
                     std::vector<std::pair<int, int>> &rows) {
        // Headers repeat on every page, so their scaled size comes off the space left for cells.
        const double availW = L.printable.w - L.rowHeaderWidth * scale;
        const double availH = L.printable.h - L.colHeaderHeight * scale;
        cols = splitRuns(L.area.col1, L.area.col2, availW, scale, colSize, colBreak);
        rows = splitRuns(L.area.row1, L.area.row2, availH, scale, rowHeightCached, rowBreak);
    };

    double scale = 1.0;
    const int mode = settingInt(wb, s, m::PrintScaleMode);
    // Mode 1 shrinks only to fit the width and never enlarges. Mode 2 takes a fixed factor,
    // reading zero, negative or NaN as 1 and clamping the rest to 0.1–5. Any other mode keeps 1
    // unless mode 3 below sets it.
    if (mode == 1) {
        if (totalW > L.printable.w)
            scale = L.printable.w / totalW;
    } else if (mode == 2) {
        scale = wb.sheetSetting(s, m::PrintScale).toDouble();
        if (!(scale > 0))
            scale = 1.0;
        scale = std::clamp(scale, 0.1, 5.0);
    }

    std::vector<std::pair<int, int>> cols, rows;
    if (mode == 3) {
        const int wide = std::clamp(settingInt(wb, s, m::PrintPagesWide), 1, 1000);
        const int tall = std::clamp(settingInt(wb, s, m::PrintPagesTall), 1, 1000);
        // The largest scale (at most 1) whose pagination fits wide x tall pages;
        // the breaks fall on column and row edges, so search for it.
        double hi = std::min({1.0, wide * L.printable.w / std::max(totalW, 1.0),
                              tall * L.printable.h / std::max(totalH, 1.0)});
        split(hi, cols, rows);
        if (int(cols.size()) > wide || int(rows.size()) > tall) {
            double lo = hi * 0.05;
            // Thirty halvings narrow the range between 5 % of the start and the start far below
            // any visible difference. lo only moves to scales that fit, so it ends as the largest
            // fitting scale found, or as 5 % of the start when none fitted.
            for (int i = 0; i < 30; ++i) {
                const double mid = (lo + hi) / 2;
                split(mid, cols, rows);
                if (int(cols.size()) <= wide && int(rows.size()) <= tall)
                    lo = mid;
                else
                    hi = mid;
            }
            hi = lo;
        }
        scale = hi;
    }
    // Split again at the chosen scale, since the search leaves cols and rows from its last probe.
    split(scale, cols, rows);
    L.scale = scale;
    L.pagesAcross = int(cols.size());
    L.pagesDown = int(rows.size());

    // Order 2 lists pages left to right along each band of rows; any other value goes down each
    // band of columns first. With 2 across and 3 down, down-first order makes the page at across
    // 1, down 0 the fourth page.
    const bool acrossFirst = settingInt(wb, s, m::PrintPageOrder) == 2;
    L.pages.reserve(cols.size() * rows.size());
    auto add = [&](size_t a, size_t d) {
        L.pages.push_back(Page{cols[a].first, cols[a].second, rows[d].first, rows[d].second, int(a), int(d)});
    };
    if (acrossFirst) {
        for (size_t d = 0; d < rows.size(); ++d)
            for (size_t a = 0; a < cols.size(); ++a)
                add(a, d);
    } else {
        for (size_t a = 0; a < cols.size(); ++a)
            for (size_t d = 0; d < rows.size(); ++d)
                add(a, d);
    }
    return L;
}

const HeaderSequence *findHeaderSequence(char ch)
{
    // Lower-case ASCII letters are folded to upper case, so the search through the table ignores
    // case.
    const char upper = ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch;
    for (const HeaderSequence &s : kHeaderSequences)
        if (s.ch == upper)
            return &s;
    return nullptr;
}

std::vector<HeaderLine> expandHeaderFooter(const std::string &text, const HeaderContext &ctx)
{
    // Text starts in the centre section of a single line; a line break keeps the current section
    // on the new line.
    std::vector<HeaderLine> lines(1);
    std::string *target = &lines.back().center;
    HeaderCode section = HeaderCode::Center;
    auto select = [&](HeaderCode which) {
        section = which;
        HeaderLine &l = lines.back();
        target = which == HeaderCode::Left ? &l.left : which == HeaderCode::Right ? &l.right : &l.center;
    };
    auto newLine = [&] {
        lines.emplace_back();
        select(section);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\r')
            continue;
        if (ch == '\n') {
            newLine();
            continue;
        }
        // An & as the last character is kept literally, just as an & before a character that names
        // no sequence is.
        if (ch != '&' || i + 1 >= text.size()) {
            *target += ch;
            continue;
        }
        const char next = text[++i];
        const HeaderSequence *seq = findHeaderSequence(next);
        if (!seq) {   // not a control sequence: keep it as written
            *target += '&';
            *target += next;
            continue;
        }
        switch (seq->code) {
        case HeaderCode::Left:
        case HeaderCode::Center:
        case HeaderCode::Right: select(seq->code); break;
        case HeaderCode::Page: *target += std::to_string(ctx.page); break;
        case HeaderCode::Pages: *target += std::to_string(ctx.pageCount); break;
        case HeaderCode::SheetName: *target += ctx.sheetName; break;
        case HeaderCode::Date: *target += ctx.date; break;
        case HeaderCode::Time: *target += ctx.time; break;
        case HeaderCode::LineBreak: newLine(); break;
        case HeaderCode::Ampersand: *target += '&'; break;
        }
    }
    return lines;
}

std::string headerFooterHelp()
{
    // One line per sequence, in table order: the &, its character, a dash and its meaning.
    std::string out;
    for (const HeaderSequence &s : kHeaderSequences) {
        if (!out.empty())
            out += '\n';
        out += '&';
        out += s.ch;
        out += " — ";
        out += s.meaning;
    }
    return out;
}

} // namespace grid::print
