// Feeds arbitrary bytes to the workbook file reader (and, for text, the
// tab-separated reader). An input starting with the byte 0xB0 goes straight
// to the record reader as an uncompressed body, so that mutations reach the
// records instead of stopping at the checksum. A load either fails cleanly
// or yields a sound workbook that saves and loads again to the same content.

#include "grid/io/ss7_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    grid::Workbook wb;
    grid::io::LoadResult r = size > 0 && data[0] == 0xB0 ? grid::io::loadSs7Body({data + 1, size - 1}, wb)
                                                          : grid::io::loadWorkbookBytes({data, size}, wb);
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
