// Lookup, reference and information functions beyond the basic ones:
// LOOKUP, references built from numbers and texts (ADDRESS, INDIRECT,
// OFFSET), ROW and COLUMN, the choices IFS and SWITCH, and the IS...,
// N, T and TYPE inspections.

#include "grid/calc/function_support.h"
#include "grid/calc/parser.h"
#include "grid/calc/reference.h"
#include "grid/calc/text.h"

#include <cmath>

namespace grid::calc::fn {

namespace {

// Excel's sheet size, the bounds of ADDRESS.
constexpr double kOfficeRows = 1048576, kOfficeColumns = 16384;

class HostSheets : public SheetLookup {
public:
    explicit HostSheets(EvalHost &host) : host_(host) {}
    int findSheet(std::string_view name) const override { return host_.findSheet(name); }
    std::string sheetName(int sheet) const override { return host_.sheetName(sheet); }

private:
    EvalHost &host_;
};

// One part of an R1C1 reference: "R5", "R[-2]", "R" (this row).
bool readR1C1Part(std::string_view s, size_t &i, char letter, int32_t here, int32_t limit, int32_t &out)
{
    if (i >= s.size() || (s[i] != letter && s[i] != letter + 32))
        return false;
    ++i;
    int64_t v = 0;
    if (i < s.size() && s[i] == '[') {
        ++i;
        bool neg = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            neg = s[i++] == '-';
        const size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 10)
            v = v * 10 + (s[i++] - '0');
        if (i == start || i >= s.size() || s[i] != ']')
            return false;
        ++i;
        v = here + (neg ? -v : v);
    } else {
        const size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 10)
            v = v * 10 + (s[i++] - '0');
        v = i == start ? here : v - 1;
    }
    if (v < 0 || v >= limit)
        return false;
    out = int32_t(v);
    return true;
}

// "R1C1", "R[-1]C[2]:R3C4", "'Лист 2'!R1C1" relative to the formula's cell.
bool parseR1C1(std::string_view s, Evaluator &ev, Area &out)
{
    int sheet = ev.sheet();
    const size_t bang = s.rfind('!');
    if (bang != std::string_view::npos) {
        std::string_view name = s.substr(0, bang);
        std::string unquoted;
        if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') {
            for (size_t i = 1; i + 1 < name.size(); ++i) {
                unquoted += name[i];
                if (name[i] == '\'' && i + 2 < name.size() && name[i + 1] == '\'')
                    ++i;
            }
            name = unquoted;
        }
        sheet = ev.host().findSheet(name);
        if (sheet < 0)
            return false;
        s.remove_prefix(bang + 1);
    }
    size_t i = 0;
    int32_t r1, c1, r2, c2;
    if (!readR1C1Part(s, i, 'R', ev.row(), kMaxRows, r1) || !readR1C1Part(s, i, 'C', ev.col(), kMaxColumns, c1))
        return false;
    r2 = r1;
    c2 = c1;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!readR1C1Part(s, i, 'R', ev.row(), kMaxRows, r2) || !readR1C1Part(s, i, 'C', ev.col(), kMaxColumns, c2))
            return false;
    }
    if (i != s.size())
        return false;
    out = Area{sheet, std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2)};
    return true;
}

Value isEvenOdd(Call &c, bool odd)
{
    const Value v = c.value(0);
    if (v.isBool())
        return err(ErrorCode::Value);
    double x;
    Value e;
    if (!toNumber(v, x, e))
        return e;
    const double n = std::fabs(std::trunc(x));
    return Value::boolean((std::fmod(n, 2) != 0) == odd);
}

} // namespace

// LOOKUP(value; vector; results) finds the last entry not above the value in
// ascending data and gives the entry at the same place of the results;
// LOOKUP(value; table) looks along the table's longer side and gives the
// entry of its last row or column.
Operand fnLookup(Call &c)
{
    const Value x = c.value(0);
    if (x.isError())
        return x;
    Operand o = c.operand(1);
    if (!o.isRef)
        return o.value.isError() ? o.value : err(ErrorCode::NA);
    if (x.isEmpty())
        return err(ErrorCode::NA);
    const Area &a = o.area;
    Area key = a;
    bool alongRows = a.rows() >= a.cols();
    if (c.count() < 3) {
        if (alongRows)
            key.c2 = a.c1;
        else
            key.r2 = a.r1;
    } else if (a.rows() > 1 && a.cols() > 1) {
        return err(ErrorCode::NA);
    }
    const int64_t pos = lookup(x, lineCells(c, key, alongRows), 1, c.budget());
    if (c.budget() == 0)
        return err(ErrorCode::Value);
    if (pos < 0)
        return err(ErrorCode::NA);
    if (c.count() < 3) {
        if (alongRows)
            return c.host().cellValue(a.sheet, a.c2, int32_t(a.r1 + pos));
        return c.host().cellValue(a.sheet, int32_t(a.c1 + pos), a.r2);
    }
    Operand r = c.operand(2);
    if (!r.isRef)
        return r.value.isError() ? r.value : err(ErrorCode::NA);
    const Area &res = r.area;
    if (res.rows() > 1 && res.cols() > 1)
        return err(ErrorCode::NA);
    if (res.cols() == 1)
        return c.host().cellValue(res.sheet, res.c1, int32_t(res.r1 + pos));
    return c.host().cellValue(res.sheet, int32_t(res.c1 + pos), res.r1);
}

// ADDRESS(row; column; kind = 1; A1 = TRUE; sheet): the text of a cell
// reference; kind 1 $A$1, 2 A$1, 3 $A1, 4 A1.
Operand fnAddress(Call &c)
{
    auto r = c.number(0);
    if (!r)
        return c.failure();
    auto k = c.number(1);
    if (!k)
        return c.failure();
    auto kind = c.number(2, 1);
    if (!kind)
        return c.failure();
    auto a1 = c.boolean(3, true);
    if (!a1)
        return c.failure();
    const double row = std::trunc(*r), col = std::trunc(*k), abs = std::trunc(*kind);
    if (row < 1 || col < 1 || row > kOfficeRows || col > kOfficeColumns || abs < 1 || abs > 4)
        return err(ErrorCode::Value);
    const bool rowAbs = abs == 1 || abs == 2, colAbs = abs == 1 || abs == 3;
    std::string out;
    if (c.count() > 4 && !c.isMissing(4)) {
        auto sheet = c.string(4);
        if (!sheet)
            return c.failure();
        if (!sheet->empty())
            out = sheetPrefix(*sheet);
    }
    const int64_t ri = int64_t(row), ci = int64_t(col);
    if (*a1) {
        out += cellText(int32_t(ci - 1), int32_t(ri - 1), colAbs, rowAbs);
    } else {
        out += rowAbs ? "R" + std::to_string(ri) : "R[" + std::to_string(ri) + "]";
        out += colAbs ? "C" + std::to_string(ci) : "C[" + std::to_string(ci) + "]";
    }
    return Value::text(std::move(out));
}

// INDIRECT(text; A1 = TRUE): the reference a text names, in A1 or R1C1
// notation, with or without a sheet; #REF! for anything else.
Operand fnIndirect(Call &c)
{
    auto s = c.string(0);
    if (!s)
        return c.failure();
    auto a1 = c.boolean(1, true);
    if (!a1)
        return c.failure();
    std::string_view t = *s;
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    if (t.empty() || t.size() > 512)
        return err(ErrorCode::Ref);
    Evaluator &ev = c.evaluator();
    if (!*a1) {
        Area a;
        if (!parseR1C1(t, ev, a))
            return err(ErrorCode::Ref);
        return Operand::ref(a);
    }
    HostSheets sheets(c.host());
    Formula f;
    ParseError e;
    if (t.front() == '=' || !parseFormula(t, sheets, f, e) || f.root == kNoNode)
        return err(ErrorCode::Ref);
    const NodeKind kind = f.nodes[f.root].kind;
    if (kind != NodeKind::Cell && kind != NodeKind::Area && kind != NodeKind::Name)
        return err(ErrorCode::Ref);
    Operand r = ev.eval(f, f.root);
    if (!r.isRef)
        return r.value.isError() && kind != NodeKind::Name ? r.value : err(ErrorCode::Ref);
    return r;
}

// OFFSET(reference; rows; columns; height; width): the reference moved and
// resized.
Operand fnOffset(Call &c)
{
    Operand o = c.operand(0);
    if (!o.isRef)
        return o.value.isError() ? o.value : err(ErrorCode::Value);
    auto dr = c.number(1);
    if (!dr)
        return c.failure();
    auto dc = c.number(2);
    if (!dc)
        return c.failure();
    auto h = c.number(3, double(o.area.rows()));
    if (!h)
        return c.failure();
    auto w = c.number(4, double(o.area.cols()));
    if (!w)
        return c.failure();
    const double height = std::trunc(*h), width = std::trunc(*w);
    const double r1 = double(o.area.r1) + std::trunc(*dr), c1 = double(o.area.c1) + std::trunc(*dc);
    if (height < 1 || width < 1 || r1 < 0 || c1 < 0 || r1 + height > kMaxRows || c1 + width > kMaxColumns)
        return err(ErrorCode::Ref);
    Area a = o.area;
    a.r1 = int32_t(r1);
    a.c1 = int32_t(c1);
    a.r2 = int32_t(r1 + height - 1);
    a.c2 = int32_t(c1 + width - 1);
    return Operand::ref(a);
}

Operand fnRow(Call &c)
{
    if (c.isMissing(0))
        return num(double(c.evaluator().row()) + 1);
    Operand o = c.operand(0);
    if (!o.isRef)
        return o.value.isError() ? o.value : err(ErrorCode::Value);
    return num(double(o.area.r1) + 1);
}

Operand fnColumn(Call &c)
{
    if (c.isMissing(0))
        return num(double(c.evaluator().col()) + 1);
    Operand o = c.operand(0);
    if (!o.isRef)
        return o.value.isError() ? o.value : err(ErrorCode::Value);
    return num(double(o.area.c1) + 1);
}

// IFS(condition; value; ...): the value of the first true condition.
Operand fnIfs(Call &c)
{
    if (c.count() % 2 != 0)
        return err(ErrorCode::NA);
    for (size_t i = 0; i + 1 < c.count(); i += 2) {
        auto b = c.boolean(i);
        if (!b)
            return c.failure();
        if (*b)
            return c.operand(i + 1);
    }
    return err(ErrorCode::NA);
}

// SWITCH(expression; value; result; ...; default): the result of the first
// value equal to the expression.
Operand fnSwitch(Call &c)
{
    const Value x = c.value(0);
    if (x.isError())
        return x;
    size_t i = 1;
    for (; i + 1 < c.count(); i += 2) {
        const Value v = c.value(i);
        if (v.isError())
            return v;
        if (compareValues(x, v) == 0 && (x.type() == v.type() || x.isEmpty() || v.isEmpty()))
            return c.operand(i + 1);
    }
    if (i < c.count())
        return c.operand(i);
    return err(ErrorCode::NA);
}

Operand fnIsEven(Call &c) { return isEvenOdd(c, false); }
Operand fnIsOdd(Call &c) { return isEvenOdd(c, true); }
Operand fnIsLogical(Call &c) { return Value::boolean(c.value(0).isBool()); }
Operand fnIsRef(Call &c) { return Value::boolean(c.operand(0).isRef); }
Operand fnIsNonText(Call &c) { return Value::boolean(!c.value(0).isText()); }

Operand fnIsErr(Call &c)
{
    const Value v = c.value(0);
    return Value::boolean(v.isError() && v.asError() != ErrorCode::NA);
}

// N(value): numbers as they are, TRUE as 1, everything else 0; the first
// cell of a reference.
Operand fnN(Call &c)
{
    Operand o = c.operand(0);
    const Value v = o.isRef ? c.host().cellValue(o.area.sheet, o.area.c1, o.area.r1) : o.value;
    switch (v.type()) {
    case Value::Type::Number:
    case Value::Type::Bool: return num(v.asNumber());
    case Value::Type::Error: return v;
    default: return num(0);
    }
}

// T(value): texts as they are, everything else the empty text.
Operand fnT(Call &c)
{
    Operand o = c.operand(0);
    const Value v = o.isRef ? c.host().cellValue(o.area.sheet, o.area.c1, o.area.r1) : o.value;
    if (v.isText() || v.isError())
        return v;
    return Value::text("");
}

// TYPE(value): 1 number (and empty), 2 text, 4 boolean, 16 error.
Operand fnType(Call &c)
{
    const Value v = c.value(0);
    switch (v.type()) {
    case Value::Type::Text: return num(2);
    case Value::Type::Bool: return num(4);
    case Value::Type::Error: return num(16);
    default: return num(1);
    }
}

Operand fnTrue(Call &) { return Value::boolean(true); }
Operand fnFalse(Call &) { return Value::boolean(false); }

} // namespace grid::calc::fn
