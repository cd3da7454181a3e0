#pragma once
// Operations on every row or every column of one cell block at once: merging
// each row or each column of the block, hiding or showing the columns and
// rows that the block spans, and telling whether any of them is hidden. The
// column and row operations act on whole columns and rows of the block's
// sheet, so a hidden column counts even when the block covers one cell of it.
//
// The designer builds one on the selection block whenever such a command
// runs, and once in every idle cycle for the hide buttons' down state.

#include "objectmodel/ssObjects.h"

#include <memory>

namespace tarnwick {

// What a block operation object hands out: the block it works on.
class IBlockHolder {
public:
    virtual ~IBlockHolder() = default;
    virtual ss::ICellRangePtr GetBlock() = 0;
};

class TRangeOperations : public IBlockHolder {
public:
    explicit TRangeOperations(ss::ICellRangePtr block);

    ss::ICellRangePtr GetBlock() override { return FBlock; }

    // Each row of the block becomes one merged cell as wide as the block.
    void MergeRows();
    // Each column of the block becomes one merged cell as high as the block.
    void MergeColumns();
    bool AnyColumnHidden();
    void SetColumnsHidden(bool hidden);
    bool AnyRowHidden();
    void SetRowsHidden(bool hidden);

private:
    ss::ISheetPtr Sheet();

    ss::ICellRangePtr FBlock;
};

using TRangeOperationsPtr = std::shared_ptr<TRangeOperations>;

inline TRangeOperationsPtr CreateRangeOperations(ss::ICellRangePtr block)
{
    return std::make_shared<TRangeOperations>(std::move(block));
}

} // namespace tarnwick
