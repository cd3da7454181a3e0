#pragma once
// What each cell type code is, in one table: every part that treats a cell by
// its type (the model, the painters and editors of the screen, the office
// files, the object model, the designer's panels) asks this table instead of
// keeping its own list of codes.
//
// The columns mean different things on purpose: a date cell holds a number
// (a serial day) but has no number format and stands at the left; a time
// cell has spin buttons like the number types but no number format.

#include "grid/core/cell_types.h"

namespace grid {

struct CellTypeTraits {
    int code = -1;
    const char *name = "";         // the type's Russian name
    // The value is shown through a number style (decimals, negative form,
    // currency sign, percent, exponent), typed as a number, limited by a
    // minimum and maximum and kept in the cell as a number; such a text does
    // not run into empty neighbours. Types 12..15.
    bool numberFormat = false;
    // The value is a number, whatever text stands in the cell: the number
    // types, dates (serial days) and times (fractions of a day). Files that
    // keep numbers apart from texts write such cells as numbers.
    bool numberValue = false;
    // A person types text into the cell (static text, buttons, pictures and
    // check boxes are not typed into; check boxes toggle).
    bool typedText = true;
    bool dropDown = false;         // a drop-down button: lists, dates
    bool spinButtons = false;      // spin buttons where the sheet shows them
    int defaultHAlign = 0;         // without an alignment set: 0 left, 1 right
    // Booleans written into the cell become "True" / "False" rather than
    // "1" / "0".
    bool wordBooleans = false;
};

namespace detail {
inline constexpr CellTypeTraits kUnknownCellType{};
inline constexpr CellTypeTraits kCellTypeTraits[] = {
    {.code = celltype::Date, .name = "Дата", .numberValue = true, .dropDown = true},
    {.code = celltype::Edit, .name = "Поле ввода", .wordBooleans = true},
    {.code = 2},
    {.code = 3},
    {.code = celltype::Mask, .name = "Поле ввода по маске"},
    {.code = celltype::StaticText, .name = "Статическое поле", .typedText = false, .wordBooleans = true},
    {.code = celltype::Time, .name = "Время", .numberValue = true, .spinButtons = true},
    {.code = celltype::Button, .name = "Кнопка", .typedText = false},
    {.code = celltype::ComboBox, .name = "Список", .dropDown = true},
    {.code = celltype::Picture, .name = "Рисунок", .typedText = false},
    {.code = celltype::CheckBox, .name = "Флажок", .typedText = false},
    {.code = celltype::OwnerDrawn, .name = "Специальная отрисовка"},
    {.code = celltype::Currency, .name = "Валюта", .numberFormat = true, .numberValue = true, .spinButtons = true,
     .defaultHAlign = 1},
    {.code = celltype::Number, .name = "Числовое поле", .numberFormat = true, .numberValue = true,
     .spinButtons = true, .defaultHAlign = 1},
    {.code = celltype::Percent, .name = "Процент", .numberFormat = true, .numberValue = true, .spinButtons = true,
     .defaultHAlign = 1},
    {.code = celltype::Scientific, .name = "Научный", .numberFormat = true, .numberValue = true,
     .spinButtons = true, .defaultHAlign = 1},
};
} // namespace detail

// The row of a type code; codes without a type of their own (2, 3, anything
// outside 0..15) get a plain row that takes typed text and nothing else.
constexpr const CellTypeTraits &cellTypeTraits(int code)
{
    constexpr int n = int(sizeof(detail::kCellTypeTraits) / sizeof(detail::kCellTypeTraits[0]));
    return code >= 0 && code < n ? detail::kCellTypeTraits[code] : detail::kUnknownCellType;
}

// Each row sits at the index of its code.
static_assert([] {
    for (int i = 0; i < int(sizeof(detail::kCellTypeTraits) / sizeof(detail::kCellTypeTraits[0])); ++i)
        if (detail::kCellTypeTraits[i].code != i)
            return false;
    return true;
}());

} // namespace grid
