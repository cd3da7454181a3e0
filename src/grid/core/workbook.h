#pragma once
// The workbook model: sheets of sparse cells with inherited settings, the
// workbook-wide settings, named variables and the modified flag. All
// coordinates are 0-based. Every change goes through this class, which keeps
// the calculator (formula engine) and the change listeners (the on-screen
// grid) informed.
//
// Areas (Rect) follow the Rect conventions: col1 == -1 addresses whole rows,
// row1 == -1 whole columns, both the whole sheet. Setting a cell setting on a
// whole column, row or sheet stores it once at that level; cells in use that
// would hide the new value (their own setting, or a row's setting crossing a
// formatted column) are brought in line, so what was formatted shows.
//
// Content semantics:
// - setValue / setStoredText / setDisplayText write a value; a formula in the
//   cell stays and its result wins at the next calculation.
// - typeText is what a user typing into the cell does: a text starting with
//   "=" enters a formula, anything else replaces the formula by the value.
// - Texts written into edit-like cells are kept as typed ("007" stays
//   "007"); cells of the number types (12..15) read numbers from texts.
// - A percent cell (14) keeps the fraction (0.125 for 12.5 %), as formulas
//   and the office formats see it. Its text forms are the percent number:
//   the stored value (195) reads "12,5", and a text written into it or into
//   the displayed text ("12,5" or "12,5%") stores 0.125. Numbers written as
//   numbers (setValue, the typed-number members 297 and 299, a numeric
//   variant) are the fraction itself, as a date cell takes a day serial.
// - clear(contentsOnly = true) removes values and keeps formulas (which
//   recalculate) and formats; contentsOnly = false removes everything.

#include "grid/core/calculator.h"
#include "grid/core/cell_format.h"
#include "grid/core/change_listener.h"
#include "grid/core/sheet.h"
#include "grid/core/text_measurer.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace grid {

class History;

class Workbook {
public:
    Workbook();
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    // --- collaborators ---
    void setCalculator(Calculator *calc);   // not owned; nullptr: formulas are kept as text
    Calculator *calculator() const { return calc_; }
    void addListener(ChangeListener *l);    // not owned
    void removeListener(ChangeListener *l);
    void setTextMeasurer(const TextMeasurer *m);   // nullptr: ApproxTextMeasurer
    const TextMeasurer &textMeasurer() const;
    void setLocale(const NumberLocale &loc);
    const NumberLocale &locale() const { return locale_; }

    // --- sheets ---
    int sheetCount() const { return int(sheets_.size()); }
    const Sheet &sheet(int s) const { return *sheets_.at(size_t(s)); }
    bool validSheet(int s) const { return s >= 0 && s < sheetCount(); }
    int findSheet(std::string_view name) const;          // -1 when none (case-insensitive)
    bool insertSheets(int at, int count);                // new sheets "Лист<n>"
    bool deleteSheets(int at, int count);                // never the last sheet
    bool moveSheets(int from, int count, int to);        // `to`: index of the first moved sheet afterwards
    void setSheetCount(int n);                           // appends or removes at the end; at least 1
    bool renameSheet(int s, std::string_view name);      // false for empty or taken names
    int activeSheet() const { return active_; }
    void setActiveSheet(int s);
    void setColCount(int s, int cols);
    void setRowCount(int s, int rows);

    // --- cell content ---
    CellValue value(int s, int c, int r) const;
    std::string storedText(int s, int c, int r) const;   // member 195
    std::string displayText(int s, int c, int r) const;  // member -517
    // The same for `v`, the value of the cell at s,c,r, of the cell type
    // `type` (as cellType() gives it): for a caller that has both at hand.
    std::string displayText(int s, int c, int r, const CellValue &v, int type) const;
    // The cell read as a number by its type, as formulas and the exports see
    // it: numbers, typed numbers of the number types, date cells as day
    // serials, time cells as day fractions, booleans as 0/1, and in cells of
    // the other types the texts that numericText accepts. False otherwise.
    // (getNumber below reads any typed number, for programs.)
    bool numberAt(int s, int c, int r, double &out) const;
    std::string_view formula(int s, int c, int r) const;
    int cellType(int s, int c, int r) const;

    bool setValue(int s, int c, int r, const CellValue &v);
    // A value written through the stored value (member 195) or the displayed
    // text (member -517), converted alike by each cell's type: date cells keep "mmddyyyy", time cells "hhnnss", booleans
    // "True"/"False" in edit and static cells and "1"/"0" elsewhere, number
    // cells numbers. A string starting with "=" enters a formula when the
    // calculator accepts it.
    void writeValue(int s, const Rect &area, const Variant &v);
    void setStoredText(int s, const Rect &area, std::string_view text);
    void setDisplayText(int s, const Rect &area, std::string_view text);
    bool typeText(int s, int c, int r, std::string_view text, std::string *error = nullptr);
    // Whether a user may change the cell: not when the workbook is protected
    // (97) and the cell locked (64), nor on a sheet whose operation mode (76)
    // is view-only or a selection list (1, 3, 4, 5). typeText obeys it; the
    // dispatch interface does not (programs fill protected forms).
    bool editable(int s, int c, int r) const;
    // Typed numbers (members 296..299): false where the cell's type cannot
    // take a number (or it lies outside the type's limits) / holds none.
    bool setNumber(int s, int c, int r, double v);
    bool getNumber(int s, int c, int r, double &out) const;
    bool getInteger(int s, int c, int r, int32_t &out) const;
    // Sets (text non-empty) or removes (empty) the formula of every cell of
    // the area. False with a message when the calculator refuses the text.
    bool setFormula(int s, const Rect &area, std::string_view text, std::string *error = nullptr);
    // For the calculator: the cached result of a formula cell. Does not call
    // the calculator back; listeners hear of it.
    void setFormulaResult(int s, int c, int r, const CellValue &v);

    // Note (318), user tag (374), picture (178), list choice (145) of cells.
    // On whole columns / rows / the sheet the user tag is that level's own.
    Variant cellExtra(int s, int c, int r, MemberId m) const;
    void setCellExtra(int s, const Rect &area, MemberId m, const Variant &v);

    // --- settings ---
    // Effective value of a cell setting at (c, r); c or r may be -1 for the
    // column, row or sheet level. Borders use the key:: ids.
    Variant cellSetting(int s, int c, int r, MemberId m) const;
    // Sets (null value: removes) a cell setting on the area. Changing the cell
    // type drops the pictures of the cells whose type changes.
    void setCellSetting(int s, const Rect &area, MemberId m, const Variant &v);
    BorderLine border(int s, int c, int r, int side) const;
    // side 1/2/4/8: that side of every cell of the block; 16: the block's outline.
    void setBorder(int s, const Rect &block, int side, const BorderLine &line);
    FontSpec font(int s, int c, int r) const;   // 207..212 and -513 together

    Variant sheetSetting(int s, MemberId m) const;
    void setSheetSetting(int s, MemberId m, const Variant &v);
    Variant setting(MemberId m) const;           // workbook-wide (and internal keys)
    const std::map<MemberId, Variant> &settingsMap() const { return settings_; }
    void setSetting(MemberId m, const Variant &v);

    // --- columns and rows ---
    double columnWidth(int s, int c) const { return sheet(s).columnWidth(c); }
    double rowHeight(int s, int r) const { return sheet(s).rowHeight(r); }
    void setColumnWidth(int s, int c1, int c2, double chars);    // negative: back to default
    void setRowHeight(int s, int r1, int r2, double points);
    void setDefaultColumnWidth(int s, double chars);
    void setDefaultRowHeight(int s, double points);
    void setColumnsHidden(int s, int c1, int c2, bool hidden);
    void setRowsHidden(int s, int r1, int r2, bool hidden);
    void setColumnBreak(int s, int c, bool on);
    void setRowBreak(int s, int r, bool on);
    Variant columnData(int s, int c) const;
    void setColumnData(int s, int c, const Variant &v);
    Variant rowData(int s, int r) const;
    void setRowData(int s, int r, const Variant &v);
    // Width (characters) that fits the widest displayed text of the column;
    // height (points) that fits the tallest cell of the row.
    double bestWidth(int s, int c) const;
    double bestHeight(int s, int r) const;

    // --- merged areas ---
    bool addMerge(int s, const Rect &area);       // overlapped areas are replaced
    bool removeMerge(int s, int col1, int row1);  // the area starting there
    std::optional<Rect> mergeAt(int s, int c, int r) const;

    // --- structure ---
    bool insertColumns(int s, int at, int count);
    bool insertRows(int s, int at, int count);
    bool deleteColumns(int s, int at, int count);
    bool deleteRows(int s, int at, int count);
    void clear(int s, const Rect &area, bool contentsOnly);
    void clearAll();                              // back to one empty sheet
    // Cut and paste of a block: content, formulas, formats and merged areas
    // inside it go to the destination, which they replace.
    bool moveBlock(int s, const Rect &block, int destCol, int destRow);
    // Moves `count` columns (rows) starting at `from` so that the first of
    // them ends up at index `to`; the ones in between close up. Content,
    // formats, sizes, hidden state and merged areas travel with them, and
    // formula references follow. False (nothing changed) for a merged area
    // that crosses the edges of the moved span or the place it goes to.
    bool moveColumns(int s, int from, int count, int to);
    bool moveRows(int s, int from, int count, int to);

    // --- selection and active cell (per sheet) ---
    void select(int s, const Rect &block);        // one block; the active cell goes to its corner
    void setSelection(int s, std::vector<Rect> blocks, int activeCol, int activeRow);
    void setActiveCell(int s, int c, int r);

    // --- named variables ---
    const std::vector<std::pair<std::string, std::string>> &names() const { return names_; }
    std::string nameValue(std::string_view name) const;
    // The name after `name` ("" gives the first), "" after the last.
    std::string nextName(std::string_view name) const;
    bool setName(std::string_view name, std::string_view value);   // empty value removes

    // --- state ---
    bool modified() const { return modified_; }
    // False marks the current state as saved: undoing or redoing back to it
    // clears the flag again.
    void setModified(bool m);

    // --- undo history ---
    // Once enabled (the grid control enables it), every change is recorded
    // with what it replaced. Changes are grouped into steps: beginStep /
    // endStep (or an UndoStep object) around one user command; nested steps
    // join the outer one; a change made while no step is open is a step of
    // its own. Undo restores the workbook as it was before the step (content,
    // formulas and their results, formats, structure, names, selection and
    // active cell), redo repeats it; a new step drops what could be redone.
    // The history keeps at most maxSteps steps and maxBytes of records,
    // dropping the oldest first; the newest step is kept whatever its size.
    // Loading (replaceContent) and clearAll start a new history.
    void setHistoryEnabled(bool on);
    bool historyEnabled() const;
    void beginStep()
    {
        if (steps_.depth++ == 0 && steps_.record && !viewNoted())
            noteView();
    }
    void endStep()
    {
        if (steps_.depth > 0 && --steps_.depth == 0 && steps_.open)
            closeStep();
    }
    class UndoStep {
    public:
        explicit UndoStep(Workbook &wb) : wb_(wb) { wb_.beginStep(); }
        ~UndoStep() { wb_.endStep(); }
        UndoStep(const UndoStep &) = delete;
        UndoStep &operator=(const UndoStep &) = delete;
    private:
        Workbook &wb_;
    };
    // Nothing is recorded while a HistoryPause lives (bulk replacements
    // that start a new history afterwards).
    class HistoryPause {
    public:
        explicit HistoryPause(Workbook &wb);
        ~HistoryPause();
        HistoryPause(const HistoryPause &) = delete;
        HistoryPause &operator=(const HistoryPause &) = delete;
    private:
        Workbook &wb_;
    };
    bool canUndo() const;
    bool canRedo() const;
    bool undo();    // false when there is nothing to undo or a step is open
    bool redo();
    void clearHistory();   // a new history starts at the current state
    void setHistoryLimits(size_t maxSteps, size_t maxBytes);
    size_t undoCount() const;
    size_t redoCount() const;
    size_t historyBytes() const;
    bool redraw() const { return redraw_; }
    void setRedraw(bool on);

    // --- recalculation ---
    void recalculate();
    void recalculateCell(int s, int c, int r);

    // --- bulk changes (file readers, imports) ---
    // While a Batch lives, listeners and the calculator hear nothing; when the
    // outermost one ends, listeners get sheetsChanged and the calculator a
    // reset and a full recalculation.
    class Batch {
    public:
        explicit Batch(Workbook &wb) : wb_(wb) { ++wb_.batch_; }
        ~Batch() { wb_.endBatch(); }
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
    private:
        Workbook &wb_;
    };
    StyleTable &styles() { return styles_; }
    const StyleTable &styles() const { return styles_; }
    // Direct setters for readers: no conversions, no notifications beyond the
    // Batch's. The style ids come from styles().
    void setCellRaw(int s, int c, int r, const CellValue &v, StyleId style);
    void setCellExtrasRaw(int s, int c, int r, CellExtras extras);
    void setColumnRaw(int s, int c, ColumnEntry e);
    void setRowRaw(int s, int r, StyleId style, double height, uint8_t flags);
    void setSheetStyleRaw(int s, StyleId style);
    void setRowTagRaw(int s, int r, const Variant &v);
    // The cells of one row at once (sorted by column, unique, valid style
    // ids); replaces what the row held. False when the list breaks a rule.
    bool setRowCellsRaw(int s, int r, std::vector<Cell> cells);
    // Takes over the content of `source` (sheets, styles, settings, names):
    // what a successful file load does. Listeners and the calculator stay
    // and hear of the replacement; the modified flag is cleared.
    void replaceContent(Workbook &&source);

    // Consistency of every sheet (cell store, extras, merges). Empty when sound.
    std::string check() const;

private:
    friend class SheetEditor;
    friend struct StructureOps;
    friend struct JournalOps;
    // Opens an implicit step for one change (joining an open step).
    class Change {
    public:
        explicit Change(Workbook &wb) : wb_(wb) { wb_.beginStep(); }
        ~Change() { wb_.endStep(); }
        Change(const Change &) = delete;
        Change &operator=(const Change &) = delete;
    private:
        Workbook &wb_;
    };
    // What every change consults of the history, kept here so that opening
    // and closing the step around a change is a count when nothing records,
    // and a few comparisons when it does.
    struct StepGate {
        int depth = 0;         // open steps (nested opens join the outer one)
        bool record = false;   // the history is on, not paused, not being applied
        bool open = false;     // the open step has recorded something
        // The view clock (Sheet::viewClock) when the history last found
        // that the workbook shows the view it captured last: while the
        // clock stays, it still does.
        uint64_t viewClock = 0;
    };
    bool viewNoted() const { return Sheet::viewClock() == steps_.viewClock; }
    // Whether changes are recorded now.
    bool recording() const { return steps_.record && steps_.depth > 0; }
    // A step starts from the view shown when it is opened: makes sure the
    // history holds that one as its last.
    void noteView();
    void closeStep();
    void applyStep(bool undoing);
    void afterRestore(const std::vector<std::pair<int, Rect>> &areas, bool everything, const Rect &usedBefore);
    // Structure edits without the calculator or notifications.
    void rawInsertSpan(int s, bool columns, int at, int count);
    void rawDeleteSpan(int s, bool columns, int at, int count);
    void rawTransfer(int s, bool columns, int src, int count, int dest);
    std::vector<int> rawMoveSheets(int from, int count, int to);
    Sheet &sheetRef(int s) { return *sheets_.at(size_t(s)); }
    void endBatch();
    bool quiet() const { return batch_ > 0; }
    void touched(int s, const Rect &area, bool content);
    void structureTouched(int s);
    void sheetsTouched();
    void settingsTouched();
    void notifyCalcBlock(int s, const Rect &area);
    bool moveSpan(int s, bool columns, int from, int count, int to);
    void transferSpan(int s, bool columns, int src, int count, int dest);
    Rect clampToUsed(int s, const Rect &area) const;

    std::vector<std::unique_ptr<Sheet>> sheets_;
    StyleTable styles_;
    std::map<MemberId, Variant> settings_;
    std::vector<std::pair<std::string, std::string>> names_;
    // The active sheet; every change of it moves the view clock
    // (Sheet::viewClock), which the undo history watches.
    class ActiveSheet {
    public:
        operator int() const { return value_; }
        ActiveSheet &operator=(int s)
        {
            value_ = s;
            Sheet::advanceViewClock();
            return *this;
        }
        ActiveSheet &operator+=(int n) { return *this = value_ + n; }
        ActiveSheet &operator-=(int n) { return *this = value_ - n; }
    private:
        int value_ = 0;
    };
    ActiveSheet active_;
    bool modified_ = false;
    bool redraw_ = true;
    int batch_ = 0;
    Calculator *calc_ = nullptr;
    std::vector<ChangeListener *> listeners_;
    const TextMeasurer *measurer_ = nullptr;
    NumberLocale locale_ = NumberLocale::russian();
    std::unique_ptr<History> history_;
    StepGate steps_;
};

} // namespace grid
