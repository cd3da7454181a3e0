#pragma once
// Office Open XML workbooks (.xlsx): a zip package of XML parts. The writer
// produces the parts itself (every double is written in its shortest exact
// form, which the common C writer library does not do: it rounds to 16
// digits); the reader takes the package apart with minizip and the parts with
// pugixml. Both carry the same as the .xls format.

#include "grid/io/office/office_book.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace grid::office {

inline constexpr int kXlsxMaxRows = 1048576;
inline constexpr int kXlsxMaxCols = 16384;

// The cells come from `cells` (the book's own without it).
bool writeXlsx(const Book &book, const CellSource &cells, std::vector<uint8_t> &out, std::string &error);
bool writeXlsx(const Book &book, std::vector<uint8_t> &out, std::string &error);
// With a sink, the cells and sheets go to it as they are read (as readXls).
bool readXlsx(std::span<const uint8_t> file, Book &book, std::string &error, SheetSink *sink = nullptr);

} // namespace grid::office
