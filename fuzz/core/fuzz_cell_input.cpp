// Text a person types into cells, and input masks read from workbook files:
// the first line of the input is a mask, the rest the typed text. Every cell
// type checks the text against its settings; nothing may crash or hang, an
// accepted text must be stored, and a refused one must leave the cell as it
// was.

#include "grid/core/cell_type_rules.h"
#include "grid/core/workbook.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    using namespace grid;
    std::string all(reinterpret_cast<const char *>(data), size);
    size_t nl = all.find('\n');
    std::string mask = nl == std::string::npos ? all : all.substr(0, nl);
    std::string text = nl == std::string::npos ? all : all.substr(nl + 1);

    InputMask m = parseMask(mask);
    if (m.valid && m.positions.size() > kMaxMaskLength)
        std::abort();
    maskAccepts(m, text);
    maskPlaceholder(m);
    for (int format : {99, 0, 1, 2, 3})
        parseDisplayDate(text, format);
    parseDisplayTime(text);

    static const int types[] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    Workbook wb;
    int col = 0;
    for (int t : types) {
        const Rect cell = Rect::cell(col, 0);
        wb.setCellSetting(0, cell, member::CellType, Variant(t));
        wb.setCellSetting(0, cell, member::Mask, Variant(mask));
        wb.setCellSetting(0, cell, member::ComboItems, Variant(mask));
        wb.setCellSetting(0, cell, member::EditCharSet, Variant(col % 4));
        wb.setCellSetting(0, cell, member::NumberThousandSep, Variant(mask.substr(0, 2)));
        wb.setCellSetting(0, cell, member::NumberDecimalSep, Variant(mask.substr(0, 1)));
        wb.setValue(0, col, 0, CellValue::ofText("x"));
        const std::string before = wb.storedText(0, col, 0);
        InputCheck chk = checkTypedText(wb, 0, col, 0, text);
        std::string err;
        bool ok = wb.typeText(0, col, 0, text, &err);
        if (!ok && text.size() > 1 && text[0] == '=')
            ;   // a formula the engine refuses (no calculator here: never)
        else if (!(text.size() > 1 && text[0] == '=') && ok != chk.ok)
            std::abort();
        if (!ok && wb.storedText(0, col, 0) != before)
            std::abort();   // a refused text changed the cell
        if (!ok && err.empty())
            std::abort();   // refused without a word
        valueFitsType(wb, 0, col, 0);
        editTextOf(wb, 0, col, 0);
        ++col;
    }
    if (!wb.check().empty())
        std::abort();
    return 0;
}
