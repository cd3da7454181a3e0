#pragma once
// The built-in functions: one table of name, argument counts,
// implementation and the codes the office files call the function by. The
// parser checks names and argument counts against it; the evaluator calls
// the implementation with lazy access to the arguments; the .xls and .xlsx
// formats read and write calls by it. Functions of those files that the
// engine does not compute are in the table too, without an implementation:
// formulas calling them are kept with the results the files carry.

#include "grid/calc/value.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace grid::calc {

class Call;
struct Operand;
// Gives a value or, for IF, CHOOSE, INDEX, OFFSET and the like, a reference.
using FunctionImpl = Operand (*)(Call &call);

// How the office files call a function.
enum class OfficeKind : uint8_t {
    Builtin,         // .xls: its function number; .xlsx: its name
    Newer,           // .xls: a hidden function name "_xlfn.NAME" (function number 255); .xlsx: its name
    NewerPrefixed,   // .xls as Newer; .xlsx: "_xlfn.NAME"
    AddIn,           // .xls: an external name of the add-in functions (function number 255); .xlsx: its name
};

struct OfficeCode {
    OfficeKind kind = OfficeKind::Builtin;
    int16_t number = -1;     // .xls function number (Builtin)
    int8_t fixedArgs = -1;   // its argument count when the file fixes it, -1 when the call carries it
};

constexpr OfficeCode biff(int16_t number, int8_t fixedArgs = -1) { return {OfficeKind::Builtin, number, fixedArgs}; }
constexpr OfficeCode newer() { return {OfficeKind::Newer, -1, -1}; }
constexpr OfficeCode newerPrefixed() { return {OfficeKind::NewerPrefixed, -1, -1}; }
constexpr OfficeCode addIn() { return {OfficeKind::AddIn, -1, -1}; }

struct FunctionDef {
    std::string_view name;     // upper case, as printed
    uint8_t minArgs;
    uint8_t maxArgs;           // kVariadic: up to 255
    FunctionImpl impl;         // nullptr: known to the office files only
    OfficeCode office;
    bool isVolatile = false;   // result changes without any input changing
};

constexpr uint8_t kVariadic = 255;

std::span<const FunctionDef> functionTable();
// Index into functionTable() of a name in any letter case; -1 when unknown.
// Entries without an implementation are found too.
int findFunction(std::string_view name);

} // namespace grid::calc
