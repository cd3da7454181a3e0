#pragma once
// A small in-memory workbook for the formula engine: sheets of cells holding
// a value or a formula text, named variables, and the structure operations
// (insert and delete rows and columns, move a block, insert, delete, move and
// rename sheets) moving cells the way a workbook does. It does not call the
// engine: whoever changes it tells the engine (tests, tools, benchmarks).

#include "grid/calc/context.h"

#include <map>
#include <string>
#include <vector>

namespace grid::calc {

class MemoryContext : public Context {
public:
    struct Cell {
        Value value;           // the input value, or the engine's result for a formula cell
        std::string formula;   // stored formula text; empty for a plain value
    };

    // One sheet named "Лист1".
    MemoryContext();

    // ---- sheets ----
    int addSheet(std::string name, int32_t columns = 256, int32_t rows = 65536);
    void insertSheet(int at, std::string name, int32_t columns = 256, int32_t rows = 65536);
    void removeSheet(int sheet);
    void moveSheet(int from, int to);
    void renameSheet(int sheet, std::string name);
    void setBounds(int sheet, int32_t columns, int32_t rows);

    // ---- cells ----
    void setValue(int sheet, int32_t col, int32_t row, Value v);   // drops a formula
    void setFormula(int sheet, int32_t col, int32_t row, std::string text);
    void clearCell(int sheet, int32_t col, int32_t row);
    // The value shown in a cell: the input value or the formula's result.
    Value shown(int sheet, int32_t col, int32_t row) const;
    std::string formulaText(int sheet, int32_t col, int32_t row) const;

    // ---- structure: cells move like in a workbook ----
    void insertRows(int sheet, int32_t at, int32_t count);
    void deleteRows(int sheet, int32_t at, int32_t count);
    void insertColumns(int sheet, int32_t at, int32_t count);
    void deleteColumns(int sheet, int32_t at, int32_t count);
    void moveBlock(int sheet, int32_t c1, int32_t r1, int32_t c2, int32_t r2, int32_t destCol, int32_t destRow);

    // ---- names and settings ----
    void setName(std::string name, std::string value);   // empty value removes
    void setAutoRecalc(bool on) { autoRecalc_ = on; }

    // ---- Context ----
    int findSheet(std::string_view name) const override;
    std::string sheetName(int sheet) const override;
    int sheetCount() const override { return int(sheets_.size()); }
    int32_t columnCount(int sheet) const override;
    int32_t rowCount(int sheet) const override;
    Value cellValue(int sheet, int32_t col, int32_t row) const override;
    void forEachUsedCell(int sheet, int32_t c1, int32_t r1, int32_t c2, int32_t r2,
                         CellVisitor visit) const override;
    bool formula(int sheet, int32_t col, int32_t row, std::string &text) const override;
    void forEachFormula(
        FunctionRef<void(int sheet, int32_t col, int32_t row, std::string_view text)> visit) const override;
    void setResult(int sheet, int32_t col, int32_t row, const Value &v) override;
    void setFormulaText(int sheet, int32_t col, int32_t row, std::string_view text) override;
    bool nameValue(std::string_view name, std::string &text) const override;
    void forEachName(FunctionRef<void(std::string_view name, std::string_view text)> visit) const override;
    void setNameValue(std::string_view name, std::string_view text) override;
    bool autoRecalc() const override { return autoRecalc_; }

    // Number of setResult calls so far (tests of what was recalculated).
    size_t resultWrites() const { return resultWrites_; }

private:
    struct Entry {
        int32_t row;
        Cell cell;
    };
    using Column = std::vector<Entry>;   // sorted by row
    struct Sheet {
        std::string name;
        int32_t columns, rows;
        std::map<int32_t, Column> cols;
    };
    std::vector<Sheet> sheets_;
    std::vector<std::pair<std::string, std::string>> names_;
    bool autoRecalc_ = true;
    size_t resultWrites_ = 0;

    const Cell *find(int sheet, int32_t col, int32_t row) const;
    Cell *find(int sheet, int32_t col, int32_t row);
    Cell &at(int sheet, int32_t col, int32_t row);
    void erase(int sheet, int32_t col, int32_t row);
    // Every cell of a sheet, taken out.
    std::vector<std::pair<std::pair<int32_t, int32_t>, Cell>> takeAll(int sheet);
};

} // namespace grid::calc
