// The BIFF8 reader, and the model it gives applied to a workbook.
#include "apply_book.h"
#include "grid/io/office/xls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz::readAndApply(grid::office::readXls, data, size);
}
