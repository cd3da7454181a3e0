#pragma once
// Formulas as BIFF8 formula tokens (the parsed-expression form of the binary
// format) and back, and as .xlsx formula texts. Only what both the engine
// and the token set express is encoded: numbers, strings, booleans, errors,
// cell and area references on the same or another sheet, the arithmetic,
// comparison and text operators, percent, unary signs, parentheses, and
// function calls: by their BIFF8 function number, or for the functions
// without one (newer functions, add-in functions, names the engine does not
// know) through a name. Anything else makes encode return false, and the
// cell is written with its value only.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace grid::office {

// `text` is the formula without "=", `sheetNames` the workbook's sheets (for
// references to other sheets, which go through the EXTERNSHEET table whose
// entries are one per sheet in sheet order).
// `names`: the defined names written as NAME records, in their order;
// formulas using other names are refused.
using NameList = std::vector<std::pair<std::string, std::string>>;

// The names that .xls formulas call functions without a function number
// by: newer functions by hidden function NAME records ("_xlfn.SUMIFS")
// that follow the defined names, add-in functions (and names nobody knows)
// by the external names of the add-in functions' SUPBOOK, whose EXTERNSHEET
// entry follows those of the sheets. The writer gathers them from every
// formula before it writes the workbook's globals.
struct XlsCallNames {
    std::vector<std::string> newer;   // "_xlfn.SUMIFS"
    std::vector<std::string> addIn;   // "EDATE"
    // Adds the names the formula text may call functions by (read from the
    // text, so possibly a few more than it calls).
    void collect(std::string_view formula);
};

// `calls`: formulas calling functions by name need it (else they fail).
bool encodeXlsFormula(std::string_view text, int sheet, const std::vector<std::string> &sheetNames,
                      std::vector<uint8_t> &rgce, const NameList *names = nullptr,
                      const XlsCallNames *calls = nullptr);
// The formula of a NAME record: every reference with its sheet.
bool encodeXlsNameFormula(std::string_view text, const std::vector<std::string> &sheetNames,
                          std::vector<uint8_t> &rgce, const NameList &names, const XlsCallNames *calls = nullptr);
// A formula (without "=") as the .xlsx formula text: newer functions with
// their "_xlfn." prefix; false for what the format cannot hold (references
// beyond its sheet size, names that are not among `names`).
bool xlsxFormulaText(std::string_view text, const std::vector<std::string> &sheetNames, const NameList &names,
                     std::string &out);
// Formula text without "=" or false when a token is not understood.
// `externSheets` maps EXTERNSHEET indexes to sheet indexes (-1 unknown).
// `names`: the names of the NAME records in their order ("" for one that
// cannot be used; function NAME records give the function's name).
// `row`, `col`: the cell, for the relative references of shared formulas
// (-1 when there is none). `externNames`: per EXTERNSHEET entry the add-in
// function names of its SUPBOOK (empty for the others). A call by name
// keeps the name as the file spells it.
// Tokens of BIFF5 and BIFF7 workbooks (Excel 5.0 and 95) differ in the size
// of references and names, name their sheets directly in 3D references, and
// hold 8-bit strings in the workbook's code page (`decode8` turns them into
// UTF-8). Pass one to decode such tokens.
struct Biff5Tokens {
    std::function<std::string(std::string_view)> decode8;
};
bool decodeXlsFormula(std::span<const uint8_t> rgce, const std::vector<int> &externSheets,
                      const std::vector<std::string> &sheetNames, std::string &text,
                      const std::vector<std::string> *names = nullptr, int row = -1, int col = -1,
                      const std::vector<std::vector<std::string>> *externNames = nullptr,
                      const Biff5Tokens *biff5 = nullptr);

// The formula (without "=") as it reads in a cell `rows` rows down and
// `cols` columns right: relative references move, absolute ones stay. False
// when a reference would leave the sheet or the text does not parse (and
// always without the formula engine).
bool shiftFormula(std::string_view text, int rows, int cols, const std::vector<std::string> &sheetNames,
                  std::string &out);

// A workbook name and its value as an office defined name (`out`: the
// formula without "="): formulas whose references all name their sheet,
// and texts that are not formulas (as a string constant). False for names
// the office formats cannot hold and for formulas that depend on the sheet
// of the cell using them (and always without the formula engine).
bool definedNameFormula(std::string_view name, std::string_view value, const std::vector<std::string> &sheetNames,
                        std::string &out);

} // namespace grid::office
