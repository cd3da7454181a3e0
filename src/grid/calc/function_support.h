#pragma once
// What the files of built-in functions share: result helpers, the walk over
// the numbers of the arguments, criteria ("<5", "a*"), ordered line
// lookups and date arguments. Internal to the formula engine.

#include "grid/calc/convert.h"
#include "grid/calc/evaluator.h"
#include "grid/calc/functions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grid::calc::fn {

inline Value err(ErrorCode e) { return Value::error(e); }
inline Value num(double v) { return numberResult(v); }
// A text result; #VALUE! beyond the longest text a formula may produce.
Value textResult(std::string s);

// A function of one number argument: F of the number, or the argument's error.
template <double (*F)(double)>
Value unaryNumber(Call &c)
{
    auto x = c.number(0);
    if (!x)
        return c.failure();
    return num(F(*x));
}

// Visits the numbers of all arguments the way SUM does: in references only
// numbers count (texts, booleans and empty cells are skipped, errors stop
// everything); typed arguments count when they convert (TRUE is 1, "3" is
// 3), an omitted argument is 0. With `lenient` (COUNT), errors and texts
// that do not convert are skipped instead. `first` skips leading arguments.
template <typename F>
bool forEachNumber(Call &c, bool lenient, F &&visit, Value &error, size_t first = 0)
{
    for (size_t i = first; i < c.count(); ++i) {
        Operand o = c.operand(i);
        if (o.isRef) {
            bool ok = true;
            c.host().forEachUsed(o.area, [&](int32_t, int32_t, const Value &v) {
                if (v.isNumber()) {
                    visit(v.asNumber());
                } else if (v.isError() && !lenient) {
                    error = v;
                    ok = false;
                    return false;
                }
                return true;
            });
            if (!ok)
                return false;
            continue;
        }
        const Value &v = o.value;
        switch (v.type()) {
        case Value::Type::Number:
        case Value::Type::Bool:
            visit(v.asNumber());
            break;
        case Value::Type::Empty:
            visit(0.0);
            break;
        case Value::Type::Text: {
            double x;
            if (textToNumber(v.asText(), x))
                visit(x);
            else if (!lenient) {
                error = err(ErrorCode::Value);
                return false;
            }
            break;
        }
        case Value::Type::Error:
            if (!lenient) {
                error = v;
                return false;
            }
            break;
        }
    }
    return true;
}

// The numbers of all arguments (as forEachNumber visits them) in a list.
bool collectNumbers(Call &c, std::vector<double> &out, Value &error, size_t first = 0);

// A condition of SUMIF, COUNTIF, the *IFS family and the database
// functions: a comparison ("<5", "<>x"), a value, a blank ("") or a
// wildcard pattern ("a*").
struct Criterion {
    Op cmp = Op::Eq;
    Value target;
    bool wildcard = false;
    // Database criteria: a text without an operator matches the texts that
    // begin with it.
    bool prefix = false;
    uint64_t *budget = nullptr;

    bool matches(const Value &v) const;

private:
    bool order(int c) const;
};

Criterion makeCriterion(const Value &v, uint64_t &budget);

// The area that pairs with `range`: the same shape, starting at the top left
// cell of `given`.
Area pairedArea(const Area &range, const Area &given);

struct LineCell {
    int64_t offset;
    Value value;
};
// The used cells of a one-column (alongRows) or one-row area, in order.
std::vector<LineCell> lineCells(Call &c, const Area &a, bool alongRows);
// Offset of the looked-up value: mode 0 exact (texts without regard to
// case, with wildcards), 1 the last value not above it in ascending data,
// -1 the last value not below it in descending data. -1 when not found.
int64_t lookup(const Value &x, const std::vector<LineCell> &cells, int mode, uint64_t &budget);

// The serial of a date argument (texts that read as dates count); #NUM!
// outside the calendar.
std::optional<double> serialArg(Call &c, size_t i);


// x rounded to `digits` decimal places (negative: tens, hundreds), halves
// away from zero on the decimal value (ROUND, FIXED, DOLLAR).
double roundDecimal(double x, int digits);

// The implementations of the function table, by file.
// functions_criteria.cpp: conditions and database tables
Operand fnSumIfs(Call &); Operand fnAverageIfs(Call &); Operand fnMaxIfs(Call &); Operand fnMinIfs(Call &);
Operand fnCountIfs(Call &); Operand fnDSum(Call &); Operand fnDAverage(Call &); Operand fnDCount(Call &);
Operand fnDCountA(Call &); Operand fnDGet(Call &); Operand fnDMax(Call &); Operand fnDMin(Call &);
Operand fnDProduct(Call &); Operand fnDStdev(Call &); Operand fnDStdevP(Call &); Operand fnDVar(Call &);
Operand fnDVarP(Call &);
// functions_stats.cpp: statistics
Operand fnMedian(Call &); Operand fnMode(Call &); Operand fnLarge(Call &); Operand fnSmall(Call &);
Operand fnRank(Call &); Operand fnStdev(Call &); Operand fnStdevP(Call &); Operand fnVar(Call &);
Operand fnVarP(Call &); Operand fnSumSq(Call &); Operand fnAverageA(Call &); Operand fnMaxA(Call &);
Operand fnMinA(Call &);
// functions_math.cpp: mathematics
Operand fnCeiling(Call &); Operand fnFloor(Call &); Operand fnMRound(Call &); Operand fnOdd(Call &);
Operand fnEven(Call &); Operand fnQuotient(Call &); Operand fnGcd(Call &); Operand fnLcm(Call &);
Operand fnFact(Call &); Operand fnCombin(Call &); Operand fnRand(Call &); Operand fnRandBetween(Call &);
Operand fnLog(Call &); Operand fnSin(Call &); Operand fnCos(Call &); Operand fnTan(Call &);
Operand fnAtan(Call &); Operand fnSinh(Call &); Operand fnCosh(Call &); Operand fnTanh(Call &);
Operand fnRadians(Call &); Operand fnDegrees(Call &); Operand fnAsin(Call &); Operand fnAcos(Call &);
Operand fnAtan2(Call &);
// functions_text.cpp: texts
Operand fnCode(Call &); Operand fnChar(Call &); Operand fnProper(Call &); Operand fnFixed(Call &);
Operand fnDollar(Call &); Operand fnReplace(Call &); Operand fnClean(Call &);
// functions_date.cpp: dates
Operand fnDateValue(Call &); Operand fnTimeValue(Call &); Operand fnEDate(Call &); Operand fnEOMonth(Call &);
Operand fnDateDif(Call &); Operand fnNetworkDays(Call &); Operand fnWorkDay(Call &);
Operand fnYearFrac(Call &);
// functions_lookup.cpp: lookup, references and information
Operand fnLookup(Call &); Operand fnAddress(Call &); Operand fnIndirect(Call &); Operand fnOffset(Call &);
Operand fnRow(Call &); Operand fnColumn(Call &); Operand fnIfs(Call &); Operand fnSwitch(Call &);
Operand fnIsEven(Call &); Operand fnIsOdd(Call &); Operand fnIsLogical(Call &); Operand fnIsRef(Call &);
Operand fnIsNonText(Call &); Operand fnIsErr(Call &); Operand fnN(Call &); Operand fnT(Call &);
Operand fnType(Call &); Operand fnTrue(Call &); Operand fnFalse(Call &);
// functions_finance.cpp: finance
Operand fnPv(Call &); Operand fnFv(Call &); Operand fnPmt(Call &); Operand fnIpmt(Call &);
Operand fnPpmt(Call &); Operand fnNper(Call &); Operand fnRate(Call &); Operand fnNpv(Call &);

} // namespace grid::calc::fn
