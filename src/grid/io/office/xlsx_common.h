#pragma once
// Pieces shared by the .xlsx writer and reader.

#include <string>
#include <string_view>

namespace grid::office::xlsx {

inline constexpr const char *kBorderStyles[] = {"none",         "thin",       "medium",        "dashed",
                                                "dotted",       "thick",      "double",        "hair",
                                                "mediumDashed", "dashDot",    "mediumDashDot", "dashDotDot",
                                                "mediumDashDotDot", "slantDashDot"};

// "AA12" for 0-based column and row.
std::string cellRef(int col, int row);
// The same appended, without a string of its own, or written at `p`
// (at most 24 characters; returns the end).
void appendCellRef(std::string &out, int col, int row);
char *putCellRef(char *p, int col, int row);
// A number's shortest exact decimal text, as formatInvariant gives it
// (the common short decimals without the general conversion); written at
// `p`, at most kMaxNumberText characters.
inline constexpr size_t kMaxNumberText = 32;
void appendNumber(std::string &out, double d);
char *putNumber(char *p, double d);
// Parses "AA12" into 0-based column and row; false when it is none.
bool parseCellRef(std::string_view ref, int &col, int &row);

// Text for XML element content or attribute values: markup characters as
// entities, characters that XML 1.0 cannot carry as _xHHHH_ (and a literal
// "_x" escaped the same way so that it reads back unchanged).
void appendEscaped(std::string &out, std::string_view text, bool attribute);
std::string unescapeOoxml(std::string_view text);

} // namespace grid::office::xlsx
