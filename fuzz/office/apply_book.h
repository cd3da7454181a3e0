#pragma once
// What the reader targets share: the file is read as the import reads it,
// its rows handed on in bands (small ones here, so that every file takes the
// band path) to a fresh workbook, which must then pass its own consistency
// check.
#include "grid/core/workbook.h"
#include "grid/io/office/office_book.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace fuzz {

template <typename Reader>
int readAndApply(Reader read, const uint8_t *data, size_t size)
{
    grid::office::Book book;
    grid::office::WorkbookImport import(3);
    std::string error;
    if (!read(std::span<const uint8_t>(data, size), book, error, &import))
        return 0;
    grid::Workbook wb;
    import.finish(book, wb);
    if (!wb.check().empty())
        __builtin_trap();
    return 0;
}

} // namespace fuzz
