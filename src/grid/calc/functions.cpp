/*
 * Implements the formula engine's core built-in functions, the helpers that the other function
 * files share, and the table the engine searches by name. Each function reads its arguments
 * through Call. The number, string and boolean accessors return an empty optional on failure,
 * which the function turns into c.failure(). operand keeps references as areas, so functions can
 * walk their cells with host().forEachUsed. Aggregates go through forEachNumber, SUMIF, AVERAGEIF
 * and COUNTIF build a Criterion and walk a range, and VLOOKUP, HLOOKUP and MATCH gather a line
 * with lineCells and search it with lookup. Matching and text searches draw on the call's budget,
 * and a budget found at zero afterwards makes the result #VALUE!.
 */
#include "grid/calc/functions.h"

#include "grid/calc/datetime.h"
#include "grid/calc/format.h"
#include "grid/calc/function_support.h"
#include "grid/calc/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace grid::calc {

// ---- what the function files share ---------------------------------------------

namespace fn {

Value textResult(std::string s)
{
    // The byte size is compared first, so text::length, which has to walk the text, runs only on
    // texts whose byte size already passes kMaxTextLength. A text is refused only when its length
    // as text::length counts it is also over the limit.
    if (s.size() > kMaxTextLength && text::length(s) > kMaxTextLength)
        return err(ErrorCode::Value);
    // Texts within the limit are stored as given.
    return Value::text(std::move(s));
}

bool collectNumbers(Call &c, std::vector<double> &out, Value &error, size_t first)
{
    // Gathers numbers in the order forEachNumber visits them, in strict mode. The first error, or
    // a typed text that does not convert, stops the walk, returns false and leaves that error in
    // `error`; `out` keeps the numbers gathered before it.
    return forEachNumber(c, false, [&](double x) { out.push_back(x); }, error, first);
}

namespace {
bool sameKind(const Value &a, const Value &b)
{
    // Lookups compare only values of one kind, so the number 5 never matches the text "5". Errors
    // and empty values pass none of the three tests and so match nothing.
    return (a.isNumber() && b.isNumber()) || (a.isText() && b.isText()) || (a.isBool() && b.isBool());
}
} // namespace

std::vector<LineCell> lineCells(Call &c, const Area &a, bool alongRows)
{
    std::vector<LineCell> cells;
    // Gathers the non-empty cells of a line, each with its offset from the area's first row
    // (alongRows) or first column. Empty cells are left out, so offsets can have gaps: values in
    // A1 and A4 of A1:A9 give offsets 0 and 3.
    c.host().forEachUsed(a, [&](int32_t col, int32_t row, const Value &v) {
        if (!v.isEmpty())
            cells.push_back({alongRows ? int64_t(row) - a.r1 : int64_t(col) - a.c1, v});
        return true;
    });
    // Sorts by offset so that lookup sees the cells in line order, whatever order forEachUsed
    // reports them in. The approximate modes of lookup stop at the first cell past the value and
    // depend on this order.
    std::sort(cells.begin(), cells.end(), [](const LineCell &x, const LineCell &y) { return x.offset < y.offset; });
    return cells;
}

int64_t lookup(const Value &x, const std::vector<LineCell> &cells, int mode, uint64_t &budget)
{
    if (mode == 0) {
        // Wildcard matching applies only to a lookup text that contains wildcards. Each match
        // draws on `budget`, and callers check the budget afterwards.
        const bool wild = x.isText() && text::hasWildcards(x.asText());
        for (const LineCell &cell : cells) {
            if (!sameKind(x, cell.value))
                continue;
            // Mode 0 returns the first match in line order. Cells of another kind were skipped
            // above, so a non-wildcard match means compareValues gives zero.
            if (wild ? text::wildcardMatch(x.asText(), cell.value.asText(), budget) : compareValues(x, cell.value) == 0)
                return cell.offset;
        }
        return -1;
    }
    // Approximate modes keep the last cell seen before the walk passes x. For mode 1 with cells
    // 10, 20, 30 and x = 25, first 10 and then 20 become `found`, and 30 compares greater and
    // stops the walk, so the offset of 20 is returned. An x below the first cell returns -1.
    int64_t found = -1;
    for (const LineCell &cell : cells) {
        if (!sameKind(x, cell.value))
            continue;
        // cmp is the cell compared with x. Above 0 means the cell is already past x in ascending
        // data, and below 0 means it is past x in descending data.
        const int cmp = compareValues(cell.value, x);
        if ((mode > 0 && cmp > 0) || (mode < 0 && cmp < 0))
            break;
        found = cell.offset;
    }
    return found;
}

std::optional<double> serialArg(Call &c, size_t i)
{
    // A failed conversion is passed on as the empty optional, and callers answer it with
    // c.failure().
    auto x = c.number(i);
    if (!x)
        return x;
    // Serials from 0 up to dates::maxSerial() + 1 are accepted. A negative serial or a larger one
    // is recorded as #NUM! through c.fail, and nothing is returned.
    if (*x < 0 || *x > dates::maxSerial() + 1) {
        c.fail(err(ErrorCode::Num));
        return std::nullopt;
    }
    return x;
}

} // namespace fn

namespace {

using namespace fn;

Operand fnSum(Call &c)
{
    double s = 0;
    Value e;
    // Strict walk. For example, with A1:A3 holding 1, "x" and 2, SUM(A1:A3, "3", TRUE) skips the
    // text cell and gives 1 + 2 + 3 + 1 = 7. An error cell in A1:A3 would be the result instead.
    if (!forEachNumber(c, false, [&](double x) { s += x; }, e))
        return e;
    return num(s);
}

Operand fnAverage(Call &c)
{
    double s = 0;
    int64_t n = 0;
    Value e;
    // n counts every visited number, so converted texts and TRUE in typed arguments add to the
    // divisor. With nothing visited, the mean is #DIV/0!.
    if (!forEachNumber(c, false, [&](double x) { s += x; ++n; }, e))
        return e;
    if (n == 0)
        return err(ErrorCode::Div0);
    return num(s / double(n));
}

Operand fnMin(Call &c)
{
    // m starts at +infinity so that the first visited number replaces it. When m is still infinite
    // at the end, the result is 0; MIN over references holding only texts gives 0.
    double m = INFINITY;
    Value e;
    if (!forEachNumber(c, false, [&](double x) { m = std::min(m, x); }, e))
        return e;
    return num(std::isinf(m) ? 0 : m);
}

Operand fnMax(Call &c)
{
    // Mirrors MIN, starting from -infinity, so a walk that visits nothing also gives 0.
    double m = -INFINITY;
    Value e;
    if (!forEachNumber(c, false, [&](double x) { m = std::max(m, x); }, e))
        return e;
    return num(std::isinf(m) ? 0 : m);
}

Operand fnProduct(Call &c)
{
    double p = 1;
    int64_t n = 0;
    Value e;
    if (!forEachNumber(c, false, [&](double x) { p *= x; ++n; }, e))
        return e;
    // n tells an empty walk from a real product: with no number visited, the result is 0 rather
    // than the start value 1.
    return num(n ? p : 0);
}

Operand fnCount(Call &c)
{
    int64_t n = 0;
    Value e;
    // Lenient walk: errors and unconvertible texts are skipped, so COUNT never fails and the
    // returned flag is not needed.
    forEachNumber(c, true, [&](double) { ++n; }, e);
    return num(double(n));
}

Operand fnCountA(Call &c)
{
    int64_t n = 0;
    // Every argument that is not a reference counts once, whatever it holds, errors included. In a
    // reference, each non-empty cell that forEachUsed reports counts once.
    for (size_t i = 0; i < c.count(); ++i) {
        Operand o = c.operand(i);
        if (!o.isRef) {
            ++n;
            continue;
        }
        c.host().forEachUsed(o.area, [&](int32_t, int32_t, const Value &v) {
            if (!v.isEmpty())
                ++n;
            return true;
        });
    }
    return num(double(n));
}

Operand fnCountBlank(Call &c)
{
    Operand o = c.operand(0);
    // Only a reference is accepted. An error argument passes through, and any other value is
    // #VALUE!.
    if (!o.isRef)
        return o.value.isError() ? o.value : err(ErrorCode::Value);
    int64_t filled = 0;
    c.host().forEachUsed(o.area, [&](int32_t, int32_t, const Value &v) {
        // A cell holding an empty text counts as blank, like an empty cell.
        if (!v.isEmpty() && !(v.isText() && v.asText().empty()))
            ++filled;
        return true;
    });
    // size() counts every cell of the area, used or not, so unreported cells count as blank
    // without being visited. For example, 3 filled cells in A1:B5 give 10 - 3 = 7.
    return num(double(o.area.size() - filled));
}

// ---- criteria (SUMIF, COUNTIF, AVERAGEIF) -----------------------------------

// Sums (and counts) the numbers of `values` at the places where `range`
// meets the criterion. Both areas have the same shape.
bool conditionalSum(Call &c, const Area &range, const Area &values, const Criterion &k,
                    double &sum, int64_t &count, Value &error)
{
    bool ok = true;
    // Only numbers are added, so texts and booleans in the values are skipped. The first error is
    // kept in `error`, and returning false from the callback stops forEachUsed.
    auto add = [&](const Value &v) {
        if (v.isNumber()) {
            sum += v.asNumber();
            ++count;
        } else if (v.isError()) {
            error = v;
            ok = false;
        }
        return ok;
    };
    // Value() is an empty value. When the criterion matches it, as a "" criterion may, range cells
    // that forEachUsed never reports must count too, and a walk over the used range cells alone
    // would miss them.
    if (k.matches(Value())) {
        // Blank cells of the range match too: walk the values instead.
        c.host().forEachUsed(values, [&](int32_t col, int32_t row, const Value &v) {
            // The range cell is read at the same offset from the range's top left as the values
            // cell has from the values' top left.
            const Value r = c.host().cellValue(range.sheet, range.c1 + (col - values.c1),
                                               range.r1 + (row - values.r1));
            // A place whose range cell fails the criterion adds nothing, even when its values cell
            // holds an error.
            if (!k.matches(r))
                return true;
            return add(v);
        });
    } else {
        // When the values area starts where the range does, as it does when the sum range is
        // omitted, the matched cell is itself the value and no second cell read is needed.
        const bool same = range.sheet == values.sheet && range.c1 == values.c1 && range.r1 == values.r1;
        c.host().forEachUsed(range, [&](int32_t col, int32_t row, const Value &r) {
            if (!k.matches(r))
                return true;
            if (same)
                return add(r);
            return add(c.host().cellValue(values.sheet, values.c1 + (col - range.c1),
                                          values.r1 + (row - range.r1)));
        });
    }
    return ok;
}

bool conditionalArgs(Call &c, Area &range, Area &values, Criterion &k, Value &error)
{
    Operand r = c.operand(0);
    // The range must be a reference. An error argument is passed on, and any other value is
    // #VALUE!.
    if (!r.isRef) {
        error = r.value.isError() ? r.value : err(ErrorCode::Value);
        return false;
    }
    const Value crit = c.value(1);
    if (crit.isError()) {
        error = crit;
        return false;
    }
    // makeCriterion receives the call's budget, which the callers check after the walk.
    k = makeCriterion(crit, c.budget());
    range = r.area;
    // Without a third argument, the range itself supplies the values.
    values = range;
    if (c.count() > 2 && !c.isMissing(2)) {
        Operand s = c.operand(2);
        if (!s.isRef) {
            error = s.value.isError() ? s.value : err(ErrorCode::Value);
            return false;
        }
        // The values take the range's shape, starting at the given reference's top left:
        // SUMIF(A1:A5, ">0", B1) sums from B1:B5.
        values = pairedArea(range, s.area);
    }
    return true;
}

Operand fnSumIf(Call &c)
{
    Area range, values;
    Criterion k;
    Value e;
    // Reference, criterion and sum-range problems come back here as errors before any cell is
    // read.
    if (!conditionalArgs(c, range, values, k, e))
        return e;
    double sum = 0;
    int64_t n = 0;
    if (!conditionalSum(c, range, values, k, sum, n, e))
        return e;
    // A budget used up while matching makes the result #VALUE! rather than a partial sum.
    if (c.budget() == 0)
        return err(ErrorCode::Value);
    return num(sum);
}

Operand fnAverageIf(Call &c)
{
    Area range, values;
    Criterion k;
    Value e;
    if (!conditionalArgs(c, range, values, k, e))
        return e;
    double sum = 0;
    int64_t n = 0;
    if (!conditionalSum(c, range, values, k, sum, n, e))
        return e;
    if (c.budget() == 0)
        return err(ErrorCode::Value);
    // When no matching place held a number, the average is #DIV/0!.
    if (n == 0)
        return err(ErrorCode::Div0);
    return num(sum / double(n));
}

Operand fnCountIf(Call &c)
{
    Operand r = c.operand(0);
    if (!r.isRef)
        return r.value.isError() ? r.value : err(ErrorCode::Value);
    const Value crit = c.value(1);
    if (crit.isError())
        return crit;
    const Criterion k = makeCriterion(crit, c.budget());
    // visited counts the cells forEachUsed reports, so size() - visited is the number of cells it
    // skipped.
    int64_t n = 0, visited = 0;
    c.host().forEachUsed(r.area, [&](int32_t, int32_t, const Value &v) {
        ++visited;
        if (k.matches(v))
            ++n;
        return true;
    });
    // Each unreported cell is treated as an empty value. If the criterion matches an empty value,
    // all of them count: 4 reported cells in A1:A10 add 10 - 4 = 6.
    if (k.matches(Value()))
        n += r.area.size() - visited;
    if (c.budget() == 0)
        return err(ErrorCode::Value);
    return num(double(n));
}

Operand fnSumProduct(Call &c)
{
    std::vector<Operand> args;
    args.reserve(c.count());
    for (size_t i = 0; i < c.count(); ++i) {
        args.push_back(c.operand(i));
        // An error given directly as an argument returns at once, before the shape check.
        if (!args.back().isRef && args.back().value.isError())
            return args.back().value;
    }
    // All arguments must have one shape; a single value counts as 1 x 1.
    const int64_t rows = args[0].isRef ? args[0].area.rows() : 1;
    // A non-reference argument counts as 1 x 1, so mixing values with multi-cell references fails
    // the check below. Past the single-cell branch, every argument is therefore a reference.
    const int64_t cols = args[0].isRef ? args[0].area.cols() : 1;
    for (const Operand &o : args) {
        const int64_t r = o.isRef ? o.area.rows() : 1, k = o.isRef ? o.area.cols() : 1;
        if (r != rows || k != cols)
            return err(ErrorCode::Value);
    }
    // Texts, booleans and empty cells count as 0 in the products.
    auto numberOf = [](const Value &v) { return v.isNumber() ? v.asNumber() : 0.0; };
    if (rows == 1 && cols == 1) {
        // Single values and one-cell references.
        double p = 1;
        for (const Operand &o : args) {
            // deref gives one value both for a one-cell reference and for a typed value. For
            // example, SUMPRODUCT(3, "x") gives 3 * 0 = 0.
            const Value v = c.evaluator().deref(o);
            if (v.isError())
                return v;
            p *= numberOf(v);
        }
        return num(p);
    }
    // An error anywhere in the arguments is the result.
    Value error;
    for (const Operand &o : args) {
        // This scan covers every argument before any product is formed, so an error cell decides
        // the result even at places where the first argument is zero.
        c.host().forEachUsed(o.area, [&](int32_t, int32_t, const Value &v) {
            if (v.isError()) {
                error = v;
                return false;
            }
            return true;
        });
        if (error.isError())
            return error;
    }
    // Only places where the first argument holds a number can add anything.
    double sum = 0;
    const Area &first = args[0].area;
    c.host().forEachUsed(first, [&](int32_t col, int32_t row, const Value &v) {
        double p = numberOf(v);
        // The loop stops once p is 0, since later factors cannot change the product. Cells of the
        // other arguments are read at the same offset from their own top left.
        for (size_t i = 1; i < args.size() && p != 0; ++i) {
            const Area &a = args[i].area;
            p *= numberOf(c.host().cellValue(a.sheet, a.c1 + (col - first.c1), a.r1 + (row - first.r1)));
        }
        sum += p;
        return true;
    });
    return num(sum);
}

// ---- rounding and arithmetic ------------------------------------------------

// x * 10^digits, with the representation error of the scaling removed
// (2.675 * 100 is 267.49999999999997, which must round to 268).
double scaled(double x, int digits, double &factor)
{
    // factor is 10^|digits|, and a negative digit count divides instead: x = 1234 with digits = -2
    // gives y = 12.34.
    factor = std::pow(10.0, std::abs(digits));
    double y = digits >= 0 ? x * factor : x / factor;
    // Printing with 15 significant digits and reading the text back drops the error of the
    // scaling. Values at or above 1e15 would lose digits in such a print, so they, and non-finite
    // values, are kept as they are.
    if (std::isfinite(y) && std::fabs(y) < 1e15) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.15g", y);
        y = std::strtod(buf, nullptr);
    }
    return y;
}

double unscaled(double y, int digits, double factor)
{
    // Undoes scaled with the same factor: y = 12 with digits = -2 gives 1200.
    return digits >= 0 ? y / factor : y * factor;
}

} // namespace

double fn::roundDecimal(double x, int digits)
{
    // Past 300 places in either direction, 10^digits nears the limit of a double. A huge positive
    // count keeps x, and a huge negative one rounds everything to 0.
    if (digits > 300)
        return x;
    if (digits < -300)
        return 0;
    double factor;
    const double y = scaled(x, digits, factor);
    // When the scaling overflows, x is returned unrounded.
    if (!std::isfinite(y))
        return x;
    return unscaled(std::round(y), digits, factor);
}

namespace {

enum class RoundMode { Nearest, Up, Down };

Value roundWith(Call &c, RoundMode mode)
{
    auto x = c.number(0);
    if (!x)
        return c.failure();
    // The digit count defaults to 0 and is truncated toward zero, so ROUND(x, 1.9) rounds to one
    // place.
    auto d = c.number(1, 0);
    if (!d)
        return c.failure();
    const double dd = std::trunc(*d);
    // Uses the same limits as roundDecimal: more than 300 places keeps x, and fewer than -300
    // gives 0.
    if (dd > 300 || dd < -300)
        return num(dd > 0 ? *x : 0);
    // dd lies within -300 to 300 here, so it fits in an int.
    const int digits = int(dd);
    double factor;
    const double y = scaled(*x, digits, factor);
    if (!std::isfinite(y))
        return num(*x);
    double r;
    switch (mode) {
    case RoundMode::Nearest: r = std::round(y); break;          // halves away from zero
    // Rounding up moves away from zero on both sides. ROUNDUP(-2.31, 1) scales to -23.1,
    // -ceil(23.1) is -24, and the result is -2.4. The default case truncates toward zero.
    case RoundMode::Up: r = y < 0 ? -std::ceil(-y) : std::ceil(y); break;
    default: r = std::trunc(y); break;
    }
    return num(unscaled(r, digits, factor));
}

Operand fnRound(Call &c) { return roundWith(c, RoundMode::Nearest); }
Operand fnRoundUp(Call &c) { return roundWith(c, RoundMode::Up); }
Operand fnRoundDown(Call &c) { return roundWith(c, RoundMode::Down); }
// TRUNC shares the code of ROUNDDOWN: both cut toward zero, with an optional digit count that
// defaults to 0.
Operand fnTrunc(Call &c) { return roundWith(c, RoundMode::Down); }

// Named functions of type double(double) let unaryNumber take each operation as a template
// argument.
double floorOf(double x) { return std::floor(x); }
double absOf(double x) { return std::fabs(x); }
double expOf(double x) { return std::exp(x); }
double signOf(double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

Operand fnInt(Call &c) { return unaryNumber<floorOf>(c); }
Operand fnAbs(Call &c) { return unaryNumber<absOf>(c); }
Operand fnExp(Call &c) { return unaryNumber<expOf>(c); }
Operand fnSign(Call &c) { return unaryNumber<signOf>(c); }

Operand fnSqrt(Call &c)
{
    auto x = c.number(0);
    if (!x)
        return c.failure();
    // A negative argument has no real square root and gives #NUM!.
    if (*x < 0)
        return err(ErrorCode::Num);
    return num(std::sqrt(*x));
}

Operand fnLn(Call &c)
{
    auto x = c.number(0);
    if (!x)
        return c.failure();
    // The logarithm takes only arguments above 0, so 0 and negatives are #NUM!.
    if (*x <= 0)
        return err(ErrorCode::Num);
    return num(std::log(*x));
}

Operand fnLog10(Call &c)
{
    auto x = c.number(0);
    if (!x)
        return c.failure();
    if (*x <= 0)
        return err(ErrorCode::Num);
    return num(std::log10(*x));
}

Operand fnMod(Call &c)
{
    auto a = c.number(0);
    if (!a)
        return c.failure();
    auto b = c.number(1);
    if (!b)
        return c.failure();
    if (*b == 0)
        return err(ErrorCode::Div0);
    // The quotient is floored, so the result takes the divisor's sign. MOD(-7, 3) has q =
    // floor(-2.33) = -3 and gives -7 - 3 * -3 = 2.
    const double q = std::floor(*a / *b);
    // An infinite quotient, or one beyond 1e15, is #NUM! rather than a result computed from it.
    if (!std::isfinite(q) || std::fabs(q) > 1e15)
        return err(ErrorCode::Num);
    return num(*a - *b * q);
}

Operand fnPower(Call &c)
{
    auto a = c.number(0);
    if (!a)
        return c.failure();
    auto b = c.number(1);
    if (!b)
        return c.failure();
    // 0^0 is #NUM! and 0 to a negative power is #DIV/0!. Every other pair goes straight to
    // std::pow.
    if (*a == 0 && *b == 0)
        return err(ErrorCode::Num);
    if (*a == 0 && *b < 0)
        return err(ErrorCode::Div0);
    return num(std::pow(*a, *b));
}

// π to the precision of a double.
Operand fnPi(Call &) { return num(3.14159265358979323846); }

// ---- logic ------------------------------------------------------------------

Operand fnIf(Call &c)
{
    // The condition goes through c.boolean, so an argument that gives no boolean ends the call
    // with c.failure().
    auto cond = c.boolean(0);
    if (!cond)
        return c.failure();
    // The chosen argument is returned as an operand, so a reference stays a reference for the
    // caller, as in SUM(IF(x, A1:A3, B1:B3)).
    if (*cond)
        return c.count() > 1 ? c.operand(1) : Operand(Value::boolean(true));
    // When the condition is false and there is no third argument, the result is FALSE.
    return c.count() > 2 ? c.operand(2) : Operand(Value::boolean(false));
}

Operand fnIfError(Call &c)
{
    // Only the first argument is tested. When it is an error, the second is evaluated and returned
    // as it is, errors included.
    Value v = c.value(0);
    if (v.isError())
        return c.value(1);
    return v;
}

// AND and OR: booleans and numbers count; texts and empty cells in
// references are skipped; nothing to count is #VALUE!.
Value logical(Call &c, bool isAnd)
{
    bool any = false;
    // result starts at the neutral value, TRUE for AND and FALSE for OR, and any records whether
    // anything was counted at all.
    bool result = isAnd;
    Value error;
    auto take = [&](bool b) {
        any = true;
        result = isAnd ? (result && b) : (result || b);
    };
    for (size_t i = 0; i < c.count(); ++i) {
        Operand o = c.operand(i);
        if (o.isRef) {
            c.host().forEachUsed(o.area, [&](int32_t, int32_t, const Value &v) {
                if (v.isError()) {
                    error = v;
                    return false;
                }
                if (v.isNumber() || v.isBool())
                    take(v.asNumber() != 0);
                return true;
            });
            if (error.isError())
                return error;
            continue;
        }
        bool b;
        // An empty typed argument is skipped rather than counted as false.
        if (o.value.isEmpty())
            continue;
        // A typed value that toBool cannot read ends the call with the error toBool reports.
        if (!toBool(o.value, b, error))
            return error;
        take(b);
    }
    // When nothing was counted, for example references holding only texts, the result is #VALUE!.
    if (!any)
        return err(ErrorCode::Value);
    return Value::boolean(result);
}

Operand fnAnd(Call &c) { return logical(c, true); }
Operand fnOr(Call &c) { return logical(c, false); }

Operand fnNot(Call &c)
{
    auto b = c.boolean(0);
    if (!b)
        return c.failure();
    return Value::boolean(!*b);
}

Operand fnIsBlank(Call &c) { return Value::boolean(c.value(0).isEmpty()); }
Operand fnIsNumber(Call &c) { return Value::boolean(c.value(0).isNumber()); }
Operand fnIsText(Call &c) { return Value::boolean(c.value(0).isText()); }
Operand fnIsError(Call &c) { return Value::boolean(c.value(0).isError()); }
Operand fnIsNA(Call &c)
{
    const Value v = c.value(0);
    // Only the #N/A error gives TRUE. Other errors and all other values give FALSE.
    return Value::boolean(v.isError() && v.asError() == ErrorCode::NA);
}
Operand fnNA(Call &) { return err(ErrorCode::NA); }

// ---- lookup -------------------------------------------------------------------

Operand fnChoose(Call &c)
{
    auto i = c.number(0);
    if (!i)
        return c.failure();
    // The index is truncated. Argument 0 is the index itself, so valid picks run from 1 to count()
    // - 1: CHOOSE(2, "a", "b") has count 3 and returns operand 2, "b". The pick stays an operand,
    // so a reference remains one.
    const double k = std::trunc(*i);
    if (k < 1 || k >= double(c.count()))
        return err(ErrorCode::Value);
    return c.operand(size_t(k));
}

Value tableLookup(Call &c, bool vertical)
{
    const Value x = c.value(0);
    if (x.isError())
        return x;
    Operand table = c.operand(1);
    // A table given as a value gives #N/A, or passes on its error if it is one.
    if (!table.isRef)
        return table.value.isError() ? table.value : err(ErrorCode::NA);
    auto idx = c.number(2);
    if (!idx)
        return c.failure();
    // The fourth argument defaults to TRUE, which gives approximate matching on a sorted key line.
    auto approx = c.boolean(3, true);
    if (!approx)
        return c.failure();
    const double k = std::trunc(*idx);
    const Area &t = table.area;
    // An index below 1 is #VALUE!, and one past the table's width (VLOOKUP) or height (HLOOKUP) is
    // #REF!.
    if (k < 1)
        return err(ErrorCode::Value);
    if (k > double(vertical ? t.cols() : t.rows()))
        return err(ErrorCode::Ref);
    // An empty lookup value finds nothing.
    if (x.isEmpty())
        return err(ErrorCode::NA);
    // The key line is the table's first column for VLOOKUP and its first row for HLOOKUP.
    Area key = t;
    if (vertical)
        key.c2 = t.c1;
    else
        key.r2 = t.r1;
    // Approximate matching is mode 1, and exact matching is mode 0.
    const int64_t pos = lookup(x, lineCells(c, key, vertical), *approx ? 1 : 0, c.budget());
    if (c.budget() == 0)
        return err(ErrorCode::Value);
    if (pos < 0)
        return err(ErrorCode::NA);
    // The offset found and the index place the result: VLOOKUP(x, B2:D9, 3) with x found at offset
    // 4 reads D6.
    if (vertical)
        return c.host().cellValue(t.sheet, int32_t(t.c1 + int64_t(k) - 1), int32_t(t.r1 + pos));
    return c.host().cellValue(t.sheet, int32_t(t.c1 + pos), int32_t(t.r1 + int64_t(k) - 1));
}

Operand fnVLookup(Call &c) { return tableLookup(c, true); }
Operand fnHLookup(Call &c) { return tableLookup(c, false); }

Operand fnMatch(Call &c)
{
    const Value x = c.value(0);
    if (x.isError())
        return x;
    Operand o = c.operand(1);
    if (!o.isRef)
        return o.value.isError() ? o.value : err(ErrorCode::NA);
    // The match type defaults to 1 and only its sign is used: 0.5 acts like 1 and -3 like -1.
    auto t = c.number(2, 1);
    if (!t)
        return c.failure();
    const int mode = *t > 0 ? 1 : (*t < 0 ? -1 : 0);
    const Area &a = o.area;
    // Only a single row or column can be searched. An area with several of both is #N/A.
    if (a.rows() != 1 && a.cols() != 1)
        return err(ErrorCode::NA);
    if (x.isEmpty())
        return err(ErrorCode::NA);
    // A one-column area is walked along its rows and a one-row area along its columns; a one-cell
    // area is treated as a column.
    const int64_t pos = lookup(x, lineCells(c, a, a.cols() == 1), mode, c.budget());
    if (c.budget() == 0)
        return err(ErrorCode::Value);
    if (pos < 0)
        return err(ErrorCode::NA);
    // Offsets start at 0 and positions at 1, so offset 0 is position 1.
    return num(double(pos + 1));
}

Operand indexOf(Call &c)
{
    Operand o = c.operand(0);
    // Row and column default to 0 and are truncated. A 0 keeps the whole extent in that direction.
    auto r = c.number(1, 0);
    if (!r)
        return c.failure();
    auto k = c.number(2, 0);
    if (!k)
        return c.failure();
    double row = std::trunc(*r), col = std::trunc(*k);
    if (row < 0 || col < 0)
        return err(ErrorCode::Value);
    // A typed value acts like a one-cell area: only positions 0 and 1 return it, and larger ones
    // are #REF!.
    if (!o.isRef) {
        if (o.value.isError())
            return o.value;
        if (row <= 1 && col <= 1)
            return o.value;
        return err(ErrorCode::Ref);
    }
    const Area a = o.area;
    // With only two arguments, a one-row area reads its second argument as a column number:
    // INDEX(B2:E2, 3) gives D2.
    if (c.count() < 3 && a.rows() == 1 && a.cols() > 1) {
        col = row;      // a one-row area is indexed by its columns
        row = 0;
    }
    // A position past the area's rows or columns is #REF!.
    if (row > double(a.rows()) || col > double(a.cols()))
        return err(ErrorCode::Ref);
    Area r2 = a;
    // Only a nonzero position narrows the area: INDEX(A1:C3, 2, 0) narrows to A2:C2.
    if (row > 0)
        r2.r1 = r2.r2 = int32_t(a.r1 + int64_t(row) - 1);
    if (col > 0)
        r2.c1 = r2.c2 = int32_t(a.c1 + int64_t(col) - 1);
    if (a.cols() == 1 && row > 0)
        r2.c1 = r2.c2 = a.c1;
    return Operand::ref(r2);
}

// INDEX gives a reference, so SUM(INDEX(A1:C3,0,2)) sums the second column.
Operand fnIndex(Call &c) { return indexOf(c); }

Operand fnRows(Call &c)
{
    Operand o = c.operand(0);
    // A typed value counts as one row, and an error passes through.
    if (o.isRef)
        return num(double(o.area.rows()));
    if (o.value.isError())
        return o.value;
    return num(1);
}

Operand fnColumns(Call &c)
{
    Operand o = c.operand(0);
    if (o.isRef)
        return num(double(o.area.cols()));
    if (o.value.isError())
        return o.value;
    return num(1);
}

// ---- text ---------------------------------------------------------------------

Operand fnConcatenate(Call &c)
{
    std::string out;
    for (size_t i = 0; i < c.count(); ++i) {
        auto s = c.string(i);
        if (!s)
            return c.failure();
        out += *s;
        // A join longer than four times the limit in bytes is refused as it grows. Shorter results
        // are checked at the end by textResult.
        if (out.size() > 4 * kMaxTextLength)
            return err(ErrorCode::Value);
    }
    return textResult(std::move(out));
}

Value leftRight(Call &c, bool left)
{
    auto s = c.string(0);
    if (!s)
        return c.failure();
    // The count defaults to 1. Negatives are #VALUE!, fractions are truncated, and a count past
    // the length takes the whole text.
    auto n = c.number(1, 1);
    if (!n)
        return c.failure();
    if (*n < 0)
        return err(ErrorCode::Value);
    const size_t len = text::length(*s);
    const size_t k = *n >= double(len) ? len : size_t(*n);
    // Counts are in text::length units: RIGHT("hello", 2) has len 5 and k 2, and slices 2 from
    // position 3, giving "lo".
    return Value::text(std::string(left ? text::slice(*s, 0, k) : text::slice(*s, len - k, k)));
}

Operand fnLeft(Call &c) { return leftRight(c, true); }
Operand fnRight(Call &c) { return leftRight(c, false); }

Operand fnMid(Call &c)
{
    auto s = c.string(0);
    if (!s)
        return c.failure();
    auto start = c.number(1);
    if (!start)
        return c.failure();
    auto n = c.number(2);
    if (!n)
        return c.failure();
    // MID needs a start of at least 1 and a count of at least 0.
    if (*start < 1 || *n < 0)
        return err(ErrorCode::Value);
    const size_t len = text::length(*s);
    // A start past the end, as in MID("abc", 5, 1), gives an empty text.
    if (*start > double(len))
        return Value::text("");
    const size_t first = size_t(*start) - 1;
    // k is capped at the full length, not at what remains after first, and text::slice receives it
    // as it is.
    const size_t k = *n >= double(len) ? len : size_t(*n);
    return Value::text(std::string(text::slice(*s, first, k)));
}

Operand fnLen(Call &c)
{
    auto s = c.string(0);
    if (!s)
        return c.failure();
    return num(double(text::length(*s)));
}

Operand fnUpper(Call &c)
{
    auto s = c.string(0);
    if (!s)
        return c.failure();
    return Value::text(text::upper(*s));
}

Operand fnLower(Call &c)
{
    auto s = c.string(0);
    if (!s)
        return c.failure();
    return Value::text(text::lower(*s));
}

Operand fnTrim(Call &c)
{
    auto s = c.string(0);
    if (!s)
        return c.failure();
    std::string out;
    // Runs of spaces collapse to one, and leading and trailing spaces go: "  a   b " gives "a b".
    // Only the space character counts, so tabs and other blanks are kept.
    bool space = false;
    for (char ch : *s) {
        if (ch == ' ') {
            space = true;
            continue;
        }
        // A pending space is written only before the next non-space character and never at the
        // start, which drops both leading and trailing spaces.
        if (space && !out.empty())
            out.push_back(' ');
        space = false;
        out.push_back(ch);
    }
    return Value::text(std::move(out));
}

Operand fnSubstitute(Call &c)
{
    auto s = c.string(0);
    if (!s)
        return c.failure();
    auto from = c.string(1);
    if (!from)
        return c.failure();
    auto to = c.string(2);
    if (!to)
        return c.failure();
    // An instance of 0 means every occurrence. A given instance must be at least 1 and is
    // truncated.
    double instance = 0;
    if (c.count() > 3) {
        auto k = c.number(3);
        if (!k)
            return c.failure();
        if (*k < 1)
            return err(ErrorCode::Value);
        instance = std::trunc(*k);
    }
    // An empty search text replaces nothing.
    if (from->empty())
        return Value::text(*s);
    std::string out;
    size_t pos = 0;
    double seen = 0;
    while (true) {
        // Each search draws on the call's budget, and a budget used up makes the result #VALUE!.
        const size_t hit = text::findBytes(*s, *from, pos, c.budget());
        if (c.budget() == 0)
            return err(ErrorCode::Value);
        if (hit == std::string::npos)
            break;
        ++seen;
        out.append(*s, pos, hit - pos);
        // Occurrences before the chosen one are copied back unchanged. SUBSTITUTE("a-b-c", "-",
        // "+", 2) keeps the first "-", writes "+" for the second, stops, and appends "c", giving
        // "a-b+c".
        if (instance == 0 || seen == instance)
            out += *to;
        else
            out += *from;
        // The search resumes after the occurrence, so matches never overlap: "aaa" searched for
        // "aa" finds one.
        pos = hit + from->size();
        if (out.size() > 4 * kMaxTextLength)
            return err(ErrorCode::Value);
        if (instance != 0 && seen == instance)
            break;
    }
    out.append(*s, pos, std::string::npos);
    return textResult(std::move(out));
}

Operand fnRept(Call &c)
{
    auto s = c.string(0);
    if (!s)
        return c.failure();
    auto n = c.number(1);
    if (!n)
        return c.failure();
    if (*n < 0)
        return err(ErrorCode::Value);
    // Fractional counts are truncated, so REPT("ab", 2.9) repeats twice.
    const double times = std::trunc(*n);
    if (s->empty() || times == 0)
        return Value::text("");
    // The result length is checked in doubles before anything is built, so a huge count is refused
    // without allocating.
    if (double(text::length(*s)) * times > double(kMaxTextLength))
        return err(ErrorCode::Value);
    std::string out;
    out.reserve(s->size() * size_t(times));
    for (size_t i = 0; i < size_t(times); ++i)
        out += *s;
    return Value::text(std::move(out));
}

Value findText(Call &c, bool search)
{
    auto what = c.string(0);
    if (!what)
        return c.failure();
    auto within = c.string(1);
    if (!within)
        return c.failure();
    auto start = c.number(2, 1);
    if (!start)
        return c.failure();
    // start is a 1-based character position from 1 to len + 1. An empty search text returns start
    // itself, so FIND("", "abc", 4) gives 4.
    const size_t len = text::length(*within);
    if (*start < 1 || *start > double(len) + 1)
        return err(ErrorCode::Value);
    const size_t from = size_t(*start) - 1;
    if (what->empty())
        return num(double(from + 1));
    size_t pos;
    if (search) {
        // SEARCH matches with wildcards through text::wildcardFind, which gives a character
        // position.
        pos = text::wildcardFind(*what, *within, from, c.budget());
    } else {
        // FIND turns the start into a byte offset and searches bytes. It then counts the
        // characters before the hit to return a character position.
        const size_t byte = text::findBytes(*within, *what, text::offsetOf(*within, from), c.budget());
        pos = byte == std::string::npos ? byte : text::length(std::string_view(*within).substr(0, byte));
    }
    if (c.budget() == 0)
        return err(ErrorCode::Value);
    // Text not found is #VALUE!, the same as an exhausted budget.
    if (pos == std::string::npos)
        return err(ErrorCode::Value);
    return num(double(pos + 1));
}

Operand fnFind(Call &c) { return findText(c, false); }
Operand fnSearch(Call &c) { return findText(c, true); }

Operand fnExact(Call &c)
{
    auto a = c.string(0);
    if (!a)
        return c.failure();
    auto b = c.string(1);
    if (!b)
        return c.failure();
    // The texts are compared byte for byte, so case matters.
    return Value::boolean(*a == *b);
}

Operand fnValue(Call &c)
{
    const Value v = c.value(0);
    switch (v.type()) {
    case Value::Type::Number: return v;
    case Value::Type::Empty: return num(0);
    case Value::Type::Error: return v;
    // A boolean is not converted, so VALUE(TRUE) is #VALUE!.
    case Value::Type::Bool: return err(ErrorCode::Value);
    case Value::Type::Text: {
        double x;
        if (textToNumber(v.asText(), x))
            return num(x);
        return err(ErrorCode::Value);
    }
    }
    return err(ErrorCode::Value);
}

Operand fnText(Call &c)
{
    const Value v = c.value(0);
    if (v.isError())
        return v;
    auto f = c.string(1);
    if (!f)
        return c.failure();
    std::string out;
    // formatValue fails when the pattern cannot format the value, and the result is then #VALUE!.
    if (!formatValue(v, *f, c.locale(), out))
        return err(ErrorCode::Value);
    return textResult(std::move(out));
}

// ---- dates and times ----------------------------------------------------------

Operand fnDate(Call &c)
{
    auto y = c.number(0);
    if (!y)
        return c.failure();
    auto m = c.number(1);
    if (!m)
        return c.failure();
    auto d = c.number(2);
    if (!d)
        return c.failure();
    double year = std::trunc(*y);
    // The year is truncated and must lie from 0 to 9999. Months beyond a million and days beyond a
    // hundred million are #NUM! before they become integers.
    if (year < 0 || year >= 10000 || std::fabs(*m) > 1e6 || std::fabs(*d) > 1e8)
        return err(ErrorCode::Num);
    // Years below 1900 are taken as offsets from 1900: DATE(108, 1, 1) falls in 2008.
    if (year < 1900)
        year += 1900;
    // Month and day are truncated before serialFromDate combines them with the year, and the
    // serial must then lie from 0 to dates::maxSerial().
    const double serial = dates::serialFromDate(int64_t(year), int64_t(std::trunc(*m)), int64_t(std::trunc(*d)));
    if (serial < 0 || serial > dates::maxSerial())
        return err(ErrorCode::Num);
    return num(serial);
}

Operand fnTime(Call &c)
{
    auto h = c.number(0);
    if (!h)
        return c.failure();
    auto m = c.number(1);
    if (!m)
        return c.failure();
    auto s = c.number(2);
    if (!s)
        return c.failure();
    if (std::fabs(*h) > 1e9 || std::fabs(*m) > 1e9 || std::fabs(*s) > 1e9)
        return err(ErrorCode::Num);
    // The parts are truncated and combined in seconds. Minutes and seconds may be negative as long
    // as the total is not.
    const double total = std::trunc(*h) * 3600 + std::trunc(*m) * 60 + std::trunc(*s);
    if (total < 0)
        return err(ErrorCode::Num);
    // The day wraps around: TIME(25, 0, 0) is 90000 seconds, fmod leaves 3600, and the result is
    // 3600 / 86400 = 0.0417.
    return num(std::fmod(total, 86400.0) / 86400.0);
}

// YEAR, MONTH, DAY, HOUR, MINUTE, SECOND: one part of a date-time serial.
template <class Part>
Operand serialPart(Call &c, Part part)
{
    // serialArg accepts texts that read as dates and refuses serials outside the calendar, so the
    // part function sees only accepted serials.
    auto x = serialArg(c, 0);
    if (!x)
        return c.failure();
    return num(double(part(*x)));
}

Operand fnYear(Call &c) { return serialPart(c, [](double x) { return dates::dateFromSerial(x).year; }); }
Operand fnMonth(Call &c) { return serialPart(c, [](double x) { return dates::dateFromSerial(x).month; }); }
Operand fnDay(Call &c) { return serialPart(c, [](double x) { return dates::dateFromSerial(x).day; }); }
Operand fnHour(Call &c) { return serialPart(c, [](double x) { return dates::timeFromSerial(x).hour; }); }
Operand fnMinute(Call &c) { return serialPart(c, [](double x) { return dates::timeFromSerial(x).minute; }); }
Operand fnSecond(Call &c) { return serialPart(c, [](double x) { return dates::timeFromSerial(x).second; }); }

Operand fnWeekday(Call &c)
{
    auto x = serialArg(c, 0);
    if (!x)
        return c.failure();
    auto t = c.number(1, 1);
    if (!t)
        return c.failure();
    const int w = dates::weekday(*x);   // 0 = Sunday
    // A type in [0, 100) is truncated to an integer, and anything else becomes -1, which gives
    // #NUM!.
    const int type = *t >= 0 && *t < 100 ? int(*t) : -1;
    switch (type) {
    case 1: case 17: return num(w + 1);
    // Monday-first numbering: Sunday (w = 0) gives (0 + 6) % 7 + 1 = 7 and Monday gives 1. Type 3
    // numbers Monday 0 through Sunday 6.
    case 2: case 11: return num((w + 6) % 7 + 1);
    case 3: return num((w + 6) % 7);
    // type - 10 is the weekday number of the first day. A Tuesday (w = 2) with type 12 gives (2 -
    // 2 + 7) % 7 + 1 = 1.
    case 12: case 13: case 14: case 15: case 16:
        // The week starts on Tuesday (12) ... Saturday (16).
        return num((w - (type - 10) + 7) % 7 + 1);
    default: return err(ErrorCode::Num);
    }
}

// TODAY drops the time fraction of the host's current serial.
Operand fnToday(Call &c) { return num(std::floor(c.host().now())); }
// NOW keeps the fraction, which is the time of day.
Operand fnNow(Call &c) { return num(c.host().now()); }

// ---- the table ------------------------------------------------------------------

using namespace fn;

// Each entry holds the name, the least and most argument counts, the implementation, and a code
// from biff, newer, newerPrefixed or addIn; a few entries add a trailing true. findFunction
// returns an entry's position, so reordering the entries changes those numbers.
constexpr FunctionDef kFunctions[] = {
    // Aggregates
    {"SUM", 1, kVariadic, fnSum, biff(4)},
    {"AVERAGE", 1, kVariadic, fnAverage, biff(5)},
    {"MIN", 1, kVariadic, fnMin, biff(6)},
    {"MAX", 1, kVariadic, fnMax, biff(7)},
    {"COUNT", 1, kVariadic, fnCount, biff(0)},
    {"COUNTA", 1, kVariadic, fnCountA, biff(169)},
    {"COUNTBLANK", 1, 1, fnCountBlank, biff(347, 1)},
    {"PRODUCT", 1, kVariadic, fnProduct, biff(183)},
    {"SUMPRODUCT", 1, kVariadic, fnSumProduct, biff(228)},
    {"SUMSQ", 1, kVariadic, fnSumSq, biff(321)},
    {"AVERAGEA", 1, kVariadic, fnAverageA, biff(361)},
    {"MAXA", 1, kVariadic, fnMaxA, biff(362)},
    {"MINA", 1, kVariadic, fnMinA, biff(363)},
    // Conditions and database tables
    {"SUMIF", 2, 3, fnSumIf, biff(345)},
    {"COUNTIF", 2, 2, fnCountIf, biff(346, 2)},
    {"AVERAGEIF", 2, 3, fnAverageIf, newer()},
    {"SUMIFS", 3, kVariadic, fnSumIfs, newer()},
    {"COUNTIFS", 2, kVariadic, fnCountIfs, newer()},
    {"AVERAGEIFS", 3, kVariadic, fnAverageIfs, newer()},
    {"MAXIFS", 3, kVariadic, fnMaxIfs, newerPrefixed()},
    {"MINIFS", 3, kVariadic, fnMinIfs, newerPrefixed()},
    {"DSUM", 3, 3, fnDSum, biff(41, 3)},
    {"DAVERAGE", 3, 3, fnDAverage, biff(42, 3)},
    {"DCOUNT", 3, 3, fnDCount, biff(40, 3)},
    {"DCOUNTA", 3, 3, fnDCountA, biff(199, 3)},
    {"DGET", 3, 3, fnDGet, biff(235, 3)},
    {"DMAX", 3, 3, fnDMax, biff(44, 3)},
    {"DMIN", 3, 3, fnDMin, biff(43, 3)},
    {"DPRODUCT", 3, 3, fnDProduct, biff(189, 3)},
    {"DSTDEV", 3, 3, fnDStdev, biff(45, 3)},
    {"DSTDEVP", 3, 3, fnDStdevP, biff(195, 3)},
    {"DVAR", 3, 3, fnDVar, biff(47, 3)},
    {"DVARP", 3, 3, fnDVarP, biff(196, 3)},
    // Statistics
    {"MEDIAN", 1, kVariadic, fnMedian, biff(227)},
    {"MODE", 1, kVariadic, fnMode, biff(330)},
    {"LARGE", 2, 2, fnLarge, biff(325, 2)},
    {"SMALL", 2, 2, fnSmall, biff(326, 2)},
    {"RANK", 2, 3, fnRank, biff(216)},
    {"STDEV", 1, kVariadic, fnStdev, biff(12)},
    {"STDEVP", 1, kVariadic, fnStdevP, biff(193)},
    {"VAR", 1, kVariadic, fnVar, biff(46)},
    {"VARP", 1, kVariadic, fnVarP, biff(194)},
    // Mathematics
    {"ROUND", 1, 2, fnRound, biff(27, 2)},
    {"ROUNDUP", 1, 2, fnRoundUp, biff(212, 2)},
    {"ROUNDDOWN", 1, 2, fnRoundDown, biff(213, 2)},
    {"INT", 1, 1, fnInt, biff(25, 1)},
    {"TRUNC", 1, 2, fnTrunc, biff(197)},
    {"ABS", 1, 1, fnAbs, biff(24, 1)},
    {"MOD", 2, 2, fnMod, biff(39, 2)},
    {"POWER", 2, 2, fnPower, biff(337, 2)},
    {"SQRT", 1, 1, fnSqrt, biff(20, 1)},
    {"EXP", 1, 1, fnExp, biff(21, 1)},
    {"LN", 1, 1, fnLn, biff(22, 1)},
    {"LOG10", 1, 1, fnLog10, biff(23, 1)},
    {"LOG", 1, 2, fnLog, biff(109)},
    {"PI", 0, 0, fnPi, biff(19, 0)},
    {"SIGN", 1, 1, fnSign, biff(26, 1)},
    {"CEILING", 2, 2, fnCeiling, biff(288, 2)},
    {"FLOOR", 2, 2, fnFloor, biff(285, 2)},
    {"MROUND", 2, 2, fnMRound, addIn()},
    {"ODD", 1, 1, fnOdd, biff(298, 1)},
    {"EVEN", 1, 1, fnEven, biff(279, 1)},
    {"QUOTIENT", 2, 2, fnQuotient, addIn()},
    {"GCD", 1, kVariadic, fnGcd, addIn()},
    {"LCM", 1, kVariadic, fnLcm, addIn()},
    {"FACT", 1, 1, fnFact, biff(184, 1)},
    {"COMBIN", 2, 2, fnCombin, biff(276, 2)},
    {"RAND", 0, 0, fnRand, biff(63, 0), true},
    {"RANDBETWEEN", 2, 2, fnRandBetween, addIn(), true},
    {"SIN", 1, 1, fnSin, biff(15, 1)},
    {"COS", 1, 1, fnCos, biff(16, 1)},
    {"TAN", 1, 1, fnTan, biff(17, 1)},
    {"ASIN", 1, 1, fnAsin, biff(98, 1)},
    {"ACOS", 1, 1, fnAcos, biff(99, 1)},
    {"ATAN", 1, 1, fnAtan, biff(18, 1)},
    {"ATAN2", 2, 2, fnAtan2, biff(97, 2)},
    {"SINH", 1, 1, fnSinh, biff(229, 1)},
    {"COSH", 1, 1, fnCosh, biff(230, 1)},
    {"TANH", 1, 1, fnTanh, biff(231, 1)},
    {"RADIANS", 1, 1, fnRadians, biff(342, 1)},
    {"DEGREES", 1, 1, fnDegrees, biff(343, 1)},
    // Logic and information
    {"IF", 2, 3, fnIf, biff(1)},
    {"IFERROR", 2, 2, fnIfError, newer()},
    {"IFS", 2, kVariadic, fnIfs, newerPrefixed()},
    {"SWITCH", 3, kVariadic, fnSwitch, newerPrefixed()},
    {"AND", 1, kVariadic, fnAnd, biff(36)},
    {"OR", 1, kVariadic, fnOr, biff(37)},
    {"NOT", 1, 1, fnNot, biff(38, 1)},
    {"TRUE", 0, 0, fnTrue, biff(34, 0)},
    {"FALSE", 0, 0, fnFalse, biff(35, 0)},
    {"ISBLANK", 1, 1, fnIsBlank, biff(129, 1)},
    {"ISNUMBER", 1, 1, fnIsNumber, biff(128, 1)},
    {"ISTEXT", 1, 1, fnIsText, biff(127, 1)},
    {"ISNONTEXT", 1, 1, fnIsNonText, biff(190, 1)},
    {"ISLOGICAL", 1, 1, fnIsLogical, biff(198, 1)},
    {"ISERROR", 1, 1, fnIsError, biff(3, 1)},
    {"ISERR", 1, 1, fnIsErr, biff(126, 1)},
    {"ISNA", 1, 1, fnIsNA, biff(2, 1)},
    {"ISREF", 1, 1, fnIsRef, biff(105, 1)},
    {"ISEVEN", 1, 1, fnIsEven, addIn()},
    {"ISODD", 1, 1, fnIsOdd, addIn()},
    {"N", 1, 1, fnN, biff(131, 1)},
    {"T", 1, 1, fnT, biff(130, 1)},
    {"TYPE", 1, 1, fnType, biff(86, 1)},
    {"NA", 0, 0, fnNA, biff(10, 0)},
    // Lookup and references
    {"CHOOSE", 2, kVariadic, fnChoose, biff(100)},
    {"VLOOKUP", 3, 4, fnVLookup, biff(102)},
    {"HLOOKUP", 3, 4, fnHLookup, biff(101)},
    {"LOOKUP", 2, 3, fnLookup, biff(28)},
    {"INDEX", 2, 3, fnIndex, biff(29)},
    {"MATCH", 2, 3, fnMatch, biff(64)},
    {"ROWS", 1, 1, fnRows, biff(76, 1)},
    {"COLUMNS", 1, 1, fnColumns, biff(77, 1)},
    {"ROW", 0, 1, fnRow, biff(8)},
    {"COLUMN", 0, 1, fnColumn, biff(9)},
    {"ADDRESS", 2, 5, fnAddress, biff(219)},
    {"INDIRECT", 1, 2, fnIndirect, biff(148), true},
    {"OFFSET", 3, 5, fnOffset, biff(78), true},
    // Text
    {"CONCATENATE", 1, kVariadic, fnConcatenate, biff(336)},
    {"LEFT", 1, 2, fnLeft, biff(115)},
    {"RIGHT", 1, 2, fnRight, biff(116)},
    {"MID", 3, 3, fnMid, biff(31, 3)},
    {"LEN", 1, 1, fnLen, biff(32, 1)},
    {"UPPER", 1, 1, fnUpper, biff(113, 1)},
    {"LOWER", 1, 1, fnLower, biff(112, 1)},
    {"PROPER", 1, 1, fnProper, biff(114, 1)},
    {"TRIM", 1, 1, fnTrim, biff(118, 1)},
    {"CLEAN", 1, 1, fnClean, biff(162, 1)},
    {"SUBSTITUTE", 3, 4, fnSubstitute, biff(120)},
    {"REPLACE", 4, 4, fnReplace, biff(119, 4)},
    {"REPT", 2, 2, fnRept, biff(30, 2)},
    {"FIND", 2, 3, fnFind, biff(124)},
    {"SEARCH", 2, 3, fnSearch, biff(82)},
    {"EXACT", 2, 2, fnExact, biff(117, 2)},
    {"CODE", 1, 1, fnCode, biff(121, 1)},
    {"CHAR", 1, 1, fnChar, biff(111, 1)},
    {"VALUE", 1, 1, fnValue, biff(33, 1)},
    {"TEXT", 2, 2, fnText, biff(48, 2)},
    {"FIXED", 1, 3, fnFixed, biff(14)},
    {"DOLLAR", 1, 2, fnDollar, biff(13)},
    // Dates and times
    {"DATE", 3, 3, fnDate, biff(65, 3)},
    {"TIME", 3, 3, fnTime, biff(66, 3)},
    {"YEAR", 1, 1, fnYear, biff(69, 1)},
    {"MONTH", 1, 1, fnMonth, biff(68, 1)},
    {"DAY", 1, 1, fnDay, biff(67, 1)},
    {"HOUR", 1, 1, fnHour, biff(71, 1)},
    {"MINUTE", 1, 1, fnMinute, biff(72, 1)},
    {"SECOND", 1, 1, fnSecond, biff(73, 1)},
    {"WEEKDAY", 1, 2, fnWeekday, biff(70)},
    {"TODAY", 0, 0, fnToday, biff(221, 0), true},
    {"NOW", 0, 0, fnNow, biff(74, 0), true},
    {"DATEVALUE", 1, 1, fnDateValue, biff(140, 1)},
    {"TIMEVALUE", 1, 1, fnTimeValue, biff(141, 1)},
    {"EDATE", 2, 2, fnEDate, addIn()},
    {"EOMONTH", 2, 2, fnEOMonth, addIn()},
    {"DATEDIF", 3, 3, fnDateDif, biff(351, 3)},
    {"NETWORKDAYS", 2, 3, fnNetworkDays, addIn()},
    {"WORKDAY", 2, 3, fnWorkDay, addIn()},
    {"YEARFRAC", 2, 3, fnYearFrac, addIn()},
    // Finance
    {"NPV", 2, kVariadic, fnNpv, biff(11)},
    {"PV", 3, 5, fnPv, biff(56)},
    {"FV", 3, 5, fnFv, biff(57)},
    {"PMT", 3, 5, fnPmt, biff(59)},
    {"NPER", 3, 5, fnNper, biff(58)},
    {"RATE", 3, 6, fnRate, biff(60)},
    {"IPMT", 4, 6, fnIpmt, biff(167)},
    {"PPMT", 4, 6, fnPpmt, biff(168)},
    // Functions of the office files that are not computed here: formulas
    // calling them keep the results the files carry.
    {"LINEST", 0, kVariadic, nullptr, biff(49)},
    {"TREND", 0, kVariadic, nullptr, biff(50)},
    {"LOGEST", 0, kVariadic, nullptr, biff(51)},
    {"GROWTH", 0, kVariadic, nullptr, biff(52)},
    {"MIRR", 0, kVariadic, nullptr, biff(61, 3)},
    {"IRR", 0, kVariadic, nullptr, biff(62)},
    {"AREAS", 0, kVariadic, nullptr, biff(75, 1)},
    {"TRANSPOSE", 0, kVariadic, nullptr, biff(83, 1)},
    {"CELL", 0, kVariadic, nullptr, biff(125)},
    {"SLN", 0, kVariadic, nullptr, biff(142, 3)},
    {"SYD", 0, kVariadic, nullptr, biff(143, 4)},
    {"DDB", 0, kVariadic, nullptr, biff(144)},
    {"MDETERM", 0, kVariadic, nullptr, biff(163, 1)},
    {"MINVERSE", 0, kVariadic, nullptr, biff(164, 1)},
    {"MMULT", 0, kVariadic, nullptr, biff(165, 2)},
    {"FINDB", 0, kVariadic, nullptr, biff(205)},
    {"SEARCHB", 0, kVariadic, nullptr, biff(206)},
    {"REPLACEB", 0, kVariadic, nullptr, biff(207, 4)},
    {"LEFTB", 0, kVariadic, nullptr, biff(208)},
    {"RIGHTB", 0, kVariadic, nullptr, biff(209)},
    {"MIDB", 0, kVariadic, nullptr, biff(210, 3)},
    {"LENB", 0, kVariadic, nullptr, biff(211, 1)},
    {"ASC", 0, kVariadic, nullptr, biff(214, 1)},
    {"JIS", 0, kVariadic, nullptr, biff(215, 1)},
    {"DAYS360", 0, kVariadic, nullptr, biff(220)},
    {"VDB", 0, kVariadic, nullptr, biff(222)},
    {"ASINH", 0, kVariadic, nullptr, biff(232, 1)},
    {"ACOSH", 0, kVariadic, nullptr, biff(233, 1)},
    {"ATANH", 0, kVariadic, nullptr, biff(234, 1)},
    {"INFO", 0, kVariadic, nullptr, biff(244, 1)},
    {"DB", 0, kVariadic, nullptr, biff(247)},
    {"FREQUENCY", 0, kVariadic, nullptr, biff(252, 2)},
    {"ERROR.TYPE", 0, kVariadic, nullptr, biff(261, 1)},
    {"AVEDEV", 0, kVariadic, nullptr, biff(269)},
    {"BETADIST", 0, kVariadic, nullptr, biff(270)},
    {"GAMMALN", 0, kVariadic, nullptr, biff(271, 1)},
    {"BETAINV", 0, kVariadic, nullptr, biff(272)},
    {"BINOMDIST", 0, kVariadic, nullptr, biff(273, 4)},
    {"CHIDIST", 0, kVariadic, nullptr, biff(274, 2)},
    {"CHIINV", 0, kVariadic, nullptr, biff(275, 2)},
    {"CONFIDENCE", 0, kVariadic, nullptr, biff(277, 3)},
    {"CRITBINOM", 0, kVariadic, nullptr, biff(278, 3)},
    {"EXPONDIST", 0, kVariadic, nullptr, biff(280, 3)},
    {"FDIST", 0, kVariadic, nullptr, biff(281, 3)},
    {"FINV", 0, kVariadic, nullptr, biff(282, 3)},
    {"FISHER", 0, kVariadic, nullptr, biff(283, 1)},
    {"FISHERINV", 0, kVariadic, nullptr, biff(284, 1)},
    {"GAMMADIST", 0, kVariadic, nullptr, biff(286, 4)},
    {"GAMMAINV", 0, kVariadic, nullptr, biff(287, 3)},
    {"HYPGEOMDIST", 0, kVariadic, nullptr, biff(289, 4)},
    {"LOGNORMDIST", 0, kVariadic, nullptr, biff(290, 3)},
    {"LOGINV", 0, kVariadic, nullptr, biff(291, 3)},
    {"NEGBINOMDIST", 0, kVariadic, nullptr, biff(292, 3)},
    {"NORMDIST", 0, kVariadic, nullptr, biff(293, 4)},
    {"NORMSDIST", 0, kVariadic, nullptr, biff(294, 1)},
    {"NORMINV", 0, kVariadic, nullptr, biff(295, 3)},
    {"NORMSINV", 0, kVariadic, nullptr, biff(296, 1)},
    {"STANDARDIZE", 0, kVariadic, nullptr, biff(297, 3)},
    {"PERMUT", 0, kVariadic, nullptr, biff(299, 2)},
    {"POISSON", 0, kVariadic, nullptr, biff(300, 3)},
    {"TDIST", 0, kVariadic, nullptr, biff(301, 3)},
    {"WEIBULL", 0, kVariadic, nullptr, biff(302, 4)},
    {"SUMXMY2", 0, kVariadic, nullptr, biff(303, 2)},
    {"SUMX2MY2", 0, kVariadic, nullptr, biff(304, 2)},
    {"SUMX2PY2", 0, kVariadic, nullptr, biff(305, 2)},
    {"CHITEST", 0, kVariadic, nullptr, biff(306, 2)},
    {"CORREL", 0, kVariadic, nullptr, biff(307, 2)},
    {"COVAR", 0, kVariadic, nullptr, biff(308, 2)},
    {"FORECAST", 0, kVariadic, nullptr, biff(309, 3)},
    {"FTEST", 0, kVariadic, nullptr, biff(310, 2)},
    {"INTERCEPT", 0, kVariadic, nullptr, biff(311, 2)},
    {"PEARSON", 0, kVariadic, nullptr, biff(312, 2)},
    {"RSQ", 0, kVariadic, nullptr, biff(313, 2)},
    {"STEYX", 0, kVariadic, nullptr, biff(314, 2)},
    {"SLOPE", 0, kVariadic, nullptr, biff(315, 2)},
    {"TTEST", 0, kVariadic, nullptr, biff(316, 4)},
    {"PROB", 0, kVariadic, nullptr, biff(317)},
    {"DEVSQ", 0, kVariadic, nullptr, biff(318)},
    {"GEOMEAN", 0, kVariadic, nullptr, biff(319)},
    {"HARMEAN", 0, kVariadic, nullptr, biff(320)},
    {"KURT", 0, kVariadic, nullptr, biff(322)},
    {"SKEW", 0, kVariadic, nullptr, biff(323)},
    {"ZTEST", 0, kVariadic, nullptr, biff(324)},
    {"QUARTILE", 0, kVariadic, nullptr, biff(327, 2)},
    {"PERCENTILE", 0, kVariadic, nullptr, biff(328, 2)},
    {"PERCENTRANK", 0, kVariadic, nullptr, biff(329)},
    {"TRIMMEAN", 0, kVariadic, nullptr, biff(331, 2)},
    {"TINV", 0, kVariadic, nullptr, biff(332, 2)},
    {"SUBTOTAL", 0, kVariadic, nullptr, biff(344)},
    {"ISPMT", 0, kVariadic, nullptr, biff(350, 4)},
    {"ROMAN", 0, kVariadic, nullptr, biff(354)},
    {"GETPIVOTDATA", 0, kVariadic, nullptr, biff(358)},
    {"HYPERLINK", 0, kVariadic, nullptr, biff(359)},
    {"STDEVPA", 0, kVariadic, nullptr, biff(364)},
    {"VARPA", 0, kVariadic, nullptr, biff(365)},
    {"STDEVA", 0, kVariadic, nullptr, biff(366)},
    {"VARA", 0, kVariadic, nullptr, biff(367)},
};

} // namespace

std::span<const FunctionDef> functionTable()
{
    // The table has static storage, so the span stays valid for the whole run.
    return kFunctions;
}

int findFunction(std::string_view name)
{
    // The name index is built once, on first use; the language makes that initialisation run only
    // once even across threads. With a repeated name, emplace keeps the first entry.
    static const std::unordered_map<std::string, int> index = [] {
        std::unordered_map<std::string, int> m;
        for (size_t i = 0; i < std::size(kFunctions); ++i)
            m.emplace(std::string(kFunctions[i].name), int(i));
        return m;
    }();
    // Names longer than 32 characters are not looked up at all.
    if (name.size() > 32)
        return -1;
    std::string upper(name);
    // Only ASCII letters are upper-cased, so "sum" finds SUM, while other characters must match
    // exactly.
    for (char &ch : upper) {
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 32);
    }
    const auto it = index.find(upper);
    // An unknown name gives -1.
    return it == index.end() ? -1 : it->second;
}

} // namespace grid::calc
