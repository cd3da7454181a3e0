#pragma once
// Reading formula texts into trees and printing trees back as the one
// stored form.
//
// The stored form begins with "=", has no spaces outside strings, writes
// function names, cell references and error literals in upper case, separates
// arguments with "," (";" is accepted on input), writes numbers with "." and
// as the shortest text that reads back exactly, quotes sheet names only when
// they need it, and keeps the user's parentheses, named-variable spelling and
// $ signs.

#include "grid/calc/ast.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace grid::calc {

// Sheet names as formulas see them.
class SheetLookup {
public:
    virtual ~SheetLookup() = default;
    // 0-based index of a sheet by name, letters compared without regard to
    // case; -1 when there is none.
    virtual int findSheet(std::string_view name) const = 0;
    virtual std::string sheetName(int sheet) const = 0;
};

constexpr size_t kMaxFormulaLength = 8192;   // characters of formula text
constexpr int kMaxNesting = 64;              // parentheses and function calls
constexpr int kMaxTreeDepth = 256;           // depth of the parsed tree

struct ParseError {
    size_t position = 0;       // 0-based character offset in the text
    std::string message;       // Russian, for the user
    bool unknownSheet = false; // the text names a sheet that does not exist
    // "Ошибка в формуле (позиция N): message"
    std::string describe() const;
};

// Parses a formula with or without its leading "=". Unknown functions and
// unknown names are accepted (they evaluate to #NAME?); unknown sheets,
// wrong argument counts of known functions and syntax errors are not.
bool parseFormula(std::string_view text, const SheetLookup &sheets, Formula &out,
                  ParseError &error);

// The stored form of a parsed formula.
std::string printFormula(const Formula &f, const SheetLookup &sheets);

} // namespace grid::calc
