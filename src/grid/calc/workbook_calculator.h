#pragma once
// The formula service of a grid::Workbook: the formula engine working on the
// workbook's cells, sheets and named variables. Install it with
// Workbook::setCalculator; the workbook then reports every change and the
// engine writes results (Workbook::setFormulaResult) and rewritten formula
// texts back.
//
//   grid::Workbook wb;
//   grid::calc::WorkbookCalculator calc(wb);
//   wb.setCalculator(&calc);
//
// or, for an owner that keeps both side by side (the on-screen grid, the
// headless tools), InstalledCalculator below.
//
// Cell values as formulas see them: numbers and booleans as they are; texts
// that the workbook reads as numbers for the cell's type (numbers typed into
// cells, "mmddyyyy" in date cells, "hhnnss" in time cells, "1"/"0" in check
// boxes) as those numbers; other texts as texts; error texts as errors.

#include "grid/calc/engine.h"
#include "grid/core/calculator.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace grid {
class Workbook;
}

namespace grid::calc {

class WorkbookCalculator : public grid::Calculator {
public:
    // The engine's locale takes the workbook's decimal and thousands marks.
    explicit WorkbookCalculator(grid::Workbook &workbook, EngineOptions options = {});
    ~WorkbookCalculator() override;

    Engine &engine() { return *engine_; }
    const Engine &engine() const { return *engine_; }

    // A formula copied by (dCol, dRow): relative references move (copy and
    // paste, fill). The text is returned unchanged when it does not parse.
    std::string translate(std::string_view formula, int dCol, int dRow) const override;

    // grid::Calculator
    bool normalize(int sheet, std::string_view text, std::string &stored, std::string &error) override;
    void cellChanged(int sheet, int col, int row) override;
    void blockChanged(int sheet, int col1, int row1, int col2, int row2) override;
    void inserted(int sheet, Axis axis, int at, int count) override;
    void deleted(int sheet, Axis axis, int at, int count) override;
    void moved(int sheet, int col1, int row1, int col2, int row2, int destCol, int destRow) override;
    void sheetsChanged(const std::vector<int> &oldToNew) override;
    void sheetRenamed(int sheet, std::string_view oldName, std::string_view newName) override;
    void nameChanged(std::string_view name) override;
    void recalculateAll() override;
    void recalculateCell(int sheet, int col, int row) override;
    void reset() override;

private:
    class Context;
    grid::Workbook &wb_;
    std::unique_ptr<Context> ctx_;
    std::unique_ptr<Engine> engine_;
    // While the engine writes rewritten texts into the workbook, the
    // workbook's notifications about them are its own echo.
    int writing_ = 0;
};

// A WorkbookCalculator installed on a workbook for its own lifetime. The
// workbook must outlive it: declare it after the GridControl that owns the
// workbook, so that it goes first.
class InstalledCalculator {
public:
    explicit InstalledCalculator(grid::Workbook &workbook, EngineOptions options = {});
    ~InstalledCalculator();
    InstalledCalculator(const InstalledCalculator &) = delete;
    InstalledCalculator &operator=(const InstalledCalculator &) = delete;

    WorkbookCalculator &calculator() { return calc_; }

private:
    grid::Workbook &wb_;
    WorkbookCalculator calc_;
};

} // namespace grid::calc
