/*
 * Keeps the workbook's sheets, cell values and formulas, cascaded settings, column and row
 * properties, merges, selection and names, plus raw setters for file readers. A mutating call
 * opens a Change scope, records the former state through a journal helper and edits the sheet
 * through SheetEditor. It then reports through touched, structureTouched, sheetsTouched or
 * settingsTouched, which bump the sheet's counter, mark the workbook modified and, unless quiet,
 * tell the listeners and sometimes the calculator. A setting resolves from cell to row to column
 * to sheet style and then to the member's default. The calculator, listeners and text measurer are
 * plain pointers the caller installs.
 */
#include "grid/core/workbook.h"
#include "grid/core/text_number.h"

#include "grid/core/cell_type_rules.h"
#include "grid/core/cell_type_traits.h"
#include "grid/core/history.h"
#include "grid/core/sheet_editor.h"
#include "grid/core/workbook_ops.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace grid {

namespace {

using E = SheetEditor;

bool validCell(int c, int r)
{
    // Bounds are the grid's fixed maxima, not the sheet's current column and row counts.
    return c >= 0 && c < kMaxColumns && r >= 0 && r < kMaxRows;
}

bool takesNumbers(int type)
{
    // Date, time, button, picture and check box cells refuse setNumber and getNumber. Every other
    // type takes plain numbers.
    switch (type) {
    case celltype::Date:
    case celltype::Time:
    case celltype::Button:
    case celltype::Picture:
    case celltype::CheckBox: return false;
    default: return true;
    }
}


} // namespace

// ---------------------------------------------------------------------------
// construction and collaborators

Workbook::Workbook() : history_(std::make_unique<History>())
{
    // A new workbook has one sheet with the default first name, and the history is cleared so that
    // this setup is not an undoable step.
    sheets_.push_back(std::make_unique<Sheet>("Лист1"));
    clearHistory();
}

Workbook::~Workbook() = default;

void Workbook::setCalculator(Calculator *calc)
{
    // Passing null detaches the calculator. A new one is reset and, when automatic recalculation
    // is on, recomputes every formula at once.
    calc_ = calc;
    if (calc_) {
        calc_->reset();
        if (setting(member::AutoRecalc).toBool())
            calc_->recalculateAll();
    }
}

void Workbook::addListener(ChangeListener *l)
{
    // Null and already registered listeners are ignored, so each listener hears a change once.
    if (l && std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end())
        listeners_.push_back(l);
}

void Workbook::removeListener(ChangeListener *l)
{
    // Removing a listener that was never added does nothing.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

void Workbook::setTextMeasurer(const TextMeasurer *m)
{
    measurer_ = m;
}

const TextMeasurer &Workbook::textMeasurer() const
{
    static const ApproxTextMeasurer approx;
    // Without an installed measurer, an estimator built on first use and shared by all workbooks
    // answers.
    return measurer_ ? *measurer_ : approx;
}

void Workbook::setLocale(const NumberLocale &loc)
{
    // Formatting depends on the locale, so listeners get a full refresh. The change is not
    // journaled and does not mark the workbook modified.
    locale_ = loc;
    if (!quiet())
        for (ChangeListener *l : listeners_)
            l->sheetsChanged();
}

// ---------------------------------------------------------------------------
// notifications

void Workbook::touched(int s, const Rect &area, bool content)
{
    // The counter bump and the modified flag happen even when quiet; the notices do not. Only
    // content changes reach the calculator, so formatting never triggers recomputation.
    ++E::counter(sheetRef(s));
    modified_ = true;
    if (quiet())
        return;
    for (ChangeListener *l : listeners_)
        l->cellsChanged(s, area);
    if (content && calc_)
        notifyCalcBlock(s, area);
}

void Workbook::notifyCalcBlock(int s, const Rect &area)
{
    if (!calc_)
        return;
    // A single concrete cell goes to cellChanged. Any block, including whole columns or rows, is
    // first bounded by clampToUsed, so the calculator never receives the marker bounds.
    if (!area.allColumns() && !area.allRows() && area.col1 == area.col2 && area.row1 == area.row2) {
        calc_->cellChanged(s, area.col1, area.row1);
        return;
    }
    Rect r = clampToUsed(s, area);
    // An area that bounds to nothing needs no recomputation.
    if (!r.empty())
        calc_->blockChanged(s, r.col1, r.row1, r.col2, r.row2);
}

Rect Workbook::clampToUsed(int s, const Rect &area) const
{
    const Sheet &sh = sheet(s);
    Rect used = sh.usedRange();
    // The last index is the larger of the sheet's size and the used range. With 100 rows and data
    // up to row 149, whole columns become rows 0..149. Concrete edges are left as given.
    int maxC = std::max(sh.colCount(), used.empty() ? 0 : used.col2 + 1) - 1;
    int maxR = std::max(sh.rowCount(), used.empty() ? 0 : used.row2 + 1) - 1;
    Rect r = area;
    if (r.allColumns())
        r.col1 = 0, r.col2 = maxC;
    if (r.allRows())
        r.row1 = 0, r.row2 = maxR;
    return r;
}

void Workbook::structureTouched(int s)
{
    // Layout-only changes: listeners are told but the calculator is not.
    ++E::counter(sheetRef(s));
    modified_ = true;
    if (quiet())
        return;
    for (ChangeListener *l : listeners_)
        l->structureChanged(s);
}

void Workbook::sheetsTouched()
{
    modified_ = true;
    if (quiet())
        return;
    for (ChangeListener *l : listeners_)
        l->sheetsChanged();
}

void Workbook::settingsTouched()
{
    modified_ = true;
    if (quiet())
        return;
    for (ChangeListener *l : listeners_)
        l->settingsChanged();
}

void Workbook::endBatch()
{
    // Only the outermost endBatch acts. Listeners get one sheetsChanged, whether quiet or not, and
    // the calculator is reset and, with AutoRecalc on, recomputes everything changed during the
    // batch.
    if (--batch_ > 0)
        return;
    for (ChangeListener *l : listeners_)
        l->sheetsChanged();
    if (calc_) {
        calc_->reset();
        if (setting(member::AutoRecalc).toBool())
            calc_->recalculateAll();
    }
}

// ---------------------------------------------------------------------------
// sheets

int Workbook::findSheet(std::string_view name) const
{
    // Names compare case-folded, so names that differ only in case match the same sheet. Returns
    // -1 when absent.
    std::string key = foldCase(name);
    for (int i = 0; i < sheetCount(); ++i)
        if (sheets_[size_t(i)]->foldedName() == key)
            return i;
    return -1;
}

bool Workbook::insertSheets(int at, int count)
{
    // Refuses, without any change, a position outside 0..count, a non-positive count, or a total
    // over kMaxSheets.
    if (at < 0 || at > sheetCount() || count <= 0 || sheetCount() + count > kMaxSheets)
        return false;
    Change change(*this);
    journalSheetsInserted(*this, at, count);
    // Maps each existing sheet to its index after the insertion: with 3 sheets, inserting 2 at 1
    // gives {0, 3, 4}.
    std::vector<int> oldToNew(static_cast<size_t>(sheetCount()));
    for (int i = 0; i < sheetCount(); ++i)
        oldToNew[size_t(i)] = i < at ? i : i + count;
    std::unordered_set<std::string> taken;
    for (const auto &sh : sheets_)
        taken.insert(sh->foldedName());
    // New names use the default prefix with the lowest unused numbers, compared case-folded. With
    // sheets numbered 1 and 3 taken, adding two sheets gives numbers 2 and 4.
    int n = 1;
    for (int i = 0; i < count; ++i) {
        std::string name;
        do
            name = "Лист" + std::to_string(n++);
        while (taken.count(foldCase(name)));
        taken.insert(foldCase(name));
        sheets_.insert(sheets_.begin() + at + i, std::make_unique<Sheet>(name));
    }
    // The active index shifts so it keeps pointing at the same sheet when the insertion lands at
    // or before it.
    if (active_ >= at)
        active_ += count;
    if (calc_ && !quiet())
        calc_->sheetsChanged(oldToNew);
    sheetsTouched();
    return true;
}

bool Workbook::deleteSheets(int at, int count)
{
    // At least one sheet must remain, so deleting every sheet is refused, as is any range running
    // past the end.
    if (at < 0 || count <= 0 || at + count > sheetCount() || count >= sheetCount())
        return false;
    std::vector<int> oldToNew(static_cast<size_t>(sheetCount()));
    // Deleted sheets map to -1: with 5 sheets, deleting 2 at 1 gives {0, -1, -1, 1, 2}.
    for (int i = 0; i < sheetCount(); ++i)
        oldToNew[size_t(i)] = i < at ? i : (i < at + count ? -1 : i - count);
    Change change(*this);
    journalSheetsDeleted(*this, at, count);
    sheets_.erase(sheets_.begin() + at, sheets_.begin() + at + count);
    E::sheetsRearranged();
    // An active sheet after the range shifts down. One inside the range becomes the sheet now at
    // `at`, or the last sheet when the tail was deleted.
    if (active_ >= at + count)
        active_ -= count;
    else if (active_ >= at)
        active_ = std::min(at, sheetCount() - 1);
    if (calc_ && !quiet())
        calc_->sheetsChanged(oldToNew);
    sheetsTouched();
    return true;
}

bool Workbook::moveSheets(int from, int count, int to)
{
    const int n = sheetCount();
    // `to` is where the block starts after the move, so both the source range and the target range
    // must fit inside the sheets.
    if (from < 0 || count <= 0 || from + count > n || to < 0 || to + count > n)
        return false;
    // Moving a block onto itself succeeds without recording anything.
    if (from == to)
        return true;
    Change change(*this);
    journalSheetsMoved(*this, from, count, to);
    const std::vector<int> oldToNew = rawMoveSheets(from, count, to);
    if (calc_ && !quiet())
        calc_->sheetsChanged(oldToNew);
    sheetsTouched();
    return true;
}

// Performs the move alone: no Change, journal or notice, which the callers supply. Returns the
// old-to-new index map.
std::vector<int> Workbook::rawMoveSheets(int from, int count, int to)
{
    const int n = sheetCount();
    std::vector<int> order;   // order[newIndex] = oldIndex
    // Takes the unmoved sheets first, then inserts the moved block at `to`. With 4 sheets, moving
    // 1 from 0 to 2 gives order {1, 2, 0, 3} and oldToNew {2, 0, 1, 3}.
    for (int i = 0; i < n; ++i)
        if (i < from || i >= from + count)
            order.push_back(i);
    for (int i = 0; i < count; ++i)
        order.insert(order.begin() + to + i, from + i);
    std::vector<int> oldToNew(static_cast<size_t>(n));
    std::vector<std::unique_ptr<Sheet>> moved(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        oldToNew[size_t(order[size_t(i)])] = i;
        moved[size_t(i)] = std::move(sheets_[size_t(order[size_t(i)])]);
    }
    sheets_ = std::move(moved);
    E::sheetsRearranged();
    // The active sheet follows its sheet to the new index.
    active_ = oldToNew[size_t(active_)];
    return oldToNew;
}

void Workbook::setSheetCount(int n)
{
    // Clamped to 1..kMaxSheets. Sheets are added or removed at the end, and the inner calls'
    // Change scopes nest inside this one.
    n = std::clamp(n, 1, kMaxSheets);
    Change change(*this);
    if (n > sheetCount())
        insertSheets(sheetCount(), n - sheetCount());
    else if (n < sheetCount())
        deleteSheets(n, sheetCount() - n);
}

bool Workbook::renameSheet(int s, std::string_view name)
{
    // A name must be 1..255 bytes and unique ignoring case. A sheet may take its own name in
    // different case, since a match on itself is allowed.
    if (!validSheet(s) || name.empty() || name.size() > 255)
        return false;
    int other = findSheet(name);
    if (other >= 0 && other != s)
        return false;
    std::string old = sheet(s).name();
    // An identical name succeeds with no history entry and no notice.
    if (old == name)
        return true;
    Change change(*this);
    journalRename(*this, s);
    E::rename(sheetRef(s), std::string(name));
    // The calculator gets both the old and the new name.
    if (calc_ && !quiet())
        calc_->sheetRenamed(s, old, name);
    sheetsTouched();
    return true;
}

void Workbook::setActiveSheet(int s)
{
    // An invalid index or the current sheet is ignored. Switching sheets is not journaled and does
    // not mark the workbook modified.
    if (!validSheet(s) || s == active_)
        return;
    active_ = s;
    if (quiet())
        return;
    for (ChangeListener *l : listeners_)
        l->activeSheetChanged(s);
}

void Workbook::setColCount(int s, int cols)
{
    // Clamped to 1..kMaxColumns. An unchanged count records nothing.
    cols = std::clamp(cols, 1, kMaxColumns);
    if (sheet(s).colCount() == cols)
        return;
    Change change(*this);
    journalSheet(*this, s);
    E::colCount(sheetRef(s)) = cols;
    // Whole-row references end at the last column: their totals change.
    if (calc_ && !quiet())
        calc_->recalculateAll();
    structureTouched(s);
}

void Workbook::setRowCount(int s, int rows)
{
    rows = std::clamp(rows, 1, kMaxRows);
    if (sheet(s).rowCount() == rows)
        return;
    Change change(*this);
    journalSheet(*this, s);
    E::rowCount(sheetRef(s)) = rows;
    // Whole-column references end at the last row: their totals change.
    if (calc_ && !quiet())
        calc_->recalculateAll();
    structureTouched(s);
}

// ---------------------------------------------------------------------------
// cell content

CellValue Workbook::value(int s, int c, int r) const
{
    return sheet(s).value(c, r);
}

std::string_view Workbook::formula(int s, int c, int r) const
{
    return sheet(s).formula(c, r);
}

int Workbook::cellType(int s, int c, int r) const
{
    // The cell type is an ordinary setting, so it resolves through the same cascade as any format.
    return int(cellSetting(s, c, r, member::CellType).toInt());
}

std::string Workbook::storedText(int s, int c, int r) const
{
    // Returns the text form used for data exchange. Booleans become words or 1/0 by the type's
    // traits, dates and times take their stored formats, percent cells show the percent number,
    // and other numbers use the general format in the workbook locale.
    CellValue v = value(s, c, r);
    switch (v.kind) {
    case ValueKind::Empty: return {};
    case ValueKind::Text:
    case ValueKind::Error: return std::string(v.text);
    case ValueKind::Bool:
        return cellTypeTraits(cellType(s, c, r)).wordBooleans ? (v.number ? "True" : "False") : (v.number ? "1" : "0");
    case ValueKind::Number: {
        int type = cellType(s, c, r);
        if (type == celltype::Date) {
            std::string t = formatStoredDate(v.number);
            // An empty stored date or time form falls back to the general number below.
            if (!t.empty())
                return t;
        } else if (type == celltype::Time) {
            std::string t = formatStoredTime(v.number);
            if (!t.empty())
                return t;
        } else if (type == celltype::Percent) {
            // The text form of a percent cell is its percent number, which
            // is what data files and the object model's values have always
            // carried for it.
            return formatGeneral(percentFromFraction(v.number), locale_);
        }
        return formatGeneral(v.number, locale_);
    }
    }
    return {};
}

std::string Workbook::displayText(int s, int c, int r) const
{
    const CellValue v = value(s, c, r);
    // Empty and error values are answered here without looking up the cell type.
    if (v.kind == ValueKind::Empty)
        return {};
    if (v.kind == ValueKind::Error)
        return std::string(v.text);
    return displayText(s, c, r, v, cellType(s, c, r));
}

std::string Workbook::displayText(int s, int c, int r, const CellValue &v, int type) const
{
    if (v.kind == ValueKind::Empty)
        return {};
    if (v.kind == ValueKind::Error)
        return std::string(v.text);
    if (v.kind == ValueKind::Bool)
        return cellTypeTraits(type).wordBooleans ? (v.number ? "True" : "False") : (v.number ? "1" : "0");

    // A date cell's number is its serial, and its text is read as stored date text; text that
    // reads as no date is shown unchanged. When the styled format yields nothing, the stored text
    // is shown.
    if (type == celltype::Date) {
        std::optional<double> serial =
            v.kind == ValueKind::Number ? std::optional<double>(v.number) : parseStoredDate(v.text);
        if (!serial)
            return std::string(v.text);
        std::string out = formatDate(*serial, dateStyleOf(*this, s, c, r), locale_);
        return out.empty() ? storedText(s, c, r) : out;
    }
    // Time cells follow the same path with a day fraction and the cell's time style.
    if (type == celltype::Time) {
        std::optional<double> frac =
            v.kind == ValueKind::Number ? std::optional<double>(v.number) : parseStoredTime(v.text);
        if (!frac)
            return std::string(v.text);
        return formatTime(*frac, timeStyleOf(*this, s, c, r), locale_);
    }
    if (cellTypeTraits(type).numberFormat) {
        // A text that is no number is shown as it is (and marked by the grid).
        const NumberStyle ns = numberStyleOf(*this, s, c, r);
        std::optional<double> num = v.kind == ValueKind::Number ? std::optional<double>(v.number)
                                                                 : parseTypedNumber(v.text, ns, locale_);
        if (!num)
            return std::string(v.text);
        return formatNumber(*num, ns, locale_);
    }
    // Types without a number format show numbers in the general format and text as it is.
    if (v.kind == ValueKind::Number)
        return formatGeneral(v.number, locale_);
    return std::string(v.text);
}

std::optional<double> textAsNumber(int type, std::string_view text, const NumberLocale &locale, bool lenient)
{
    // Dispatches by type: date and time cells read their stored forms. Other types read as typed
    // numbers when their type has a number format or when lenient, and otherwise by numericText.
    if (type == celltype::Date)
        return parseStoredDate(text);
    if (type == celltype::Time)
        return parseStoredTime(text);
    if (type == celltype::Percent) {
        // A percent cell's text is the percent number; the cell holds the fraction.
        const std::optional<double> d =
            parseNumber(!text.empty() && text.back() == '%' ? text.substr(0, text.size() - 1) : text, locale);
        return d ? std::optional<double>(fractionFromPercent(*d)) : std::nullopt;
    }
    if (cellTypeTraits(type).numberFormat || lenient)
        return parseNumber(text, locale);
    return numericText(text);
}

bool Workbook::numberAt(int s, int c, int r, double &out) const
{
    CellValue v = value(s, c, r);
    switch (v.kind) {
    case ValueKind::Number:
    // A boolean counts as its number, which is 0 or 1 by its stored value. Text goes through the
    // strict reading of the cell's type. Empty and error cells give false and leave out untouched.
    case ValueKind::Bool: out = v.number; return true;
    case ValueKind::Text: {
        const std::optional<double> d = textAsNumber(cellType(s, c, r), v.text, locale_, false);
        if (!d)
            return false;
        out = *d;
        return true;
    }
    default: return false;
    }
}

bool Workbook::setValue(int s, int c, int r, const CellValue &v)
{
    // Coordinates are checked against the grid maxima, not the sheet's size. The cell is journaled
    // only while recording().
    if (!validSheet(s) || !validCell(c, r))
        return false;
    Change change(*this);
    Sheet &sh = sheetRef(s);
    if (recording())
        journalCell(*this, sh, s, c, r);
    // An empty value clears an existing cell and prunes it if nothing else is left, rather than
    // creating a cell just to empty it.
    if (v.kind == ValueKind::Empty) {
        if (Cell *cell = E::find(sh, c, r)) {
            cell->clearValue();
            E::prune(sh, c, r);
        }
    } else {
        E::get(sh, c, r).setValue(v);
    }
    touched(s, Rect::cell(c, r), true);
    return true;
}

namespace {

Rect concreteArea(const Sheet &sh, const Rect &a)
{
    // Whole columns or rows become the sheet's current size, then every edge is clamped into the
    // grid. All rows on a 50-row sheet become rows 0..49. Unlike clampToUsed, the used range plays
    // no part.
    Rect r = a;
    if (r.allColumns())
        r.col1 = 0, r.col2 = sh.colCount() - 1;
    if (r.allRows())
        r.row1 = 0, r.row2 = sh.rowCount() - 1;
    r.col1 = std::max(r.col1, 0);
    r.row1 = std::max(r.row1, 0);
    r.col2 = std::min(r.col2, kMaxColumns - 1);
    r.row2 = std::min(r.row2, kMaxRows - 1);
    return r;
}

} // namespace

void Workbook::writeValue(int s, const Rect &area, const Variant &v)
{
    if (!validSheet(s) || area.empty())
        return;
    Change change(*this);
    // A string starting with '=' and longer than one character is first tried as a formula over
    // the area. If setFormula rejects it, the text is stored as an ordinary value instead.
    if (v.type() == Variant::Type::String) {
        std::string text = v.toString();
        if (text.size() > 1 && text[0] == '=') {
            if (setFormula(s, area, text, nullptr))
                return;
        }
    }
    Sheet &sh = sheetRef(s);
    Rect a = concreteArea(sh, area);
    // A single cell gets a single-cell journal entry and a block gets a block entry, but only
    // while recording().
    if (recording()) {
        if (a.col1 == a.col2 && a.row1 == a.row2)
            journalCell(*this, sh, s, a.col1, a.row1);
        else
            journalCells(*this, s, a);
    }
    // Shared scratch passed to every conversion in the loop below.
    std::string buf;
    for (int r = a.row1; r <= a.row2; ++r) {
        for (int c = a.col1; c <= a.col2; ++c) {
            int type = cellType(s, c, r);
            // Only date cells look up their date format; other types pass 99 to the conversion.
            int dateFormat = type == celltype::Date ? int(cellSetting(s, c, r, member::DateFormat).toInt()) : 99;
            // Each cell converts by its own type, so one value written over a block may be stored
            // differently from cell to cell.
            CellValue cv = convertForCell(type, v, locale_, dateFormat, buf);
            if (cv.kind == ValueKind::Empty) {
                if (Cell *cell = E::find(sh, c, r)) {
                    cell->clearValue();
                    E::prune(sh, c, r);
                }
            } else {
                E::get(sh, c, r).setValue(cv);
            }
            // A list cell's choice follows its text: the entry's index, or
            // none for a text that is no entry.
            if (type == celltype::ComboBox) {
                int choice = -1;
                if (cv.kind == ValueKind::Text) {
                    const std::vector<std::string> items = comboItems(cellSetting(s, c, r, member::ComboItems).toString());
                    auto it = std::find(items.begin(), items.end(), cv.text);
                    if (it != items.end())
                        choice = int(std::min<ptrdiff_t>(it - items.begin(), 32767));
                }
                if (choice >= 0) {
                    E::extras(sh, c, r).listIndex = choice;
                } else if (CellExtras *ex = E::findExtras(sh, c, r); ex && ex->listIndex != -1) {
                    ex->listIndex = -1;
                    E::pruneExtras(sh, c, r);
                }
            }
        }
    }
    // The area is reported as given, not in its clamped form.
    touched(s, area, true);
}

void Workbook::setStoredText(int s, const Rect &area, std::string_view text)
{
    writeValue(s, area, Variant(text));
}

void Workbook::setDisplayText(int s, const Rect &area, std::string_view text)
{
    writeValue(s, area, Variant(text));
}

bool Workbook::editable(int s, int c, int r) const
{
    if (!validSheet(s) || !validCell(c, r))
        return false;
    // Operation modes 1, 3, 4 and 5 block editing on the whole sheet. In any other mode a cell is
    // blocked only when the workbook's Protect setting is on and the cell's Locked setting is
    // true.
    int64_t mode = sheetSetting(s, member::OperationMode).toInt();
    if (mode == 1 || mode == 3 || mode == 4 || mode == 5)
        return false;
    return !(setting(member::Protect).toBool() && cellSetting(s, c, r, member::Locked).toBool());
}

bool Workbook::typeText(int s, int c, int r, std::string_view text, std::string *error)
{
    // Handles a person's entry in order: editability first, then formulas for types that accept
    // typed text, then checkTypedText, which chooses the value and list choice. Each refusal fills
    // *error when one is given.
    if (!editable(s, c, r)) {
        if (error)
            *error = "Ячейка защищена от изменений";
        return false;
    }
    const int type = cellType(s, c, r);
    if (text.size() > 1 && text[0] == '=') {
        if (!cellTypeTraits(type).typedText) {
            if (error)
                *error = "Ячейка этого типа не редактируется";
            return false;
        }
        return setFormula(s, Rect::cell(c, r), text, error);
    }
    InputCheck check = checkTypedText(*this, s, c, r, text);
    if (!check.ok) {
        if (error)
            *error = check.error;
        return false;
    }
    Change change(*this);
    Sheet &sh = sheetRef(s);
    // Typing a value into a formula cell drops the formula, and the cell is journaled before its
    // extras change.
    if (CellExtras *ex = E::findExtras(sh, c, r); ex && !ex->formula.empty()) {
        journalCells(*this, s, Rect::cell(c, r));
        ex->formula.clear();
        E::pruneExtras(sh, c, r);
    }
    writeValue(s, Rect::cell(c, r), check.value);
    // A listIndex of -2 from the check leaves the cell's choice as it is. Any other value, -1
    // included, is written through setCellExtra.
    if (check.listIndex != -2)
        setCellExtra(s, Rect::cell(c, r), member::ListIndex, Variant(check.listIndex));
    return true;
}

bool Workbook::setNumber(int s, int c, int r, double v)
{
    // Stricter than setValue: coordinates must lie inside the sheet's current size, NaN and
    // infinities are refused, and the cell type must take numbers.
    if (!validSheet(s) || c < 0 || r < 0 || c >= sheet(s).colCount() || r >= sheet(s).rowCount() ||
        !std::isfinite(v))
        return false;
    int type = cellType(s, c, r);
    if (!takesNumbers(type))
        return false;
    // The number must fall inside the cell's limits when the cell has limits.
    if (const NumberLimits l = limitsOf(*this, s, c, r, type); l.set && (v < l.lo || v > l.hi))
        return false;
    return setValue(s, c, r, CellValue::ofNumber(v));
}

bool Workbook::getNumber(int s, int c, int r, double &out) const
{
    if (!validSheet(s) || c < 0 || r < 0 || c >= sheet(s).colCount() || r >= sheet(s).rowCount())
        return false;
    int type = cellType(s, c, r);
    if (!takesNumbers(type))
        return false;
    // Only Number and Text values can succeed, so booleans, errors and empty cells give false
    // here, unlike numberAt.
    CellValue v = value(s, c, r);
    if (v.kind == ValueKind::Number) {
        out = v.number;
        return true;
    }
    if (v.kind != ValueKind::Text)
        return false;
    // A program reading a cell as a number takes what a person typed.
    const std::optional<double> d = textAsNumber(type, v.text, locale_, true);
    if (!d)
        return false;
    out = *d;
    return true;
}

bool Workbook::getInteger(int s, int c, int r, int32_t &out) const
{
    double d;
    if (!getNumber(s, c, r, d))
        return false;
    double rd = std::round(d);
    // Accepts only values within a relative 1e-9 of an integer in int32 range: 3.0000000001 gives
    // 3, while 2.5 fails.
    if (std::fabs(d - rd) > 1e-9 * std::max(1.0, std::fabs(d)) || rd < -2147483648.0 || rd > 2147483647.0)
        return false;
    out = int32_t(rd);
    return true;
}

bool Workbook::setFormula(int s, const Rect &area, std::string_view text, std::string *error)
{
    if (!validSheet(s) || area.empty())
        return false;
    std::string stored(text);
    // With a calculator, the text is normalized first, and a rejection returns its error before
    // anything changes. Without one, the text is stored as given. Empty text skips normalizing and
    // removes formulas.
    if (!text.empty() && calc_) {
        std::string err;
        if (!calc_->normalize(s, text, stored, err)) {
            if (error)
                *error = err;
            return false;
        }
    }
    Change change(*this);
    Sheet &sh = sheetRef(s);
    Rect a = concreteArea(sh, area);
    // Journals unconditionally, unlike setValue's recording() check. Only the extras' formula
    // changes here, and the cells' values are left untouched.
    journalCells(*this, s, a);
    for (int r = a.row1; r <= a.row2; ++r)
        for (int c = a.col1; c <= a.col2; ++c) {
            if (stored.empty()) {
                if (CellExtras *ex = E::findExtras(sh, c, r)) {
                    ex->formula.clear();
                    E::pruneExtras(sh, c, r);
                }
            } else {
                E::extras(sh, c, r).formula = stored;
            }
        }
    touched(s, area, true);
    return true;
}

void Workbook::setFormulaResult(int s, int c, int r, const CellValue &v)
{
    // Writes a computed value without journaling and without marking the workbook modified. The
    // counter is bumped and listeners are told, but the calculator is not notified.
    if (!validSheet(s) || !validCell(c, r))
        return;
    Sheet &sh = sheetRef(s);
    if (v.kind == ValueKind::Empty) {
        if (Cell *cell = E::find(sh, c, r)) {
            cell->clearValue();
            E::prune(sh, c, r);
        }
    } else {
        E::get(sh, c, r).setValue(v);
    }
    ++E::counter(sh);
    if (quiet())
        return;
    for (ChangeListener *l : listeners_)
        l->cellsChanged(s, Rect::cell(c, r));
}

// ---------------------------------------------------------------------------
// extras

Variant Workbook::cellExtra(int s, int c, int r, MemberId m) const
{
    const Sheet &sh = sheet(s);
    // A negative c or r addresses a column, a row or the whole sheet. Only UserTag is kept there:
    // c alone selects the column entry, r alone the row tags, and neither the sheet settings. Any
    // other member gives -1 for ListIndex and an empty string otherwise.
    if (c < 0 || r < 0) {
        if (m != member::UserTag)
            return m == member::ListIndex ? Variant(-1) : Variant(std::string());
        if (c >= 0) {
            auto it = sh.columns().find(c);
            return it == sh.columns().end() ? Variant(std::string()) : Variant(it->second.userTag.toString());
        }
        if (r >= 0)
            return Variant(sh.rowTag(r).toString());
        return Variant(sh.setting(member::UserTag).toString());
    }
    const CellExtras *ex = sh.extras(c, r);
    switch (m) {
    case member::Note: return Variant(ex ? ex->note : std::string());
    case member::UserTag: return Variant(ex ? ex->userTag : std::string());
    case member::Picture: return Variant(ex ? ex->picture : Picture{});
    case member::ListIndex: return Variant(ex ? ex->listIndex : -1);
    case member::Formula: return Variant(ex ? ex->formula : std::string());
    // Members a cell's extras do not hold give null.
    default: return {};
    }
}

void Workbook::setCellExtra(int s, const Rect &area, MemberId m, const Variant &v)
{
    if (!validSheet(s) || area.empty())
        return;
    Change change(*this);
    Sheet &sh = sheetRef(s);
    // A UserTag on whole columns, rows or the sheet is kept at line or sheet level, and the
    // journal entry matches that level.
    if (m == member::UserTag && (area.allColumns() || area.allRows())) {
        if (area.allColumns() && area.allRows())
            journalSheet(*this, s);
        else if (area.allRows())
            journalColumns(*this, s, area.col1, area.col2);
        else
            journalRows(*this, s, area.row1, area.row2);
        // An empty string and null both mean no tag, which erases the entry rather than storing an
        // empty one.
        Variant tag = v.isNull() || v.toString().empty() ? Variant() : Variant(v.toString());
        if (area.allColumns() && area.allRows()) {
            if (tag.isNull())
                E::settings(sh).erase(member::UserTag);
            else
                E::settings(sh)[member::UserTag] = tag;
        } else if (area.allRows()) {
            for (int c = area.col1; c <= area.col2; ++c) {
                E::column(sh, c).userTag = tag;
                E::pruneColumn(sh, c);
            }
        } else {
            for (int r = area.row1; r <= area.row2; ++r) {
                if (tag.isNull())
                    E::rowTags(sh).erase(r);
                else
                    E::rowTags(sh)[r] = tag;
            }
        }
        touched(s, area, false);
        return;
    }
    Rect a = concreteArea(sh, area);
    journalCells(*this, s, a);
    for (int r = a.row1; r <= a.row2; ++r)
        for (int c = a.col1; c <= a.col2; ++c) {
            CellExtras *ex = E::findExtras(sh, c, r);
            // Clearing means null, ListIndex -1, an empty picture or an empty string. A clear on a
            // cell without extras is skipped, so no blank extras are created.
            bool clearing = v.isNull() || (m == member::ListIndex ? v.toInt() == -1
                                           : m == member::Picture  ? v.toPicture().empty()
                                                                   : v.toString().empty());
            if (clearing && !ex)
                continue;
            CellExtras &e = ex ? *ex : E::extras(sh, c, r);
            switch (m) {
            case member::Note: e.note = v.toString(); break;
            case member::UserTag: e.userTag = v.toString(); break;
            case member::Picture: e.picture = v.toPicture(); break;
            // The stored choice is clamped to -1..32767.
            case member::ListIndex: e.listIndex = int(std::clamp<int64_t>(v.toInt(), -1, 32767)); break;
            default: break;
            }
            E::pruneExtras(sh, c, r);
            // Choosing an entry of a list cell makes it the cell's text; no
            // choice (-1) leaves the text as it is.
            if (m == member::ListIndex && !clearing && cellType(s, c, r) == celltype::ComboBox) {
                const std::vector<std::string> items = comboItems(cellSetting(s, c, r, member::ComboItems).toString());
                const int64_t i = v.toInt();
                if (i >= 0 && size_t(i) < items.size())
                    E::get(sh, c, r).setValue(CellValue::ofText(items[size_t(i)]));
            }
        }
    // Only list choices count as content for the calculator, because only they can change a cell's
    // text.
    touched(s, area, m == member::ListIndex);
}

// ---------------------------------------------------------------------------
// settings

Variant Workbook::cellSetting(int s, int c, int r, MemberId m) const
{
    const Sheet &sh = sheet(s);
    const Variant *v = nullptr;
    // The first style along cell, row, column and sheet that carries m wins. Rows outrank columns,
    // so a bold row shows bold in every cell of a non-bold column unless the cell sets it itself.
    if (c >= 0 && r >= 0)
        v = styles_.find(sh.cellStyle(c, r), m);
    if (!v && r >= 0)
        v = styles_.find(sh.rowStyle(r), m);
    if (!v && c >= 0)
        v = styles_.find(sh.columnStyle(c), m);
    if (!v)
        v = styles_.find(sh.sheetStyle(), m);
    if (v)
        return *v;
    if (const MemberInfo *info = findMember(m))
        return memberDefault(*info);
    return Variant(int64_t(0));   // border keys: no line, colour 0
}

void Workbook::setCellSetting(int s, const Rect &area, MemberId m, const Variant &value)
{
    if (!validSheet(s) || area.empty())
        return;
    const MemberInfo *info = findMember(m);
    // The value is coerced to the member's type before anything is stored, so later reads see one
    // type.
    const Variant v = info ? coerceToMemberType(*info, value) : value;
    Sheet &sh = sheetRef(s);
    Rect a = area;
    // A block spanning the sheet's full height or width formats whole
    // columns or rows.
    if (!a.allRows() && a.row1 <= 0 && a.row2 >= sh.rowCount() - 1)
        a.row1 = a.row2 = -1;
    if (!a.allColumns() && a.col1 <= 0 && a.col2 >= sh.colCount() - 1)
        a.col1 = a.col2 = -1;
    // Whole-line edges become -1 at both ends, and concrete edges are clamped into the grid.
    a.col1 = a.allColumns() ? -1 : std::max(a.col1, 0);
    a.row1 = a.allRows() ? -1 : std::max(a.row1, 0);
    a.col2 = a.allColumns() ? -1 : std::min(a.col2, kMaxColumns - 1);
    a.row2 = a.allRows() ? -1 : std::min(a.row2, kMaxRows - 1);
    if (a.empty())
        return;
    Change change(*this);
    // A sheet-wide change journals the sheet, every column and every row; whole columns or rows
    // journal those lines. The cells of the area are journaled in every case.
    if (a.allColumns() && a.allRows()) {
        journalSheet(*this, s);
        journalColumns(*this, s, 0, kMaxColumns);
        journalRows(*this, s, 0, kMaxRows);
    } else if (a.allRows()) {
        journalColumns(*this, s, a.col1, a.col2);
    } else if (a.allColumns()) {
        journalRows(*this, s, a.row1, a.row2);
    }
    journalCells(*this, s, a);

    // A picture belongs to a picture cell: changing a cell's type drops it.
    std::vector<std::pair<int, int>> dropPictures;
    // Collected before any style changes, because cellType still reads the old type here. Only
    // pictures whose type actually changes are dropped, and a null type counts as 1.
    if (m == member::CellType) {
        int newType = int(v.isNull() ? 1 : v.toInt());
        for (auto &[k, ex] : E::extrasMap(sh)) {
            int c = E::keyCol(k), r = E::keyRow(k);
            if (!ex.picture.empty() && a.contains(c, r) && cellType(s, c, r) != newType)
                dropPictures.emplace_back(c, r);
        }
    }

    // The memos map an old style id to its version with m set or removed. Each distinct style is
    // resolved through styles_ once per call, and cells sharing a style share the result.
    std::unordered_map<StyleId, StyleId> memoWith, memoWithout;
    auto withV = [&](StyleId id) {
        auto [it, fresh] = memoWith.try_emplace(id, 0);
        if (fresh)
            it->second = styles_.with(id, m, v);
        return it->second;
    };
    auto withoutM = [&](StyleId id) {
        auto [it, fresh] = memoWithout.try_emplace(id, 0);
        if (fresh)
            it->second = styles_.without(id, m);
        return it->second;
    };
    std::vector<std::pair<int, int>> maybeBlank;
    // Removes m from the explicit styles of existing cells in the range, so the new line or sheet
    // value shows through. Cells left blank are collected and pruned after the walk.
    auto stripCells = [&](int c1, int r1, int c2, int r2) {
        E::rows(sh).forRows(r1, r2, [&](RowEntry &re) {
            for (size_t i = re.lowerBound(c1); i < re.cells.size() && re.cells[i].col() <= c2; ++i) {
                Cell &cell = re.cells[i];
                StyleId ns = withoutM(cell.style());
                if (ns != cell.style()) {
                    cell.setStyle(ns);
                    if (cell.isBlank())
                        maybeBlank.emplace_back(cell.col(), re.row);
                }
            }
        });
    };

    // At sheet level the sheet style takes the value, and every column, row and cell loses its
    // own, so the whole sheet shows it. Lines left blank are dropped.
    if (a.allColumns() && a.allRows()) {
        E::sheetStyle(sh) = withV(sh.sheetStyle());
        for (auto it = E::columns(sh).begin(); it != E::columns(sh).end();) {
            it->second.style = withoutM(it->second.style);
            it = it->second.isBlank() ? E::columns(sh).erase(it) : std::next(it);
        }
        std::vector<int> blankRows;
        E::rows(sh).forRows(0, kMaxRows, [&](RowEntry &re) {
            re.style = withoutM(re.style);
            if (re.isBlank())
                blankRows.push_back(re.row);
        });
        for (int r : blankRows)
            E::pruneRow(sh, r);
        stripCells(0, 0, kMaxColumns, kMaxRows);
    } else if (a.allRows()) {   // whole columns
        // Whole columns: each column style takes the value and the cells in those columns lose
        // theirs.
        for (int c = a.col1; c <= a.col2; ++c) {
            E::column(sh, c).style = withV(sh.columnStyle(c));
            E::pruneColumn(sh, c);
        }
        stripCells(a.col1, 0, a.col2, kMaxRows);
        // Rows rank above columns in cellSetting, so such rows would win. This step creates cells
        // where those rows cross the columns.
        if (!v.isNull()) {
            // Rows that carry this setting would hide the column's: their
            // cells in the column take it explicitly.
            std::vector<int> styledRows;
            E::rows(sh).forRows(0, kMaxRows, [&](RowEntry &re) {
                if (styles_.find(re.style, m))
                    styledRows.push_back(re.row);
            });
            for (int r : styledRows)
                for (int c = a.col1; c <= a.col2; ++c) {
                    Cell &cell = E::get(sh, c, r);
                    cell.setStyle(withV(cell.style()));
                }
        }
    } else if (a.allColumns()) {   // whole rows
        // Whole rows: the row style takes the value and the cells in those rows lose theirs.
        // Columns carrying m need nothing, since rows already outrank them.
        for (int r = a.row1; r <= a.row2; ++r) {
            RowEntry &re = E::rows(sh).get(r);
            re.style = withV(re.style);
            E::pruneRow(sh, r);
        }
        stripCells(0, a.row1, kMaxColumns, a.row2);
    } else {
        // A plain block sets m on every cell and creates cells as needed. Setting null may leave
        // cells blank, and those are pruned below.
        for (int r = a.row1; r <= a.row2; ++r)
            for (int c = a.col1; c <= a.col2; ++c) {
                Cell &cell = E::get(sh, c, r);
                StyleId ns = withV(cell.style());
                cell.setStyle(ns);
                if (cell.isBlank())
                    maybeBlank.emplace_back(c, r);
            }
    }
    for (auto [c, r] : maybeBlank)
        E::prune(sh, c, r);
    // Runs after the styles change, so the dropped pictures match the new type.
    for (auto [c, r] : dropPictures) {
        if (CellExtras *ex = E::findExtras(sh, c, r)) {
            ex->picture = Picture{};
            E::pruneExtras(sh, c, r);
        }
    }
    // Only a type change counts as content for the calculator. The area reported is the normalized
    // one, with -1 markers for whole lines.
    touched(s, a, m == member::CellType);
}

BorderLine Workbook::border(int s, int c, int r, int side) const
{
    auto line = [&](MemberId styleKey, MemberId colorKey) {
        return BorderLine{int(cellSetting(s, c, r, styleKey).toInt()),
                          uint32_t(cellSetting(s, c, r, colorKey).toInt())};
    };
    switch (side) {
    case border::Left: return line(key::BorderLeftStyle, key::BorderLeftColor);
    case border::Right: return line(key::BorderRightStyle, key::BorderRightColor);
    case border::Top: return line(key::BorderTopStyle, key::BorderTopColor);
    case border::Bottom: return line(key::BorderBottomStyle, key::BorderBottomColor);
    // Outline returns the common line only when all four sides match the left one, and an empty
    // line otherwise.
    case border::Outline: {
        BorderLine l = border(s, c, r, border::Left);
        for (int sd : {border::Right, border::Top, border::Bottom})
            if (!(border(s, c, r, sd) == l))
                return {};
        return l;
    }
    default: return {};
    }
}

void Workbook::setBorder(int s, const Rect &block, int side, const BorderLine &line)
{
    if (!validSheet(s) || block.empty())
        return;
    Change change(*this);
    // Sets style and colour as two separate settings, each with its own journal entries, inside
    // the outer Change.
    auto apply = [&](const Rect &a, MemberId styleKey, MemberId colorKey) {
        if (a.empty())
            return;
        setCellSetting(s, a, styleKey, Variant(int64_t(line.style)));
        setCellSetting(s, a, colorKey, Variant(int64_t(line.color)));
    };
    const Rect &b = block;
    switch (side) {
    case border::Left: apply(b, key::BorderLeftStyle, key::BorderLeftColor); break;
    case border::Right: apply(b, key::BorderRightStyle, key::BorderRightColor); break;
    case border::Top: apply(b, key::BorderTopStyle, key::BorderTopColor); break;
    case border::Bottom: apply(b, key::BorderBottomStyle, key::BorderBottomColor); break;
    case border::Outline:
        // Outline sets the left edge on the first column, the right on the last, the top on the
        // first row and the bottom on the last. An area spanning all columns gets no left or right
        // edge, and one spanning all rows no top or bottom.
        if (!b.allColumns()) {
            apply({b.col1, b.row1, b.col1, b.row2}, key::BorderLeftStyle, key::BorderLeftColor);
            apply({b.col2, b.row1, b.col2, b.row2}, key::BorderRightStyle, key::BorderRightColor);
        }
        if (!b.allRows()) {
            apply({b.col1, b.row1, b.col2, b.row1}, key::BorderTopStyle, key::BorderTopColor);
            apply({b.col1, b.row2, b.col2, b.row2}, key::BorderBottomStyle, key::BorderBottomColor);
        }
        break;
    default: break;
    }
}

FontSpec Workbook::font(int s, int c, int r) const
{
    // Each property resolves separately through the cascade, so a cell may take its name from its
    // column and its boldness from its row.
    FontSpec f;
    f.name = cellSetting(s, c, r, member::FontName).toString();
    f.size = cellSetting(s, c, r, member::FontSize).toDouble();
    f.bold = cellSetting(s, c, r, member::FontBold).toBool();
    f.italic = cellSetting(s, c, r, member::FontItalic).toBool();
    f.underline = cellSetting(s, c, r, member::FontUnderline).toBool();
    f.strikeOut = cellSetting(s, c, r, member::FontStrikeOut).toBool();
    f.color = uint32_t(cellSetting(s, c, r, member::ForeColor).toInt());
    return f;
}

Variant Workbook::sheetSetting(int s, MemberId m) const
{
    return sheet(s).setting(m);
}

void Workbook::setSheetSetting(int s, MemberId m, const Variant &value)
{
    if (!validSheet(s))
        return;
    const MemberInfo *info = findMember(m);
    Variant v = info ? coerceToMemberType(*info, value) : value;
    Change change(*this);
    journalSheet(*this, s);
    auto &map = E::settings(sheetRef(s));
    // A null value erases the sheet's own setting, so reads fall back to the default.
    if (v.isNull())
        map.erase(m);
    else
        map[m] = v;
    structureTouched(s);
}

Variant Workbook::setting(MemberId m) const
{
    auto it = settings_.find(m);
    if (it != settings_.end())
        return it->second;
    if (const MemberInfo *info = findMember(m))
        return memberDefault(*info);
    return {};
}

void Workbook::setSetting(MemberId m, const Variant &value)
{
    const MemberInfo *info = findMember(m);
    Variant v = info ? coerceToMemberType(*info, value) : value;
    Change change(*this);
    journalSettings(*this);
    // A null value erases the workbook setting, so setting() returns the member's default again.
    if (v.isNull())
        settings_.erase(m);
    else
        settings_[m] = v;
    settingsTouched();
    // Turning AutoRecalc on recomputes at once, unless quiet.
    if (m == member::AutoRecalc && v.toBool() && calc_ && !quiet())
        calc_->recalculateAll();
}

// ---------------------------------------------------------------------------
// columns and rows

namespace {

// Changes each column (columns) or row of i1..i2, clamped to the sheet, by
// `change` on its entry (a ColumnEntry or a RowEntry), recording the lines'
// former state in the history. A change back to the default (`clearing`)
// passes over the lines without an entry instead of making one; entries left
// with nothing set are dropped.
template <class Fn>
void changeLines(Workbook &wb, Sheet &sh, int s, bool columns, int i1, int i2, bool clearing, Fn change)
{
    // i1 is clamped up to 0 and i2 down to the grid's last column or row.
    i1 = std::max(i1, 0);
    i2 = std::min(i2, (columns ? kMaxColumns : kMaxRows) - 1);
    if (columns)
        journalColumns(wb, s, i1, i2);
    else
        journalRows(wb, s, i1, i2);
    for (int i = i1; i <= i2; ++i) {
        if (columns) {
            // if constexpr makes each branch compile only for a callable taking that entry kind,
            // so a column-only lambda does nothing for rows and a row-only lambda nothing for
            // columns.
            if constexpr (std::is_invocable_v<Fn &, ColumnEntry &>) {
                if (clearing && !sh.columns().contains(i))
                    continue;
                change(E::column(sh, i));
                E::pruneColumn(sh, i);
            }
        } else {
            if constexpr (std::is_invocable_v<Fn &, RowEntry &>) {
                if (clearing && !E::rows(sh).find(i))
                    continue;
                change(E::rows(sh).get(i));
                E::pruneRow(sh, i);
            }
        }
    }
}

// Upper limits for stored sizes: 1020 characters and 1638 points.
constexpr double kMaxColumnWidth = 255.0 * 4;   // characters
constexpr double kMaxRowHeight = 409.5 * 4;     // points

// A width or height as stored: negative (the sheet's default) for a value
// that is no size.
double lineSize(double size, double max)
{
    // NaN, infinities and negatives become -1, and oversized values are capped: a column width of
    // 2000 becomes 1020.
    return std::isfinite(size) && size >= 0 ? std::min(size, max) : -1;
}

} // namespace

void Workbook::setColumnWidth(int s, int c1, int c2, double chars)
{
    if (!validSheet(s))
        return;
    const double w = lineSize(chars, kMaxColumnWidth);
    Change change(*this);
    // A cleared width (-1) skips columns that have no entry instead of creating entries to reset.
    changeLines(*this, sheetRef(s), s, true, c1, c2, w < 0, [w](ColumnEntry &e) { e.width = w; });
    structureTouched(s);
}

void Workbook::setRowHeight(int s, int r1, int r2, double points)
{
    if (!validSheet(s))
        return;
    const double h = lineSize(points, kMaxRowHeight);
    Change change(*this);
    changeLines(*this, sheetRef(s), s, false, r1, r2, h < 0, [h](RowEntry &e) { e.height = h; });
    structureTouched(s);
}

void Workbook::setDefaultColumnWidth(int s, double chars)
{
    const double w = lineSize(chars, kMaxColumnWidth);
    // A default must be a real size, so invalid values are ignored rather than treated as a reset.
    if (!validSheet(s) || w < 0)
        return;
    Change change(*this);
    journalSheet(*this, s);
    E::defaultWidth(sheetRef(s)) = w;
    structureTouched(s);
}

void Workbook::setDefaultRowHeight(int s, double points)
{
    const double h = lineSize(points, kMaxRowHeight);
    if (!validSheet(s) || h < 0)
        return;
    Change change(*this);
    journalSheet(*this, s);
    E::defaultHeight(sheetRef(s)) = h;
    structureTouched(s);
}

void Workbook::setColumnsHidden(int s, int c1, int c2, bool hidden)
{
    StructureOps::setLinesHidden(*this, s, true, c1, c2, hidden);
}

void Workbook::setRowsHidden(int s, int r1, int r2, bool hidden)
{
    StructureOps::setLinesHidden(*this, s, false, r1, r2, hidden);
}

void StructureOps::setLinesHidden(Workbook &wb, int s, bool columns, int i1, int i2, bool hidden)
{
    if (!wb.validSheet(s))
        return;
    Workbook::Change change(wb);
    // Unhiding counts as clearing, so lines without an entry are skipped. The generic lambda sets
    // the column's flag or the row's hidden bit.
    changeLines(wb, wb.sheetRef(s), s, columns, i1, i2, !hidden, [hidden](auto &e) {
        if constexpr (std::is_same_v<std::decay_t<decltype(e)>, ColumnEntry>)
            e.hidden = hidden;
        else
            e.flags = hidden ? (e.flags | kRowHidden) : (e.flags & ~kRowHidden);
    });
    wb.structureTouched(s);
}

void Workbook::setColumnBreak(int s, int c, bool on)
{
    if (!validSheet(s) || c < 0 || c >= kMaxColumns)
        return;
    Change change(*this);
    // Journals even when turning off a break on a column without an entry, whereas setRowBreak
    // returns early in that case. pruneColumn then drops an entry left with nothing set.
    journalColumns(*this, s, c, c);
    Sheet &sh = sheetRef(s);
    E::column(sh, c).pageBreak = on;
    E::pruneColumn(sh, c);
    structureTouched(s);
}

void Workbook::setRowBreak(int s, int r, bool on)
{
    if (!validSheet(s) || r < 0 || r >= kMaxRows)
        return;
    Sheet &sh = sheetRef(s);
    if (!on && !E::rows(sh).find(r))
        return;
    Change change(*this);
    journalRows(*this, s, r, r);
    RowEntry &re = E::rows(sh).get(r);
    re.flags = on ? (re.flags | kRowPageBreak) : (re.flags & ~kRowPageBreak);
    E::pruneRow(sh, r);
    structureTouched(s);
}

Variant Workbook::columnData(int s, int c) const
{
    auto it = sheet(s).columns().find(c);
    return it == sheet(s).columns().end() ? Variant() : it->second.data;
}

void Workbook::setColumnData(int s, int c, const Variant &v)
{
    if (!validSheet(s) || c < 0 || c >= kMaxColumns)
        return;
    Change change(*this);
    journalColumns(*this, s, c, c);
    Sheet &sh = sheetRef(s);
    // Marks the workbook modified but sends no listener notice.
    E::column(sh, c).data = v;
    E::pruneColumn(sh, c);
    modified_ = true;
}

Variant Workbook::rowData(int s, int r) const
{
    return sheet(s).rowData(r);
}

void Workbook::setRowData(int s, int r, const Variant &v)
{
    if (!validSheet(s) || r < 0 || r >= kMaxRows)
        return;
    Change change(*this);
    journalRows(*this, s, r, r);
    if (v.isNull())
        E::rowData(sheetRef(s)).erase(r);
    else
        E::rowData(sheetRef(s))[r] = v;
    // Null erases the row's data, and like column data the change sends no notice.
    modified_ = true;
}

double Workbook::bestWidth(int s, int c) const
{
    const Sheet &sh = sheet(s);
    const TextMeasurer &tm = textMeasurer();
    double widest = 0;
    bool any = false;
    // Measures each line, split at newlines, of the column's non-empty cells in each cell's own
    // font. Cells merged across columns are skipped.
    sh.forEachCell(Rect::columns(c, c), [&](int col, int row, const Cell &cell) {
        if (cell.kind() == ValueKind::Empty)
            return;
        if (auto m = sh.merges().find(col, row); m && m->col1 != m->col2)
            return;   // a merged cell wider than the column does not set its width
        std::string text = displayText(s, col, row);
        FontSpec f = font(s, col, row);
        size_t start = 0;
        while (start <= text.size()) {
            size_t nl = text.find('\n', start);
            std::string_view line(text.data() + start, (nl == std::string::npos ? text.size() : nl) - start);
            widest = std::max(widest, tm.textWidth(line, f));
            if (nl == std::string::npos)
                break;
            start = nl + 1;
        }
        any = true;
    });
    // A column with no measured cell gets the sheet's default width.
    if (!any)
        return sh.defaultColumnWidth();
    FontSpec base = font(s, -1, -1);
    // Uses the sheet-level font's digit width and adds 1.5 pt on top of the padding, which the
    // conversion removes again. A widest line of 50.5 pt with a digit of 5.56 pt gives 52 / 5.56 ≈
    // 9.35 characters.
    return pointsToColumnWidth(widest + kColumnPaddingPt + 1.5, tm.digitWidth(base));
}

double Workbook::bestHeight(int s, int r) const
{
    const Sheet &sh = sheet(s);
    const TextMeasurer &tm = textMeasurer();
    double tallest = 0;
    bool any = false;
    sh.forEachCell(Rect::rows(r, r), [&](int col, int row, const Cell &cell) {
        if (cell.kind() == ValueKind::Empty)
            return;
        // Cells merged across rows are skipped, as merged columns are in bestWidth.
        if (auto m = sh.merges().find(col, row); m && m->row1 != m->row2)
            return;
        std::string text = displayText(s, col, row);
        FontSpec f = font(s, col, row);
        const bool wrap = cellSetting(s, col, row, member::WordWrap).toBool();
        // The room for text is the column width in points less padding: 10 characters at a digit
        // of 5.56 pt give 55.6 pt.
        double avail = columnWidthToPoints(sh.columnWidth(col), tm.digitWidth(font(s, -1, -1))) - kColumnPaddingPt;
        int lines = 0;
        size_t start = 0;
        while (start <= text.size()) {
            size_t nl = text.find('\n', start);
            std::string_view line(text.data() + start, (nl == std::string::npos ? text.size() : nl) - start);
            int n = 1;
            if (wrap && avail > 0) {
                // Greedy wrapping at blanks.
                double used = 0;
                size_t p = 0;
                while (p < line.size()) {
                    size_t sp = line.find(' ', p);
                    // Each word keeps its trailing blank, so the blank's width counts. A word
                    // wider than the room still sits alone on its line, because a wrap happens
                    // only when the line already holds something.
                    std::string_view word = line.substr(p, sp == std::string::npos ? line.size() - p : sp - p + 1);
                    double w = tm.textWidth(word, f);
                    if (used > 0 && used + w > avail) {
                        ++n;
                        used = 0;
                    }
                    used += w;
                    if (sp == std::string::npos)
                        break;
                    p = sp + 1;
                }
            }
            lines += n;
            if (nl == std::string::npos)
                break;
            start = nl + 1;
        }
        tallest = std::max(tallest, lines * tm.lineHeight(f));
        any = true;
    });
    if (!any)
        return sh.defaultRowHeight();
    // Adds 2 pt to the tallest cell and never returns less than 3 pt. An empty row gets the
    // sheet's default height.
    return std::max(tallest + 2.0, 3.0);
}

// ---------------------------------------------------------------------------
// merged areas

bool Workbook::addMerge(int s, const Rect &area)
{
    // Only concrete areas fully on the grid can be merged.
    if (!validSheet(s) || area.allColumns() || area.allRows() || area.empty() || area.col1 < 0 ||
        area.row1 < 0 || area.col2 >= kMaxColumns || area.row2 >= kMaxRows)
        return false;
    Change change(*this);
    journalMerges(*this, s);
    E::merges(sheetRef(s)).add(area);
    structureTouched(s);
    return true;
}

bool Workbook::removeMerge(int s, int col1, int row1)
{
    // Only a merge's top-left cell removes it; any other cell inside the merge fails.
    if (!validSheet(s) || !sheet(s).merges().find(col1, row1) || sheet(s).merges().find(col1, row1)->col1 != col1 ||
        sheet(s).merges().find(col1, row1)->row1 != row1)
        return false;
    Change change(*this);
    journalMerges(*this, s);
    if (!E::merges(sheetRef(s)).removeAt(col1, row1))
        return false;
    structureTouched(s);
    return true;
}

std::optional<Rect> Workbook::mergeAt(int s, int c, int r) const
{
    return sheet(s).merges().find(c, r);
}

// ---------------------------------------------------------------------------
// selection

void Workbook::select(int s, const Rect &block)
{
    if (!validSheet(s))
        return;
    // Corners given in either order are normalized. The active cell is the top-left, with -1
    // whole-line markers raised to 0.
    Rect b = block;
    if (b.col1 > b.col2)
        std::swap(b.col1, b.col2);
    if (b.row1 > b.row2)
        std::swap(b.row1, b.row2);
    setSelection(s, {b}, std::max(b.col1, 0), std::max(b.row1, 0));
}

void Workbook::setSelection(int s, std::vector<Rect> blocks, int activeCol, int activeRow)
{
    if (!validSheet(s))
        return;
    Sheet &sh = sheetRef(s);
    // An empty list becomes the active cell alone. Selection is not journaled and does not mark
    // the workbook modified.
    if (blocks.empty())
        blocks.push_back(Rect::cell(activeCol, activeRow));
    E::selection(sh) = std::move(blocks);
    bool moved = sh.activeCol() != activeCol || sh.activeRow() != activeRow;
    E::activeCol(sh) = std::clamp(activeCol, 0, kMaxColumns - 1);
    E::activeRow(sh) = std::clamp(activeRow, 0, kMaxRows - 1);
    if (quiet())
        return;
    for (ChangeListener *l : listeners_) {
        l->selectionChanged(s);
        // Listeners hear about the active cell only when it moved.
        if (moved)
            l->activeCellChanged(s, sh.activeCol(), sh.activeRow());
    }
}

void Workbook::setActiveCell(int s, int c, int r)
{
    setSelection(s, {Rect::cell(c, r)}, c, r);
}

// ---------------------------------------------------------------------------
// named variables

std::string Workbook::nameValue(std::string_view name) const
{
    // Looks names up linearly and ignoring case. An unknown name gives an empty string.
    for (const auto &[n, v] : names_)
        if (equalsNoCase(n, name))
            return v;
    return {};
}

std::string Workbook::nextName(std::string_view name) const
{
    // Walks the names in insertion order: an empty name gives the first, each name gives the next
    // one, and the last or an unknown name gives empty.
    if (name.empty())
        return names_.empty() ? std::string() : names_.front().first;
    for (size_t i = 0; i < names_.size(); ++i)
        if (equalsNoCase(names_[i].first, name))
            return i + 1 < names_.size() ? names_[i + 1].first : std::string();
    return {};
}

bool Workbook::setName(std::string_view name, std::string_view value)
{
    // An empty value deletes a name. An empty name succeeds only together with an empty value.
    if (name.empty())
        return value.empty();
    auto it = std::find_if(names_.begin(), names_.end(), [&](const auto &p) { return equalsNoCase(p.first, name); });
    // Requests that would change nothing return before the Change, so they leave no history entry.
    if ((value.empty() && it == names_.end()) || (!value.empty() && it != names_.end() && it->second == value))
        return true;
    Change change(*this);
    journalNames(*this);
    it = std::find_if(names_.begin(), names_.end(), [&](const auto &p) { return equalsNoCase(p.first, name); });
    if (value.empty()) {
        if (it == names_.end())
            return true;
        names_.erase(it);
    } else if (it != names_.end()) {
        if (it->second == value)
            return true;
        // A name keeps the spelling it was first given; only its value changes.
        it->second = std::string(value);
    } else {
        names_.emplace_back(std::string(name), std::string(value));
    }
    modified_ = true;
    // The calculator is told after any real change, unless quiet.
    if (calc_ && !quiet())
        calc_->nameChanged(name);
    return true;
}

// ---------------------------------------------------------------------------
// state and recalculation

void Workbook::setRedraw(bool on)
{
    if (redraw_ == on)
        return;
    redraw_ = on;
    // Listeners hear this even when quiet, since redraw state is not a content change.
    for (ChangeListener *l : listeners_)
        l->redrawChanged(on);
}

void Workbook::recalculate()
{
    if (calc_)
        calc_->recalculateAll();
}

void Workbook::recalculateCell(int s, int c, int r)
{
    if (calc_ && validSheet(s) && validCell(c, r))
        calc_->recalculateCell(s, c, r);
}

// ---------------------------------------------------------------------------
// raw setters for readers

void Workbook::setCellRaw(int s, int c, int r, const CellValue &v, StyleId style)
{
    // For file readers: the style id must exist in the table. No listener or calculator notice is
    // sent, and the modified flag is left alone.
    if (!validSheet(s) || !validCell(c, r) || style >= styles_.size())
        return;
    Change change(*this);
    journalCells(*this, s, Rect::cell(c, r));
    Sheet &sh = sheetRef(s);
    Cell &cell = E::get(sh, c, r);
    cell.setValue(v);
    cell.setStyle(style);
    E::prune(sh, c, r);
}

void Workbook::setCellExtrasRaw(int s, int c, int r, CellExtras extras)
{
    // Blank extras are ignored rather than stored.
    if (!validSheet(s) || !validCell(c, r) || extras.isBlank())
        return;
    Change change(*this);
    journalCells(*this, s, Rect::cell(c, r));
    Sheet &sh = sheetRef(s);
    E::extras(sh, c, r) = std::move(extras);
}

void Workbook::setColumnRaw(int s, int c, ColumnEntry e)
{
    if (!validSheet(s) || c < 0 || c >= kMaxColumns || e.style >= styles_.size())
        return;
    Change change(*this);
    journalColumns(*this, s, c, c);
    Sheet &sh = sheetRef(s);
    E::column(sh, c) = std::move(e);
    E::pruneColumn(sh, c);
}

void Workbook::setRowRaw(int s, int r, StyleId style, double height, uint8_t flags)
{
    if (!validSheet(s) || r < 0 || r >= kMaxRows || style >= styles_.size())
        return;
    Change change(*this);
    journalRows(*this, s, r, r);
    Sheet &sh = sheetRef(s);
    RowEntry &re = E::rows(sh).get(r);
    re.style = style;
    re.height = std::isfinite(height) && height >= 0 ? height : -1;
    // Only the hidden and page-break bits of flags are kept.
    re.flags = flags & (kRowHidden | kRowPageBreak);
    E::pruneRow(sh, r);
}

void Workbook::setSheetStyleRaw(int s, StyleId style)
{
    if (!validSheet(s) || style >= styles_.size())
        return;
    Change change(*this);
    journalSheet(*this, s);
    E::sheetStyle(sheetRef(s)) = style;
}

void Workbook::setRowTagRaw(int s, int r, const Variant &v)
{
    if (!validSheet(s) || r < 0 || r >= kMaxRows)
        return;
    Change change(*this);
    journalRows(*this, s, r, r);
    if (v.isNull())
        E::rowTags(sheetRef(s)).erase(r);
    else
        E::rowTags(sheetRef(s))[r] = v;
}

bool Workbook::setRowCellsRaw(int s, int r, std::vector<Cell> cells)
{
    if (!validSheet(s) || r < 0 || r >= kMaxRows)
        return false;
    int prev = -1;
    for (const Cell &c : cells) {
        // Cells must come in strictly increasing column order inside the grid, with known styles
        // and no extras. Otherwise nothing changes and false is returned.
        if (c.col() <= prev || c.col() >= kMaxColumns || c.style() >= styles_.size() || c.hasExtras())
            return false;
        prev = c.col();
    }
    // Blank cells are dropped. Both branches below delete the extras entries of the row's former
    // cells, since the new cells carry none.
    cells.erase(std::remove_if(cells.begin(), cells.end(), [](const Cell &c) { return c.isBlank(); }), cells.end());
    Change change(*this);
    journalCells(*this, s, Rect::rows(r, r));
    Sheet &sh = sheetRef(s);
    if (cells.empty()) {
        if (RowEntry *re = E::rows(sh).find(r)) {
            for (const Cell &c : re->cells)
                if (c.hasExtras())
                    E::extrasMap(sh).erase(E::key(c.col(), r));
            re->cells.clear();
            E::pruneRow(sh, r);
        }
        return true;
    }
    RowEntry &re = E::rows(sh).get(r);
    for (const Cell &c : re.cells)
        if (c.hasExtras())
            E::extrasMap(sh).erase(E::key(c.col(), r));
    re.cells = std::move(cells);
    return true;
}

void Workbook::replaceContent(Workbook &&source)
{
    // Takes over sheets, styles, settings and names. The source is left with one default sheet, an
    // empty style table and sheet 0 active.
    sheets_ = std::move(source.sheets_);
    styles_ = std::move(source.styles_);
    settings_ = std::move(source.settings_);
    names_ = std::move(source.names_);
    active_ = source.active_;
    source.sheets_.clear();
    source.sheets_.push_back(std::make_unique<Sheet>("Лист1"));
    E::sheetsRearranged();
    source.styles_.clear();
    source.active_ = 0;
    if (!validSheet(active_))
        active_ = 0;
    // The loaded content counts as unmodified and starts a fresh history. Unless quiet, listeners
    // refresh and the calculator is reset and, with AutoRecalc on, recomputes everything.
    modified_ = false;
    clearHistory();
    if (quiet())
        return;
    for (ChangeListener *l : listeners_) {
        l->sheetsChanged();
        l->settingsChanged();
    }
    if (calc_) {
        calc_->reset();
        if (setting(member::AutoRecalc).toBool())
            calc_->recalculateAll();
    }
}

std::string Workbook::check() const
{
    // Returns the first inconsistency as text, or empty when there is none. It checks that sheets
    // exist, the active index is valid and each sheet passes its own check. Names must be unique
    // ignoring case: findSheet returns the first match, so a later duplicate reports both indices.
    if (sheets_.empty())
        return "no sheets";
    if (!validSheet(active_))
        return "active sheet out of range";
    for (int i = 0; i < sheetCount(); ++i) {
        std::string err = sheet(i).check();
        if (!err.empty())
            return "sheet " + std::to_string(i) + ": " + err;
        int other = findSheet(sheet(i).name());
        if (other != i)
            return "sheet names " + std::to_string(other) + " and " + std::to_string(i) + " clash";
    }
    return {};
}

} // namespace grid
