// Mathematical functions beyond the basic ones: rounding to multiples,
// integer arithmetic, factorials and combinations, random numbers,
// logarithms and trigonometry.

#include "grid/calc/function_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace grid::calc::fn {

namespace {

// A quotient with the representation error of decimal fractions removed
// (0.3 / 0.1 is 2.9999999999999996, which must count as 3).
double cleanQuotient(double x, double y)
{
    // Only finite quotients below 1e15 are cleaned: from 1e15 up, 15 significant digits no longer
    // hold every integer digit, so rounding there would change the quotient itself.
    double q = x / y;
    if (std::isfinite(q) && std::fabs(q) < 1e15) {
        char buf[40];
        // Printing with 15 significant digits and reading the text back drops the error in the
        // last bits, e.g. 0.7 / 0.1 = 6.999999999999999 becomes 7.
        std::snprintf(buf, sizeof buf, "%.15g", q);
        q = std::strtod(buf, nullptr);
    }
    return q;
}

std::mt19937_64 &randomEngine()
{
    // Each thread has its own engine, seeded once from std::random_device when that thread first
    // draws, so threads share no generator state.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return engine;
}

double sinOf(double x) { return std::sin(x); }
double cosOf(double x) { return std::cos(x); }
double tanOf(double x) { return std::tan(x); }
double atanOf(double x) { return std::atan(x); }
double sinhOf(double x) { return std::sinh(x); }
double coshOf(double x) { return std::cosh(x); }
double tanhOf(double x) { return std::tanh(x); }
double radiansOf(double x) { return x * (3.14159265358979323846 / 180.0); }
double degreesOf(double x) { return x * (180.0 / 3.14159265358979323846); }

// The integers of GCD and LCM: every number of the arguments, cut to an
// integer; negative ones and those beyond 2^53 are #NUM!.
bool integers(Call &c, std::vector<double> &out, Value &error)
{
    if (!collectNumbers(c, out, error))
        return false;
    for (double &x : out) {
        // Truncation goes towards zero, so 4.9 becomes 4 and -0.5 becomes -0, which the negative
        // test lets through because -0 < 0 is false.
        x = std::trunc(x);
        // Up to 2^53 every integer is exact in a double, so the fmod steps of gcdOf stay exact.
        if (x < 0 || x > 9007199254740992.0) {
            error = err(ErrorCode::Num);
            return false;
        }
    }
    return true;
}

// Euclid's algorithm on doubles: gcdOf(12, 18) goes (18, 12), (12, 6), (6, 0) and gives 6;
// gcdOf(0, x) gives x.
double gcdOf(double a, double b)
{
    while (b != 0) {
        const double r = std::fmod(a, b);
        a = b;
        b = r;
    }
    return a;
}

} // namespace

// CEILING(x; step) and FLOOR(x; step): a multiple of the step, away from
// zero or towards it for positive steps as the number's sign dictates; a
// positive number with a negative step is #NUM!.
Operand fnCeiling(Call &c)
{
    auto x = c.number(0);
    if (!x)
        return c.failure();
    auto s = c.number(1);
    if (!s)
        return c.failure();
    // A zero step gives 0 here, while FLOOR answers #DIV/0! for it.
    if (*x == 0 || *s == 0)
        return num(0);
    if (*x > 0 && *s < 0)
        return err(ErrorCode::Num);
    // CEILING(-2.5; -1): quotient 2.5, ceil 3, times -1 is -3, away from zero; CEILING(-2.5; 1):
    // quotient -2.5, ceil -2, so -2, towards zero.
    return num(std::ceil(cleanQuotient(*x, *s)) * *s);
}

Operand fnFloor(Call &c)
{
    auto x = c.number(0);
    if (!x)
        return c.failure();
    auto s = c.number(1);
    if (!s)
        return c.failure();
    // Tested before the step, so FLOOR(0; 0) is 0, not #DIV/0!.
    if (*x == 0)
        return num(0);
    if (*s == 0)
        return err(ErrorCode::Div0);
    if (*x > 0 && *s < 0)
        return err(ErrorCode::Num);
    // FLOOR(-2.5; 1): floor(-2.5) is -3, so -3.
    return num(std::floor(cleanQuotient(*x, *s)) * *s);
}

// The nearest multiple, halves away from zero.
Operand fnMRound(Call &c)
{
    auto x = c.number(0);
    if (!x)
        return c.failure();
    auto m = c.number(1);
    if (!m)
        return c.failure();
    if (*m == 0 || *x == 0)
        return num(0);
    if ((*x > 0) != (*m > 0))
        return err(ErrorCode::Num);
    // std::round takes halves away from zero: MROUND(7.5; 5) has quotient 1.5, rounded to 2, so
    // 10.
    return num(std::round(cleanQuotient(*x, *m)) * *m);
}

Operand fnOdd(Call &c)
{
    auto x = c.number(0);
    if (!x)
        return c.failure();
    // The magnitude is rounded up, then moved to the next odd number: ODD(-2.1) gives a = 3, so
    // -3; ODD(0) gives a = 0, bumped to 1, positive because 0 < 0 is false.
    double a = std::ceil(std::fabs(*x));
    if (std::fmod(a, 2) == 0)
        a += 1;
    return num(*x < 0 ? -a : a);
}

Operand fnEven(Call &c)
{
    auto x = c.number(0);
    if (!x)
        return c.failure();
    double a = std::ceil(std::fabs(*x));
    // EVEN(1.5) gives a = 2, kept; EVEN(3) gives a = 3, bumped to 4.
    if (std::fmod(a, 2) != 0)
        a += 1;
    return num(*x < 0 ? -a : a);
}

Operand fnQuotient(Call &c)
{
    auto a = c.number(0);
    if (!a)
        return c.failure();
    auto b = c.number(1);
    if (!b)
        return c.failure();
    if (*b == 0)
        return err(ErrorCode::Div0);
    // Truncation towards zero: QUOTIENT(-7; 2) is -3, not -4.
    return num(std::trunc(cleanQuotient(*a, *b)));
}

Operand fnGcd(Call &c)
{
    std::vector<double> xs;
    Value e;
    if (!integers(c, xs, e))
        return e;
    // Starting from 0 works because gcdOf(0, x) is x; with no numbers the result stays 0.
    double g = 0;
    for (double x : xs)
        g = gcdOf(g, x);
    return num(g);
}

Operand fnLcm(Call &c)
{
    std::vector<double> xs;
    Value e;
    if (!integers(c, xs, e))
        return e;
    double l = 1;
    for (double x : xs) {
        // A zero anywhere makes the whole result 0, before any division by it could happen.
        if (x == 0)
            return num(0);
        // Dividing before multiplying keeps the value small: l = 4, x = 6, gcd 2, so 4 / 2 * 6 =
        // 12.
        l = l / gcdOf(l, x) * x;
        if (!std::isfinite(l))
            return err(ErrorCode::Num);
    }
    // With no numbers the loop never runs, and 0 is given instead of the starting 1.
    return num(xs.empty() ? 0 : l);
}

Operand fnFact(Call &c)
{
    auto x = c.number(0);
    if (!x)
        return c.failure();
    const double n = std::trunc(*x);
    // 170! is about 7.3e306; 171! no longer fits in a double.
    if (n < 0 || n > 170)
        return err(ErrorCode::Num);
    double f = 1;
    for (int i = 2; i <= int(n); ++i)
        f *= i;
    return num(f);
}

Operand fnCombin(Call &c)
{
    auto a = c.number(0);
    if (!a)
        return c.failure();
    auto b = c.number(1);
    if (!b)
        return c.failure();
    const double n = std::trunc(*a), k0 = std::trunc(*b);
    if (n < 0 || k0 < 0 || k0 > n)
        return err(ErrorCode::Num);
    // C(n, k) equals C(n, n - k), so the shorter loop is taken: C(10; 8) runs 2 steps.
    const double k = std::min(k0, n - k0);
    if (k > 1030)
        return err(ErrorCode::Num);   // beyond every double
    // Each step's product is the whole binomial C(n-k+i, i).
    double r = 1;
    // n = 5, k = 2: i = 1 gives 4 / 1 = 4, i = 2 gives 4 * 5 / 2 = 10.
    for (double i = 1; i <= k; ++i)
        r = r * (n - k + i) / i;
    // Once the products pass 2^53 the divisions are no longer exact; rounding gives back an
    // integer.
    return num(std::round(r));
}

Operand fnRand(Call &)
{
    // The interval is half open: 0 can be drawn, 1 never.
    return num(std::uniform_real_distribution<double>(0.0, 1.0)(randomEngine()));
}

Operand fnRandBetween(Call &c)
{
    auto a = c.number(0);
    if (!a)
        return c.failure();
    auto b = c.number(1);
    if (!b)
        return c.failure();
    // Only the integers inside the bounds are drawn: RANDBETWEEN(1.2; 3.8) gives 2 or 3.
    const double lo = std::ceil(*a), hi = std::floor(*b);
    if (lo > hi || std::fabs(lo) > 9e15 || std::fabs(hi) > 9e15)
        return err(ErrorCode::Num);
    // n counts the integers from lo to hi: lo = 2, hi = 3 gives n = 2 and a draw of 0 or 1.
    const auto n = uint64_t(hi - lo) + 1;
    return num(lo + double(std::uniform_int_distribution<uint64_t>(0, n - 1)(randomEngine())));
}

Operand fnLog(Call &c)
{
    auto x = c.number(0);
    if (!x)
        return c.failure();
    auto base = c.number(1, 10);
    if (!base)
        return c.failure();
    if (*x <= 0 || *base <= 0)
        return err(ErrorCode::Num);
    // The logarithm of base 1 is 0, the divisor below.
    if (*base == 1)
        return err(ErrorCode::Div0);
    // Change of base: LOG(8; 2) is ln 8 / ln 2 = 3.
    return num(std::log(*x) / std::log(*base));
}

Operand fnSin(Call &c) { return unaryNumber<sinOf>(c); }
Operand fnCos(Call &c) { return unaryNumber<cosOf>(c); }
Operand fnTan(Call &c) { return unaryNumber<tanOf>(c); }
Operand fnAtan(Call &c) { return unaryNumber<atanOf>(c); }
Operand fnSinh(Call &c) { return unaryNumber<sinhOf>(c); }
Operand fnCosh(Call &c) { return unaryNumber<coshOf>(c); }
Operand fnTanh(Call &c) { return unaryNumber<tanhOf>(c); }
Operand fnRadians(Call &c) { return unaryNumber<radiansOf>(c); }
Operand fnDegrees(Call &c) { return unaryNumber<degreesOf>(c); }

Operand fnAsin(Call &c)
{
    auto x = c.number(0);
    if (!x)
        return c.failure();
    if (*x < -1 || *x > 1)
        return err(ErrorCode::Num);
    return num(std::asin(*x));
}

Operand fnAcos(Call &c)
{
    auto x = c.number(0);
    if (!x)
        return c.failure();
    if (*x < -1 || *x > 1)
        return err(ErrorCode::Num);
    return num(std::acos(*x));
}

// ATAN2(x; y): the angle of the point (x, y).
Operand fnAtan2(Call &c)
{
    auto x = c.number(0);
    if (!x)
        return c.failure();
    auto y = c.number(1);
    if (!y)
        return c.failure();
    if (*x == 0 && *y == 0)
        return err(ErrorCode::Div0);
    // std::atan2 takes y first, so the arguments are swapped: ATAN2(0; 1), the point (0, 1), gives
    // pi/2.
    return num(std::atan2(*y, *x));
}

} // namespace grid::calc::fn
