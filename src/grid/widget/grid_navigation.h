#pragma once
// Where the keys take the active cell: plain logic over one sheet of a
// workbook and a lock test, without a widget (Qt-free). The grid widget asks
// it for a target and then selects that cell; tests ask it directly.
//
// Columns and rows are 0-based. Hidden columns and rows are skipped, merged
// areas are stepped over, and with the column (row) restriction on (99, 100)
// the active cell goes no further than one past the last column (row)
// holding data.

#include "grid/core/workbook.h"

#include <functional>
#include <optional>

namespace grid::widget {

struct CellPos {
    int col = -1, row = -1;
    bool operator==(const CellPos &) const = default;
};

class Navigator {
public:
    // Whether a cell is locked (its effective setting 64). The grid passes its
    // look cache; anything that answers the same will do.
    using LockTest = std::function<bool(int col, int row)>;

    Navigator(const Workbook &wb, int sheet, LockTest locked);

    // The sheet's last column (row), and the last one the active cell may
    // reach under the restriction of 99 (100).
    int lastCol() const;
    int lastRow() const;
    int navLastCol() const;
    int navLastRow() const;

    // The next visible column (row) `step` away from c (r), within the
    // reachable part; c (r) itself when there is none. From -1 with step 1:
    // the first visible one.
    int visibleNeighbourCol(int c, int step) const;
    int visibleNeighbourRow(int r, int step) const;

    // An arrow key: |dc| or |dr| steps over visible columns (rows) from
    // (c, r). `fromMergeFarSide`: a move that starts in a merged area leaves
    // it by its far side (a plain move; a move that extends the selection
    // counts from its moving corner instead).
    CellPos moveBy(int c, int r, int dc, int dr, bool fromMergeFarSide) const;
    // Ctrl+arrow: to the end of the filled run, to the next filled cell, or
    // to the edge of the sheet.
    CellPos moveToEdge(int c, int r, int dc, int dr) const;
    // Tab (forward) and Shift+Tab: the next (previous) cell in reading order,
    // wrapping to the next (previous) row and around the sheet; on a
    // protected workbook the next unlocked one (the cell itself when there
    // is none).
    CellPos nextCell(int col, int row, bool forward) const;
    // The next cell whose lock state lets the user change it, in reading
    // order, wrapping around; (-1, -1) when there is none.
    CellPos nextUnlockedCell(int col, int row, bool forward) const;
    // Where Enter takes the active cell (c, r) by the Enter action (46):
    // 1 up, 2 down, 3 left, 4 right, 5 next cell, 6 previous cell, 8 first
    // cell of the next row; `back` (Shift) reverses. Nothing for 0 (none),
    // 7 (the same cell) and unknown actions.
    std::optional<CellPos> afterEnter(int action, bool back, int c, int r) const;
    // End: the last filled cell of a row (column 0 when the row is empty).
    CellPos rowEnd(int r) const;
    // Ctrl+End: the far corner of the part in use.
    CellPos lastUsedCell() const;

    // A block grown until every merged area it touches lies inside it.
    Rect coverMerges(Rect block) const;

private:
    bool hasValue(int c, int r) const;

    const Workbook &wb_;
    const Sheet &sh_;
    LockTest locked_;
};

} // namespace grid::widget
