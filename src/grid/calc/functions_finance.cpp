// Financial functions on annuities: present and future values, payments,
// their interest and principal parts, the number of periods, the rate, and
// the net present value of a series.
//
// Signs follow the usual convention: money paid out is negative, money
// received positive. `type` 1 means payments at the start of each period.

#include "grid/calc/function_support.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace grid::calc::fn {

namespace {

// The arguments rate, nper, pmt / pv, ... read in order; optional ones
// default to 0.
bool numbers(Call &c, size_t required, size_t total, double *out)
{
    for (size_t i = 0; i < total; ++i) {
        auto x = i < required ? c.number(i) : c.number(i, 0);
        if (!x)
            return false;
        out[i] = *x;
    }
    return true;
}

double futureValue(double rate, double nper, double pmt, double pv, bool start)
{
    if (rate == 0)
        return -(pv + pmt * nper);
    const double g = std::pow(1 + rate, nper);
    return -(pv * g + pmt * (1 + rate * (start ? 1 : 0)) * (g - 1) / rate);
}

double payment(double rate, double nper, double pv, double fv, bool start)
{
    if (rate == 0)
        return -(pv + fv) / nper;
    const double g = std::pow(1 + rate, nper);
    return -(rate * (pv * g + fv)) / ((1 + rate * (start ? 1 : 0)) * (g - 1));
}

// Interest part of the payment of period `per`.
double interest(double rate, double per, double nper, double pv, double fv, bool start)
{
    const double pmt = payment(rate, nper, pv, fv, start);
    if (start && per == 1)
        return 0;
    const double due = futureValue(rate, per - 1, pmt, pv, start) * rate;
    return start ? due / (1 + rate) : due;
}

// IPMT and PPMT: rate, period, nper, pv, fv, type.
bool periodArgs(Call &c, double *a, Value &error)
{
    if (!numbers(c, 4, 6, a)) {
        error = c.failure();
        return false;
    }
    if (a[1] < 1 || a[1] > a[2] || a[2] <= 0) {
        error = err(ErrorCode::Num);
        return false;
    }
    return true;
}

} // namespace

Operand fnPv(Call &c)
{
    double a[5];
    if (!numbers(c, 3, 5, a))
        return c.failure();
    const double rate = a[0], nper = a[1], pmt = a[2], fv = a[3];
    const bool start = a[4] != 0;
    if (rate == 0)
        return num(-(fv + pmt * nper));
    const double g = std::pow(1 + rate, nper);
    return num(-(fv + pmt * (1 + rate * (start ? 1 : 0)) * (g - 1) / rate) / g);
}

Operand fnFv(Call &c)
{
    double a[5];
    if (!numbers(c, 3, 5, a))
        return c.failure();
    return num(futureValue(a[0], a[1], a[2], a[3], a[4] != 0));
}

Operand fnPmt(Call &c)
{
    double a[5];
    if (!numbers(c, 3, 5, a))
        return c.failure();
    if (a[1] == 0)
        return err(ErrorCode::Num);
    return num(payment(a[0], a[1], a[2], a[3], a[4] != 0));
}

Operand fnIpmt(Call &c)
{
    double a[6];
    Value e;
    if (!periodArgs(c, a, e))
        return e;
    return num(interest(a[0], a[1], a[2], a[3], a[4], a[5] != 0));
}

Operand fnPpmt(Call &c)
{
    double a[6];
    Value e;
    if (!periodArgs(c, a, e))
        return e;
    const bool start = a[5] != 0;
    return num(payment(a[0], a[2], a[3], a[4], start) - interest(a[0], a[1], a[2], a[3], a[4], start));
}

Operand fnNper(Call &c)
{
    double a[5];
    if (!numbers(c, 3, 5, a))
        return c.failure();
    const double rate = a[0], pmt = a[1], pv = a[2], fv = a[3];
    const bool start = a[4] != 0;
    if (rate == 0) {
        if (pmt == 0)
            return err(ErrorCode::Num);
        return num(-(pv + fv) / pmt);
    }
    const double p = pmt * (1 + rate * (start ? 1 : 0));
    const double ratio = (p - fv * rate) / (p + pv * rate);
    if (ratio <= 0 || rate <= -1)
        return err(ErrorCode::Num);
    return num(std::log(ratio) / std::log(1 + rate));
}

// RATE(nper; pmt; pv; fv; type; guess): the rate by Newton's method from
// the guess (10 %); #NUM! when it does not settle.
Operand fnRate(Call &c)
{
    double a[5];
    if (!numbers(c, 3, 5, a))
        return c.failure();
    auto guess = c.number(5, 0.1);
    if (!guess)
        return c.failure();
    const double nper = a[0], pmt = a[1], pv = a[2], fv = a[3];
    const double t = a[4] != 0 ? 1 : 0;
    if (nper <= 0)
        return err(ErrorCode::Num);
    // f(r) = pv (1+r)^n + pmt (1 + r t) ((1+r)^n - 1) / r + fv
    auto f = [&](double r, double &slope) {
        if (std::fabs(r) < 1e-12) {
            slope = pv * nper + pmt * (t * nper + nper * (nper - 1) / 2);
            return pv + pmt * nper + fv;
        }
        const double g = std::pow(1 + r, nper);
        const double dg = nper * std::pow(1 + r, nper - 1);
        const double annuity = (g - 1) / r;
        const double dAnnuity = (dg * r - (g - 1)) / (r * r);
        slope = pv * dg + pmt * (t * annuity + (1 + r * t) * dAnnuity);
        return pv * g + pmt * (1 + r * t) * annuity + fv;
    };
    double r = *guess;
    for (int i = 0; i < 100; ++i) {
        double slope;
        const double y = f(r, slope);
        if (!std::isfinite(y) || !std::isfinite(slope) || slope == 0)
            return err(ErrorCode::Num);
        const double next = r - y / slope;
        if (next <= -1)
            return err(ErrorCode::Num);
        if (std::fabs(next - r) <= 1e-15 * std::max(1.0, std::fabs(next)))
            return num(next);
        r = next;
    }
    double slope;
    if (std::fabs(f(r, slope)) < 1e-7)
        return num(r);
    return err(ErrorCode::Num);
}

// NPV(rate; value; ...): the values discounted from the end of the first
// period on, in order (a range row by row); in references only numbers
// count, typed arguments as in SUM.
Operand fnNpv(Call &c)
{
    auto rate = c.number(0);
    if (!rate)
        return c.failure();
    if (*rate == -1)
        return err(ErrorCode::Div0);
    double sum = 0, factor = 1;
    auto add = [&](double x) {
        factor *= 1 + *rate;
        sum += x / factor;
    };
    for (size_t i = 1; i < c.count(); ++i) {
        Operand o = c.operand(i);
        if (!o.isRef) {
            double x;
            Value e;
            if (o.value.isEmpty())
                continue;
            if (!toNumber(o.value, x, e))
                return e;
            add(x);
            continue;
        }
        struct At {
            int32_t row, col;
            double x;
        };
        std::vector<At> cells;
        Value e;
        c.host().forEachUsed(o.area, [&](int32_t col, int32_t row, const Value &v) {
            if (v.isError())
                e = v;
            else if (v.isNumber())
                cells.push_back({row, col, v.asNumber()});
            return !e.isError();
        });
        if (e.isError())
            return e;
        std::sort(cells.begin(), cells.end(),
                  [](const At &a, const At &b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
        for (const At &a : cells)
            add(a.x);
    }
    return num(sum);
}

} // namespace grid::calc::fn
