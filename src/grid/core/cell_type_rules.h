#pragma once
// What each cell type accepts from a person and what it can hold.
//
// - checkTypedText: a text typed (or pasted) into a cell, checked against the
//   cell's type and its settings and turned into the value to store, or
//   refused with a Russian message. Workbook::typeText applies it.
// - valueFitsType: whether the value a cell holds now is one its type can
//   hold. Values written by programs or read from files are never dropped or
//   changed when they do not fit; the grid shows them marked as invalid.
// - Input masks of masked cells (type 4), see parseMask.

#include "grid/core/cell_format.h"
#include "grid/core/variant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace grid {

class Workbook;

// --- input masks ------------------------------------------------------------------
// Grammar, one position of the text per mask character:
//   #   a digit 0-9
//   @   a letter (Latin or Cyrillic)
//   ?   any character
//   \x  the character x itself (so "\#" is a literal #)
//   any other character stands for itself (a literal the editor fills in).
// A text fits the mask when it has exactly one character per position and
// each character fits its position. Masks longer than kMaxMaskLength
// positions, or ending in a lone "\", are not valid masks.
inline constexpr size_t kMaxMaskLength = 256;

struct MaskSlot {
    enum Kind : uint8_t { Literal, Digit, Letter, Any };
    Kind kind = Literal;
    char32_t ch = 0;   // the literal character
};

struct InputMask {
    std::vector<MaskSlot> positions;
    bool valid = true;
    std::string error;   // why the mask is not valid (Russian)
    bool empty() const { return positions.empty(); }
};

InputMask parseMask(std::string_view mask);
bool maskSlotAccepts(const MaskSlot &slot, char32_t ch);
// The whole text fits the mask.
bool maskAccepts(const InputMask &mask, std::string_view utf8);
// What an empty masked field shows: literals in place, '_' in every
// position the user fills.
std::string maskPlaceholder(const InputMask &mask);

// --- UTF-8 helpers -----------------------------------------------------------------
// Invalid bytes become U+FFFD.
std::u32string decodeUtf8(std::string_view s);
std::string encodeUtf8(std::u32string_view s);
bool isLetter(char32_t ch);   // Latin or Cyrillic letter
bool isDigit(char32_t ch);
// Whether the allowed-characters setting of an edit cell (156) lets the
// character in: 0 and 4 any, 1 letters and space, 2 letters, digits, point,
// comma, space and minus, 3 digits, point and minus.
bool editCharAllowed(int charSet, char32_t ch);

// --- drop-down lists and check boxes ---------------------------------------------
// Items of a list cell (member 148: items separated by tabs).
std::vector<std::string> comboItems(std::string_view tabSeparated);
// The state of a check box cell from its text: 0 unchecked, 1 checked,
// 2 the third state ("2"); -1 when the text is none of them.
int checkBoxState(std::string_view text);

// --- the settings of a cell that shape its text -----------------------------------
NumberStyle numberStyleOf(const Workbook &wb, int s, int c, int r);
DateStyle dateStyleOf(const Workbook &wb, int s, int c, int r);
TimeStyle timeStyleOf(const Workbook &wb, int s, int c, int r);
// A number as a person types it into a cell of a number type: what the cell
// displays reads back ("1 234,50 ₽", "(12,5%)", "1,5–"), and so does a plain
// number with either decimal point. A percent cell takes the percent number
// with or without "%" and gives the fraction it keeps ("12,5" -> 0.125).
std::optional<double> parseTypedNumber(std::string_view text, const NumberStyle &style, const NumberLocale &loc);

// The value a cell of `type` keeps for a variant written by a program
// through the stored value or the displayed text (both convert alike): date
// cells keep "mmddyyyy" (a display date in `dateFormat` is read), time cells
// "hhnnss", booleans "True"/"False" or "1"/"0" by the type, number cells
// numbers where the text reads as one (a percent cell's text as the
// fraction it holds). `buf` holds the text the result points into.
CellValue convertForCell(int type, const Variant &v, const NumberLocale &loc, int dateFormat, std::string &buf);

// The horizontal alignment a cell shows (168: 0 left, 1 right, 2 centre):
// the one set on the cell, its row, column or sheet; numbers of the number
// types stand at the right when none is set.
int effectiveHAlign(const Workbook &wb, int s, int c, int r);

// --- typed text -------------------------------------------------------------------
struct InputCheck {
    bool ok = true;
    Variant value;         // what to store (through the stored value, 195)
    int listIndex = -2;    // list cells: the choice to set (-1 none); -2 leave it
    std::string error;     // why it was refused (Russian)
};
// The text a person typed into the cell (not a formula), checked and
// converted by the cell's type and settings. An empty text clears the cell.
InputCheck checkTypedText(const Workbook &wb, int s, int c, int r, std::string_view text);

// The text an editor of the cell starts with: the displayed text, except
// that numbers of the number types show all their digits ("1234,5678"
// rather than "1 234,57 ₽"), so that editing loses nothing; a percent cell
// starts from its percent number ("12,5" for 0.125).
std::string editTextOf(const Workbook &wb, int s, int c, int r);

// Whether the cell's current value is one its type can hold: a date or time
// within its limits, a number within its limits, a list entry of a list that
// is not editable, a text that fits the mask, the maximum length and the
// allowed characters, a check box state. Empty cells, formula errors and
// types without rules always fit.
bool valueFitsType(const Workbook &wb, int s, int c, int r);

// Minimum and maximum of a number-like cell (types 12..15); `set` is false
// for other types and for crossed limits, which limit nothing.
struct NumberLimits {
    bool set = false;
    double lo = 0, hi = 0;
};
NumberLimits limitsOf(const Workbook &wb, int s, int c, int r, int type);

} // namespace grid
