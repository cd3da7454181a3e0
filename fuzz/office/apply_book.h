#pragma once
// What the reader targets share: a model read without error is applied to a
// fresh workbook, which must then pass its own consistency check.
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
    std::string error;
    if (!read(std::span<const uint8_t>(data, size), book, error))
        return 0;
    grid::Workbook wb;
    grid::office::applyBook(wb, book);
    if (!wb.check().empty())
        __builtin_trap();
    return 0;
}

} // namespace fuzz
