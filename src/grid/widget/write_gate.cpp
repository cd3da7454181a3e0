/*
 * Decides user writes on whichever sheet is active at the moment of the call. The checks run in
 * layers: sheet mode, bounds, workbook protection with the window's lock test, and then each added
 * rule. The block and move checks come down to canWrite for each cell, taken over the sheet's used
 * part. writeText hands text to Workbook::typeText only after canWrite agrees.
 */
#include "grid/widget/write_gate.h"

#include "grid/core/cell_type_rules.h"
#include "grid/core/cell_type_traits.h"

#include <algorithm>

namespace grid::widget {

WriteGate::WriteGate(Workbook &wb, LockTest locked) : wb_(wb), locked_(std::move(locked)) {}

int WriteGate::addRule(Rule rule)
{
    // Ids start at 1 and only grow, so removing a rule never makes another rule's id ambiguous.
    const int id = nextRuleId_++;
    rules_.emplace_back(id, std::move(rule));
    return id;
}

void WriteGate::removeRule(int id)
{
    // An id that is not present removes nothing.
    std::erase_if(rules_, [id](const auto &r) { return r.first == id; });
}

bool WriteGate::protectedBook() const
{
    return wb_.setting(member::Protect).toBool();
}

int WriteGate::lastCol() const
{
    // Clamped at 0, so on a sheet with no columns the bounds check still lets column 0 through.
    return std::max(0, sheet().colCount() - 1);
}

int WriteGate::lastRow() const
{
    return std::max(0, sheet().rowCount() - 1);
}

bool WriteGate::modeAllowsWrites() const
{
    const int mode = int(sheet().setting(member::OperationMode).toInt());
    // Mode 1 and every mode from 3 up refuse writes; any other value, 0 or 2 for example, allows
    // them.
    return !(mode == 1 || mode >= 3);
}

bool WriteGate::canWrite(int col, int row) const
{
    if (!modeAllowsWrites())
        return false;
    if (col < 0 || row < 0 || col > lastCol() || row > lastRow())
        return false;
    // The lock test counts only on a protected workbook; without protection, locked cells stay
    // writable.
    if (protectedBook() && locked_(col, row))
        return false;
    // Rules run in the order they were added, and the first refusal ends the check.
    for (const auto &[id, rule] : rules_)
        if (!rule(wb_, sheetIndex(), col, row))
            return false;
    return true;
}

bool WriteGate::canWriteBlock(const Rect &block) const
{
    // Whole columns or rows are cut to their used part, so cells outside it are not asked.
    const Rect b = sheet().usedPart(block);
    for (int r = b.row1; r <= b.row2; ++r)
        for (int c = b.col1; c <= b.col2; ++c)
            if (!canWrite(c, r))
                return false;
    return true;
}

bool WriteGate::canEdit(int col, int row) const
{
    // A writable cell whose type takes no typed text still refuses an in-place editor.
    return canWrite(col, row) && cellTypeTraits(wb_.cellType(sheetIndex(), col, row)).typedText;
}

bool WriteGate::writeText(int col, int row, std::string_view text, std::string *error)
{
    if (!canWrite(col, row))
        return false;
    // A refusal here returns false without touching `error`; only typeText fills it.
    return wb_.typeText(sheetIndex(), col, row, text, error);
}

bool WriteGate::canMoveBlock(const Rect &block, int destCol, int destRow, Rect *moved) const
{
    const Rect b = sheet().usedPart(block);
    // The destination has to fit: a 3-wide block dropped at column 8 of a 10-column sheet would
    // end at column 10, past lastCol 9, and is refused.
    if (b.empty() || destCol < 0 || destRow < 0 || destCol + b.width() - 1 > lastCol() ||
        destRow + b.height() - 1 > lastRow())
        return false;
    const Rect dest{destCol, destRow, destCol + b.width() - 1, destRow + b.height() - 1};
    // Source and destination both change, so both must be writable.
    if (!canWriteBlock(b) || !canWriteBlock(dest))
        return false;
    if (moved)
        *moved = b;
    return true;
}

bool WriteGate::canMoveSpan(bool columns, int from, int count, int to) const
{
    if (!modeAllowsWrites() || count <= 0 || from < 0 || to < 0)
        return false;
    const int last = columns ? lastCol() : lastRow();
    if (from + count - 1 > last || to + count - 1 > last)
        return false;
    // A span that stays in place, or any move on an unprotected workbook, needs no lock check.
    if (from == to || !protectedBook())
        return true;
    // Every column (row) from the span to where it goes shifts: none of them
    // may hold a locked cell.
    const int lo = std::min(from, to), hi = std::max(from, to) + count - 1;
    const int s = sheetIndex();
    const Sheet &sh = sheet();
    // Moving 3 columns from 2 to 6 checks columns 2 to 8. Each column's own setting is asked
    // first, with -1 standing for the row.
    for (int i = lo; i <= hi; ++i)
        if (wb_.cellSetting(s, columns ? i : -1, columns ? -1 : i, member::Locked).toBool())
            return false;
    bool locked = false;
    const Rect span = columns ? Rect::columns(lo, hi) : Rect::rows(lo, hi);
    sh.forEachCell(span, [&](int c, int r, const Cell &) {
        locked = locked || wb_.cellSetting(s, c, r, member::Locked).toBool();
    });
    // Rows (columns) with settings of their own cross the span too.
    std::vector<int> styled;
    // A row with a non-zero style can lock its crossing with the span even where the sheet holds
    // no cell, so those crossings are looked up too.
    if (columns)
        sh.rows().forRows(0, kMaxRows, [&](const RowEntry &re) {
            if (re.style != 0)
                styled.push_back(re.row);
        });
    else
        for (const auto &[c, e] : sh.columns())
            if (e.style != 0)
                styled.push_back(c);
    for (int other : styled)
        for (int i = lo; i <= hi && !locked; ++i)
            locked = wb_.cellSetting(s, columns ? i : other, columns ? other : i, member::Locked).toBool();
    return !locked;
}

} // namespace grid::widget
