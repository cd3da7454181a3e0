#pragma once
// Small value types shared by the workbook model, the formula engine and the
// file formats. Coordinates here are 0-based (sheet, column, row); only the
// dispatch interface of GridControl counts from 1.
//
// Units (chosen so that they travel to and from office files without loss):
//   column width  - characters of the default font's digit width (the usual
//                   office convention; 8.43 is a default column)
//   row height    - points (1/72 inch; 12.75 is a default row)
//   margins       - twips (1/1440 inch), as the print settings carry them
//   font size     - points
//   colours       - 32-bit colour numbers 0x00BBGGRR; -1 stands for "none"

#include <cstdint>
#include <string>
#include <string_view>

namespace grid {

// Cell type codes of the grid (member 18).
namespace celltype {
inline constexpr int Date = 0;
inline constexpr int Edit = 1;
inline constexpr int Mask = 4;
inline constexpr int StaticText = 5;
inline constexpr int Time = 6;
inline constexpr int Button = 7;
inline constexpr int ComboBox = 8;
inline constexpr int Picture = 9;
inline constexpr int CheckBox = 10;
inline constexpr int OwnerDrawn = 11;
inline constexpr int Currency = 12;
inline constexpr int Number = 13;
inline constexpr int Percent = 14;
inline constexpr int Scientific = 15;
} // namespace celltype

// Border sides as the border members take them; Outline is the outer edge of
// a block (it sets the sides of the block's perimeter cells).
namespace border {
inline constexpr int Left = 1;
inline constexpr int Right = 2;
inline constexpr int Top = 4;
inline constexpr int Bottom = 8;
inline constexpr int Outline = 16;
} // namespace border

// Hard limits of a sheet. Cells are stored sparsely, so the limits cost
// nothing; they keep coordinates inside 32-bit arithmetic.
inline constexpr int kMaxColumns = 1 << 20;   // 1,048,576 columns
inline constexpr int kMaxRows = 1 << 28;      // 268,435,456 rows
inline constexpr int kMaxSheets = 4096;

// An inclusive rectangle of cells. For the area-taking calls of Workbook a
// column value of -1 in col1 means "all columns" (whole rows) and a row value
// of -1 in row1 means "all rows" (whole columns).
struct Rect {
    int col1 = 0, row1 = 0, col2 = -1, row2 = -1;

    static Rect cell(int c, int r) { return {c, r, c, r}; }
    static Rect columns(int c1, int c2) { return {c1, -1, c2, -1}; }
    static Rect rows(int r1, int r2) { return {-1, r1, -1, r2}; }
    static Rect wholeSheet() { return {-1, -1, -1, -1}; }

    bool allColumns() const { return col1 < 0; }
    bool allRows() const { return row1 < 0; }
    bool empty() const { return (!allColumns() && col2 < col1) || (!allRows() && row2 < row1); }
    bool contains(int c, int r) const
    {
        return (allColumns() || (c >= col1 && c <= col2)) && (allRows() || (r >= row1 && r <= row2));
    }
    int width() const { return col2 - col1 + 1; }
    int height() const { return row2 - row1 + 1; }
    bool operator==(const Rect &) const = default;
};

// What a cell holds. Errors carry their text ("#REF!", "#DIV/0!"); booleans
// carry 0 or 1 in `number`.
enum class ValueKind : uint8_t { Empty = 0, Number = 1, Text = 2, Bool = 3, Error = 4 };

// A cell's value as the model hands it out. `text` points into the workbook's
// storage and stays valid until the next change of the workbook.
struct CellValue {
    ValueKind kind = ValueKind::Empty;
    double number = 0.0;
    std::string_view text;

    static CellValue ofNumber(double v) { return {ValueKind::Number, v, {}}; }
    static CellValue ofText(std::string_view t) { return {ValueKind::Text, 0.0, t}; }
    static CellValue ofBool(bool b) { return {ValueKind::Bool, b ? 1.0 : 0.0, {}}; }
    static CellValue ofError(std::string_view t) { return {ValueKind::Error, 0.0, t}; }

    bool isEmpty() const { return kind == ValueKind::Empty; }
    bool operator==(const CellValue &o) const
    {
        return kind == o.kind && (kind == ValueKind::Text || kind == ValueKind::Error
                                      ? text == o.text
                                      : kind == ValueKind::Empty || number == o.number);
    }
};

// One side of a cell's border.
struct BorderLine {
    int style = 0;          // 0: no line; other codes as the designer's line-style list gives them
    uint32_t color = 0;
    bool operator==(const BorderLine &) const = default;
};

} // namespace grid
