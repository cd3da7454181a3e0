#include "grid/calc/engine.h"

#include "grid/calc/datetime.h"
#include "grid/calc/functions.h"
#include "grid/calc/parser.h"
#include "grid/calc/text.h"

#include <algorithm>
#include <ctime>
#include <unordered_set>

namespace grid::calc {

namespace {

// Cell keys: 12 bits of sheet, 20 bits of column, 32 bits of row.
constexpr int kKeySheets = 1 << 12;
constexpr int32_t kKeyColumns = 1 << 20;

bool keyable(int sheet, int32_t col, int32_t row)
{
    return sheet >= 0 && sheet < kKeySheets && col >= 0 && col < kKeyColumns && row >= 0;
}
uint64_t makeKey(int sheet, int32_t col, int32_t row)
{
    return (uint64_t(sheet) << 52) | (uint64_t(col) << 32) | uint32_t(row);
}
int keySheet(uint64_t k) { return int(k >> 52); }
int32_t keyCol(uint64_t k) { return int32_t((k >> 32) & (kKeyColumns - 1)); }
int32_t keyRow(uint64_t k) { return int32_t(uint32_t(k)); }

// Rectangles at most this many columns wide are indexed under each column.
constexpr int32_t kNarrow = 4;

double systemNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return dates::serialFromDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday)
         + (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Sheet lookup that also knows a sheet's previous name (for texts written
// before a rename).
class RenamedLookup : public SheetLookup {
public:
    RenamedLookup(const SheetLookup &base, int sheet, std::string_view oldName)
        : base_(base), sheet_(sheet), old_(oldName) {}
    int findSheet(std::string_view name) const override
    {
        if (text::equalNoCase(name, old_))
            return sheet_;
        return base_.findSheet(name);
    }
    std::string sheetName(int sheet) const override { return base_.sheetName(sheet); }

private:
    const SheetLookup &base_;
    int sheet_;
    std::string old_;
};

} // namespace

// ---- the engine as evaluation host ------------------------------------------

class Engine::Host : public EvalHost {
public:
    explicit Host(Engine &e) : e_(e) {}

    int sheetCount() override { return e_.ctx_.sheetCount(); }
    int32_t columnCount(int sheet) override { return std::max<int32_t>(1, e_.ctx_.columnCount(sheet)); }
    int32_t rowCount(int sheet) override { return std::max<int32_t>(1, e_.ctx_.rowCount(sheet)); }

    Value cellValue(int sheet, int32_t col, int32_t row) override
    {
        if (keyable(sheet, col, row)) {
            if (const uint32_t *id = e_.formulaAt_.find(makeKey(sheet, col, row)))
                return e_.formulas_[*id].value;
        }
        if (sheet < 0 || sheet >= e_.ctx_.sheetCount() || col < 0 || row < 0)
            return Value();
        return e_.ctx_.cellValue(sheet, col, row);
    }

    void forEachUsed(const Area &a, FunctionRef<bool(int32_t, int32_t, const Value &)> visit) override
    {
        if (a.rows() == 0 || a.cols() == 0 || a.sheet < 0 || a.sheet >= e_.ctx_.sheetCount())
            return;
        bool going = true;
        e_.ctx_.forEachUsedCell(a.sheet, a.c1, a.r1, a.c2, a.r2,
                                [&](int32_t col, int32_t row, const Value &v, bool hasFormula) {
            if (!going)
                return false;
            if (hasFormula && keyable(a.sheet, col, row)) {
                if (const uint32_t *id = e_.formulaAt_.find(makeKey(a.sheet, col, row))) {
                    going = visit(col, row, e_.formulas_[*id].value);
                    return going;
                }
            }
            going = visit(col, row, v);
            return going;
        });
    }

    const NameDef *findName(std::string_view name) override { return e_.findName(name); }
    int findSheet(std::string_view name) override { return e_.ctx_.findSheet(name); }
    std::string sheetName(int sheet) override { return e_.ctx_.sheetName(sheet); }
    double now() override { return e_.options_.clock ? e_.options_.clock() : systemNow(); }
    const Locale &locale() override { return e_.options_.locale; }

private:
    Engine &e_;
};

Engine::Engine(Context &context, EngineOptions options)
    : ctx_(context), options_(std::move(options)), host_(std::make_unique<Host>(*this))
{
}

Engine::~Engine() = default;

// ---- the language -------------------------------------------------------------

bool Engine::normalize(int, std::string_view text, std::string &stored, std::string &error) const
{
    Formula f;
    ParseError e;
    if (!parseFormula(text, ctx_, f, e)) {
        error = e.describe();
        return false;
    }
    stored = printFormula(f, ctx_);
    return true;
}

Value Engine::evaluate(int sheet, int32_t col, int32_t row, std::string_view formula)
{
    Formula f;
    ParseError e;
    if (!parseFormula(formula, ctx_, f, e))
        return Value::error(ErrorCode::Name);
    Evaluator ev(*host_, sheet, col, row);
    return ev.run(f);
}

std::string Engine::translate(std::string_view formula, int32_t dCol, int32_t dRow) const
{
    Formula f;
    ParseError e;
    if (!parseFormula(formula, ctx_, f, e))
        return std::string(formula);
    auto shift = [](int32_t &v, int32_t d, int32_t limit) {
        const int64_t n = int64_t(v) + d;
        if (n < 0 || n >= limit)
            return false;
        v = int32_t(n);
        return true;
    };
    for (Node &n : f.nodes) {
        if (n.kind != NodeKind::Cell && n.kind != NodeKind::Area)
            continue;
        bool ok = true;
        if (!(n.flags & kWholeRows)) {
            if (!(n.flags & kColAbs1))
                ok &= shift(n.ref.c1, dCol, kMaxColumns);
            if (n.kind == NodeKind::Cell)
                n.ref.c2 = n.ref.c1;
            else if (!(n.flags & kColAbs2))
                ok &= shift(n.ref.c2, dCol, kMaxColumns);
        }
        if (!(n.flags & kWholeCols)) {
            if (!(n.flags & kRowAbs1))
                ok &= shift(n.ref.r1, dRow, kMaxRows);
            if (n.kind == NodeKind::Cell)
                n.ref.r2 = n.ref.r1;
            else if (!(n.flags & kRowAbs2))
                ok &= shift(n.ref.r2, dRow, kMaxRows);
        }
        if (ok && n.kind == NodeKind::Area) {
            if (n.ref.c1 > n.ref.c2)
                std::swap(n.ref.c1, n.ref.c2);
            if (n.ref.r1 > n.ref.r2)
                std::swap(n.ref.r1, n.ref.r2);
        }
        if (!ok) {
            n.kind = NodeKind::Error;
            n.op = uint8_t(ErrorCode::Ref);
        }
    }
    return printFormula(f, ctx_);
}

// ---- formulas -------------------------------------------------------------------

bool Engine::live(uint32_t id, uint32_t gen) const
{
    return id < formulas_.size() && formulas_[id].alive && formulas_[id].gen == gen;
}

void Engine::parseInto(FormulaRec &rec)
{
    ParseError e;
    rec.parsed = parseFormula(rec.text, ctx_, rec.ast, e);
}

uint32_t Engine::setFormula(uint64_t key, std::string_view text)
{
    uint32_t id;
    const uint32_t *found = formulaAt_.find(key);
    if (!found) {
        if (!free_.empty()) {
            id = free_.back();
            free_.pop_back();
        } else {
            id = uint32_t(formulas_.size());
            formulas_.emplace_back();
        }
        FormulaRec &rec = formulas_[id];
        rec.key = key;
        rec.alive = true;
        rec.value = Value();
        rec.inCycle = false;
        formulaAt_[key] = id;
        ++liveCount_;
        // Formulas that already read this cell now hang on the formula.
        if (SmallList<DepRef> *waiting = cellDeps_.find(key)) {
            formulas_[id].readers = std::move(*waiting);
            cellDeps_.erase(key);
        }
    } else {
        id = *found;
        unregisterDeps(id);
    }
    FormulaRec &rec = formulas_[id];
    rec.text.assign(text);
    rec.keepsStored = false;
    parseInto(rec);
    registerDeps(id);
    return id;
}

void Engine::removeFormula(uint32_t id)
{
    unregisterDeps(id);
    FormulaRec &rec = formulas_[id];
    formulaAt_.erase(rec.key);
    rec.readers.filter([&](const DepRef &r) { return live(r.id, r.gen); });
    if (rec.readers.size() > 0)
        cellDeps_[rec.key] = std::move(rec.readers);
    rec.readers = SmallList<DepRef>();
    rec.alive = false;
    rec.ast = Formula();
    rec.text.clear();
    rec.text.shrink_to_fit();
    rec.value = Value();
    rec.inCycle = false;
    free_.push_back(id);
    --liveCount_;
}

// ---- dependencies ------------------------------------------------------------------

void Engine::unregisterDeps(uint32_t id)
{
    FormulaRec &rec = formulas_[id];
    ++rec.gen;                       // every index entry of the old generation is stale now
    staleEntries_ += rec.depCount;
    liveEntries_ -= std::min<size_t>(liveEntries_, rec.depCount);
    rec.depCount = 0;
    rec.isVolatile = false;
}

void Engine::registerDeps(uint32_t id)
{
    std::vector<Dep> deps;
    bool isVolatile = false;
    if (formulas_[id].parsed)
        collectDeps(id, deps, isVolatile);
    FormulaRec &rec = formulas_[id];
    for (const Dep &d : deps)
        addDep(id, rec.gen, d);
    rec.depCount = uint32_t(deps.size());
    liveEntries_ += deps.size();
    rec.isVolatile = isVolatile;
    if (isVolatile)
        volatiles_.push_back({id, rec.gen});
    compactIfStale();
}

void Engine::collectDeps(uint32_t id, std::vector<Dep> &deps, bool &isVolatile)
{
    static const int kSumIf = findFunction("SUMIF");
    static const int kAverageIf = findFunction("AVERAGEIF");
    const FormulaRec &rec = formulas_[id];
    const Formula &f = rec.ast;
    const int sheet = keySheet(rec.key);
    const uint32_t gen = rec.gen;
    isVolatile = f.isVolatile;
    std::vector<std::string> seen;
    auto refDep = [&](const Node &n) {
        return Dep{n.sheet == kCurrentSheet ? sheet : int(n.sheet), n.ref.c1, n.ref.r1, n.ref.c2, n.ref.r2};
    };
    for (const Node &n : f.nodes) {
        switch (n.kind) {
        case NodeKind::Cell:
        case NodeKind::Area:
            deps.push_back(refDep(n));
            break;
        case NodeKind::Name:
            expandName(f.strings[n.str], sheet, id, gen, deps, isVolatile, seen);
            break;
        case NodeKind::Func:
            // SUMIF(A1:A10,">0",B1) reads B1:B10: the sum area takes the
            // shape of the criteria area.
            if (!n.op && (int(n.list.id) == kSumIf || int(n.list.id) == kAverageIf) && n.count == 3) {
                const Node &a = f.nodes[n.list.first];
                const Node &b = f.nodes[f.nodes[a.next].next];
                const bool refs = (a.kind == NodeKind::Cell || a.kind == NodeKind::Area)
                               && (b.kind == NodeKind::Cell || b.kind == NodeKind::Area);
                if (refs && a.ref.c2 != kToEnd && a.ref.r2 != kToEnd && b.ref.c2 != kToEnd && b.ref.r2 != kToEnd) {
                    Dep d = refDep(b);
                    d.c2 = int32_t(std::min<int64_t>(int64_t(d.c1) + (a.ref.c2 - a.ref.c1), kMaxColumns - 1));
                    d.r2 = int32_t(std::min<int64_t>(int64_t(d.r1) + (a.ref.r2 - a.ref.r1), kMaxRows - 1));
                    deps.push_back(d);
                }
            }
            break;
        default:
            break;
        }
    }
}

void Engine::expandName(std::string_view name, int sheet, uint32_t id, uint32_t gen, std::vector<Dep> &deps,
                        bool &isVolatile, std::vector<std::string> &seen)
{
    std::string folded = text::lower(name);
    if (std::find(seen.begin(), seen.end(), folded) != seen.end() || seen.size() > 256)
        return;
    seen.push_back(folded);
    NameRec &nr = nameRec(name);
    if (nr.users.size() >= 64 && (nr.users.size() & (nr.users.size() - 1)) == 0) {
        std::erase_if(nr.users, [&](const DepRef &r) { return !live(r.id, r.gen); });
    }
    nr.users.push_back({id, gen});
    const NameDef *def = findName(name);
    if (!def || !def->isFormula)
        return;
    const Formula &f = def->formula;
    isVolatile |= f.isVolatile;
    for (const Node &n : f.nodes) {
        if (n.kind == NodeKind::Cell || n.kind == NodeKind::Area)
            deps.push_back({n.sheet == kCurrentSheet ? sheet : int(n.sheet), n.ref.c1, n.ref.r1, n.ref.c2, n.ref.r2});
        else if (n.kind == NodeKind::Name)
            expandName(f.strings[n.str], sheet, id, gen, deps, isVolatile, seen);
    }
}

void Engine::addDep(uint32_t id, uint32_t gen, const Dep &d)
{
    if (d.sheet < 0 || d.sheet >= kKeySheets)
        return;
    if (d.c1 == d.c2 && d.r1 == d.r2) {
        if (!keyable(d.sheet, d.c1, d.r1))
            return;
        const uint64_t key = makeKey(d.sheet, d.c1, d.r1);
        const uint32_t *target = formulaAt_.find(key);
        SmallList<DepRef> &list = target ? formulas_[*target].readers : cellDeps_[key];
        if (list.size() >= 16 && (list.size() & (list.size() - 1)) == 0) {
            const size_t gone = list.filter([&](const DepRef &r) { return live(r.id, r.gen); });
            staleEntries_ -= std::min(staleEntries_, gone);
        }
        list.push_back({id, gen});
        return;
    }
    if (areas_.size() <= size_t(d.sheet))
        areas_.resize(size_t(d.sheet) + 1);
    SheetAreas &sa = areas_[size_t(d.sheet)];
    const AreaEntry e{d.r1, d.r2, d.c1, d.c2, id, gen};
    auto isLive = [&](const AreaEntry &x) { return live(x.id, x.gen); };
    const int64_t width = int64_t(d.c2) - d.c1 + 1;
    if (d.c2 != kToEnd && width <= kNarrow) {
        for (int32_t c = d.c1; c <= d.c2; ++c) {
            IntervalSet &set = sa.byColumn[c];
            set.add(e);
            if (set.needsRebuild())
                set.rebuild(isLive);
        }
    } else {
        sa.wide.add(e);
        if (sa.wide.needsRebuild())
            sa.wide.rebuild(isLive);
    }
    ++sa.entries;
}

void Engine::compactIfStale()
{
    if (staleEntries_ > 4096 && staleEntries_ > 2 * liveEntries_)
        rebuildIndex();
}

void Engine::rebuildIndex()
{
    cellDeps_.clear();
    areas_.clear();
    volatiles_.clear();
    for (auto &entry : names_)
        entry.second.users.clear();
    staleEntries_ = 0;
    liveEntries_ = 0;
    for (FormulaRec &rec : formulas_)
        rec.readers = SmallList<DepRef>();
    for (uint32_t id = 0; id < formulas_.size(); ++id) {
        FormulaRec &rec = formulas_[id];
        if (!rec.alive)
            continue;
        ++rec.gen;
        rec.depCount = 0;
        registerDeps(id);
    }
    auto isLive = [&](const AreaEntry &x) { return live(x.id, x.gen); };
    for (SheetAreas &sa : areas_) {
        for (auto &entry : sa.byColumn)
            entry.second.rebuild(isLive);
        sa.wide.rebuild(isLive);
    }
}

template <typename F>
void Engine::visitReaders(SmallList<DepRef> &list, F &&f)
{
    const size_t gone = list.filter([&](const DepRef &r) {
        if (!live(r.id, r.gen))
            return false;
        f(r.id);
        return true;
    });
    staleEntries_ -= std::min(staleEntries_, gone);
}

template <typename F>
void Engine::visitAreaReaders(uint64_t key, F &&f)
{
    const int sheet = keySheet(key);
    if (size_t(sheet) >= areas_.size() || areas_[size_t(sheet)].entries == 0)
        return;
    SheetAreas &sa = areas_[size_t(sheet)];
    const int32_t col = keyCol(key), row = keyRow(key);
    const auto cit = sa.byColumn.find(col);
    if (cit != sa.byColumn.end()) {
        cit->second.query(row, row, [&](const AreaEntry &e) {
            if (live(e.id, e.gen))
                f(e.id);
        });
    }
    sa.wide.query(row, row, [&](const AreaEntry &e) {
        if (col >= e.c1 && col <= e.c2 && live(e.id, e.gen))
            f(e.id);
    });
}

template <typename F>
void Engine::forEachDependent(uint64_t key, F &&f)
{
    if (const uint32_t *id = formulaAt_.find(key))
        visitReaders(formulas_[*id].readers, f);
    else if (SmallList<DepRef> *list = cellDeps_.find(key))
        visitReaders(*list, f);
    visitAreaReaders(key, f);
}

template <typename F>
void Engine::forEachDependentOf(uint32_t id, F &&f)
{
    visitReaders(formulas_[id].readers, f);
    visitAreaReaders(formulas_[id].key, f);
}

template <typename F>
void Engine::forEachDependentOfArea(const Dep &a, F &&f)
{
    if (a.sheet < 0 || a.sheet >= kKeySheets)
        return;
    const int64_t cells = (int64_t(a.c2) - a.c1 + 1) * (int64_t(a.r2) - a.r1 + 1);
    auto inArea = [&](uint64_t k) {
        return keySheet(k) == a.sheet && keyCol(k) >= a.c1 && keyCol(k) <= a.c2 && keyRow(k) >= a.r1
            && keyRow(k) <= a.r2;
    };
    if (cells <= int64_t(cellDeps_.size() + formulaAt_.size())) {
        for (int32_t c = a.c1; c <= a.c2; ++c) {
            for (int32_t r = a.r1; r <= a.r2; ++r) {
                if (!keyable(a.sheet, c, r))
                    continue;
                const uint64_t k = makeKey(a.sheet, c, r);
                if (const uint32_t *id = formulaAt_.find(k))
                    visitReaders(formulas_[*id].readers, f);
                else if (SmallList<DepRef> *list = cellDeps_.find(k))
                    visitReaders(*list, f);
            }
        }
    } else {
        cellDeps_.forEach([&](uint64_t k, SmallList<DepRef> &list) {
            if (inArea(k))
                visitReaders(list, f);
        });
        formulaAt_.forEach([&](uint64_t k, uint32_t id) {
            if (inArea(k))
                visitReaders(formulas_[id].readers, f);
        });
    }
    if (size_t(a.sheet) >= areas_.size())
        return;
    SheetAreas &sa = areas_[size_t(a.sheet)];
    auto report = [&](const AreaEntry &e) {
        if (e.c1 <= a.c2 && e.c2 >= a.c1 && live(e.id, e.gen))
            f(e.id);
    };
    if (int64_t(a.c2) - a.c1 + 1 <= int64_t(sa.byColumn.size())) {
        for (int32_t c = a.c1; c <= a.c2; ++c) {
            const auto it = sa.byColumn.find(c);
            if (it != sa.byColumn.end())
                it->second.query(a.r1, a.r2, report);
        }
    } else {
        for (auto &entry : sa.byColumn) {
            if (entry.first >= a.c1 && entry.first <= a.c2)
                entry.second.query(a.r1, a.r2, report);
        }
    }
    sa.wide.query(a.r1, a.r2, report);
}

// ---- names -----------------------------------------------------------------------

Engine::NameRec &Engine::nameRec(std::string_view name)
{
    return names_[text::lower(name)];
}

const NameDef *Engine::findName(std::string_view name)
{
    NameRec &nr = nameRec(name);
    if (!nr.loaded) {
        nr.loaded = true;
        nr.defined = false;
        nr.def = NameDef();
        std::string value;
        if (ctx_.nameValue(name, value)) {
            const std::string_view t = trimmed(value);
            if (!t.empty()) {
                nr.defined = true;
                ParseError e;
                if (parseFormula(t, ctx_, nr.def.formula, e)) {
                    nr.def.isFormula = true;
                } else if (e.unknownSheet) {
                    nr.def.constant = Value::error(ErrorCode::Ref);
                } else if (t[0] == '=') {
                    nr.def.constant = Value::error(ErrorCode::Name);
                } else {
                    // Not a formula: the name stands for its text.
                    nr.def.constant = Value::text(value);
                }
            }
        }
    }
    return nr.defined ? &nr.def : nullptr;
}

void Engine::nameChanged(std::string_view name)
{
    NameRec &nr = nameRec(name);
    nr.loaded = false;
    nr.defined = false;
    nr.def = NameDef();
    std::vector<uint32_t> users;
    std::unordered_set<uint32_t> seen;
    for (const DepRef &r : nr.users) {
        if (live(r.id, r.gen) && seen.insert(r.id).second)
            users.push_back(r.id);
    }
    Roots roots;
    for (uint32_t id : users) {
        unregisterDeps(id);
        registerDeps(id);
        roots.formulas.push_back(id);
    }
    process(std::move(roots));
}

// ---- changes ------------------------------------------------------------------------

void Engine::cellChanged(int sheet, int32_t col, int32_t row)
{
    if (!keyable(sheet, col, row))
        return;
    const uint64_t key = makeKey(sheet, col, row);
    std::string text;
    const bool isFormula = ctx_.formula(sheet, col, row, text);
    const uint32_t *found = formulaAt_.find(key);
    Roots roots;
    if (isFormula) {
        uint32_t id;
        if (found && formulas_[*found].text == text)
            id = *found;
        else
            id = setFormula(key, text);
        roots.formulas.push_back(id);
    } else {
        if (found)
            removeFormula(*found);
        roots.cells.push_back(key);
    }
    process(std::move(roots));
}

void Engine::blockChanged(int sheet, int32_t c1, int32_t r1, int32_t c2, int32_t r2)
{
    if (c1 > c2)
        std::swap(c1, c2);
    if (r1 > r2)
        std::swap(r1, r2);
    if (sheet < 0 || sheet >= kKeySheets || c2 < 0 || r2 < 0)
        return;
    c1 = std::max(c1, 0);
    r1 = std::max(r1, 0);
    Roots roots;
    // Formulas the engine knows in the block: gone or changed?
    std::vector<uint32_t> known;
    const int64_t cells = (int64_t(c2) - c1 + 1) * (int64_t(r2) - r1 + 1);
    if (cells <= int64_t(formulaAt_.size())) {
        for (int32_t c = c1; c <= c2; ++c) {
            for (int32_t r = r1; r <= r2; ++r) {
                if (!keyable(sheet, c, r))
                    continue;
                if (const uint32_t *id = formulaAt_.find(makeKey(sheet, c, r)))
                    known.push_back(*id);
            }
        }
    } else {
        formulaAt_.forEach([&](uint64_t k, uint32_t id) {
            if (keySheet(k) == sheet && keyCol(k) >= c1 && keyCol(k) <= c2 && keyRow(k) >= r1 && keyRow(k) <= r2)
                known.push_back(id);
        });
    }
    std::string text;
    for (uint32_t id : known) {
        const uint64_t k = formulas_[id].key;
        if (!ctx_.formula(sheet, keyCol(k), keyRow(k), text))
            removeFormula(id);
    }
    // Formulas the workbook has there now.
    std::vector<std::pair<uint64_t, std::string>> found;
    ctx_.forEachUsedCell(sheet, c1, r1, c2, r2, [&](int32_t c, int32_t r, const Value &, bool hasFormula) {
        if (hasFormula && keyable(sheet, c, r) && ctx_.formula(sheet, c, r, text))
            found.emplace_back(makeKey(sheet, c, r), text);
        return true;
    });
    for (auto &[key, t] : found) {
        const uint32_t *id = formulaAt_.find(key);
        if (id && formulas_[*id].text == t)
            roots.formulas.push_back(*id);
        else
            roots.formulas.push_back(setFormula(key, t));
    }
    roots.areas.push_back({sheet, c1, r1, std::min(c2, kKeyColumns - 1), r2});
    process(std::move(roots));
}

void Engine::recalculateAll()
{
    pending_ = Roots();
    pendingAll_ = false;
    recalc(Roots(), true);
}

void Engine::recalculateCell(int sheet, int32_t col, int32_t row)
{
    if (!keyable(sheet, col, row))
        return;
    const uint32_t *id = formulaAt_.find(makeKey(sheet, col, row));
    if (!id)
        return;
    Roots roots;
    roots.formulas.push_back(*id);
    if (ctx_.autoRecalc())
        process(std::move(roots));
    else
        recalc(roots, false);    // this cell and what depends on it; other waiting changes keep waiting
}

void Engine::reset()
{
    formulas_.clear();
    free_.clear();
    formulaAt_.clear();
    cellDeps_.clear();
    areas_.clear();
    volatiles_.clear();
    names_.clear();
    liveCount_ = 0;
    staleEntries_ = liveEntries_ = 0;
    pending_ = Roots();
    pendingAll_ = false;
    std::vector<std::pair<uint64_t, std::string>> all;
    ctx_.forEachFormula([&](int sheet, int32_t col, int32_t row, std::string_view text) {
        if (keyable(sheet, col, row))
            all.emplace_back(makeKey(sheet, col, row), std::string(text));
    });
    // Records in position order: neighbouring cells' records lie together,
    // which is how recalculation walks them.
    std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    formulas_.reserve(all.size());
    formulaAt_.reserve(all.size());
    for (auto &[key, text] : all)
        setFormula(key, text);
    // Formulas calling functions the engine does not compute show what the
    // workbook holds for them (a file's stored result) until an input changes.
    for (FormulaRec &rec : formulas_) {
        if (rec.alive && rec.parsed && rec.ast.callsUnknown) {
            rec.keepsStored = true;
            rec.value = ctx_.cellValue(keySheet(rec.key), keyCol(rec.key), keyRow(rec.key));
        }
    }
    if (ctx_.autoRecalc())
        recalc(Roots(), true);
    else
        pendingAll_ = true;
}

// ---- queries ---------------------------------------------------------------------------

bool Engine::hasFormula(int sheet, int32_t col, int32_t row) const
{
    return keyable(sheet, col, row) && formulaAt_.contains(makeKey(sheet, col, row));
}

Value Engine::result(int sheet, int32_t col, int32_t row) const
{
    if (!keyable(sheet, col, row))
        return Value();
    const uint32_t *id = formulaAt_.find(makeKey(sheet, col, row));
    return id ? formulas_[*id].value : Value();
}

bool Engine::inCycle(int sheet, int32_t col, int32_t row) const
{
    if (!keyable(sheet, col, row))
        return false;
    const uint32_t *id = formulaAt_.find(makeKey(sheet, col, row));
    return id && formulas_[*id].inCycle;
}

// ---- recalculation ------------------------------------------------------------------------

void Engine::process(Roots roots)
{
    if (ctx_.autoRecalc()) {
        if (pendingAll_) {
            recalculateAll();
            return;
        }
        auto append = [](auto &to, const auto &from) { to.insert(to.end(), from.begin(), from.end()); };
        append(roots.formulas, pending_.formulas);
        append(roots.cells, pending_.cells);
        append(roots.areas, pending_.areas);
        pending_ = Roots();
        recalc(roots, false);
        return;
    }
    // Manual recalculation: a formula just entered shows its value at once;
    // everything else waits.
    for (uint32_t id : roots.formulas) {
        if (id < formulas_.size() && formulas_[id].alive) {
            formulas_[id].inputChanged = false;
            evaluateAndStore(id);
        }
    }
    if (pendingAll_)
        return;
    pending_.formulas.insert(pending_.formulas.end(), roots.formulas.begin(), roots.formulas.end());
    pending_.cells.insert(pending_.cells.end(), roots.cells.begin(), roots.cells.end());
    pending_.areas.insert(pending_.areas.end(), roots.areas.begin(), roots.areas.end());
    if (pending_.formulas.size() + pending_.cells.size() + pending_.areas.size() > 100000) {
        // Too many waiting changes to tell which inputs changed: stored
        // results give way too.
        pending_ = Roots();
        pendingAll_ = true;
        for (FormulaRec &rec : formulas_)
            rec.keepsStored = false;
    }
}

void Engine::recalc(const Roots &roots, bool all)
{
    if (++epoch_ == 0) {
        for (FormulaRec &rec : formulas_)
            rec.epoch = 0;
        epoch_ = 1;
    }
    affected_.clear();
    ready_.clear();
    auto visit = [&](uint32_t id) -> FormulaRec & {
        FormulaRec &rec = formulas_[id];
        if (rec.epoch != epoch_) {
            rec.epoch = epoch_;
            rec.pending = 0;
            rec.done = false;
            rec.inputChanged = false;
            affected_.push_back(id);
        }
        return rec;
    };
    if (all) {
        for (uint32_t id = 0; id < formulas_.size(); ++id) {
            if (formulas_[id].alive)
                visit(id);
        }
    } else {
        for (uint32_t id : roots.formulas) {
            if (id < formulas_.size() && formulas_[id].alive)
                visit(id);
        }
        for (uint64_t key : roots.cells)
            forEachDependent(key, [&](uint32_t id) { visit(id).inputChanged = true; });
        for (const Dep &area : roots.areas)
            forEachDependentOfArea(area, [&](uint32_t id) { visit(id).inputChanged = true; });
    }
    {
        size_t w = 0;
        for (size_t r = 0; r < volatiles_.size(); ++r) {
            if (live(volatiles_[r].id, volatiles_[r].gen)) {
                volatiles_[w++] = volatiles_[r];
                visit(volatiles_[r].id);
            }
        }
        volatiles_.resize(w);
    }
    // Everything downstream, counting for each formula its precedents among
    // the affected ones.
    for (size_t i = 0; i < affected_.size(); ++i) {
        forEachDependentOf(affected_[i], [&](uint32_t id) { ++visit(id).pending; });
    }
    for (uint32_t id : affected_) {
        if (formulas_[id].pending == 0)
            ready_.push_back(id);
    }
    size_t done = 0;
    while (true) {
        while (!ready_.empty()) {
            const uint32_t id = ready_.back();
            ready_.pop_back();
            FormulaRec &rec = formulas_[id];
            if (rec.done)
                continue;
            const bool changed = evaluateAndStore(id);
            formulas_[id].done = true;
            ++done;
            forEachDependentOf(id, [&](uint32_t v) {
                FormulaRec &dep = formulas_[v];
                dep.inputChanged |= changed;
                if (!dep.done && --dep.pending == 0)
                    ready_.push_back(v);
            });
        }
        if (done >= affected_.size())
            break;
        breakCycles(done);
    }
    lastEvaluated_ = affected_.size();
}

void Engine::breakCycles(size_t &done)
{
    // The formulas left are on a cycle or downstream of one. Find the strongly
    // connected components among them (Tarjan, iteratively).
    std::vector<uint32_t> rest;
    for (uint32_t id : affected_) {
        if (!formulas_[id].done)
            rest.push_back(id);
    }
    std::unordered_map<uint32_t, int> local;
    local.reserve(rest.size() * 2);
    for (size_t i = 0; i < rest.size(); ++i)
        local.emplace(rest[i], int(i));
    const int n = int(rest.size());
    std::vector<int> start(size_t(n) + 1, 0), adj;
    std::vector<char> selfLoop(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        start[size_t(i)] = int(adj.size());
        forEachDependentOf(rest[size_t(i)], [&](uint32_t v) {
            const auto it = local.find(v);
            if (it == local.end())
                return;
            adj.push_back(it->second);
            if (it->second == i)
                selfLoop[size_t(i)] = 1;
        });
    }
    start[size_t(n)] = int(adj.size());

    std::vector<int> index(size_t(n), -1), low(size_t(n), 0), stack;
    std::vector<char> onStack(size_t(n), 0), cyclic(size_t(n), 0);
    std::vector<std::pair<int, int>> calls;   // node, next edge
    int counter = 0;
    bool any = false;
    for (int s = 0; s < n; ++s) {
        if (index[size_t(s)] != -1)
            continue;
        auto open = [&](int v) {
            index[size_t(v)] = low[size_t(v)] = counter++;
            stack.push_back(v);
            onStack[size_t(v)] = 1;
            calls.emplace_back(v, start[size_t(v)]);
        };
        open(s);
        while (!calls.empty()) {
            const int v = calls.back().first;
            const int e = calls.back().second;
            if (e < start[size_t(v) + 1]) {
                calls.back().second = e + 1;
                const int w = adj[size_t(e)];
                if (index[size_t(w)] == -1)
                    open(w);
                else if (onStack[size_t(w)])
                    low[size_t(v)] = std::min(low[size_t(v)], index[size_t(w)]);
                continue;
            }
            calls.pop_back();
            if (!calls.empty()) {
                const int u = calls.back().first;
                low[size_t(u)] = std::min(low[size_t(u)], low[size_t(v)]);
            }
            if (low[size_t(v)] == index[size_t(v)]) {
                std::vector<int> component;
                int w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[size_t(w)] = 0;
                    component.push_back(w);
                } while (w != v);
                if (component.size() > 1 || selfLoop[size_t(v)]) {
                    any = true;
                    for (int x : component)
                        cyclic[size_t(x)] = 1;
                }
            }
        }
    }
    if (!any)
        std::fill(cyclic.begin(), cyclic.end(), 1);   // cannot happen; never loop forever
    std::vector<uint32_t> marked;
    for (int i = 0; i < n; ++i) {
        if (!cyclic[size_t(i)])
            continue;
        FormulaRec &rec = formulas_[rest[size_t(i)]];
        rec.value = Value::error(ErrorCode::Ref);
        rec.inCycle = true;
        rec.done = true;
        ++done;
        ctx_.setResult(keySheet(rec.key), keyCol(rec.key), keyRow(rec.key), rec.value);
        marked.push_back(rest[size_t(i)]);
    }
    for (uint32_t id : marked) {
        forEachDependentOf(id, [&](uint32_t v) {
            FormulaRec &dep = formulas_[v];
            dep.inputChanged = true;
            if (dep.epoch == epoch_ && !dep.done && --dep.pending == 0)
                ready_.push_back(v);
        });
    }
}

bool Engine::evaluateAndStore(uint32_t id)
{
    FormulaRec &rec = formulas_[id];
    if (rec.keepsStored) {
        if (!rec.inputChanged)
            return false;
        rec.keepsStored = false;
    }
    const int sheet = keySheet(rec.key);
    const int32_t col = keyCol(rec.key), row = keyRow(rec.key);
    Value v;
    if (!rec.parsed) {
        v = Value::error(ErrorCode::Name);
    } else {
        Evaluator ev(*host_, sheet, col, row);
        v = ev.run(rec.ast);
    }
    FormulaRec &r = formulas_[id];
    const bool changed = r.inCycle || !(v == r.value);
    r.value = std::move(v);
    r.inCycle = false;
    ctx_.setResult(sheet, col, row, r.value);
    return changed;
}

// ---- structure changes ------------------------------------------------------------------------

Engine::Fix Engine::rewriteRefs(Formula &f, int ownSheet, const RefFixer &fixRef)
{
    Fix worst = Fix::Same;
    for (Node &n : f.nodes) {
        if (n.kind != NodeKind::Cell && n.kind != NodeKind::Area)
            continue;
        int sheet;
        if (n.sheet == kCurrentSheet) {
            if (ownSheet < 0)
                continue;           // a named variable's own-sheet reference: sheet unknown
            sheet = ownSheet;
        } else {
            sheet = n.sheet;
        }
        const Fix fix = fixRef(sheet, n);
        if (fix == Fix::Deleted) {
            n.kind = NodeKind::Error;
            n.op = uint8_t(ErrorCode::Ref);
            n.flags = 0;
        }
        worst = std::max(worst, fix);
    }
    return worst;
}

void Engine::restructure(const RefFixer &fixRef, const PlaceFixer &fixPlace, Roots &roots,
                         const SheetLookup *namesLookup)
{
    std::vector<uint32_t> gone;
    for (uint32_t id = 0; id < formulas_.size(); ++id) {
        FormulaRec &rec = formulas_[id];
        if (!rec.alive)
            continue;
        const int oldSheet = keySheet(rec.key);
        uint64_t key = rec.key;
        if (!fixPlace(key)) {
            gone.push_back(id);
            continue;
        }
        Fix fix = Fix::Same;
        if (rec.parsed)
            fix = rewriteRefs(rec.ast, oldSheet, fixRef);
        const bool movedCell = key != rec.key;
        rec.key = key;
        if (fix != Fix::Same) {
            std::string text = printFormula(rec.ast, ctx_);
            if (text != rec.text) {
                rec.text = std::move(text);
                ctx_.setFormulaText(keySheet(key), keyCol(key), keyRow(key), rec.text);
            }
        }
        if (fix == Fix::Changed || fix == Fix::Deleted || rec.ast.usesNames || movedCell)
            roots.formulas.push_back(id);
    }
    dropFormulas(gone);
    rewriteNames(fixRef, namesLookup ? *namesLookup : ctx_);
    forgetNameDefinitions();
    rebuildIndex();
}

void Engine::dropFormulas(const std::vector<uint32_t> &gone)
{
    for (uint32_t id : gone) {
        FormulaRec &rec = formulas_[id];
        rec.key = UINT64_MAX;      // not in formulaAt_ any more either
        rec.alive = false;
        rec.ast = Formula();
        rec.text.clear();
        rec.value = Value();
        ++rec.gen;
        free_.push_back(id);
        --liveCount_;
    }
    formulaAt_.clear();
    formulaAt_.reserve(liveCount_);
    for (uint32_t id = 0; id < formulas_.size(); ++id) {
        if (formulas_[id].alive)
            formulaAt_[formulas_[id].key] = id;
    }
}

void Engine::forgetNameDefinitions()
{
    for (auto &entry : names_) {
        entry.second.loaded = false;
        entry.second.defined = false;
        entry.second.def = NameDef();
    }
}

void Engine::rewriteNames(const RefFixer &fixRef, const SheetLookup &lookup)
{
    std::vector<std::pair<std::string, std::string>> all;
    ctx_.forEachName([&](std::string_view name, std::string_view value) {
        all.emplace_back(std::string(name), std::string(value));
    });
    for (auto &[name, value] : all) {
        const std::string_view t = trimmed(value);
        Formula f;
        ParseError e;
        if (t.empty() || !parseFormula(t, lookup, f, e))
            continue;
        const Fix fix = rewriteRefs(f, -1, fixRef);
        std::string text = printFormula(f, ctx_);
        if (t[0] != '=')
            text.erase(0, 1);
        if (fix != Fix::Same || text != t) {
            // Rewrite only what references changed or what named a renamed sheet.
            Formula again;
            ParseError e2;
            const bool stillReads = parseFormula(t, ctx_, again, e2);
            if (fix != Fix::Same || !stillReads)
                ctx_.setNameValue(name, text);
        }
    }
}

void Engine::retryUnparsed(Roots &roots)
{
    for (uint32_t id = 0; id < formulas_.size(); ++id) {
        FormulaRec &rec = formulas_[id];
        if (!rec.alive || rec.parsed)
            continue;
        parseInto(rec);
        if (rec.parsed) {
            unregisterDeps(id);
            registerDeps(id);
            roots.formulas.push_back(id);
        }
    }
}

void Engine::inserted(int sheet, Axis axis, int32_t at, int32_t count)
{
    if (count <= 0 || at < 0)
        return;
    const bool rows = axis == Axis::Rows;
    const int32_t limit = rows ? kMaxRows : kMaxColumns;
    const uint8_t otherWhole = rows ? kWholeCols : kWholeRows;
    RefFixer fixRef = [&](int s, Node &n) {
        if (s != sheet || (n.flags & otherWhole))
            return Fix::Same;
        int32_t &lo = rows ? n.ref.r1 : n.ref.c1;
        int32_t &hi = rows ? n.ref.r2 : n.ref.c2;
        const bool m1 = lo >= at, m2 = hi >= at;
        if (!m1 && !m2)
            return Fix::Same;
        if (m1)
            lo = int32_t(std::min<int64_t>(int64_t(lo) + count, INT32_MAX));
        if (m2)
            hi = int32_t(std::min<int64_t>(int64_t(hi) + count, INT32_MAX));
        if (lo >= limit)
            return Fix::Deleted;
        Fix fix = m1 == m2 ? Fix::Moved : Fix::Changed;
        if (hi >= limit) {
            hi = limit - 1;
            fix = Fix::Changed;
        }
        return fix;
    };
    PlaceFixer fixPlace = [&](uint64_t &key) {
        if (keySheet(key) != sheet)
            return true;
        int64_t c = keyCol(key), r = keyRow(key);
        int64_t &v = rows ? r : c;
        if (v >= at)
            v += count;
        if (!keyable(sheet, int32_t(std::min<int64_t>(c, INT32_MAX)), int32_t(std::min<int64_t>(r, INT32_MAX)))
            || r >= kMaxRows || c >= kMaxColumns)
            return false;
        key = makeKey(sheet, int32_t(c), int32_t(r));
        return true;
    };
    Roots roots;
    restructure(fixRef, fixPlace, roots);
    process(std::move(roots));
}

void Engine::deleted(int sheet, Axis axis, int32_t at, int32_t count)
{
    if (count <= 0 || at < 0)
        return;
    const bool rows = axis == Axis::Rows;
    const uint8_t otherWhole = rows ? kWholeCols : kWholeRows;
    const int64_t end = int64_t(at) + count;   // first row after the deleted ones
    RefFixer fixRef = [&](int s, Node &n) {
        if (s != sheet || (n.flags & otherWhole))
            return Fix::Same;
        int32_t &lo = rows ? n.ref.r1 : n.ref.c1;
        int32_t &hi = rows ? n.ref.r2 : n.ref.c2;
        if (lo >= at && hi < end)
            return Fix::Deleted;
        const int32_t newLo = lo < at ? lo : (lo < end ? at : int32_t(lo - count));
        const int32_t newHi = hi < at ? hi : (hi < end ? at - 1 : int32_t(hi - count));
        if (newLo == lo && newHi == hi)
            return Fix::Same;
        const bool sameSize = int64_t(newHi) - newLo == int64_t(hi) - lo;
        lo = newLo;
        hi = newHi;
        return sameSize ? Fix::Moved : Fix::Changed;
    };
    PlaceFixer fixPlace = [&](uint64_t &key) {
        if (keySheet(key) != sheet)
            return true;
        int32_t c = keyCol(key), r = keyRow(key);
        int32_t &v = rows ? r : c;
        if (v >= at && v < end)
            return false;
        if (v >= end)
            v -= count;
        key = makeKey(sheet, c, r);
        return true;
    };
    Roots roots;
    restructure(fixRef, fixPlace, roots);
    process(std::move(roots));
}

void Engine::moved(int sheet, int32_t c1, int32_t r1, int32_t c2, int32_t r2, int32_t destCol, int32_t destRow)
{
    if (c1 > c2)
        std::swap(c1, c2);
    if (r1 > r2)
        std::swap(r1, r2);
    const int64_t dx = int64_t(destCol) - c1, dy = int64_t(destRow) - r1;
    if ((dx == 0 && dy == 0) || c1 < 0 || r1 < 0)
        return;
    const Dep src{sheet, c1, r1, c2, r2};
    const Dep dst{sheet, int32_t(std::clamp<int64_t>(c1 + dx, 0, kMaxColumns - 1)),
                  int32_t(std::clamp<int64_t>(r1 + dy, 0, kMaxRows - 1)),
                  int32_t(std::clamp<int64_t>(c2 + dx, 0, kMaxColumns - 1)),
                  int32_t(std::clamp<int64_t>(r2 + dy, 0, kMaxRows - 1))};
    auto inside = [](const Dep &a, int64_t c, int64_t r) { return c >= a.c1 && c <= a.c2 && r >= a.r1 && r <= a.r2; };
    auto meets = [](const Dep &a, const Node &n) {
        return n.ref.c1 <= a.c2 && n.ref.c2 >= a.c1 && n.ref.r1 <= a.r2 && n.ref.r2 >= a.r1;
    };
    RefFixer fixRef = [&](int s, Node &n) {
        if (s != sheet)
            return Fix::Same;
        const bool whole = (n.flags & (kWholeCols | kWholeRows)) != 0;
        // Whole columns (rows) follow a move of entire columns (rows).
        if ((n.flags & kWholeCols) && src.r1 == 0 && src.r2 >= kMaxRows - 1 && n.ref.c1 >= src.c1 &&
            n.ref.c2 <= src.c2 && dy == 0) {
            n.ref.c1 = int32_t(n.ref.c1 + dx);
            n.ref.c2 = int32_t(n.ref.c2 + dx);
            return Fix::Moved;
        }
        if ((n.flags & kWholeRows) && src.c1 == 0 && src.c2 >= kMaxColumns - 1 && n.ref.r1 >= src.r1 &&
            n.ref.r2 <= src.r2 && dx == 0) {
            n.ref.r1 = int32_t(n.ref.r1 + dy);
            n.ref.r2 = int32_t(n.ref.r2 + dy);
            return Fix::Moved;
        }
        if (!whole && inside(src, n.ref.c1, n.ref.r1) && inside(src, n.ref.c2, n.ref.r2)) {
            const int64_t nc1 = n.ref.c1 + dx, nr1 = n.ref.r1 + dy, nc2 = n.ref.c2 + dx, nr2 = n.ref.r2 + dy;
            if (nc1 < 0 || nr1 < 0 || nc2 >= kMaxColumns || nr2 >= kMaxRows)
                return Fix::Deleted;
            n.ref.c1 = int32_t(nc1);
            n.ref.r1 = int32_t(nr1);
            n.ref.c2 = int32_t(nc2);
            n.ref.r2 = int32_t(nr2);
            return Fix::Moved;
        }
        // Cells that the moved block covered now hold other data.
        if (!whole && inside(dst, n.ref.c1, n.ref.r1) && inside(dst, n.ref.c2, n.ref.r2))
            return Fix::Deleted;
        if (meets(src, n) || meets(dst, n))
            return Fix::Changed;
        return Fix::Same;
    };
    PlaceFixer fixPlace = [&](uint64_t &key) {
        if (keySheet(key) != sheet)
            return true;
        const int64_t c = keyCol(key), r = keyRow(key);
        if (inside(src, c, r)) {
            if (c + dx < 0 || r + dy < 0 || c + dx >= kKeyColumns || r + dy >= kMaxRows)
                return false;
            key = makeKey(sheet, int32_t(c + dx), int32_t(r + dy));
            return true;
        }
        return !inside(dst, c, r);   // overwritten by the moved block
    };
    Roots roots;
    restructure(fixRef, fixPlace, roots);
    roots.areas.push_back(src);
    roots.areas.push_back(dst);
    process(std::move(roots));
}

void Engine::sheetsChanged(const std::vector<int> &oldToNew)
{
    RefFixer fixRef = [&](int s, Node &n) {
        if (n.sheet == kCurrentSheet)
            return Fix::Same;
        if (s < 0 || size_t(s) >= oldToNew.size() || oldToNew[size_t(s)] < 0)
            return Fix::Deleted;
        n.sheet = uint16_t(oldToNew[size_t(s)]);
        return Fix::Same;
    };
    // Named variables name their sheets in their texts, which already read
    // right in the new order: only references to deleted sheets change, and
    // those texts no longer parse. Their texts are left as they are.
    PlaceFixer fixPlace = [&](uint64_t &key) {
        const int s = keySheet(key);
        if (size_t(s) >= oldToNew.size() || oldToNew[size_t(s)] < 0 || oldToNew[size_t(s)] >= kKeySheets)
            return false;
        key = makeKey(oldToNew[size_t(s)], keyCol(key), keyRow(key));
        return true;
    };
    Roots roots;
    // Formulas first (their trees hold old sheet numbers); names keep their texts.
    std::vector<uint32_t> gone;
    for (uint32_t id = 0; id < formulas_.size(); ++id) {
        FormulaRec &rec = formulas_[id];
        if (!rec.alive)
            continue;
        const int oldSheet = keySheet(rec.key);
        uint64_t key = rec.key;
        if (!fixPlace(key)) {
            gone.push_back(id);
            continue;
        }
        Fix fix = Fix::Same;
        if (rec.parsed)
            fix = rewriteRefs(rec.ast, oldSheet, fixRef);
        rec.key = key;
        if (fix == Fix::Deleted) {
            rec.text = printFormula(rec.ast, ctx_);
            ctx_.setFormulaText(keySheet(key), keyCol(key), keyRow(key), rec.text);
        }
        if (fix != Fix::Same || rec.ast.usesNames)
            roots.formulas.push_back(id);
    }
    dropFormulas(gone);
    forgetNameDefinitions();
    retryUnparsed(roots);
    rebuildIndex();
    process(std::move(roots));
}

void Engine::sheetRenamed(int sheet, std::string_view oldName)
{
    Roots roots;
    for (uint32_t id = 0; id < formulas_.size(); ++id) {
        FormulaRec &rec = formulas_[id];
        if (!rec.alive || !rec.parsed)
            continue;
        bool mentions = false;
        for (const Node &n : rec.ast.nodes) {
            if ((n.kind == NodeKind::Cell || n.kind == NodeKind::Area) && n.sheet == sheet)
                mentions = true;
        }
        if (!mentions)
            continue;
        std::string text = printFormula(rec.ast, ctx_);
        if (text != rec.text) {
            rec.text = std::move(text);
            ctx_.setFormulaText(keySheet(rec.key), keyCol(rec.key), keyRow(rec.key), rec.text);
        }
    }
    // Named variables still say the old name: read them with it, write them
    // with the new one.
    RenamedLookup lookup(ctx_, sheet, oldName);
    rewriteNames([](int, Node &) { return Fix::Same; }, lookup);
    for (auto &entry : names_) {
        entry.second.loaded = false;
        entry.second.defined = false;
        entry.second.def = NameDef();
    }
    retryUnparsed(roots);
    if (!roots.formulas.empty() || !names_.empty()) {
        rebuildIndex();
        for (uint32_t id = 0; id < formulas_.size(); ++id) {
            if (formulas_[id].alive && formulas_[id].ast.usesNames)
                roots.formulas.push_back(id);
        }
    }
    process(std::move(roots));
}

} // namespace grid::calc
