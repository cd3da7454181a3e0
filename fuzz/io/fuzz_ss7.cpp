// Feeds arbitrary bytes to the workbook file reader (and, for text, the
// tab-separated reader). A load either fails cleanly or yields a sound
// workbook that saves and loads again to the same content.

#include "grid/io/ss7_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    grid::Workbook wb;
    grid::io::LoadResult r = grid::io::loadWorkbookBytes({data, size}, wb);
    if (!r.ok)
        return 0;
    if (!wb.check().empty())
        std::abort();
    std::vector<uint8_t> again = grid::io::saveSs7(wb);
    grid::Workbook back;
    if (!grid::io::loadSs7(again, back).ok || !back.check().empty())
        std::abort();
    if (grid::io::saveSs7(back) != again)
        std::abort();
    return 0;
}
