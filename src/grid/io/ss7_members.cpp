/*
 * Binds the grid's load and save members to the workbook file reader and writer. Each handler
 * takes the path from its first argument and reports success as a boolean Variant. A call without
 * arguments raises a DispatchError instead.
 */
#include "grid/io/ss7_members.h"

#include "grid/io/ss7_file.h"

namespace grid::io {

namespace {

Variant loadMember(GridControl &grid, DispatchCall::Kind, std::span<Variant> args)
{
    if (args.empty())
        throw DispatchError(memberLabel(member::Load) + ": argument 1 is missing");
    LoadResult r = loadWorkbookFile(args[0].toString(), grid.workbook());
    return Variant(r.ok);
}

Variant saveMember(GridControl &grid, DispatchCall::Kind, std::span<Variant> args)
{
    if (args.empty())
        throw DispatchError(memberLabel(member::Save) + ": argument 1 is missing");
    // The second argument (passed false by every caller) asks for nothing
    // that this format would write differently.
    bool ok = saveSs7File(grid.workbook(), args[0].toString());
    // Only a successful save clears the modified flag, so a failed write leaves the workbook
    // marked as changed.
    if (ok)
        grid.workbook().setModified(false);
    return Variant(ok);
}

} // namespace

void installWorkbookFileMembers(GridControl &grid)
{
    grid.setHandler(member::Load, loadMember);
    grid.setHandler(member::Save, saveMember);
}

void registerWorkbookFileMembers()
{
    GridControl::registerDefaultHandler(member::Load, loadMember);
    GridControl::registerDefaultHandler(member::Save, saveMember);
}

} // namespace grid::io
