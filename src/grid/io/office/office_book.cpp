/*
 * Bridges the grid's Workbook and the format-neutral Book that the xls and xlsx readers and
 * writers share. For export, WorkbookCells walks each sheet once to collect the looks in use,
 * which Book::addLook keeps unique, and where the cells end. Its forEach then replays the cells of
 * a row band as CellViews, and bookFromWorkbook copies them into BookCells. For import,
 * WorkbookImport fills a fresh workbook band by band through cells() and sheet(); finish() names
 * the sheets, moves the content into the target, and only then sets formulas and defined names.
 * The rest converts between looks and number format codes, maps border styles and error codes, and
 * converts UTF-8 to and from UTF-16.
 */
#include "grid/io/office/office_book.h"

#include "grid/core/calculator.h"
#include "grid/core/cell_format.h"
#include "grid/core/cell_type_traits.h"
#include "grid/core/colors.h"
#include "grid/core/resolved_style.h"
#include "grid/core/text_number.h"
#include "grid/core/member_ids.h"
#include "grid/core/workbook.h"
#include "grid/io/office/xls_formula.h"

#include <algorithm>
#include <new>
#include <cmath>
#include <tuple>

namespace grid::office {

int BookSheet::lastRow() const
{
    // cells.back() gives the highest cell row only because the cells are sorted by row. The result
    // is -1 when the sheet has no cells, extents, merges, heights or hidden rows.
    int r = std::max(cells.empty() ? -1 : cells.back().row, cellsLastRow);
    for (const Rect &m : merges)
        r = std::max(r, m.row2);
    if (!heights.empty())
        r = std::max(r, heights.rbegin()->first);
    for (int h : hiddenRows)
        r = std::max(r, h);
    return r;
}

int BookSheet::lastCol() const
{
    // Every cell is scanned, since columns do not grow monotonically through cells sorted by row.
    int c = cellsLastCol;
    for (const BookCell &bc : cells)
        c = std::max(c, bc.col);
    for (const Rect &m : merges)
        c = std::max(c, m.col2);
    if (!widths.empty())
        c = std::max(c, widths.rbegin()->first);
    for (int h : hiddenCols)
        c = std::max(c, h);
    return c;
}

namespace {

size_t hashLook(const Look &l)
{
    // The font size is multiplied by 100 before mixing, so 10.5 and 10.25 hash apart. addLook
    // still compares whole looks, so a collision costs only a comparison.
    size_t h = std::hash<std::string>()(l.font.name) ^ std::hash<std::string>()(l.currency);
    auto mix = [&](uint64_t v) { h = (h ^ v) * 0x100000001B3ull; };
    mix(uint64_t(l.font.size * 100));
    mix(l.font.color);
    mix(uint64_t(l.font.bold) | uint64_t(l.font.italic) << 1 | uint64_t(l.font.underline) << 2 |
        uint64_t(l.font.strikeOut) << 3 | uint64_t(l.wrap) << 4 | uint64_t(l.thousands) << 5 |
        uint64_t(l.century) << 6 | uint64_t(l.seconds) << 7);
    mix(l.fill);
    for (const BorderLine &b : l.border)
        mix(uint64_t(uint32_t(b.style)) << 32 | b.color);
    // hAlign + 1 maps the unset value -1 to 0. The fields are shifted apart so that they do not
    // overlap.
    mix(uint64_t(l.hAlign + 1) | uint64_t(l.vAlign) << 8 | uint64_t(l.cellType) << 16 | uint64_t(l.decimals) << 32);
    return h;
}

} // namespace

// The text is stored as a 4-byte length followed by the bytes, with no terminator. An empty text
// frees the block and leaves the pointer null. The length is capped at UINT32_MAX - 8, so the
// allocation size cannot overflow.
void PackedText::set(std::string_view s)
{
    if (s.empty() && !p_)
        return;
    char *fresh = nullptr;
    if (!s.empty()) {
        const uint32_t n = uint32_t(std::min<size_t>(s.size(), UINT32_MAX - 8));
        fresh = static_cast<char *>(std::malloc(sizeof n + n));
        if (!fresh)
            throw std::bad_alloc();
        std::memcpy(fresh, &n, sizeof n);
        std::memcpy(fresh + sizeof n, s.data(), n);
    }
    std::free(p_);   // after the copy: `s` may point into this text
    p_ = fresh;
}

uint32_t Book::addLook(const Look &l)
{
    // The index is built from the existing looks on the first call, so looks placed in `looks`
    // before that call are found too. After that, looks must be added only through addLook for the
    // index to stay complete.
    if (lookIndex_.empty())
        for (size_t i = 0; i < looks.size(); ++i)
            lookIndex_[hashLook(looks[i])].push_back(uint32_t(i));
    // Returns the index of an equal look when one exists. Otherwise the look is appended and
    // indexed, so every index already handed out stays valid.
    std::vector<uint32_t> &bucket = lookIndex_[hashLook(l)];
    for (uint32_t i : bucket)
        if (looks[i] == l)
            return i;
    looks.push_back(l);
    bucket.push_back(uint32_t(looks.size() - 1));
    return uint32_t(looks.size() - 1);
}

// Cells in row and column order; a later record for the same cell wins.
void sortCells(std::vector<BookCell> &cells)
{
    auto before = [](const BookCell &a, const BookCell &b) { return a.row != b.row ? a.row < b.row : a.col < b.col; };
    // A strictly ascending vector also has no duplicate cells, so it can be returned unchanged
    // without sorting.
    bool strictlyAscending = true;
    for (size_t i = 1; i < cells.size() && strictlyAscending; ++i)
        strictlyAscending = before(cells[i - 1], cells[i]);
    if (strictlyAscending)
        return;
    // A stable sort keeps the records of one cell in arrival order, so the overwrite below keeps
    // the last one. For example, two records for row 3, column 1 leave only the second.
    std::stable_sort(cells.begin(), cells.end(), before);
    std::vector<BookCell> unique;
    unique.reserve(cells.size());
    for (BookCell &c : cells) {
        if (!unique.empty() && unique.back().row == c.row && unique.back().col == c.col)
            unique.back() = std::move(c);
        else
            unique.push_back(std::move(c));
    }
    cells = std::move(unique);
}

bool acceptMerge(const Rect &area, size_t &count, size_t &buckets)
{
    // Each area costs (row2 - row1) / 64 + 2 buckets, so an area of rows 0..127 costs 3. The
    // counters change only when the area is accepted.
    const size_t b = size_t(area.row2 - area.row1) / 64 + 2;
    if (count >= kMaxMerges || buckets + b > kMaxMergedRowBuckets)
        return false;
    ++count;
    buckets += b;
    return true;
}

namespace {

Look lookAt(const Workbook &wb, StyleResolver &styles, int s, int c, int r)
{
    Look l;
    auto get = [&](MemberId m) { return wb.cellSetting(s, c, r, m); };
    // The style comes through the StyleResolver; the settings specific to a cell type are read per
    // cell below.
    const ResolvedStyle &st = styles.resolve(wb, s, c, r);
    // Colours are written as the colours they show: a system colour becomes
    // the plain colour the grid paints for it.
    l.font = st.fontSpec;
    l.font.color = resolveColor(int64_t(l.font.color), 0);
    if (st.backSet)
        l.fill = resolveColor(st.backColor, kNoColor);
    for (int i = 0; i < 4; ++i) {
        BorderLine b = st.border[i];
        // A border with no line keeps colour 0, so looks that differ only in a leftover colour
        // compare equal.
        b.color = b.style == 0 ? 0 : resolveColor(int64_t(b.color), 0);
        l.border[i] = b;
    }
    // hAlign stays unset unless the style sets it; both alignments are clamped to 0..2.
    if (st.hAlignSet)
        l.hAlign = std::clamp(st.hAlign, 0, 2);
    l.vAlign = std::clamp(st.vAlign, 0, 2);
    l.wrap = st.wordWrap;
    l.cellType = st.cellType;
    switch (l.cellType) {
    case celltype::Number:
        l.decimals = int(get(member::StyleCode).toInt());
        l.thousands = get(member::NumberShowThousandSep).toBool();
        break;
    case celltype::Currency:
        l.decimals = int(get(member::CurrencyDecPlaces).toInt());
        l.thousands = get(member::CurrencyShowThousandSep).toBool();
        if (get(member::CurrencyShowSymbol).toBool()) {
            l.currency = get(member::CurrencySymbol).toString();
            if (l.currency.empty())
                l.currency = wb.locale().currencySymbol;
        }
        break;
    case celltype::Percent: l.decimals = int(get(member::PercentDecPlaces).toInt()); break;
    case celltype::Scientific: l.decimals = int(get(member::ScientificDecPlaces).toInt()); break;
    case celltype::Date: l.century = get(member::DateCentury).toBool(); break;
    case celltype::Time: l.seconds = get(member::TimeShowSeconds).toBool(); break;
    case celltype::OwnerDrawn: {
        // The designer draws its diagonal borders in owner-drawn cells; the
        // office programs have them as a border of the cell.
        const int kind = int(get(member::OwnerDrawKind).toInt());
        if (kind == 1 || kind == 2)
            l.diagonal = kind;
        break;
    }
    default: break;
    }
    // Decimals are clamped to 0..15. Types without a number format get a fixed 2, so their looks
    // do not differ by stale decimals.
    l.decimals = std::clamp(l.decimals, 0, 15);
    if (!cellTypeTraits(l.cellType).numberFormat)
        l.decimals = 2;
    return l;
}

} // namespace

// --- export: the book's globals, the cells from the workbook ---------------------

// Looks are resolved once per combination of the three style levels of a
// cell (its own, its row's, its column's); the constructor meets every
// combination in use, so forEach only looks them up.
struct WorkbookCells::SheetLooks {
    using Key = std::tuple<StyleId, StyleId, StyleId>;
    // Maps each combination of cell, row and column style to its look index in the Book.
    std::map<Key, uint32_t> memo;
    // Filled with all 1024 entries on the first call of columnStyle; columns from 1024 on are
    // asked of the sheet each time.
    std::vector<StyleId> colStyles;   // the first 1024 columns' own styles

    StyleId columnStyle(const Sheet &sh, int c)
    {
        if (c < 1024) {
            if (colStyles.empty())
                for (int k = 0; k < 1024; ++k)
                    colStyles.push_back(sh.columnStyle(k));
            return colStyles[size_t(c)];
        }
        return sh.columnStyle(c);
    }

    // The cells of rows row1..row2 with their looks. Consecutive cells mostly
    // share their styles: the last key is kept, and the row's style is looked
    // up once. `resolve` gives the look of a combination not met before.
    template <class Resolve, class F>
    void visit(const Sheet &sh, int row1, int row2, Resolve &&resolve, F &&f)
    {
        // The row's style is fetched once per row, when r changes.
        int memoRow = -1;
        StyleId rowStyle = 0;
        Key lastKey;
        uint32_t lastLook = UINT32_MAX;
        sh.forEachCell(Rect::rows(row1, row2), [&](int c, int r, const Cell &cell) {
            if (r != memoRow) {
                memoRow = r;
                rowStyle = sh.rowStyle(r);
            }
            const Key key{cell.style(), rowStyle, columnStyle(sh, c)};
            // lastLook == UINT32_MAX means nothing is cached yet, so the default-constructed
            // lastKey is never matched on the first cell.
            if (key != lastKey || lastLook == UINT32_MAX) {
                auto it = memo.find(key);
                // resolve runs only for a combination that is not in the memo yet.
                if (it == memo.end())
                    it = memo.emplace(key, resolve(c, r)).first;
                lastKey = key;
                lastLook = it->second;
            }
            f(c, r, cell, lastLook);
        });
    }
};

namespace {

// A workbook cell as the writers see it; false when it has nothing to write
// (no value, the default look, no formula).
bool viewOf(const Workbook &wb, const Sheet &sh, const Book &book, int c, int r, const Cell &cell, uint32_t look,
            CellView &out)
{
    // Fills every field of `out` on each call, because the caller reuses one CellView for all
    // cells.
    out.col = c;
    out.row = r;
    out.look = look;
    const CellValue v = cell.value();
    out.kind = v.kind;
    out.number = v.number;
    out.text = v.kind == ValueKind::Text || v.kind == ValueKind::Error ? v.text : std::string_view();
    std::string_view f = sh.formulaOf(c, r, cell);
    // A text the cell holds as a number travels as that number, so that the
    // office programs count it as the formulas here do; a formula's text
    // result stays text, in other cell types as there.
    const int type = book.looks[look].cellType;   // the cell's type, as its look resolved it
    // A text is converted to a number when the cell type holds number values, or when there is no
    // formula. A formula's text result in any other type stays text.
    if (v.kind == ValueKind::Text && (cellTypeTraits(type).numberValue || f.empty())) {
        if (const std::optional<double> n = textAsNumber(type, v.text, wb.locale(), false)) {
            out.kind = ValueKind::Number;
            out.number = *n;
            out.text = {};
        }
    }
    // The leading '=' is removed, so the writers get the bare formula body.
    if (!f.empty() && f.front() == '=')
        f.remove_prefix(1);
    out.formula = f;
    // Returns false only for a cell with an empty value, look 0 and no formula.
    return !(out.kind == ValueKind::Empty && out.look == 0 && out.formula.empty());
}

} // namespace

WorkbookCells::WorkbookCells(const Workbook &wb) : wb_(wb)
{
    Book &book = book_;
    book.activeSheet = wb.activeSheet();
    StyleResolver styles;
    for (int s = 0; s < wb.sheetCount(); ++s) {
        const Sheet &sh = wb.sheet(s);
        BookSheet bs;
        bs.name = sh.name();
        bs.defaultWidth = sh.defaultColumnWidth();
        bs.defaultHeight = sh.defaultRowHeight();
        for (const auto &[c, e] : sh.columns()) {
            if (e.width >= 0)
                bs.widths[c] = e.width;
            if (e.hidden)
                bs.hiddenCols.push_back(c);
        }
        // Row heights and hidden rows come from the row entries over the whole row range.
        sh.rows().forRows(0, kMaxRows, [&](const RowEntry &re) {
            if (re.height >= 0)
                bs.heights[re.row] = re.height;
            if (re.flags & kRowHidden)
                bs.hiddenRows.push_back(re.row);
        });
        // The merges are sorted by top row and then left column.
        bs.merges = sh.merges().areas();
        std::sort(bs.merges.begin(), bs.merges.end(), [](const Rect &a, const Rect &b) {
            return std::tie(a.row1, a.col1) < std::tie(b.row1, b.col1);
        });
        // Negative frozen counts become 0.
        bs.frozenCols = int(std::max<int64_t>(0, wb.sheetSetting(s, member::FrozenCols).toInt()));
        bs.frozenRows = int(std::max<int64_t>(0, wb.sheetSetting(s, member::FrozenRows).toInt()));
        // Every look in use, and where the cells to write end. Whether a
        // cell is written does not depend on its text being a number.
        looks_.push_back(std::make_unique<SheetLooks>());
        // This pass over all rows interns the looks and measures the extents. Cells that viewOf
        // would skip (empty, look 0, no formula) do not extend them. cellsLastRow takes the row of
        // the last such cell visited.
        looks_.back()->visit(
            sh, 0, kMaxRows - 1, [&](int c, int r) { return book.addLook(lookAt(wb, styles, s, c, r)); },
            [&](int c, int r, const Cell &cell, uint32_t look) {
                if (cell.kind() == ValueKind::Empty && look == 0 && sh.formulaOf(c, r, cell).empty())
                    return;
                bs.cellsLastRow = r;
                bs.cellsLastCol = std::max(bs.cellsLastCol, c);
            });
        book.sheets.push_back(std::move(bs));
    }
    // Defined names whose formula definedNameFormula cannot build are left out of the Book.
    std::vector<std::string> sheetNames;
    for (const BookSheet &bs : book.sheets)
        sheetNames.push_back(bs.name);
    for (const auto &[name, value] : wb.names()) {
        std::string formula;
        if (definedNameFormula(name, value, sheetNames, formula))
            book.names.emplace_back(name, std::move(formula));
    }
}

WorkbookCells::~WorkbookCells() = default;

void WorkbookCells::forEach(size_t s, int row1, int row2, const std::function<void(const CellView &)> &f) const
{
    // An unknown sheet or an empty row range does nothing; the range is also clamped to
    // 0..kMaxRows - 1.
    if (s >= looks_.size() || row1 > row2)
        return;
    const Sheet &sh = wb_.sheet(int(s));
    CellView v;
    // The resolver returns look 0, because the constructor's pass has already put every
    // combination in use into the memo.
    looks_[s]->visit(
        sh, std::max(row1, 0), std::min(row2, kMaxRows - 1), [](int, int) { return uint32_t(0); },
        [&](int c, int r, const Cell &cell, uint32_t look) {
            if (viewOf(wb_, sh, book_, c, r, cell, look, v))
                f(v);
        });
}

void BookCells::forEach(size_t s, int row1, int row2, const std::function<void(const CellView &)> &f) const
{
    if (s >= book_.sheets.size() || row1 > row2)
        return;
    const std::vector<BookCell> &cells = book_.sheets[s].cells;
    // lower_bound needs the cells sorted by row, which sortCells provides for the readers' cells.
    auto it = std::lower_bound(cells.begin(), cells.end(), row1,
                               [](const BookCell &c, int row) { return c.row < row; });
    CellView v;
    for (; it != cells.end() && it->row <= row2; ++it) {
        v.col = it->col;
        v.row = it->row;
        v.look = it->look;
        v.kind = it->kind;
        v.number = it->number;
        // The views point into the BookCells and stay valid only as long as the Book does.
        v.text = it->text.view();
        v.formula = it->formula.view();
        f(v);
    }
}

Book bookFromWorkbook(const Workbook &wb)
{
    const WorkbookCells source(wb);
    // The Book is copied with its looks and sheet settings, and the cells are then added from the
    // views.
    Book book = source.book();
    for (size_t s = 0; s < book.sheets.size(); ++s) {
        BookSheet &bs = book.sheets[s];
        source.forEach(s, 0, kMaxRows - 1, [&](const CellView &v) {
            BookCell bc;
            bc.col = v.col;
            bc.row = v.row;
            bc.look = v.look;
            bc.kind = v.kind;
            bc.number = v.number;
            bc.text.assign(v.text);
            bc.formula.assign(v.formula);
            bs.cells.push_back(std::move(bc));
        });
        // With the cells present, lastRow and lastCol take the extents from the cells, so the
        // measured extents are reset to -1.
        bs.cellsLastRow = bs.cellsLastCol = -1;
    }
    return book;
}

namespace {

// Out of line: keeps the optimiser from a false uninitialised-use warning
// on the variant's inlined move.
[[gnu::noinline]] void add(StyleEntries &e, MemberId m, Variant v)
{
    e.emplace_back(m, std::move(v));
}

StyleEntries entriesFor(const Look &l)
{
    StyleEntries e;
    // Only the parts that differ from a default Look become entries, so a default look gives an
    // empty entry list.
    const Look d;
    if (l.font.name != d.font.name)
        add(e, member::FontName, Variant(l.font.name));
    if (l.font.size != d.font.size)
        add(e, member::FontSize, Variant(l.font.size));
    if (l.font.bold)
        add(e, member::FontBold, Variant(true));
    if (l.font.italic)
        add(e, member::FontItalic, Variant(true));
    if (l.font.underline)
        add(e, member::FontUnderline, Variant(true));
    if (l.font.strikeOut)
        add(e, member::FontStrikeOut, Variant(true));
    if (l.font.color != 0)
        add(e, member::ForeColor, Variant(int64_t(l.font.color)));
    if (l.fill != kNoColor)
        add(e, member::BackColor, Variant(int64_t(l.fill)));
    const MemberId keys[4][2] = {{key::BorderLeftStyle, key::BorderLeftColor},
                                 {key::BorderRightStyle, key::BorderRightColor},
                                 {key::BorderTopStyle, key::BorderTopColor},
                                 {key::BorderBottomStyle, key::BorderBottomColor}};
    // A border's colour is written only together with a line style.
    for (int i = 0; i < 4; ++i)
        if (l.border[i].style != 0) {
            add(e, keys[i][0], Variant(int64_t(l.border[i].style)));
            add(e, keys[i][1], Variant(int64_t(l.border[i].color)));
        }
    if (l.hAlign >= 0)
        add(e, member::HAlign, Variant(int64_t(l.hAlign)));
    if (l.vAlign != 0)
        add(e, member::VAlign, Variant(int64_t(l.vAlign)));
    if (l.wrap)
        add(e, member::WordWrap, Variant(true));
    if (l.cellType != celltype::Edit)
        add(e, member::CellType, Variant(int64_t(l.cellType)));
    switch (l.cellType) {
    case celltype::Number:
        add(e, member::StyleCode, Variant(int64_t(l.decimals)));
        add(e, member::NumberShowThousandSep, Variant(l.thousands));
        break;
    case celltype::Currency:
        add(e, member::CurrencyDecPlaces, Variant(int64_t(l.decimals)));
        add(e, member::CurrencyShowThousandSep, Variant(l.thousands));
        add(e, member::CurrencyShowSymbol, Variant(!l.currency.empty()));
        if (!l.currency.empty())
            add(e, member::CurrencySymbol, Variant(l.currency));
        break;
    case celltype::Percent: add(e, member::PercentDecPlaces, Variant(int64_t(l.decimals))); break;
    case celltype::Scientific:
        add(e, member::ScientificDecPlaces, Variant(int64_t(l.decimals)));
        break;
    case celltype::Date: add(e, member::DateCentury, Variant(l.century)); break;
    case celltype::Time: add(e, member::TimeShowSeconds, Variant(l.seconds)); break;
    default: break;
    }
    return e;
}

} // namespace

// --- import: a fresh workbook filled as the reader goes ----------------------------

struct WorkbookImport::State {
    // The members are built in declaration order, so the batch and the history pause wrap the
    // fresh workbook for the whole time it is being filled.
    Workbook fresh;
    Workbook::Batch batch{fresh};
    Workbook::HistoryPause pause{fresh};
    // Indexed by look number, in the same order as book.looks.
    std::vector<StyleId> styles;   // per look of the book, interned as they come
    size_t sheets = 0;             // sheets the fresh workbook has for the book
    // Per sheet: the last row that has cells (rows after it are still new
    // and go in whole), and the extent of the cells.
    std::vector<int> lastFilledRow, lastRow, lastCol;
    // Formulas wait for the sheets' final names and the target's calculator.
    std::map<std::tuple<int, int, int>, PackedText> formulas;   // sheet, row, column
    std::vector<Cell> rowCells;

    void ensureSheet(size_t index)
    {
        // The fresh workbook's first sheet is reused, so the sheet count grows only from the
        // second sheet on. Each sheet gets a temporary name made of a control character and its
        // index.
        while (sheets <= index) {
            if (sheets > 0)
                fresh.setSheetCount(int(sheets) + 1);
            // Temporary unique names; the wanted ones are given at the end,
            // so that a wanted name held by another sheet's default name is
            // not refused.
            fresh.renameSheet(int(sheets), "\x01" + std::to_string(sheets));
            lastFilledRow.push_back(-1);
            lastRow.push_back(-1);
            lastCol.push_back(-1);
            ++sheets;
        }
    }

    void internLooks(const Book &book)
    {
        // Only the looks added since the last call are interned, which keeps styles aligned with
        // book.looks across bands.
        for (size_t i = styles.size(); i < book.looks.size(); ++i)
            styles.push_back(fresh.styles().intern(entriesFor(book.looks[i])));
    }

    // A look number without an interned style gets style 0.
    StyleId styleOf(uint32_t look) const { return look < styles.size() ? styles[look] : 0; }

    static CellValue valueOf(const BookCell &bc)
    {
        CellValue v;
        v.kind = bc.kind;
        v.number = bc.number;
        if (bc.kind == ValueKind::Text || bc.kind == ValueKind::Error)
            v.text = bc.text;
        return v;
    }

    void noteFormula(int s, const BookCell &bc)
    {
        // A later record without a formula erases a formula an earlier band set for the same cell;
        // the erase is skipped while the map is empty.
        const auto key = std::make_tuple(s, bc.row, bc.col);
        if (!bc.formula.empty())
            formulas[key] = bc.formula;
        else if (!formulas.empty())
            formulas.erase(key);
    }

    // Cells in row and column order, unique: whole rows at once where the
    // row is new, cell by cell (over what an earlier band put there) else.
    void apply(int s, const std::vector<BookCell> &cells)
    {
        // whole is the highest row already filled. Rows above it may hold cells and must be
        // written cell by cell.
        int &whole = lastFilledRow[size_t(s)];
        for (size_t i = 0; i < cells.size();) {
            const int r = cells[i].row;
            size_t end = i;
            while (end < cells.size() && cells[end].row == r)
                ++end;
            bool done = false;
            // A row not seen before is built as one vector and handed over whole. If
            // setRowCellsRaw refuses it, done stays false and the loop below writes the row cell
            // by cell.
            if (r > whole) {
                rowCells.clear();
                rowCells.reserve(end - i);   // the row's one allocation (it goes into the workbook)
                for (size_t k = i; k < end; ++k) {
                    const BookCell &bc = cells[k];
                    rowCells.emplace_back(bc.col);
                    rowCells.back().setValue(valueOf(bc));
                    rowCells.back().setStyle(styleOf(bc.look));
                }
                done = fresh.setRowCellsRaw(s, r, std::move(rowCells));
                // rowCells was moved from, so it is reset to an empty vector before the next row.
                rowCells = std::vector<Cell>();
            }
            whole = std::max(whole, r);
            for (size_t k = i; k < end; ++k) {
                const BookCell &bc = cells[k];
                // Out of order or out of range: cell by cell, which checks each.
                if (!done)
                    fresh.setCellRaw(s, bc.col, bc.row, valueOf(bc), styleOf(bc.look));
                noteFormula(s, bc);
                // Cells with negative coordinates do not extend the sheet's extent.
                if (bc.col >= 0 && bc.row >= 0) {
                    lastRow[size_t(s)] = std::max(lastRow[size_t(s)], bc.row);
                    lastCol[size_t(s)] = std::max(lastCol[size_t(s)], bc.col);
                }
            }
            i = end;
        }
    }
};

// A band size of 0 is raised to 1.
WorkbookImport::WorkbookImport(size_t bandCells) : band_(std::max<size_t>(bandCells, 1)), d_(std::make_unique<State>())
{
}

WorkbookImport::~WorkbookImport() = default;

void WorkbookImport::cells(const Book &book, size_t index, std::vector<BookCell> &cells)
{
    // Sheets at or beyond kMaxSheets are dropped. The vector is still cleared, so the reader can
    // keep reusing it.
    if (index >= size_t(kMaxSheets)) {
        cells.clear();
        return;
    }
    d_->ensureSheet(index);
    d_->internLooks(book);
    // The cells are sorted and made unique before apply, which relies on both.
    sortCells(cells);
    d_->apply(int(index), cells);
    cells.clear();
}

void WorkbookImport::sheet(const Book &book, size_t index, const BookSheet &bs)
{
    if (index >= size_t(kMaxSheets))
        return;
    State &st = *d_;
    st.ensureSheet(index);
    st.internLooks(book);
    Workbook &wb = st.fresh;
    const int s = int(index);
    st.apply(s, bs.cells);
    // The column and row counts only grow, to cover the sheet's extents and any cells from earlier
    // bands.
    wb.setColCount(s, std::max({wb.sheet(s).colCount(), bs.lastCol() + 1, st.lastCol[index] + 1}));
    wb.setRowCount(s, std::max({wb.sheet(s).rowCount(), bs.lastRow() + 1, st.lastRow[index] + 1}));
    if (bs.defaultWidth > 0)
        wb.setDefaultColumnWidth(s, bs.defaultWidth);
    if (bs.defaultHeight > 0)
        wb.setDefaultRowHeight(s, bs.defaultHeight);
    for (const auto &[c, w] : bs.widths)
        wb.setColumnWidth(s, c, c, w);
    for (const auto &[r, h] : bs.heights)
        wb.setRowHeight(s, r, r, h);
    for (int c : bs.hiddenCols)
        wb.setColumnsHidden(s, c, c, true);
    for (int r : bs.hiddenRows)
        wb.setRowsHidden(s, r, r, true);
    for (const Rect &m : bs.merges)
        wb.addMerge(s, m);
    if (bs.frozenCols > 0)
        wb.setSheetSetting(s, member::FrozenCols, Variant(int64_t(bs.frozenCols)));
    if (bs.frozenRows > 0)
        wb.setSheetSetting(s, member::FrozenRows, Variant(int64_t(bs.frozenRows)));
}

void WorkbookImport::finish(const Book &book, Workbook &target)
{
    State &st = *d_;
    st.ensureSheet(0);
    Workbook &fresh = st.fresh;
    const int n = int(st.sheets);
    // A sheet whose name is empty or refused gets the first free name "ЛистN", counting from its
    // own number plus one. For example, a refused second sheet tries "Лист2", then "Лист3", and so
    // on.
    for (int s = 0; s < n; ++s) {
        std::string name = s < int(book.sheets.size()) ? book.sheets[size_t(s)].name : std::string();
        if (name.empty() || !fresh.renameSheet(s, name)) {
            for (int k = s + 1;; ++k)
                if (fresh.renameSheet(s, "Лист" + std::to_string(k)))
                    break;
        }
    }
    // An out-of-range active sheet index is ignored.
    if (book.activeSheet >= 0 && book.activeSheet < n)
        fresh.setActiveSheet(book.activeSheet);

    // The formulas are set after replaceContent because normalize needs the target's calculator
    // and the sheets' final names.
    Workbook::Batch batch(target);
    target.replaceContent(std::move(fresh));
    // A new history starts with the imported workbook.
    Workbook::HistoryPause pause(target);
    Calculator *calc = target.calculator();
    for (const auto &[key, formula] : st.formulas) {
        const auto [s, row, col] = key;
        std::string stored, error;
        // Without a calculator, the formula is stored as "=" plus its text. If normalize fails,
        // the formula is dropped and the cell keeps its imported value.
        if (!calc)
            stored = "=" + formula.str();
        else if (!calc->normalize(s, formula, stored, error))
            stored.clear();
        if (!stored.empty()) {
            CellExtras ex;
            ex.formula = std::move(stored);
            target.setCellExtrasRaw(s, col, row, std::move(ex));
        }
    }
    st.formulas.clear();
    for (const auto &[name, formula] : book.names)
        if (!name.empty() && !formula.empty())
            target.setName(name, "=" + formula);
    // The freshly imported workbook starts out unmodified.
    target.setModified(false);
}

void finishSheet(Book &book, BookSheet &sheet, SheetSink *sink)
{
    // Without a sink, the whole sheet stays in the Book.
    if (!sink) {
        book.sheets.push_back(std::move(sheet));
        return;
    }
    // With a sink, the sheet's content goes to the sink, and only its name is kept in the Book.
    // The sheet indexes and names that finish needs stay aligned while the cells are released.
    sink->sheet(book, book.sheets.size(), sheet);
    BookSheet named;
    named.name = std::move(sheet.name);
    book.sheets.push_back(std::move(named));
}

void applyBook(Workbook &wb, const Book &book)
{
    // Feeds the Book's sheets through the same import path the readers use, so the target is
    // replaced only in finish.
    WorkbookImport import;
    for (size_t s = 0; s < book.sheets.size(); ++s)
        import.sheet(book, s, book.sheets[s]);
    import.finish(book, wb);
}

// --- number formats -------------------------------------------------------------

namespace {

std::string decimalsPart(int decimals)
{
    return decimals > 0 ? "." + std::string(size_t(decimals), '0') : std::string();
}

} // namespace

std::string formatCodeFor(const Look &l)
{
    switch (l.cellType) {
    case celltype::Number: return (l.thousands ? "#,##0" : "0") + decimalsPart(l.decimals);
    case celltype::Currency: {
        std::string code = (l.thousands ? "#,##0" : "0") + decimalsPart(l.decimals);
        if (!l.currency.empty()) {
            std::string sym;
            // Quote marks are removed from the symbol, because it goes between quote marks in the
            // code.
            for (char ch : l.currency)
                if (ch != '"')
                    sym += ch;
            code += "\\ \"" + sym + "\"";
        }
        return code;
    }
    case celltype::Percent: return "0" + decimalsPart(l.decimals) + "%";
    case celltype::Scientific: return "0" + decimalsPart(l.decimals) + "E+00";
    case celltype::Date: return l.century ? "dd\\.mm\\.yyyy" : "dd\\.mm\\.yy";
    case celltype::Time: return l.seconds ? "hh:mm:ss" : "hh:mm";
    default: return "General";
    }
}

namespace {

// One run of a date or time letter in a format ("dd", "mmmm", "h").
struct DateRun {
    char letter;   // y, m, d, h, s
    size_t count;
};

bool startsNoCase(std::string_view s, size_t at, std::string_view what)
{
    // `what` must be given in lower case, since only the characters from `s` are lowered.
    if (s.size() - at < what.size())
        return false;
    for (size_t k = 0; k < what.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(s[at + k])) != what[k])
            return false;
    return true;
}

size_t utf8Length(unsigned char lead)
{
    // A lead byte gives the length of its UTF-8 sequence. A continuation byte or an invalid lead
    // counts as 1, so the scan always moves forward.
    return lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
}

} // namespace

void lookFromFormatCode(std::string_view code, Look &l)
{
    // Only the first section (positive numbers) decides. A format becomes a
    // cell type only when that type shows the same parts of the value; what
    // the grid cannot show that way (an hour or month alone, elapsed hours,
    // fractions, scaled thousands, conditions, optional decimals) keeps the
    // general display of the number rather than some other text.
    std::string literal;   // quoted texts, escaped characters, currency symbols
    std::vector<DateRun> runs;
    bool general = false, unsupported = false, text = false, ampm = false;
    bool afterPoint = false, exponent = false, thousands = false, lastWasDigit = false;
    int percents = 0, decimals = 0, intDigits = 0, expDigits = 0;
    bool digits = false, optionalDecimals = false, pendingComma = false, scaled = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char ch = code[i];
        const char lc = char(std::tolower(static_cast<unsigned char>(ch)));
        if (ch == ';')
            break;
        // Quoted text is added to the literal. An unterminated quote takes the rest of the code
        // and ends the scan.
        if (ch == '"') {
            const size_t end = code.find('"', i + 1);
            literal += code.substr(i + 1, end == std::string_view::npos ? code.npos : end - i - 1);
            if (end == std::string_view::npos)
                break;
            i = end;
            continue;
        }
        if (ch == '\\') {
            if (i + 1 < code.size()) {
                const size_t n = std::min(utf8Length(static_cast<unsigned char>(code[i + 1])), code.size() - i - 1);
                // Escaped separators such as ".", "-" or ":" are skipped rather than added, so an
                // escaped separator does not make a number format a currency. The escaped
                // character is still consumed whole, even when it is a multi-byte UTF-8 character.
                if (code[i + 1] != ' ' && code[i + 1] != '-' && code[i + 1] != '.' && code[i + 1] != ':' &&
                    code[i + 1] != '/' && code[i + 1] != '(' && code[i + 1] != ')')
                    literal += code.substr(i + 1, n);
                i += n;
            }
            continue;
        }
        if (ch == '_' || ch == '*') {   // a blank as wide as the next character; a fill
            if (i + 1 < code.size())
                i += std::min(utf8Length(static_cast<unsigned char>(code[i + 1])), code.size() - i - 1);
            continue;
        }
        if (ch == '[') {
            const size_t end = code.find(']', i);
            if (end == std::string_view::npos)
                break;
            std::string_view inner = code.substr(i + 1, end - i - 1);
            i = end;
            // Only the symbol between "$" and the first "-" is kept; the locale part is dropped.
            if (!inner.empty() && inner[0] == '$') {   // [$₽-419]: a symbol and a locale
                const size_t dash = inner.find('-');
                literal += inner.substr(1, dash == std::string_view::npos ? inner.npos : dash - 1);
                continue;
            }
            std::string lower;
            for (char c : inner)
                lower += char(std::tolower(static_cast<unsigned char>(c)));
            static const char *const kColors[] = {"black", "white", "red", "green", "blue", "yellow", "magenta", "cyan"};
            // Colour sections such as [Red] or [Color10] change nothing. Any other bracketed part
            // makes the format unsupported.
            if (std::find(std::begin(kColors), std::end(kColors), lower) != std::end(kColors) ||
                lower.rfind("color", 0) == 0)
                continue;
            unsupported = true;   // elapsed time, conditions, other numeral systems
            continue;
        }
        if (startsNoCase(code, i, "general")) {
            general = true;
            // i moves to the last letter of "general", and the loop's ++i steps past it.
            i += 6;
            continue;
        }
        if (startsNoCase(code, i, "am/pm") || startsNoCase(code, i, "a/p")) {
            ampm = true;
            i += startsNoCase(code, i, "am/pm") ? 4 : 2;
            continue;
        }
        // "m" is a date letter only before any digit placeholder. The letters e, g and b start a
        // run only then too, and they mark the format as unsupported.
        if (lc == 'y' || lc == 'd' || lc == 'h' || lc == 's' || (lc == 'm' && !digits) ||
            ((lc == 'e' || lc == 'g' || lc == 'b') && !digits)) {
            size_t n = 1;
            while (i + n < code.size() && std::tolower(static_cast<unsigned char>(code[i + n])) == lc)
                ++n;
            if (lc == 'e' || lc == 'g' || lc == 'b')
                unsupported = true;   // eras and other calendars
            else
                runs.push_back({lc, n});
            i += n - 1;
            continue;
        }
        if (ch == '0' || ch == '#' || ch == '?') {
            // Digit placeholders after a point inside a date or time are fractions of a second and
            // are ignored.
            if (!runs.empty() && afterPoint) {   // fractions of a second
                lastWasDigit = true;
                continue;
            }
            digits = true;
            if (pendingComma)
                thousands = true;
            pendingComma = false;
            if (exponent)
                ++expDigits;
            else if (afterPoint) {
                if (ch == '0')
                    ++decimals;
                else
                    optionalDecimals = true;
            } else
                ++intDigits;
            lastWasDigit = true;
            continue;
        }
        const bool wasDigit = lastWasDigit;
        lastWasDigit = false;
        switch (ch) {
        case '.': afterPoint = true; break;
        case ',':
            // A comma after an integer digit is a group separator if another digit follows;
            // otherwise it scales by thousands, and the format is left unchanged.
            if (wasDigit && !afterPoint)
                pendingComma = true;   // a group separator when a digit follows, else a scale
            else if (wasDigit)
                scaled = true;
            break;
        case '%': ++percents; break;
        case '@': text = true; break;
        case '/':
            if (digits && runs.empty())
                unsupported = true;   // a fraction
            break;
        case 'E':
        case 'e':
            // "E" begins an exponent only after digits and when a sign follows. Decimals after it
            // are counted as exponent digits.
            if (digits && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
                exponent = true;
                afterPoint = false;
                ++i;
            } else {
                literal += ch;
            }
            break;
        case ' ': case '-': case '+': case '(': case ')': case ':': case '!': case '^': case '&': case '\'':
        case '~': case '{': case '}': case '<': case '>': case '=':
            break;
        default: {
            const size_t n = std::min(utf8Length(static_cast<unsigned char>(ch)), code.size() - i);
            literal += code.substr(i, n);   // "$", "₽", "р." and other symbols
            i += n - 1;
            break;
        }
        }
    }
    if (pendingComma)
        scaled = true;
    {
        // Spaces are trimmed from both ends, so "0 ₽" leaves the literal "₽".
        const size_t b = literal.find_first_not_of(' ');
        literal = b == std::string::npos ? std::string() : literal.substr(b, literal.find_last_not_of(' ') - b + 1);
    }

    if (!runs.empty()) {
        // A month next to hours or seconds is a minute.
        bool day = false, month = false, year = false, hour = false, minute = false, second = false;
        size_t yearLetters = 0;
        // For example, "dd.mm.yyyy h:mm" gives day, month, year, hour and minute, because the
        // second "m" follows "h"; it becomes Date and the time part is not kept. "h:mm" alone
        // becomes Time.
        for (size_t k = 0; k < runs.size(); ++k) {
            const DateRun &r = runs[k];
            switch (r.letter) {
            case 'y': year = true, yearLetters = std::max(yearLetters, r.count); break;
            case 'd': day = day || r.count <= 2; break;   // ddd and dddd name the weekday
            case 'h': hour = true; break;
            case 's': second = true; break;
            case 'm': {
                const bool afterHour = k > 0 && runs[k - 1].letter == 'h';
                const bool beforeSecond = k + 1 < runs.size() && runs[k + 1].letter == 's';
                if ((afterHour || beforeSecond) && r.count <= 2)
                    minute = true;
                else
                    month = true;
                break;
            }
            default: break;
            }
        }
        // A date letter combined with digit placeholders, text, General or an unsupported part
        // leaves the look unchanged.
        if (unsupported || general || text || digits)
            return;
        if (day && month && year) {
            l.cellType = celltype::Date;
            l.century = yearLetters >= 3;
        } else if (!day && !month && !year && hour && minute) {
            l.cellType = celltype::Time;
            l.seconds = second;
        }
        (void)ampm;
        return;
    }
    if (unsupported || general || text || !digits || scaled || optionalDecimals)
        return;
    if (percents > 0) {
        // Only a single % with no literal and no exponent becomes Percent. For example, "0.00%"
        // gives Percent with 2 decimals.
        if (percents == 1 && literal.empty() && !exponent) {
            l.cellType = celltype::Percent;
            l.decimals = std::min(decimals, 15);
        }
        return;
    }
    if (exponent) {
        // Only one integer digit counts as Scientific. "0.00E+00" gives 2 decimals, while
        // "##0.0E+0" has three integer digits and is left unchanged.
        if (intDigits == 1 && expDigits > 0 && literal.empty()) {
            l.cellType = celltype::Scientific;
            l.decimals = std::min(decimals, 15);
        }
        return;
    }
    l.decimals = std::min(decimals, 15);
    l.thousands = thousands;
    // For example, "#,##0.00 ₽" gives Currency with thousands, 2 decimals and symbol "₽". Without
    // a literal the same code is Number.
    if (!literal.empty()) {
        l.cellType = celltype::Currency;
        l.currency = literal;
    } else {
        l.cellType = celltype::Number;
    }
}

std::string_view builtinFormatCode(int id)
{
    // Ids without an entry give an empty view.
    switch (id) {
    case 0: return "General";
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 5: return "#,##0\\ \"$\"";
    case 6: return "#,##0\\ \"$\"";
    case 7: return "#,##0.00\\ \"$\"";
    case 8: return "#,##0.00\\ \"$\"";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13: return "# ?" "?/??";
    case 14: return "dd.mm.yyyy";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "dd.mm.yyyy h:mm";
    case 37: return "#,##0 ;(#,##0)";
    case 38: return "#,##0 ;[Red](#,##0)";
    case 39: return "#,##0.00;(#,##0.00)";
    case 40: return "#,##0.00;[Red](#,##0.00)";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mm:ss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    default: return "";
    }
}

// --- borders and errors ------------------------------------------------------------

// The grid's line styles: 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot
// (drawn one pixel wide), 11..15 their thin variants, 7 a two-pixel and 8 a
// three-pixel solid line, 9 and 10 heavy lines without a pattern of their
// own, 6 "empty" (no line). Office styles by weight: hair < thin < medium <
// thick; double is two thin lines.
int officeBorderStyle(int gridStyle)
{
    switch (gridStyle) {
    case 1: return 2;    // solid: medium
    case 2: return 8;    // dash: medium dashed
    case 3: return 4;    // dot: dotted
    case 4: return 10;   // dash dot: medium dash-dot
    case 5: return 12;   // dash dot dot: medium dash-dot-dot
    case 7: return 6;    // two pixels: double
    case 8: return 5;    // three pixels: thick
    case 9:
    case 10: return 5;   // heavy: thick
    case 11: return 1;   // thin solid
    case 12: return 3;   // thin dash
    case 13: return 7;   // thin dot: hair
    case 14: return 9;   // thin dash dot
    case 15: return 11;  // thin dash dot dot
    default: return 0;   // no line, "empty"
    }
}

int gridBorderStyle(int officeStyle)
{
    // This is not the exact inverse of officeBorderStyle. For example, office 13 maps to grid 4,
    // which maps back to office 10, and grid 9 maps to office 5, which maps back to grid 8.
    switch (officeStyle) {
    case 1: return 11;   // thin
    case 2: return 1;    // medium
    case 3: return 12;   // dashed
    case 4: return 3;    // dotted
    case 5: return 8;    // thick
    case 6: return 7;    // double
    case 7: return 13;   // hair
    case 8: return 2;    // medium dashed
    case 9: return 14;   // dash-dot
    case 10: return 4;   // medium dash-dot
    case 11: return 15;  // dash-dot-dot
    case 12: return 5;   // medium dash-dot-dot
    case 13: return 4;   // slanted dash-dot
    default: return 0;
    }
}

namespace {
struct ErrorName {
    int code;
    const char *text;
};
constexpr ErrorName kErrors[] = {{0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"}, {0x17, "#REF!"},
                                 {0x1D, "#NAME?"}, {0x24, "#NUM!"},   {0x2A, "#N/A"}};
} // namespace

int errorCode(std::string_view text)
{
    // An unknown error text gives 0x0F, the code of "#VALUE!".
    for (const ErrorName &e : kErrors)
        if (text == e.text)
            return e.code;
    return 0x0F;
}

std::string_view errorText(int code)
{
    // An unknown code gives an empty view.
    for (const ErrorName &e : kErrors)
        if (code == e.code)
            return e.text;
    return {};
}

// --- UTF conversions -------------------------------------------------------------

std::u16string toUtf16(std::string_view s)
{
    // An invalid lead byte, a bad continuation byte, a surrogate code point or a value above
    // 0x10FFFF each give U+FFFD and consume one byte. A sequence cut off by the end of the text
    // gives one U+FFFD and stops. For example, E2 82 AC decodes to U+20AC.
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        int len;
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            len = 4;
        } else {
            out += char16_t(0xFFFD);
            ++i;
            continue;
        }
        if (i + size_t(len) > s.size()) {
            out += char16_t(0xFFFD);
            break;
        }
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char cb = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cb & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cb & 0x3F);
        }
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += char16_t(0xFFFD);
            ++i;
            continue;
        }
        i += size_t(len);
        // Code points above the BMP become a surrogate pair. For example, U+1F600 becomes D83D
        // DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 | (cp >> 10));
            out += char16_t(0xDC00 | (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

std::string toUtf8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size() * 2);
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t u = s[i];
        // Latin and Cyrillic letters, digits and signs take one or two bytes.
        if (u < 0x80) {
            out += char(u);
            continue;
        }
        if (u < 0x800) {
            const char two[2] = {char(0xC0 | (u >> 6)), char(0x80 | (u & 0x3F))};
            out.append(two, 2);
            continue;
        }
        // A high surrogate followed by a low one is joined into one code point. A surrogate
        // without its partner goes to appendUtf8 unchanged.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (uint32_t(s[i + 1]) - 0xDC00);
            ++i;
        }
        appendUtf8(out, u);
    }
    return out;
}

} // namespace grid::office
