#pragma once
// A workbook in memory with a formula engine on it, addressed in A1 terms:
// book.set("B2", "=A1*2") types a formula, book.get("B2") reads what the
// cell shows. Every change is reported to the engine the way the workbook
// does it.

#include "grid/calc/engine.h"
#include "grid/calc/memory_context.h"
#include "grid/calc/reference.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <utility>

namespace grid::calc::testing {

inline std::pair<int32_t, int32_t> addr(std::string_view a)
{
    size_t i = 0;
    while (i < a.size() && std::isalpha(static_cast<unsigned char>(a[i])))
        ++i;
    int32_t col = 0;
    EXPECT_TRUE(parseColumnName(a.substr(0, i), col)) << a;
    const int32_t row = std::stoi(std::string(a.substr(i))) - 1;
    return {col, row};
}

// 15 March 2024, 13:30 (serial 45366.5625): the clock of every test.
constexpr double kTestNow = 45366.5625;

inline EngineOptions testOptions()
{
    EngineOptions o;
    o.locale = Locale::plain();
    o.clock = [] { return kTestNow; };
    return o;
}

struct Book {
    MemoryContext ctx;
    Engine engine{ctx, testOptions()};

    Book() = default;
    explicit Book(EngineOptions options) : engine(ctx, std::move(options)) {}

    // Content as a user types it: "=..." a formula, a number, TRUE/FALSE,
    // anything else a text; "" empties the cell.
    void set(std::string_view a, std::string_view content, int sheet = 0)
    {
        const auto [col, row] = addr(a);
        if (content.empty()) {
            ctx.clearCell(sheet, col, row);
        } else if (content[0] == '=') {
            std::string stored, error;
            ASSERT_TRUE(engine.normalize(sheet, content, stored, error)) << content << ": " << error;
            ctx.setFormula(sheet, col, row, stored);
        } else if (content == "TRUE" || content == "FALSE") {
            ctx.setValue(sheet, col, row, Value::boolean(content == "TRUE"));
        } else {
            char *end = nullptr;
            const std::string s(content);
            const double v = std::strtod(s.c_str(), &end);
            if (end && *end == 0)
                ctx.setValue(sheet, col, row, Value::number(v));
            else
                ctx.setValue(sheet, col, row, Value::text(s));
        }
        engine.cellChanged(sheet, col, row);
    }

    Value get(std::string_view a, int sheet = 0) const
    {
        const auto [col, row] = addr(a);
        return ctx.shown(sheet, col, row);
    }

    double num(std::string_view a, int sheet = 0) const
    {
        const Value v = get(a, sheet);
        EXPECT_TRUE(v.isNumber()) << a << " holds " << v.debugString();
        return v.asNumber();
    }

    std::string formula(std::string_view a, int sheet = 0) const
    {
        const auto [col, row] = addr(a);
        return ctx.formulaText(sheet, col, row);
    }

    // Evaluates a formula as if it stood in the given cell.
    Value eval(std::string_view f, std::string_view at = "Z100", int sheet = 0)
    {
        const auto [col, row] = addr(at);
        return engine.evaluate(sheet, col, row, f);
    }
};

inline Value N(double v) { return Value::number(v); }
inline Value T(std::string s) { return Value::text(std::move(s)); }
inline Value B(bool b) { return Value::boolean(b); }
inline Value E(ErrorCode e) { return Value::error(e); }

// Values equal, numbers within a relative tolerance of 1e-12.
inline ::testing::AssertionResult sameValue(const Value &got, const Value &want)
{
    if (got.isNumber() && want.isNumber()) {
        const double a = got.asNumber(), b = want.asNumber();
        const double tol = 1e-12 * std::max({1.0, std::abs(a), std::abs(b)});
        if (std::abs(a - b) <= tol)
            return ::testing::AssertionSuccess();
    } else if (got == want) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << got.debugString() << ", want " << want.debugString();
}

} // namespace grid::calc::testing
