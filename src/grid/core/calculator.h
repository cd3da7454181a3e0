#pragma once
// The formula service of a workbook. The workbook stores each formula cell's
// text and its cached result; a Calculator (supplied by the calc library and
// installed with Workbook::setCalculator) parses the texts, keeps the
// dependencies, evaluates and writes the results back through the workbook's
// own API. Without a calculator, formulas are kept as text and not evaluated.

#include <string>
#include <string_view>
#include <vector>

namespace grid {

class Calculator {
public:
    virtual ~Calculator() = default;

    // Checks a formula as typed (with or without the leading "=") and gives
    // the form the workbook stores. False with a message when it does not
    // parse; the workbook then refuses the formula.
    virtual bool normalize(int sheet, std::string_view text, std::string &stored,
                           std::string &error) = 0;

    // A cell's content changed: a value, a text, a formula set or removed.
    // Sheets, columns and rows are 0-based here.
    virtual void cellChanged(int sheet, int col, int row) = 0;
    // Many cells changed at once (clear, paste, move, load): inclusive block.
    virtual void blockChanged(int sheet, int col1, int row1, int col2, int row2) = 0;

    // Structure changes, called after the workbook has moved its cells. The
    // calculator rewrites references in every formula (a reference into
    // deleted cells becomes #REF!) and recalculates what is affected.
    enum class Axis { Columns, Rows };
    virtual void inserted(int sheet, Axis axis, int at, int count) = 0;
    virtual void deleted(int sheet, Axis axis, int at, int count) = 0;
    // A block was moved (cut and paste, method 469): references to the source
    // follow it.
    virtual void moved(int sheet, int col1, int row1, int col2, int row2,
                       int destCol, int destRow) = 0;
    // Sheets were inserted, deleted, moved or renamed; `oldToNew[i]` is the new
    // index of old sheet i, or -1 when it was deleted.
    virtual void sheetsChanged(const std::vector<int> &oldToNew) = 0;
    virtual void sheetRenamed(int sheet, std::string_view oldName, std::string_view newName) = 0;
    // A named variable was added, changed or removed.
    virtual void nameChanged(std::string_view name) = 0;

    // A formula copied by (dCol, dRow) cells, as paste and fill place it:
    // relative references move. The default keeps the text.
    virtual std::string translate(std::string_view formula, int /*dCol*/, int /*dRow*/) const
    {
        return std::string(formula);
    }

    // Full recalculation of every formula (the recalculate member, after load).
    virtual void recalculateAll() = 0;
    // Recalculates one formula cell and what depends on it (member 314), also
    // when automatic recalculation is off. The default does a full pass.
    virtual void recalculateCell(int /*sheet*/, int /*col*/, int /*row*/)
    {
        recalculateAll();
    }
    // Everything was replaced (load, clear workbook): drop all state and
    // rebuild from the workbook's formula texts.
    virtual void reset() = 0;
};

} // namespace grid
