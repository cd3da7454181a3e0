/*
 * Evaluates parsed formulas against a host that supplies cell values, sheet sizes, names and the
 * locale. eval recurses over the node array and returns Operands, which hold either a value or an
 * unresolved block; deref reduces a block to a single value when an operator needs one. Coercion
 * helpers convert to number, text and bool, and errors travel as ordinary Values. Names are
 * evaluated by recursing into their own formula, with a stack to catch self-reference, while
 * DepthGuard caps the overall recursion. Call gives function implementations lazy, typed access to
 * their arguments, keeping the first coercion error in failure_.
 */
#include "grid/calc/evaluator.h"

#include "grid/calc/convert.h"
#include "grid/calc/functions.h"
#include "grid/calc/text.h"

#include <algorithm>
#include <cmath>

namespace grid::calc {

// ---- coercions ------------------------------------------------------------

bool toNumber(const Value &v, double &out, Value &error)
{
    switch (v.type()) {
    case Value::Type::Number:
    case Value::Type::Bool:
        // Booleans go through asNumber like numbers. An empty value counts as 0, and text converts
        // only if textToNumber accepts it.
        out = v.asNumber();
        return true;
    case Value::Type::Empty:
        out = 0;
        return true;
    case Value::Type::Text:
        // error is written only when the conversion fails.
        if (textToNumber(v.asText(), out))
            return true;
        error = Value::error(ErrorCode::Value);
        return false;
    case Value::Type::Error:
        error = v;
        return false;
    }
    return false;
}

bool toText(const Value &v, const Locale &locale, std::string &out, Value &error)
{
    switch (v.type()) {
    // Numbers are formatted in the general style for the host's locale; booleans become TRUE or
    // FALSE in upper case.
    case Value::Type::Number: out = formatGeneral(v.asNumber(), locale); return true;
    case Value::Type::Bool: out = v.asBool() ? "TRUE" : "FALSE"; return true;
    case Value::Type::Empty: out.clear(); return true;
    case Value::Type::Text: out = v.asText(); return true;
    case Value::Type::Error: error = v; return false;
    }
    return false;
}

bool toBool(const Value &v, bool &out, Value &error)
{
    switch (v.type()) {
    case Value::Type::Number:
    // Any nonzero number is true. Text must read TRUE or FALSE in any case, or the result is
    // #VALUE!.
    case Value::Type::Bool: out = v.asNumber() != 0; return true;
    case Value::Type::Empty: out = false; return true;
    case Value::Type::Text:
        if (text::equalNoCase(v.asText(), "TRUE")) { out = true; return true; }
        if (text::equalNoCase(v.asText(), "FALSE")) { out = false; return true; }
        error = Value::error(ErrorCode::Value);
        return false;
    case Value::Type::Error: error = v; return false;
    }
    return false;
}

Value numberResult(double v)
{
    // Infinity and NaN, for example from an overflowing product, become #NUM!.
    if (!std::isfinite(v))
        return Value::error(ErrorCode::Num);
    // The test is also true for -0.0, so assigning 0 drops the sign.
    if (v == 0)
        v = 0;   // no negative zero in results
    return Value::number(v);
}

int compareValues(const Value &a, const Value &b)
{
    // The order is numbers < text < booleans < errors. For example, "abc" compares greater than 5,
    // and TRUE greater than "abc".
    auto rank = [](const Value &v, const Value &other) {
        switch (v.type()) {
        case Value::Type::Number: return 0;
        case Value::Type::Text: return 1;
        case Value::Type::Bool: return 2;
        case Value::Type::Empty:
            // Empty takes the type of the other side.
            if (other.isText()) return 1;
            if (other.isBool()) return 2;
            // Two empty values both rank as numbers and compare as 0 = 0.
            return 0;
        default: return 3;
        }
    };
    const int ra = rank(a, b), rb = rank(b, a);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 1) {
        // An empty side compares as an empty text, so "" equals an empty cell.
        const std::string_view ta = a.isText() ? std::string_view(a.asText()) : std::string_view();
        const std::string_view tb = b.isText() ? std::string_view(b.asText()) : std::string_view();
        const int c = text::compareNoCase(ta, tb);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const double x = a.isEmpty() ? 0 : a.asNumber();
    const double y = b.isEmpty() ? 0 : b.asNumber();
    return compareNumbers(x, y);
}

int compareNumbers(double x, double y)
{
    // Numbers that agree to 15 significant digits are equal, so that
    // 0.1+0.2=0.3 holds the way users expect.
    if (x == y || std::fabs(x - y) <= 1e-15 * std::max(std::fabs(x), std::fabs(y)))
        return 0;
    return x < y ? -1 : 1;
}

// ---- evaluator ------------------------------------------------------------

namespace {
struct DepthGuard {
    int &d;
    // Decrements on every return path out of eval.
    explicit DepthGuard(int &depth) : d(depth) { ++d; }
    ~DepthGuard() { --d; }
};

Value arithmetic(Op op, double x, double y)
{
    switch (op) {
    case Op::Add: return numberResult(x + y);
    case Op::Sub: return numberResult(x - y);
    case Op::Mul: return numberResult(x * y);
    case Op::Div:
        if (y == 0)
            return Value::error(ErrorCode::Div0);
        return numberResult(x / y);
    case Op::Pow:
        // 0^0 gives #NUM! and 0 raised to a negative power gives #DIV/0!. Any other result goes
        // through numberResult, so (-8)^0.5, which is NaN, also becomes #NUM!.
        if (x == 0 && y == 0)
            return Value::error(ErrorCode::Num);
        if (x == 0 && y < 0)
            return Value::error(ErrorCode::Div0);
        return numberResult(std::pow(x, y));
    default:
        return Value::error(ErrorCode::Value);
    }
}
} // namespace

Value Evaluator::run(const Formula &f)
{
    // A formula with no root evaluates to #NAME?.
    if (f.root == kNoNode)
        return Value::error(ErrorCode::Name);
    Value v = deref(eval(f, f.root));
    // An empty result, such as =A1 with A1 blank, shows as 0.
    if (v.isEmpty())
        return Value::number(0);
    return v;
}

Value Evaluator::deref(const Operand &o)
{
    if (!o.isRef)
        return o.value;
    const Area &a = o.area;
    if (a.rows() == 1 && a.cols() == 1)
        return host_.cellValue(a.sheet, a.c1, a.r1);
    // A block that is one column wide takes the cell in the formula's own row (row_), and a
    // one-row block takes the cell in its own column; any other block gives #VALUE!. For example,
    // a formula on row 4 reading column A rows 0..9 gets A's row 4.
    if (a.cols() == 1 && row_ >= a.r1 && row_ <= a.r2)
        return host_.cellValue(a.sheet, a.c1, row_);
    if (a.rows() == 1 && col_ >= a.c1 && col_ <= a.c2)
        return host_.cellValue(a.sheet, col_, a.r1);
    return Value::error(ErrorCode::Value);
}

Operand Evaluator::evalRef(const Node &n)
{
    const int sheet = n.sheet == kCurrentSheet ? sheet_ : n.sheet;
    // A sheet the host does not have gives #REF!.
    if (sheet < 0 || sheet >= host_.sheetCount())
        return Value::error(ErrorCode::Ref);
    Area a{sheet, n.ref.c1, n.ref.r1, n.ref.c2, n.ref.r2};
    // Open-ended edges (kToEnd) are resolved to the host's current last column or row of the
    // sheet.
    if (a.c2 == kToEnd)
        a.c2 = host_.columnCount(sheet) - 1;
    if (a.r2 == kToEnd)
        a.r2 = host_.rowCount(sheet) - 1;
    return Operand::ref(a);
}

Operand Evaluator::eval(const Formula &f, uint32_t node)
{
    // Too deep a recursion yields #VALUE! instead of exhausting the stack.
    if (depth_ >= kMaxEvalDepth)
        return Value::error(ErrorCode::Value);
    DepthGuard guard(depth_);
    const Node &n = f.nodes[node];
    switch (n.kind) {
    case NodeKind::Number: return Value::number(n.number);
    case NodeKind::String: return Value::text(f.strings[n.str]);
    case NodeKind::Bool: return Value::boolean(n.op != 0);
    case NodeKind::Error: return Value::error(ErrorCode(n.op));
    case NodeKind::Missing: return Value();
    case NodeKind::Cell:
    case NodeKind::Area: return evalRef(n);
    case NodeKind::Name: return evalName(f, n);
    case NodeKind::Func: return evalCall(f, node);
    case NodeKind::Chain: return evalChain(f, node);
    case NodeKind::Paren: return eval(f, n.list.first);
    case NodeKind::Unary: {
        Value v = deref(eval(f, n.list.first));
        bool negate = false;
        // Each bit of signs marks a "-" among the count signs, and their parity decides the
        // result. For example, "--A1" has two set bits: it is not negated, but it is still
        // converted, so the text "5" becomes the number 5.
        for (int i = 0; i < n.count; ++i)
            negate ^= ((n.list.signs >> i) & 1) != 0;
        if (n.list.signs == 0)
            return v;              // only "+" signs: the value as it is
        double x;
        Value err;
        if (!toNumber(v, x, err))
            return err;
        return numberResult(negate ? -x : x);
    }
    case NodeKind::Percent: {
        Value v = deref(eval(f, n.list.first));
        double x;
        Value err;
        if (!toNumber(v, x, err))
            return err;
        // One division per % sign, so 50%% gives 0.005.
        for (int i = 0; i < n.count; ++i)
            x /= 100.0;
        return numberResult(x);
    }
    }
    return Value::error(ErrorCode::Value);
}

Operand Evaluator::evalChain(const Formula &f, uint32_t node)
{
    // Applies each joining operator to the accumulated value in list order, dereferencing every
    // operand to a single value.
    uint32_t c = f.nodes[node].list.first;
    Value acc = deref(eval(f, c));
    for (c = f.nodes[c].next; c != kNoNode; c = f.nodes[c].next) {
        if (acc.isError())
            return acc;          // the leftmost error wins
        const Op op = f.nodes[c].join;
        Value rhs = deref(eval(f, c));
        // A right-hand error becomes the accumulated value, and the next step returns it.
        if (rhs.isError()) {
            acc = rhs;
            continue;
        }
        switch (op) {
        case Op::Concat: {
            std::string a, b;
            Value err;
            toText(acc, host_.locale(), a, err);
            toText(rhs, host_.locale(), b, err);
            // The byte count is a cheap first test; the character count via text::length decides
            // only when the bytes exceed the limit.
            if (a.size() + b.size() > kMaxTextLength && text::length(a) + text::length(b) > kMaxTextLength) {
                acc = Value::error(ErrorCode::Value);
                break;
            }
            acc = Value::text(a + b);
            break;
        }
        case Op::Eq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge: {
            const int cmp = compareValues(acc, rhs);
            bool r = false;
            switch (op) {
            case Op::Eq: r = cmp == 0; break;
            case Op::Ne: r = cmp != 0; break;
            case Op::Lt: r = cmp < 0; break;
            case Op::Le: r = cmp <= 0; break;
            case Op::Gt: r = cmp > 0; break;
            default: r = cmp >= 0; break;
            }
            acc = Value::boolean(r);
            break;
        }
        default: {
            double x, y;
            Value err;
            // err holds the coercion error of whichever side failed first.
            if (!toNumber(acc, x, err) || !toNumber(rhs, y, err)) {
                acc = err;
                break;
            }
            acc = arithmetic(op, x, y);
            break;
        }
        }
    }
    return acc;
}

Operand Evaluator::evalName(const Formula &f, const Node &n)
{
    const NameDef *def = host_.findName(f.strings[n.str]);
    if (!def)
        return Value::error(ErrorCode::Name);
    if (!def->isFormula)
        return def->constant;
    // nameStack_ holds the definitions currently being evaluated. Meeting one again means a cycle,
    // and a full stack also gives #REF!.
    for (int i = 0; i < nameDepth_; ++i) {
        if (nameStack_[i] == def)
            return Value::error(ErrorCode::Ref);     // the name refers to itself
    }
    if (nameDepth_ == int(std::size(nameStack_)) || def->formula.root == kNoNode)
        return Value::error(ErrorCode::Ref);
    nameStack_[nameDepth_++] = def;
    // The result stays an Operand, so a name for a block still reaches a function as a reference.
    // Own-sheet references inside it resolve to the calling formula's sheet.
    Operand r = eval(def->formula, def->formula.root);
    --nameDepth_;
    return r;
}

Operand Evaluator::evalCall(const Formula &f, uint32_t node)
{
    const Node &n = f.nodes[node];
    if (n.op)
        return Value::error(ErrorCode::Name);          // unknown function
    const auto table = functionTable();
    // An id outside the function table gives #NAME? instead of an out-of-range access.
    if (n.list.id >= table.size())
        return Value::error(ErrorCode::Name);
    Call call(*this, f, node);
    return table[n.list.id].impl(call);
}

// ---- call -----------------------------------------------------------------

Call::Call(Evaluator &ev, const Formula &f, uint32_t node)
    : ev_(ev), f_(f), first_(f.nodes[node].list.first), count_(f.nodes[node].count)
{
    // Caches the node indices of the first few arguments, up to the size of args_; argNode follows
    // the next links for any later ones.
    uint32_t c = first_;
    for (size_t i = 0; i < std::size(args_) && c != kNoNode; ++i, c = f.nodes[c].next)
        args_[i] = c;
}

uint32_t Call::argNode(size_t i) const
{
    if (i < std::size(args_))
        return args_[i];
    // Walks on from the last cached argument. The caller must keep i below count_, as isMissing
    // and operand do.
    uint32_t c = args_[std::size(args_) - 1];
    for (size_t k = std::size(args_) - 1; k < i; ++k)
        c = f_.nodes[c].next;
    return c;
}

bool Call::isMissing(size_t i) const
{
    return i >= count_ || f_.nodes[argNode(i)].kind == NodeKind::Missing;
}

Operand Call::operand(size_t i)
{
    // An argument past the end reads as an empty Value.
    if (i >= count_)
        return Value();
    return ev_.eval(f_, argNode(i));
}

Value Call::value(size_t i)
{
    return ev_.deref(operand(i));
}

std::optional<double> Call::number(size_t i)
{
    double x;
    // On failure, failure_ keeps the coercion error, such as #VALUE! or the argument's own error,
    // for the implementation to return.
    if (toNumber(value(i), x, failure_))
        return x;
    return std::nullopt;
}

std::optional<double> Call::number(size_t i, double fallback)
{
    // An omitted or Missing argument takes the fallback; one that is present must still convert.
    if (isMissing(i))
        return fallback;
    return number(i);
}

std::optional<std::string> Call::string(size_t i)
{
    std::string s;
    if (toText(value(i), locale(), s, failure_))
        return s;
    return std::nullopt;
}

std::optional<bool> Call::boolean(size_t i)
{
    bool b;
    if (toBool(value(i), b, failure_))
        return b;
    return std::nullopt;
}

std::optional<bool> Call::boolean(size_t i, bool fallback)
{
    // As with number, an omitted optional flag takes the fallback, while a given one must read as
    // a boolean.
    if (isMissing(i))
        return fallback;
    return boolean(i);
}

} // namespace grid::calc
