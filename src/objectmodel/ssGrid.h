#pragma once
// What the object model needs of a grid control: its dispatch members, and of
// its window the resolution and the place on the screen (pixel <-> twips
// conversions and screen rectangles of cells).

#include "grid/core/dispatch.h"

#include <utility>

namespace ss {

class IGridControl : public grid::Dispatch {
public:
    virtual int pixelsPerInchX() const { return 96; }
    virtual int pixelsPerInchY() const { return 96; }
    virtual std::pair<int, int> clientToScreen(int x, int y) const { return {x, y}; }
    // Makes sure the control has its window before a workbook is loaded.
    virtual void handleNeeded() {}

    // Nesting depth of BeginGridUpdate / EndGridUpdate on this grid.
    int paintSuspendCount = 0;
};

// Serves a plain dispatch object (the engine without a window, a test double)
// as a grid control: 96 pixels per inch, client coordinates are screen ones.
class DispatchGrid : public IGridControl {
public:
    explicit DispatchGrid(grid::Dispatch &target) : target_(target) {}
    grid::Variant getProperty(grid::MemberId id, std::span<const grid::Variant> index = {}) override
    {
        return target_.getProperty(id, index);
    }
    void setProperty(grid::MemberId id, const grid::Variant &value,
                     std::span<const grid::Variant> index = {}) override
    {
        target_.setProperty(id, value, index);
    }
    grid::Variant invoke(grid::MemberId id, std::span<grid::Variant> args = {}) override
    {
        return target_.invoke(id, args);
    }

private:
    grid::Dispatch &target_;
};

} // namespace ss
