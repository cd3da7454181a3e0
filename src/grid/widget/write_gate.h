#pragma once
// The write gate: whether a user may change a cell of the displayed sheet,
// and the one way typed text gets into a cell. Every user change (typing,
// paste, cut, clearing, dragging cells, moving columns or rows) asks it
// first; programs writing through the dispatch interface do not (the object
// model and the data files write field values whatever the protection).
//
// The built-in policy: nothing in view-only mode (operation mode 76 = 1) or
// the selection list modes (3, 4, 5); on a protected workbook (97) nothing
// in a locked cell (64); typed text is converted and checked by the cell's
// type. A window adds rules of its own with addRule: each may refuse any
// cell a user write would change. Qt-free.

#include "grid/core/workbook.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace grid::widget {

// What the user is told when a change of a cell they may not write is
// refused (the words the workbook gives for a typed text it refuses there).
inline constexpr const char *kProtectedCellMessage = "Ячейка защищена от изменений";

class WriteGate {
public:
    // Whether a cell of the displayed sheet is locked (effective setting 64).
    using LockTest = std::function<bool(int col, int row)>;
    // A window's own rule: false refuses a user write of the cell (sheet,
    // column and row 0-based).
    using Rule = std::function<bool(const Workbook &wb, int sheet, int col, int row)>;

    WriteGate(Workbook &wb, LockTest locked);

    // Adds a rule; returns its id for removeRule.
    int addRule(Rule rule);
    void removeRule(int id);

    // The displayed sheet's mode lets users write at all (not view-only, not
    // a selection list).
    bool modeAllowsWrites() const;
    // Whether the user may change the cell (0-based, displayed sheet).
    bool canWrite(int col, int row) const;
    // Every cell of the block, whole columns and rows taken in their used part.
    bool canWriteBlock(const Rect &block) const;
    // Whether an in-place editor may open on the cell: it may be written and
    // its type takes typed text (not check boxes, buttons, pictures, static
    // text).
    bool canEdit(int col, int row) const;
    // A text typed into a cell, converted and validated by the cell's type
    // (letter case, length, allowed characters, dates, numbers, limits,
    // lists, masks). False with the Russian reason in `error` when refused.
    bool writeText(int col, int row, std::string_view text, std::string *error = nullptr);
    // A drag of the block to (destCol, destRow): the block and its
    // destination lie inside the sheet and hold no cell the user may not
    // change. `moved` receives the block as it would move.
    bool canMoveBlock(const Rect &block, int destCol, int destRow, Rect *moved = nullptr) const;
    // A move of `count` columns (rows) from `from` to `to`: refused as a
    // whole under protection when a locked cell lies in any column (row)
    // that shifts, counting the settings of whole rows (columns) that cross
    // them.
    bool canMoveSpan(bool columns, int from, int count, int to) const;

private:
    int sheetIndex() const { return wb_.activeSheet(); }
    const Sheet &sheet() const { return wb_.sheet(sheetIndex()); }
    bool protectedBook() const;
    int lastCol() const;
    int lastRow() const;

    Workbook &wb_;
    LockTest locked_;
    std::vector<std::pair<int, Rule>> rules_;
    int nextRuleId_ = 1;
};

} // namespace grid::widget
