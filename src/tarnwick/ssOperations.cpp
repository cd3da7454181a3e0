/*
 * Runs row, column and hide operations over the one cell block held in FBlock. Merges go through
 * the block's own row and column sub-blocks. Hiding and the hidden tests fetch the block's sheet
 * through Sheet() and act on that sheet's whole rows and columns within the block's rectangle.
 */
#include "tarnwick/ssOperations.h"

namespace tarnwick {

using ss::ISheetPtr;
using ss::TRect;

TRangeOperations::TRangeOperations(ss::ICellRangePtr block) : FBlock(std::move(block)) {}

ISheetPtr TRangeOperations::Sheet()
{
    // Each call makes a sheets collection from the block's spreadsheet and picks the block's sheet
    // by its index.
    return ss::CreateSheets(*FBlock->GetSpreadSheet())->GetSheet(FBlock->GetSheetIndex());
}

void TRangeOperations::MergeRows()
{
    const TRect r = FBlock->GetRect();
    // GetRowBlock takes the offset from the block's top, so rows 3 to 5 give offsets 0, 1 and 2.
    for (int row = r.Top; row <= r.Bottom; ++row)
        FBlock->GetRowBlock(row - r.Top)->SetMerged(true);
}

void TRangeOperations::MergeColumns()
{
    const TRect r = FBlock->GetRect();
    for (int col = r.Left; col <= r.Right; ++col)
        FBlock->GetColumnBlock(col - r.Left)->SetMerged(true);
}

bool TRangeOperations::AnyColumnHidden()
{
    const TRect r = FBlock->GetRect();
    // An empty rectangle answers false without fetching the sheet; otherwise the scan stops at the
    // first hidden column.
    if (r.Right < r.Left)
        return false;
    ISheetPtr sheet = Sheet();
    for (int col = r.Left; col <= r.Right; ++col)
        if (sheet->GetColumn(col)->GetHidden())
            return true;
    return false;
}

void TRangeOperations::SetColumnsHidden(bool hidden)
{
    const TRect r = FBlock->GetRect();
    if (r.Right < r.Left)
        return;
    ISheetPtr sheet = Sheet();
    for (int col = r.Left; col <= r.Right; ++col)
        sheet->GetColumn(col)->SetHidden(hidden);
}

bool TRangeOperations::AnyRowHidden()
{
    const TRect r = FBlock->GetRect();
    if (r.Bottom < r.Top)
        return false;
    ISheetPtr sheet = Sheet();
    for (int row = r.Top; row <= r.Bottom; ++row)
        if (sheet->GetRow(row)->GetHidden())
            return true;
    return false;
}

void TRangeOperations::SetRowsHidden(bool hidden)
{
    const TRect r = FBlock->GetRect();
    if (r.Bottom < r.Top)
        return;
    ISheetPtr sheet = Sheet();
    for (int row = r.Top; row <= r.Bottom; ++row)
        sheet->GetRow(row)->SetHidden(hidden);
}

} // namespace tarnwick
