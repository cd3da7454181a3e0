// The Excel 5.0/95 (BIFF5, BIFF7) reader on a bare record stream, so that
// mutations reach the records and their 8-bit texts rather than the compound
// file around them (fuzz_xls covers that), and the model it gives applied to
// a workbook. The same bytes are also decoded as BIFF5 formula tokens.
#include "apply_book.h"
#include "grid/io/office/codepage.h"
#include "grid/io/office/xls.h"
#include "grid/io/office/xls_formula.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const grid::office::CodePageDecoder cp1251(1251);
    const grid::office::Biff5Tokens tokens{[](std::string_view b) { return cp1251.decode(b); }};
    static const std::vector<std::string> sheets = {"Отчёт", "Данные"};
    static const std::vector<std::string> names = {"Итог", ""};
    std::string text;
    grid::office::decodeXlsFormula(std::span<const uint8_t>(data, std::min<size_t>(size, 1024)), {}, sheets, text,
                                   &names, 3, 2, nullptr, &tokens);

    return fuzz::readAndApply(grid::office::readXls, data, size);
}
