#pragma once
// Excel 97-2003 workbooks (BIFF8 records in a compound file), written and read
// by our own code; the reader also reads Excel 5.0 and 95 workbooks (BIFF5,
// BIFF7) with their 8-bit texts in the workbook's code page, and a bare
// record stream without the compound file. What travels: sheets and their
// names, numbers (exactly, as IEEE doubles), texts (shared strings, Unicode),
// booleans, errors, formulas (as formula tokens where the token set
// expresses them, with their cached results; otherwise as the value), fonts,
// fill colours, borders, alignment, word wrap, number formats of the
// number-like cell types, merged areas, column widths and row heights,
// hidden columns and rows, frozen panes.

#include "grid/io/office/office_book.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace grid::office {

inline constexpr int kXlsMaxRows = 65536;
inline constexpr int kXlsMaxCols = 256;

// False (and nothing in `out`) when a sheet does not fit the format. The
// cells come from `cells` (the book's own without it).
bool writeXls(const Book &book, const CellSource &cells, std::vector<uint8_t> &out, std::string &error);
bool writeXls(const Book &book, std::vector<uint8_t> &out, std::string &error);
// The same file written straight to `path` (atomically: a temporary sibling
// renamed over it), the workbook stream a piece at a time as it is produced.
bool writeXlsFile(const Book &book, const CellSource &cells, const std::string &path, std::string &error);
// False with a message when the bytes are not a BIFF5 or BIFF8 workbook (a
// .xlsx, BIFF4 and older, an encrypted file: kXlsEncrypted) or are damaged;
// `book` is then unspecified. Charts, macros, drawings and other records are
// skipped. With a sink, the cells and sheets go to it as they are read and
// `book` keeps only the looks, the names and the sheets' names.
bool readXls(std::span<const uint8_t> file, Book &book, std::string &error, SheetSink *sink = nullptr);
// The error of readXls for a password-protected (encrypted) workbook.
inline constexpr const char *kXlsEncrypted = "книга защищена паролем";

} // namespace grid::office
