// The .xlsx reader (zip package and XML parts), and the model it gives
// applied to a workbook.
#include "grid/core/workbook.h"
#include "grid/io/office/xlsx.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    grid::office::Book book;
    std::string error;
    if (!grid::office::readXlsx(std::span<const uint8_t>(data, size), book, error))
        return 0;
    grid::Workbook wb;
    grid::office::applyBook(wb, book);
    if (!wb.check().empty())
        __builtin_trap();
    return 0;
}
