#pragma once
// The engine side of the grid control: one workbook, the addressing state
// (addressed sheet 405, column 22, row 102, second corner 23/103, block mode
// 12; -1 for all columns or all rows) and the dispatch table that serves every
// member id. Numbers through this interface count from 1.
//
// Members served by other pieces (printing, the file formats, the on-screen
// grid's clipboard, hit test and window) are routed to handlers registered
// for their ids. Until a handler is registered such a member raises a
// DispatchError naming what is missing. Handlers registered with
// registerDefaultHandler serve every GridControl created afterwards; those
// given to setHandler serve one control.

#include "grid/core/dispatch.h"
#include "grid/core/member_ids.h"
#include "grid/core/workbook.h"

#include <functional>
#include <map>
#include <memory>

namespace grid {

class GridControl : public Dispatch {
public:
    GridControl();
    ~GridControl() override;

    Workbook &workbook() { return *wb_; }
    const Workbook &workbook() const { return *wb_; }

    Variant getProperty(MemberId id, std::span<const Variant> index = {}) override;
    void setProperty(MemberId id, const Variant &value, std::span<const Variant> index = {}) override;
    Variant invoke(MemberId id, std::span<Variant> args = {}) override;

    // Test hook: sees every call before it runs.
    void setObserver(DispatchObserver observer) { observer_ = std::move(observer); }

    // The addressing state, 1-based as the members hold it.
    struct Address {
        int sheet = 1;
        int col = 1, row = 1;
        int col2 = 1, row2 = 1;
        bool block = false;
    };
    const Address &address() const { return addr_; }
    // What the addressing state points at, 0-based, as a Workbook area:
    // a cell, the block (block mode), whole columns, rows or the sheet. A
    // block that spans the sheet's full height (width) becomes whole columns
    // (rows), so formatting it does not touch every cell.
    Rect addressedArea() const;
    int addressedSheet() const { return addr_.sheet - 1; }

    // Handler of a routed member. `kind` tells get, set or invoke; for a set
    // the value is the last element of `args` (after the index).
    using Handler = std::function<Variant(GridControl &grid, DispatchCall::Kind kind,
                                          std::span<Variant> args)>;
    void setHandler(MemberId id, Handler handler);
    static void registerDefaultHandler(MemberId id, Handler handler);
    bool hasHandler(MemberId id) const;

private:
    struct Members;
    friend struct Members;
    Variant routed(MemberId id, DispatchCall::Kind kind, std::span<Variant> args);

    std::unique_ptr<Workbook> wb_;
    Address addr_;
    DispatchObserver observer_;
    std::map<MemberId, Handler> handlers_;
};

} // namespace grid
