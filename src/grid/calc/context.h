#pragma once
// What the formula engine needs of a workbook. The workbook keeps the
// formula texts and the cells' values; the engine keeps the parsed formulas,
// their dependencies and their results, and writes results and rewritten
// formula texts back through this interface.
//
// Sheets, columns and rows are 0-based.

#include "grid/calc/evaluator.h"
#include "grid/calc/parser.h"
#include "grid/calc/value.h"

#include <string>
#include <string_view>

namespace grid::calc {

class Context : public SheetLookup {
public:
    // findSheet and sheetName come from SheetLookup.
    virtual int sheetCount() const = 0;
    // Size of a sheet (its last column and row + 1); whole-column and
    // whole-row references reach that far.
    virtual int32_t columnCount(int sheet) const = 0;
    virtual int32_t rowCount(int sheet) const = 0;

    // The value of a cell that holds no formula: empty, a number (dates and
    // times as day serials), a text or a boolean.
    virtual Value cellValue(int sheet, int32_t col, int32_t row) const = 0;
    // Every cell of the rectangle that holds anything (a value, a text or a
    // formula), each once, in any order, with its value as cellValue gives
    // it and whether it holds a formula (the engine has the value of those).
    // Costs time in proportion to the cells in use, not to the rectangle's
    // size. The visitor returns false to stop (it may be called no more).
    using CellVisitor = FunctionRef<bool(int32_t col, int32_t row, const Value &value, bool hasFormula)>;
    virtual void forEachUsedCell(int sheet, int32_t c1, int32_t r1, int32_t c2, int32_t r2,
                                 CellVisitor visit) const = 0;
    // The formula text of a cell; false when it holds none.
    virtual bool formula(int sheet, int32_t col, int32_t row, std::string &text) const = 0;
    // Every formula cell of the workbook.
    virtual void forEachFormula(
        FunctionRef<void(int sheet, int32_t col, int32_t row, std::string_view text)> visit) const = 0;

    // The engine's result for a formula cell. Must not call the engine back.
    virtual void setResult(int sheet, int32_t col, int32_t row, const Value &v) = 0;
    // A formula's text after its references were rewritten (rows inserted,
    // a sheet renamed, ...). Must not call the engine back.
    virtual void setFormulaText(int sheet, int32_t col, int32_t row, std::string_view text) = 0;

    // Named variables: the value text of a name (letters of names compared
    // without regard to case); false when there is no such name.
    virtual bool nameValue(std::string_view name, std::string &text) const = 0;
    virtual void forEachName(FunctionRef<void(std::string_view name, std::string_view text)> visit) const = 0;
    // A name's text after its references were rewritten. Must not call the
    // engine back.
    virtual void setNameValue(std::string_view name, std::string_view text) = 0;

    // Automatic recalculation: when false, changes wait for an explicit
    // recalculation.
    virtual bool autoRecalc() const { return true; }
};

} // namespace grid::calc
