#pragma once
// Helpers shared by the property panels: the two list-row routines, and the
// conversions between a row's value and the value of the grid member it
// shows. A panel's row table names one conversion per row; reading a row
// from the grid and writing it back go through it.

#include "grid/core/variant.h"
#include "tarnwick/panels/inspector_rows.h"

#include <QVariant>

#include <optional>

namespace tarnwick {

class InspectorRow;

// The position of the row's value among its list items, letters compared
// without regard to case; a null value reads as the empty text (and so finds
// an empty item). -1 when no item matches.
int GetComboRowIndex(const InspectorRow &row);
// Makes the item at `index` the row's value; an index outside the items
// leaves the row with no item chosen.
void SetComboRowIndex(InspectorRow &row, int index);

struct Conversion {
    // The member's value as the row shows it. A value the row cannot show
    // (a list value without an item, a date of another form) gives null.
    QVariant (*toRow)(const InspectorRow &row, const grid::Variant &value);
    // The row's value as the member takes it; empty when nothing is to be
    // written. Raises ss::EConvertError when the value does not convert.
    std::optional<grid::Variant> (*toGrid)(const InspectorRow &row);
};

namespace conv {
extern const Conversion AsIs;          // text both ways
extern const Conversion Check;         // check state <-> boolean
extern const Conversion List;          // item i <-> value i, or the row's value table
extern const Conversion Int16;         // whole number, 16-bit
extern const Conversion Int32;         // whole number, 32-bit
extern const Conversion NumberVariant; // a number, or a text read as a number
extern const Conversion NumberText;    // the row's text read as a number
extern const Conversion Color;         // colour number
extern const Conversion Character;     // one character <-> its 8-bit code, empty <-> 0
extern const Conversion Date;          // date <-> "mmddyyyy"
extern const Conversion Time;          // time <-> "hhnnss"
extern const Conversion ListText;      // one item per line <-> items separated by tabs
extern const Conversion YearFormat;    // "YY" / "YYYY" <-> false / true
extern const Conversion NoteIndicator; // checked for 0 and 1; writes 0 checked, 2 not
} // namespace conv

// Messages of values that do not convert.
inline constexpr const char *SInvalidInteger = "'%s' не является правильным целым числом";
inline constexpr const char *SInvalidNumber = "'%s' не является правильным числом";
inline constexpr const char *SIntegerRange = "Значение %s вне допустимого диапазона";
inline constexpr const char *SNoColor = "Цвет не выбран";
inline constexpr const char *SInvalidCharacter = "Символ '%s' нельзя использовать";

} // namespace tarnwick
