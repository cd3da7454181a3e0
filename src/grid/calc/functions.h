#pragma once
// The built-in functions: one table of name, argument counts and
// implementation. The parser checks names and argument counts against it;
// the evaluator calls the implementation with lazy access to the arguments.

#include "grid/calc/value.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace grid::calc {

class Call;
struct Operand;
// Gives a value or, for IF, CHOOSE and INDEX, a reference.
using FunctionImpl = Operand (*)(Call &call);

struct FunctionDef {
    std::string_view name;     // upper case, as printed
    uint8_t minArgs;
    uint8_t maxArgs;           // kVariadic: up to 255
    FunctionImpl impl;
    bool isVolatile = false;   // result changes without any input changing
};

constexpr uint8_t kVariadic = 255;

std::span<const FunctionDef> functionTable();
// Index into functionTable() of a name in any letter case; -1 when unknown.
int findFunction(std::string_view name);

} // namespace grid::calc
