// Functions that select cells by conditions: the *IFS family over parallel
// ranges and the database functions over a table with a criteria range.

#include "grid/calc/function_support.h"
#include "grid/calc/text.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace grid::calc::fn {

// ---- criteria -------------------------------------------------------------------

bool Criterion::order(int c) const
{
    // Maps a three-way comparison result (negative, zero or positive for the cell value against
    // the target) to whether cmp accepts it; any other operator accepts nothing.
    switch (cmp) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Le: return c <= 0;
    case Op::Gt: return c > 0;
    case Op::Ge: return c >= 0;
    default: return false;
    }
}

bool Criterion::matches(const Value &v) const
{
    // For Eq and Ne the equality test is compared with this flag, so Ne simply inverts the Eq
    // outcome.
    const bool positive = cmp == Op::Eq;
    switch (target.type()) {
    // An empty target comes from criteria such as "=" or "<>": both an empty cell and empty text
    // count as blank, and ordering operators never match blanks.
    case Value::Type::Empty: {
        const bool blank = v.isEmpty() || (v.isText() && v.asText().empty());
        if (cmp == Op::Eq) return blank;
        if (cmp == Op::Ne) return !blank;
        return false;
    }
    // Error targets support only equality; e.g. "<>#N/A" matches every value except that error,
    // including numbers and blanks.
    case Value::Type::Error:
        if (cmp == Op::Eq || cmp == Op::Ne)
            return (v.isError() && v.asError() == target.asError()) == positive;
        return false;
    case Value::Type::Text:
        // A value of another type never equals the target, so only Ne matches; e.g. ">5" fails on
        // the text "9", while "<>5" accepts it.
        if (!v.isText())
            return cmp == Op::Ne;
        // Prefix matching is set only when no operator was given, so cmp is not consulted here;
        // e.g. "Sm" matches "Smith" and "smart" (letter case ignored), and with wildcards "a?c" is
        // matched as "a?c*".
        if (prefix) {
            const std::string &t = target.asText();
            if (wildcard)
                return text::wildcardMatch(t + "*", v.asText(), *budget);
            const std::string_view head = text::slice(v.asText(), 0, text::length(t));
            return text::equalNoCase(head, t);
        }
        if (cmp == Op::Eq || cmp == Op::Ne) {
            const bool eq = wildcard ? text::wildcardMatch(target.asText(), v.asText(), *budget)
                                     : text::equalNoCase(target.asText(), v.asText());
            return eq == positive;
        }
        // The cell value is the left operand, so ">m" reads as value > "m" and accepts "Zebra" but
        // not "apple".
        return order(text::compareNoCase(v.asText(), target.asText()));
    case Value::Type::Number:
        if (!v.isNumber())
            return cmp == Op::Ne;
        return order(compareNumbers(v.asNumber(), target.asNumber()));
    case Value::Type::Bool:
        if (!v.isBool())
            return cmp == Op::Ne;
        // FALSE orders before TRUE: value TRUE against target FALSE gives 1, so ">FALSE" accepts
        // TRUE.
        return order(v.asBool() == target.asBool() ? 0 : (v.asBool() ? 1 : -1));
    }
    return false;
}

// Turns a criterion cell or argument into a Criterion; the result keeps a pointer to `budget`,
// which must outlive it because wildcard matching draws on it.
Criterion makeCriterion(const Value &v, uint64_t &budget)
{
    Criterion k;
    k.budget = &budget;
    switch (v.type()) {
    case Value::Type::Empty:
        k.target = Value::number(0);      // an empty criterion cell means 0
        return k;
    case Value::Type::Number:
    case Value::Type::Bool:
    case Value::Type::Error:
        // Non-text criteria are used as they are, with the Criterion's default operator.
        k.target = v;
        return k;
    case Value::Type::Text:
        break;
    }
    std::string_view s = v.asText();
    // Two-character operators come before their one-character heads; otherwise "<=5" would be read
    // as "<" followed by "=5".
    static const std::pair<std::string_view, Op> kOps[] = {
        {"<>", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge}, {"<", Op::Lt}, {">", Op::Gt}, {"=", Op::Eq}};
    bool withOperator = false;
    for (const auto &[t, op] : kOps) {
        // Only one leading operator is removed; whatever follows is parsed as the operand.
        if (s.substr(0, t.size()) == t) {
            k.cmp = op;
            s.remove_prefix(t.size());
            withOperator = true;
            break;
        }
    }
    double x;
    ErrorCode code;
    // An operator with nothing after it ("=", "<>") yields an empty target, which tests for blank
    // or non-blank cells.
    if (s.empty())
        k.target = Value();
    else if (textToNumber(s, x))
        k.target = Value::number(x);
    else if (text::equalNoCase(s, "TRUE") || text::equalNoCase(s, "FALSE"))
        k.target = Value::boolean(s.size() == 4);
    else if (parseErrorText(s, code))
        k.target = Value::error(code);
    else {
        k.target = Value::text(std::string(s));
        // The wildcard flag decides whether the text is matched as a pattern or compared
        // literally.
        k.wildcard = text::hasWildcards(s);
        k.prefix = !withOperator;   // only the database functions look at it
    }
    return k;
}

// Keeps the top-left corner of `given` and gives it the size of `range`, computing the far edge in
// 64 bits and clamping it at INT32_MAX; e.g. range 3 rows by 2 columns, given starting at column 2
// row 4, gives columns 2-3 and rows 4-6.
Area pairedArea(const Area &range, const Area &given)
{
    Area a = given;
    a.c2 = int32_t(std::min<int64_t>(int64_t(a.c1) + range.cols() - 1, INT32_MAX));
    a.r2 = int32_t(std::min<int64_t>(int64_t(a.r1) + range.rows() - 1, INT32_MAX));
    return a;
}

namespace {

// ---- the *IFS family ----------------------------------------------------------------

struct Condition {
    // A criteria range; cells at the same offset from its top-left corner as the values are
    // tested.
    Area area;
    Criterion criterion;
};

// Reads the (range, criterion) pairs from argument `first` on; every range
// must have the shape of `shape` (or of the first range when it is null).
bool readConditions(Call &c, size_t first, const Area *shape, std::vector<Condition> &out, Value &error)
{
    // At least one complete pair is needed; COUNTIFS(A1:A5) with first 0 and one argument returns
    // #VALUE!.
    if (c.count() <= first || (c.count() - first) % 2 != 0) {
        error = err(ErrorCode::Value);
        return false;
    }
    for (size_t i = first; i < c.count(); i += 2) {
        Operand r = c.operand(i);
        if (!r.isRef) {
            // An error value passed where a range belongs is returned as is; any other
            // non-reference gives #VALUE!.
            error = r.value.isError() ? r.value : err(ErrorCode::Value);
            return false;
        }
        // Without a given shape the first range sets it (on the first pass it is compared with
        // itself), so every range must have the same rows and columns.
        const Area &ref = shape ? *shape : (out.empty() ? r.area : out.front().area);
        if (r.area.rows() != ref.rows() || r.area.cols() != ref.cols()) {
            error = err(ErrorCode::Value);
            return false;
        }
        const Value crit = c.value(i + 1);
        if (crit.isError()) {
            error = crit;
            return false;
        }
        Criterion k = makeCriterion(crit, c.budget());
        // The *IFS functions compare text whole or by wildcard pattern, never by head, unlike the
        // database functions.
        k.prefix = false;
        out.push_back({r.area, k});
    }
    return true;
}

// dr and dc are offsets from each area's own top-left corner, so ranges in different places are
// read cell for cell; `skip` lets a caller leave out a condition it has already tested.
bool allMatch(Call &c, const std::vector<Condition> &conds, int64_t dr, int64_t dc, size_t skip = SIZE_MAX)
{
    for (size_t i = 0; i < conds.size(); ++i) {
        if (i == skip)
            continue;
        const Area &a = conds[i].area;
        if (!conds[i].criterion.matches(
                c.host().cellValue(a.sheet, int32_t(a.c1 + dc), int32_t(a.r1 + dr))))
            return false;
    }
    return true;
}

// Visits the values of `values` at the places where every condition holds.
// A place is driven from the used cells of the first condition that blank
// cells fail, or else from the used cells of `values` (blank values add
// nothing to a sum, an average or an extreme).
template <typename F>
void forEachSelected(Call &c, const Area &values, const std::vector<Condition> &conds, F &&visit)
{
    // The driver is the first condition that rejects a blank cell; since blank places cannot pass
    // it, only its used cells need visiting. For example ">5" rejects blanks, while "<>5" accepts
    // them.
    size_t driver = SIZE_MAX;
    for (size_t i = 0; i < conds.size(); ++i)
        if (!conds[i].criterion.matches(Value())) {
            driver = i;
            break;
        }
    // No condition rejects blanks, so the used cells of the values range are walked instead; blank
    // value cells would contribute nothing anyway.
    if (driver == SIZE_MAX) {
        c.host().forEachUsed(values, [&](int32_t col, int32_t row, const Value &v) {
            if (allMatch(c, conds, int64_t(row) - values.r1, int64_t(col) - values.c1))
                visit(v);
            return true;
        });
        return;
    }
    const Area &d = conds[driver].area;
    c.host().forEachUsed(d, [&](int32_t col, int32_t row, const Value &v) {
        if (!conds[driver].criterion.matches(v))
            return true;
        const int64_t dr = int64_t(row) - d.r1, dc = int64_t(col) - d.c1;
        if (allMatch(c, conds, dr, dc, driver))
            visit(c.host().cellValue(values.sheet, int32_t(values.c1 + dc), int32_t(values.r1 + dr)));
        return true;
    });
}

enum class Reduce { Sum, Average, Max, Min };

Value conditionalReduce(Call &c, Reduce how)
{
    // The values range comes first; the condition pairs follow from argument 1 and must share its
    // shape.
    Operand v = c.operand(0);
    if (!v.isRef)
        return v.value.isError() ? v.value : err(ErrorCode::Value);
    std::vector<Condition> conds;
    Value e;
    if (!readConditions(c, 1, &v.area, conds, e))
        return e;
    // Max starts at minus infinity and Min at plus infinity so the first number always replaces
    // the start value.
    double acc = how == Reduce::Max ? -INFINITY : (how == Reduce::Min ? INFINITY : 0);
    int64_t n = 0;
    Value error;
    forEachSelected(c, v.area, conds, [&](const Value &x) {
        // The first error among the selected values is kept and returned even when numbers were
        // also found; text, booleans and blanks are skipped.
        if (x.isError() && !error.isError())
            error = x;
        if (!x.isNumber())
            return;
        ++n;
        switch (how) {
        case Reduce::Max: acc = std::max(acc, x.asNumber()); break;
        case Reduce::Min: acc = std::min(acc, x.asNumber()); break;
        default: acc += x.asNumber(); break;
        }
    });
    // A budget run down to zero means the scan was cut short, so no partial result is returned.
    if (c.budget() == 0)
        return err(ErrorCode::Value);
    if (error.isError())
        return error;
    switch (how) {
    // Selected values 2 and 4 give a sum of 6 and an average of 3; with no numbers Average is
    // #DIV/0! and Max and Min give 0.
    case Reduce::Average: return n ? num(acc / double(n)) : err(ErrorCode::Div0);
    case Reduce::Max:
    case Reduce::Min: return num(n ? acc : 0);
    default: return num(acc);
    }
}

// ---- database functions -------------------------------------------------------------

enum class DbAgg { Sum, Average, Count, CountA, Get, Max, Min, Product, Stdev, StdevP, Var, VarP };

// The column of the table that `field` names: a 1-based number or a
// heading (letter case ignored); -1 when none, -2 when the field is left
// out.
int64_t fieldColumn(Call &c, const Area &db, size_t arg)
{
    if (c.isMissing(arg))
        return -2;
    const Value f = c.value(arg);
    if (f.isNumber() || f.isBool()) {
        // The number is truncated: 2.9 selects the second column (index 1); 0 or more than the
        // table's width gives -1.
        const double k = std::trunc(f.asNumber());
        return k >= 1 && k <= double(db.cols()) ? int64_t(k) - 1 : -1;
    }
    if (!f.isText())
        return -1;
    // Text and number headings are turned into text with the call's locale and compared ignoring
    // letter case; the first matching heading wins.
    for (int64_t k = 0; k < db.cols(); ++k) {
        std::string head;
        Value ignored;
        const Value h = c.host().cellValue(db.sheet, int32_t(db.c1 + k), db.r1);
        if (h.isText() || h.isNumber()) {
            toText(h, c.locale(), head, ignored);
            if (text::equalNoCase(text::lower(head), text::lower(f.asText())))
                return k;
        }
    }
    return -1;
}

struct DbCondition {
    int64_t column;   // in the table; -1: no such heading (never holds)
    Criterion criterion;
};

Value database(Call &c, DbAgg agg)
{
    Operand dbo = c.operand(0);
    Operand cro = c.operand(2);
    if (!dbo.isRef)
        return dbo.value.isError() ? dbo.value : err(ErrorCode::Value);
    if (!cro.isRef)
        return cro.value.isError() ? cro.value : err(ErrorCode::Value);
    const Area db = dbo.area, crit = cro.area;
    const int64_t field = fieldColumn(c, db, 1);
    // Only DCOUNT and DCOUNTA may leave the field out.
    if (field == -1 || (field == -2 && agg != DbAgg::Count && agg != DbAgg::CountA))
        return err(ErrorCode::Value);
    // Both ranges need at least their heading row; the criteria range is limited to 256 columns
    // and 4096 rows.
    if (db.rows() < 1 || crit.rows() < 1 || crit.cols() > 256 || crit.rows() > 4096)
        return err(ErrorCode::Value);

    // The criteria: one alternative per row below the headings, each a
    // list of conditions on columns of the table.
    std::vector<std::vector<DbCondition>> alternatives;
    // Each criteria column maps to the table column with the same heading, or -1 when its heading
    // is blank or matches none; a condition in such a column makes its whole alternative fail.
    std::vector<int64_t> columnOf(size_t(crit.cols()), -1);
    for (int64_t k = 0; k < crit.cols(); ++k) {
        const Value h = c.host().cellValue(crit.sheet, int32_t(crit.c1 + k), crit.r1);
        std::string head;
        Value ignored;
        if (h.isEmpty() || !toText(h, c.locale(), head, ignored))
            continue;
        for (int64_t j = 0; j < db.cols(); ++j) {
            std::string name;
            const Value dh = c.host().cellValue(db.sheet, int32_t(db.c1 + j), db.r1);
            if (!dh.isEmpty() && toText(dh, c.locale(), name, ignored) &&
                text::equalNoCase(text::lower(name), text::lower(head))) {
                columnOf[size_t(k)] = j;
                break;
            }
        }
    }
    // Rows are alternatives (any may hold) and the cells in a row are conditions that must all
    // hold; blank cells are skipped, so a fully blank criteria row gives an empty alternative that
    // accepts every record.
    for (int64_t r = 1; r < crit.rows(); ++r) {
        std::vector<DbCondition> conds;
        for (int64_t k = 0; k < crit.cols(); ++k) {
            const Value v = c.host().cellValue(crit.sheet, int32_t(crit.c1 + k), int32_t(crit.r1 + r));
            if (v.isEmpty() || (v.isText() && v.asText().empty()))
                continue;
            // Prefix matching stays on here, so a plain text criterion "Sm" selects "Smith".
            conds.push_back({columnOf[size_t(k)], makeCriterion(v, c.budget())});
        }
        alternatives.push_back(std::move(conds));
    }
    if (alternatives.empty())
        alternatives.emplace_back();   // headings only: every record
    // `valueAt` maps a table column index to that record's value; a record matches when every
    // condition of at least one alternative holds.
    auto recordMatches = [&](auto &&valueAt) {
        for (const auto &conds : alternatives) {
            bool all = true;
            for (const DbCondition &k : conds)
                if (k.column < 0 || !k.criterion.matches(valueAt(k.column))) {
                    all = false;
                    break;
                }
            if (all)
                return true;
        }
        return false;
    };

    // The records: the used rows below the headings, and the blank ones
    // when the criteria take blank records.
    Area body = db;
    // Dropping the heading row leaves the records; a table of headings only has none.
    body.r1 = db.r1 + 1;
    std::vector<int32_t> rows;
    if (body.rows() > 0) {
        // Several used cells can share a row, hence the sort and unique below.
        c.host().forEachUsed(body, [&](int32_t, int32_t row, const Value &) {
            rows.push_back(row);
            return true;
        });
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Records with no used cell all read as blank everywhere, so one test with blank values
    // decides them all; e.g. 10 body rows, 7 of them used, gives 3 blank records.
    const int64_t blankRecords = body.rows() - int64_t(rows.size());
    const bool blanksMatch = blankRecords > 0 && recordMatches([](int64_t) { return Value(); });

    std::vector<double> xs;
    int64_t count = 0;
    Value got, error;
    // `count` counts every matching record; DGET keeps the last value, DCOUNTA counts non-blank
    // fields (or every record without a field), and the other functions collect numbers, with
    // errors stopping all but DCOUNT.
    auto take = [&](const Value &v) {
        ++count;
        if (agg == DbAgg::Get) {
            got = v;
            return;
        }
        if (agg == DbAgg::CountA) {
            if (field == -2 || !v.isEmpty())
                xs.push_back(0);
            return;
        }
        if (field == -2) {
            xs.push_back(0);
            return;
        }
        if (v.isError() && !error.isError() && agg != DbAgg::Count)
            error = v;
        if (v.isNumber())
            xs.push_back(v.asNumber());
    };
    for (int32_t row : rows) {
        auto valueAt = [&](int64_t col) { return c.host().cellValue(db.sheet, int32_t(db.c1 + col), row); };
        if (recordMatches(valueAt))
            take(field >= 0 ? valueAt(field) : Value());
        if (c.budget() == 0)
            return err(ErrorCode::Value);
    }
    // Blank records add nothing but to a count of records (the field left
    // out) and to the matches of DGET.
    int64_t blankMatches = blanksMatch ? blankRecords : 0;
    // Blank matches still count for DGET: alone they give a blank result (returned as 0), and with
    // any other match the count exceeds one and DGET gives #NUM!.
    if (agg == DbAgg::Get && blankMatches > 0) {
        if (count == 0)
            got = Value();
        count += blankMatches;
    }
    if (error.isError())
        return error;
    // With the field left out, blank matching records join the count; e.g. 4 used and 3 blank
    // matching records give 7.
    const size_t n = xs.size() + size_t(field == -2 ? blankMatches : 0);
    double s = 0;
    for (double x : xs)
        s += x;
    switch (agg) {
    case DbAgg::Sum: return num(s);
    case DbAgg::Average: return n ? num(s / double(n)) : err(ErrorCode::Div0);
    case DbAgg::Count:
    case DbAgg::CountA: return num(double(n));
    case DbAgg::Get:
        if (count == 0)
            return err(ErrorCode::Value);
        if (count > 1)
            return err(ErrorCode::Num);
        return got.isEmpty() ? num(0) : got;
    // For these functions the field is present, so n equals the number of collected numbers and
    // the element search never runs on an empty list.
    case DbAgg::Max: return num(n ? *std::max_element(xs.begin(), xs.end()) : 0);
    case DbAgg::Min: return num(n ? *std::min_element(xs.begin(), xs.end()) : 0);
    case DbAgg::Product: {
        double p = 1;
        for (double x : xs)
            p *= x;
        // No numbers gives 0, not the empty product 1.
        return num(n ? p : 0);
    }
    case DbAgg::Stdev:
    case DbAgg::StdevP:
    case DbAgg::Var:
    case DbAgg::VarP: {
        // For 2, 4 and 6 the mean is 4 and the squared deviations sum to 8: VAR gives 4, STDEV 2,
        // VARP 8/3; the sample forms need at least two numbers.
        const bool sample = agg == DbAgg::Stdev || agg == DbAgg::Var;
        if (n == 0 || (sample && n < 2))
            return err(ErrorCode::Div0);
        const double mean = s / double(n);
        double q = 0;
        for (double x : xs)
            q += (x - mean) * (x - mean);
        const double var = q / double(sample ? n - 1 : n);
        return num(agg == DbAgg::Stdev || agg == DbAgg::StdevP ? std::sqrt(var) : var);
    }
    }
    return err(ErrorCode::Value);
}

} // namespace

// Each wrapper picks the reduction; arguments are the values range followed by range and criterion
// pairs.
Operand fnSumIfs(Call &c) { return conditionalReduce(c, Reduce::Sum); }
Operand fnAverageIfs(Call &c) { return conditionalReduce(c, Reduce::Average); }
Operand fnMaxIfs(Call &c) { return conditionalReduce(c, Reduce::Max); }
Operand fnMinIfs(Call &c) { return conditionalReduce(c, Reduce::Min); }

// Arguments are range and criterion pairs only; readConditions succeeds only with at least one
// pair, so conds.front() below exists.
Operand fnCountIfs(Call &c)
{
    std::vector<Condition> conds;
    Value e;
    if (!readConditions(c, 0, nullptr, conds, e))
        return e;
    const Area &first = conds.front().area;
    // As in forEachSelected, a condition that rejects blanks limits the count to its used cells.
    size_t driver = SIZE_MAX;
    for (size_t i = 0; i < conds.size(); ++i)
        if (!conds[i].criterion.matches(Value())) {
            driver = i;
            break;
        }
    int64_t n = 0;
    if (driver != SIZE_MAX) {
        const Area &d = conds[driver].area;
        c.host().forEachUsed(d, [&](int32_t col, int32_t row, const Value &v) {
            if (conds[driver].criterion.matches(v) &&
                allMatch(c, conds, int64_t(row) - d.r1, int64_t(col) - d.c1, driver))
                ++n;
            return true;
        });
    } else {
        // Every condition takes blank cells: count the places that fail
        // among those where any range holds something.
        std::unordered_set<int64_t> failing, seen;
        for (const Condition &k : conds) {
            c.host().forEachUsed(k.area, [&](int32_t col, int32_t row, const Value &) {
                const int64_t dr = int64_t(row) - k.area.r1, dc = int64_t(col) - k.area.c1;
                // A place is the offset encoded as row times width plus column, unique within the
                // shared shape; `seen` keeps a place used in several ranges from being tested
                // twice.
                const int64_t place = dr * first.cols() + dc;
                if (seen.insert(place).second && !allMatch(c, conds, dr, dc))
                    failing.insert(place);
                return true;
            });
        }
        // Places no range uses all pass, so the count is every cell minus the failing ones; e.g.
        // 10-cell ranges with one failing used place give 9.
        n = first.size() - int64_t(failing.size());
    }
    if (c.budget() == 0)
        return err(ErrorCode::Value);
    return num(double(n));
}

// Each wrapper picks the aggregate; arguments are the table, the field and the criteria range.
Operand fnDSum(Call &c) { return database(c, DbAgg::Sum); }
Operand fnDAverage(Call &c) { return database(c, DbAgg::Average); }
Operand fnDCount(Call &c) { return database(c, DbAgg::Count); }
Operand fnDCountA(Call &c) { return database(c, DbAgg::CountA); }
Operand fnDGet(Call &c) { return database(c, DbAgg::Get); }
Operand fnDMax(Call &c) { return database(c, DbAgg::Max); }
Operand fnDMin(Call &c) { return database(c, DbAgg::Min); }
Operand fnDProduct(Call &c) { return database(c, DbAgg::Product); }
Operand fnDStdev(Call &c) { return database(c, DbAgg::Stdev); }
Operand fnDStdevP(Call &c) { return database(c, DbAgg::StdevP); }
Operand fnDVar(Call &c) { return database(c, DbAgg::Var); }
Operand fnDVarP(Call &c) { return database(c, DbAgg::VarP); }

} // namespace grid::calc::fn
