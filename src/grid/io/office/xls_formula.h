#pragma once
// Formulas as BIFF8 formula tokens (the parsed-expression form of the binary
// format) and back. Only what both the engine and the token set express is
// encoded: numbers, strings, booleans, errors, cell and area references on the
// same or another sheet, the arithmetic, comparison and text operators,
// percent, unary signs, parentheses and the built-in functions that have a
// BIFF8 function number. Anything else makes encode return false, and the
// cell is written with its value only.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace grid::office {

// `text` is the formula without "=", `sheetNames` the workbook's sheets (for
// references to other sheets, which go through the EXTERNSHEET table whose
// entries are one per sheet in sheet order).
bool encodeXlsFormula(std::string_view text, int sheet, const std::vector<std::string> &sheetNames,
                      std::vector<uint8_t> &rgce);
// Formula text without "=" or false when a token is not understood.
// `externSheets` maps EXTERNSHEET indexes to sheet indexes (-1 unknown).
bool decodeXlsFormula(std::span<const uint8_t> rgce, const std::vector<int> &externSheets,
                      const std::vector<std::string> &sheetNames, std::string &text);

} // namespace grid::office
