#pragma once
// Evaluation of a parsed formula in the place of one cell.

#include "grid/calc/ast.h"
#include "grid/calc/locale.h"
#include "grid/calc/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace grid::calc {

// A non-owning reference to a callable (cheaper than std::function on the
// hot paths of range iteration).
template <typename Sig>
class FunctionRef;

template <typename R, typename... A>
class FunctionRef<R(A...)> {
public:
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef>>>
    FunctionRef(F &&f) // NOLINT: implicit by design
        : obj_(const_cast<void *>(static_cast<const void *>(&f))),
          call_([](void *o, A... a) -> R { return (*static_cast<std::remove_reference_t<F> *>(o))(std::forward<A>(a)...); })
    {
    }
    R operator()(A... a) const { return call_(obj_, std::forward<A>(a)...); }

private:
    void *obj_;
    R (*call_)(void *, A...);
};

// A resolved rectangle of cells, inclusive, 0-based.
struct Area {
    int sheet = 0;
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    int64_t rows() const { return r2 >= r1 ? int64_t(r2) - r1 + 1 : 0; }
    int64_t cols() const { return c2 >= c1 ? int64_t(c2) - c1 + 1 : 0; }
    int64_t size() const { return rows() * cols(); }
    bool contains(int32_t c, int32_t r) const { return c >= c1 && c <= c2 && r >= r1 && r <= r2; }
};

// What an expression gives before it is used as a single value: a value or a
// reference to cells.
struct Operand {
    Value value;
    bool isRef = false;
    Area area;

    Operand() = default;
    Operand(Value v) : value(std::move(v)) {} // NOLINT
    static Operand ref(const Area &a)
    {
        Operand o;
        o.isRef = true;
        o.area = a;
        return o;
    }
};

// A named variable as the evaluator sees it: a formula or a constant text.
struct NameDef {
    bool isFormula = false;
    Formula formula;
    Value constant;
};

// What evaluation needs of the workbook.
class EvalHost {
public:
    virtual ~EvalHost() = default;
    virtual int sheetCount() = 0;
    // Bounds of a sheet: number of columns and rows (at least 1 each).
    virtual int32_t columnCount(int sheet) = 0;
    virtual int32_t rowCount(int sheet) = 0;
    // The value of a cell (the computed value for formula cells).
    virtual Value cellValue(int sheet, int32_t col, int32_t row) = 0;
    // The cells of the area that hold anything, each once, in no particular
    // order, with their values. The visitor returns false to stop.
    virtual void forEachUsed(const Area &area,
                             FunctionRef<bool(int32_t col, int32_t row, const Value &v)> visit) = 0;
    // A named variable; nullptr when there is none.
    virtual const NameDef *findName(std::string_view name) = 0;
    // Sheets by name (INDIRECT): -1 when there is none.
    virtual int findSheet(std::string_view) { return -1; }
    virtual std::string sheetName(int) { return {}; }
    // The current date and time as a day serial (TODAY, NOW).
    virtual double now() = 0;
    virtual const Locale &locale() = 0;
};

// Longest text a formula may produce (characters).
constexpr size_t kMaxTextLength = 32767;
// Bound of nested evaluation (formula trees and named variables within one another).
constexpr int kMaxEvalDepth = 600;
// Character comparisons that text searches (FIND, SEARCH, SUBSTITUTE,
// wildcard criteria and lookups) may spend on one formula; beyond it they
// give #VALUE! instead of stalling the recalculation.
constexpr uint64_t kWorkBudget = 100'000'000;

class Evaluator {
public:
    Evaluator(EvalHost &host, int sheet, int32_t col, int32_t row)
        : host_(host), sheet_(sheet), col_(col), row_(row) {}

    // The value of a formula in this cell: a reference gives the referenced
    // value, an empty cell 0.
    Value run(const Formula &f);

    Operand eval(const Formula &f, uint32_t node);
    // A single value from an operand: a one-cell reference gives its value; a
    // one-column or one-row reference gives the cell in the formula's row or
    // column (implicit intersection); any other reference is #VALUE!.
    Value deref(const Operand &o);

    EvalHost &host() { return host_; }
    uint64_t &budget() { return budget_; }
    int sheet() const { return sheet_; }
    int32_t col() const { return col_; }
    int32_t row() const { return row_; }

private:
    EvalHost &host_;
    int sheet_;
    int32_t col_, row_;
    int depth_ = 0;
    uint64_t budget_ = kWorkBudget;
    const NameDef *nameStack_[32] = {};
    int nameDepth_ = 0;

    Operand evalRef(const Node &n);
    Operand evalChain(const Formula &f, uint32_t node);
    Operand evalName(const Formula &f, const Node &n);
    Operand evalCall(const Formula &f, uint32_t node);
};

// ---- coercions shared by operators and functions --------------------------

// Number from a value: numbers, booleans (1/0), empty (0), numeric texts.
// Errors give themselves, other texts #VALUE!.
bool toNumber(const Value &v, double &out, Value &error);
// Text from a value: numbers in the general form of the locale, TRUE/FALSE.
bool toText(const Value &v, const Locale &locale, std::string &out, Value &error);
// Boolean: numbers (non-zero), booleans, empty (false), "TRUE"/"FALSE".
bool toBool(const Value &v, bool &out, Value &error);
// A finite number as a value; infinities and NaN give #NUM!.
Value numberResult(double v);
// Compares two values the way the comparison operators do: numbers (and
// empty as 0) before texts before booleans; texts without regard to case.
// Errors are not compared (callers check them first).
int compareValues(const Value &a, const Value &b);
// Numbers that agree to 15 significant digits compare equal.
int compareNumbers(double x, double y);

// Access to the arguments of a function call. Arguments are evaluated when
// asked for, so IF and IFERROR evaluate only the branch they take.
class Call {
public:
    Call(Evaluator &ev, const Formula &f, uint32_t node);

    size_t count() const { return count_; }
    bool isMissing(size_t i) const;
    Operand operand(size_t i);
    Value value(size_t i);                       // a single value (deref)

    // Typed arguments: nullopt when the argument does not convert; the
    // reason is then in failure().
    std::optional<double> number(size_t i);
    std::optional<double> number(size_t i, double fallback);   // when absent or missing
    std::optional<std::string> string(size_t i);
    std::optional<bool> boolean(size_t i);
    std::optional<bool> boolean(size_t i, bool fallback);
    Value failure() const { return failure_; }
    void fail(const Value &error) { failure_ = error; }

    Evaluator &evaluator() { return ev_; }
    EvalHost &host() { return ev_.host(); }
    // Work allowance of text searches (see kWorkBudget); 0 when spent.
    uint64_t &budget() { return ev_.budget(); }
    const Locale &locale() { return ev_.host().locale(); }

private:
    Evaluator &ev_;
    const Formula &f_;
    uint32_t args_[16];
    uint32_t first_;
    size_t count_;
    Value failure_ = Value::error(ErrorCode::Value);

    uint32_t argNode(size_t i) const;
};

} // namespace grid::calc
