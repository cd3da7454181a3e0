// The .xlsx reader (zip package and XML parts), and the model it gives
// applied to a workbook.
#include "apply_book.h"
#include "grid/io/office/xlsx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz::readAndApply(grid::office::readXlsx, data, size);
}
