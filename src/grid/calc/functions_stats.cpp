// Statistical functions: order statistics, spread, ranks, and the sums
// and extremes that count texts and booleans (the A variants).

#include "grid/calc/function_support.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace grid::calc::fn {

namespace {

// Sum of squared distances from the mean, two passes for precision.
double squaredDeviations(const std::vector<double> &xs)
{
    // spread calls this only with at least one number, so the division by the count below never
    // divides by zero.
    double mean = 0;
    for (double x : xs)
        mean += x;
    mean /= double(xs.size());
    double s = 0;
    for (double x : xs)
        s += (x - mean) * (x - mean);
    return s;
}

Value spread(Call &c, bool sample, bool root)
{
    std::vector<double> xs;
    Value e;
    if (!collectNumbers(c, xs, e))
        return e;
    const size_t n = xs.size();
    // The sample forms divide by n - 1, so they need two numbers.
    if (n == 0 || (sample && n < 2))
        return err(ErrorCode::Div0);
    // For {2, 4, 6} the mean is 4 and the squared deviations sum to 8: sample variance 8 / 2 = 4,
    // population variance 8 / 3.
    const double v = squaredDeviations(xs) / double(sample ? n - 1 : n);
    return num(root ? std::sqrt(v) : v);
}

// k-th largest (largest) or smallest of the first argument's numbers.
Value kth(Call &c, bool largest)
{
    std::vector<double> xs;
    Value e;
    Operand o = c.operand(0);
    if (o.isRef) {
        bool ok = true;
        // Texts, booleans and empty cells in the reference are passed over; the first error ends
        // the walk by returning false.
        c.host().forEachUsed(o.area, [&](int32_t, int32_t, const Value &v) {
            if (v.isNumber())
                xs.push_back(v.asNumber());
            else if (v.isError()) {
                e = v;
                ok = false;
            }
            return ok;
        });
        if (!ok)
            return e;
    } else {
        double x;
        if (!toNumber(o.value, x, e))
            return e;
        xs.push_back(x);
    }
    auto k = c.number(1);
    if (!k)
        return c.failure();
    // A fractional k is rounded up, so LARGE(ref; 1.2) gives the second largest.
    const double kk = std::ceil(*k);
    if (kk < 1 || kk > double(xs.size()))
        return err(ErrorCode::Num);
    const size_t i = size_t(kk) - 1;
    // nth_element puts the element that belongs at index i in sorted order there, without sorting
    // the rest.
    if (largest)
        std::nth_element(xs.begin(), xs.begin() + ptrdiff_t(i), xs.end(), std::greater<double>());
    else
        std::nth_element(xs.begin(), xs.begin() + ptrdiff_t(i), xs.end());
    return num(xs[i]);
}

// AVERAGEA, MAXA, MINA: in references texts count as 0 and booleans as
// 1 or 0; typed arguments as in SUM.
template <typename F>
bool forEachValueA(Call &c, F &&visit, Value &error)
{
    for (size_t i = 0; i < c.count(); ++i) {
        Operand o = c.operand(i);
        if (o.isRef) {
            bool ok = true;
            c.host().forEachUsed(o.area, [&](int32_t, int32_t, const Value &v) {
                switch (v.type()) {
                case Value::Type::Number:
                case Value::Type::Bool: visit(v.asNumber()); break;
                case Value::Type::Text: visit(0.0); break;
                case Value::Type::Error:
                    error = v;
                    ok = false;
                    break;
                case Value::Type::Empty: break;
                }
                return ok;
            });
            if (!ok)
                return false;
            continue;
        }
        double x;
        if (!toNumber(o.value, x, error))
            return false;
        visit(x);
    }
    return true;
}

} // namespace

Operand fnMedian(Call &c)
{
    std::vector<double> xs;
    Value e;
    if (!collectNumbers(c, xs, e))
        return e;
    if (xs.empty())
        return err(ErrorCode::Num);
    // For an even count, index mid holds the upper of the two middle numbers, and nth_element
    // leaves every number not above it in front.
    const size_t mid = xs.size() / 2;
    std::nth_element(xs.begin(), xs.begin() + ptrdiff_t(mid), xs.end());
    const double upper = xs[mid];
    if (xs.size() % 2)
        return num(upper);
    const double lower = *std::max_element(xs.begin(), xs.begin() + ptrdiff_t(mid));
    // {1, 3, 5, 7}: mid = 2, upper 5, lower the largest of {1, 3}, which is 3, so 3 + 2 / 2 = 4.
    return num(lower + (upper - lower) / 2);
}

// The most frequent number; of equally frequent ones the first met.
Operand fnMode(Call &c)
{
    std::vector<double> xs;
    Value e;
    if (!collectNumbers(c, xs, e))
        return e;
    std::unordered_map<double, size_t> counts;
    // Starting at 1 means numbers that each appear once leave bestCount at 1, which gives #N/A.
    size_t bestCount = 1;
    for (double x : xs)
        bestCount = std::max(bestCount, ++counts[x]);
    // Ties go to the value that appears first.
    if (bestCount > 1) {
        // The second pass keeps the original order: for {2, 3, 3, 2} both numbers count 2, and 2
        // is returned.
        for (double x : xs)
            if (counts[x] == bestCount)
                return num(x);
    }
    return err(ErrorCode::NA);
}

Operand fnLarge(Call &c) { return kth(c, true); }
Operand fnSmall(Call &c) { return kth(c, false); }

// RANK(number; ref; order): 1 for the largest (order 0) or the smallest;
// equal numbers share the best rank.
Operand fnRank(Call &c)
{
    auto x = c.number(0);
    if (!x)
        return c.failure();
    Operand o = c.operand(1);
    if (!o.isRef)
        return o.value.isError() ? o.value : err(ErrorCode::Value);
    auto order = c.number(2, 0);
    if (!order)
        return c.failure();
    int64_t before = 0;
    bool found = false;
    Value e;
    // Only numbers strictly better than x in the chosen order are counted, so equal numbers share
    // a rank: order 0 over {5, 3, 5, 1} gives 5 rank 1 and 3 rank 3.
    c.host().forEachUsed(o.area, [&](int32_t, int32_t, const Value &v) {
        if (!v.isNumber())
            return true;
        const int cmp = compareNumbers(v.asNumber(), *x);
        if (cmp == 0)
            found = true;
        else if ((*order == 0 && cmp > 0) || (*order != 0 && cmp < 0))
            ++before;
        return true;
    });
    // The number must itself be among the reference's numbers.
    if (!found)
        return err(ErrorCode::NA);
    return num(double(before + 1));
}

Operand fnStdev(Call &c) { return spread(c, true, true); }
Operand fnStdevP(Call &c) { return spread(c, false, true); }
Operand fnVar(Call &c) { return spread(c, true, false); }
Operand fnVarP(Call &c) { return spread(c, false, false); }

Operand fnSumSq(Call &c)
{
    double s = 0;
    Value e;
    if (!forEachNumber(c, false, [&](double x) { s += x * x; }, e))
        return e;
    return num(s);
}

Operand fnAverageA(Call &c)
{
    double s = 0;
    int64_t n = 0;
    Value e;
    if (!forEachValueA(c, [&](double x) { s += x; ++n; }, e))
        return e;
    // No value at all, not even a text counted as 0, leaves nothing to divide by.
    if (n == 0)
        return err(ErrorCode::Div0);
    return num(s / double(n));
}

Operand fnMaxA(Call &c)
{
    double m = -INFINITY;
    Value e;
    if (!forEachValueA(c, [&](double x) { m = std::max(m, x); }, e))
        return e;
    // An extreme still at infinity means nothing was visited, which gives 0.
    return num(std::isinf(m) ? 0 : m);
}

Operand fnMinA(Call &c)
{
    double m = INFINITY;
    Value e;
    if (!forEachValueA(c, [&](double x) { m = std::min(m, x); }, e))
        return e;
    return num(std::isinf(m) ? 0 : m);
}

} // namespace grid::calc::fn
