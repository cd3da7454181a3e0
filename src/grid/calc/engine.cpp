/*
 * Keeps one record per formula cell in a slot pool (`formulas_`, reused through `free_`) found by
 * cell key in `formulaAt_`, and recalculates the formulas a change reaches in dependency order.
 * Workbook changes arrive through cellChanged, blockChanged, nameChanged, reset and the
 * recalculation calls. Each builds a `Roots` set of changed formulas, cells and areas and hands it
 * to process, which recalculates at once when automatic recalculation is on or queues it in
 * `pending_` otherwise. recalc gathers the affected formulas under a fresh epoch, counts each
 * one's affected precedents and evaluates those whose count reaches zero; whatever cannot finish
 * goes to breakCycles, which sets cycle members to #REF!. The nested Host is what the Evaluator
 * reads cells through, preferring the engine's formula values.
 */
#include "grid/calc/engine.h"

#include "grid/calc/datetime.h"
#include "grid/calc/engine_index.h"
#include "grid/calc/parser.h"
#include "grid/calc/text.h"

#include <algorithm>
#include <ctime>
#include <unordered_set>

namespace grid::calc {

namespace {

// Local time as a day serial: the date's serial plus the elapsed fraction of the day, e.g.
// 18:00:00 adds 64800 / 86400 = 0.75.
double systemNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return dates::serialFromDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday)
         + (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0;
}

} // namespace

// ---- the engine as evaluation host ------------------------------------------

class Engine::Host : public EvalHost {
public:
    // The Evaluator's view of the workbook: sheet data comes from the context, but formula cells
    // answer with the engine's own record values.
    explicit Host(Engine &e) : e_(e) {}

    int sheetCount() override { return e_.ctx_.sheetCount(); }
    // Extents are clamped to at least 1, so an empty sheet still reports one column and one row.
    int32_t columnCount(int sheet) override { return std::max<int32_t>(1, e_.ctx_.columnCount(sheet)); }
    int32_t rowCount(int sheet) override { return std::max<int32_t>(1, e_.ctx_.rowCount(sheet)); }

    Value cellValue(int sheet, int32_t col, int32_t row) override
    {
        // A formula cell the engine tracks answers with its record value; any other cell is read
        // from the workbook. Negative or out-of-range coordinates give an empty Value.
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
        // Once visit returns false, the flag stops any further visits even if forEachUsedCell
        // keeps calling back.
        bool going = true;
        e_.ctx_.forEachUsedCell(a.sheet, a.c1, a.r1, a.c2, a.r2,
                                [&](int32_t col, int32_t row, const Value &v, bool hasFormula) {
            if (!going)
                return false;
            // A formula cell the engine tracks replaces the workbook's value with the record's; a
            // formula cell without a record falls back to the workbook value `v`.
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
    // A clock supplied in the options wins over the system clock, which lets callers fix "now".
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
    // Round-trips the text through the parser and printer, so `stored` is the canonical printed
    // form; the sheet argument is not used.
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
    // A formula that does not parse evaluates to #NAME?; nothing is stored or registered.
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
    // Moves one coordinate by `d`; false when the result leaves [0, limit). The sum is done in 64
    // bits so large offsets cannot wrap.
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
        // A whole-rows reference spans every column, so its columns do not move; whole-column
        // references likewise keep their rows.
        if (!(n.flags & kWholeRows)) {
            // Only relative ends move. A single cell keeps its second corner equal to the first so
            // the reference stays one cell.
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
        // Mixed absolute and relative ends can cross, e.g. B1:$D1 copied 3 columns right becomes
        // E1:$D1, stored as D1:E1.
        if (ok && n.kind == NodeKind::Area) {
            if (n.ref.c1 > n.ref.c2)
                std::swap(n.ref.c1, n.ref.c2);
            if (n.ref.r1 > n.ref.r2)
                std::swap(n.ref.r1, n.ref.r2);
        }
        // Any end pushed off the sheet turns the whole reference into a #REF! error node.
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
    // A `DepRef` counts only while its slot is alive and its generation still matches; references
    // left from older registrations are ignored.
    return id < formulas_.size() && formulas_[id].alive && formulas_[id].gen == gen;
}

void Engine::parseInto(FormulaRec &rec)
{
    // The parse error is dropped; `parsed` false makes evaluateAndStore give #NAME?.
    ParseError e;
    rec.parsed = parseFormula(rec.text, ctx_, rec.ast, e);
}

uint32_t Engine::setFormula(uint64_t key, std::string_view text)
{
    uint32_t id;
    const uint32_t *found = formulaAt_.find(key);
    // A new formula takes a freed slot before growing the vector, so ids stay dense after
    // deletions.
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
        // An existing formula being replaced first loses its old dependencies; new ones are
        // registered below from the new text.
        unregisterDeps(id);
    }
    FormulaRec &rec = formulas_[id];
    rec.text.assign(text);
    // Newly set text is always computed, never shown from a stored file result.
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
    // Readers that are still live are parked in `cellDeps_` under the cell key, so they are still
    // found when the cell changes as a plain cell, and setFormula hands them back if a formula
    // returns there.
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

// ---- names -----------------------------------------------------------------------

Engine::NameRec &Engine::nameRec(std::string_view name)
{
    // Names are keyed lower-case, so lookups ignore case; `operator[]` creates an unloaded entry
    // on first use.
    return names_[text::lower(name)];
}

const NameDef *Engine::findName(std::string_view name)
{
    NameRec &nr = nameRec(name);
    // The definition is read and parsed once and cached until nameChanged clears `loaded`.
    if (!nr.loaded) {
        nr.loaded = true;
        nr.defined = false;
        nr.def = NameDef();
        std::string value;
        if (ctx_.nameValue(name, value)) {
            const std::string_view t = trimSpace(value);
            // A blank definition leaves the name undefined, so the caller gets nullptr.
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
    // Dropping the cache makes the next findName read the definition anew.
    NameRec &nr = nameRec(name);
    nr.loaded = false;
    nr.defined = false;
    nr.def = NameDef();
    std::vector<uint32_t> users;
    std::unordered_set<uint32_t> seen;
    // A formula may appear several times among the users; `seen` keeps one entry per id, and dead
    // or re-registered entries are skipped by live.
    for (const DepRef &r : nr.users) {
        if (live(r.id, r.gen) && seen.insert(r.id).second)
            users.push_back(r.id);
    }
    Roots roots;
    for (uint32_t id : users) {
        // Re-registering follows the name to whatever it now refers to, and each user becomes a
        // root so its value is recomputed.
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
        // Unchanged text keeps the record without parsing again, but the formula is still
        // recalculated as a root.
        if (found && formulas_[*found].text == text)
            id = *found;
        else
            id = setFormula(key, text);
        roots.formulas.push_back(id);
    } else {
        // The cell no longer holds a formula: its record goes, and the cell key as a root reaches
        // every formula that read it.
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
    // Rejects blocks on sheets outside the key range or lying wholly at negative coordinates; the
    // low corner is then clamped to 0.
    if (sheet < 0 || sheet >= kKeySheets || c2 < 0 || r2 < 0)
        return;
    c1 = std::max(c1, 0);
    r1 = std::max(r1, 0);
    Roots roots;
    // Formulas the engine knows in the block: gone or changed?
    std::vector<uint32_t> known;
    const int64_t cells = (int64_t(c2) - c1 + 1) * (int64_t(r2) - r1 + 1);
    // Picks the cheaper search. A 10×10 block (100 cells) with 5000 tracked formulas probes each
    // cell; a whole column with few formulas scans `formulaAt_` instead.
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
        // Records whose cell no longer holds a formula are dropped before the block is read again.
        if (!ctx_.formula(sheet, keyCol(k), keyRow(k), text))
            removeFormula(id);
    }
    // Formulas the workbook has there now.
    std::vector<std::pair<uint64_t, std::string>> found;
    // Formulas are only collected during the walk; records are created or updated after it
    // finishes.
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
    // The whole block becomes an area root, clamped to the keyable columns, so range readers of
    // the block are recalculated too.
    roots.areas.push_back({sheet, c1, r1, std::min(c2, kKeyColumns - 1), r2});
    process(std::move(roots));
}

void Engine::recalculateAll()
{
    // A full recalculation covers everything waiting, so queued changes are discarded.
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
    // With automatic recalculation on, process also folds in anything queued. Otherwise only this
    // formula and its dependents are recalculated.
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
    // Only keyable cells get records; the others are not tracked.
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
        // Records whose formula calls a function the engine cannot compute take the workbook's
        // current value as their result and keep it until an input changes.
        if (rec.alive && rec.parsed && rec.ast.callsUnknown) {
            rec.keepsStored = true;
            rec.value = ctx_.cellValue(keySheet(rec.key), keyCol(rec.key), keyRow(rec.key));
        }
    }
    // In manual mode nothing is computed now; `pendingAll_` makes the next automatic or full
    // recalculation cover everything.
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
    // Automatic mode: a queued full recalculation supersedes these roots; otherwise queued roots
    // are merged with the new ones and recalculated together.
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
            // With `inputChanged` cleared, a formula that keeps its stored result stays as it is
            // here.
            formulas_[id].inputChanged = false;
            evaluateAndStore(id);
        }
    }
    if (pendingAll_)
        return;
    pending_.formulas.insert(pending_.formulas.end(), roots.formulas.begin(), roots.formulas.end());
    pending_.cells.insert(pending_.cells.end(), roots.cells.begin(), roots.cells.end());
    pending_.areas.insert(pending_.areas.end(), roots.areas.begin(), roots.areas.end());
    // Past 100000 queued roots the queue becomes one full recalculation. Stored file results are
    // dropped too, because that recalculation cannot tell which inputs changed.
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
    // The epoch marks which records this run has touched. On wrap to 0 every record is reset and
    // counting restarts at 1, so no old mark can match.
    if (++epoch_ == 0) {
        for (FormulaRec &rec : formulas_)
            rec.epoch = 0;
        epoch_ = 1;
    }
    affected_.clear();
    ready_.clear();
    // The first visit in a run resets the record's per-run state and appends it to `affected_`;
    // later visits only return it.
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
        // Compacts `volatiles_` in place, dropping stale entries while adding each live volatile
        // formula as affected.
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
        // Indexed loop on purpose: visit appends to `affected_` while it is being walked, which
        // would invalidate iterators. `pending` counts every edge from an affected precedent,
        // duplicates included, and the evaluation loop below decrements once per edge.
        forEachDependentOf(affected_[i], [&](uint32_t id) { ++visit(id).pending; });
    }
    for (uint32_t id : affected_) {
        if (formulas_[id].pending == 0)
            ready_.push_back(id);
    }
    size_t done = 0;
    while (true) {
        // Kahn's order on a LIFO stack: a formula is evaluated only after all its affected
        // precedents. The `done` check skips entries pushed twice.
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
                // A dependent is marked changed if any precedent's value changed, which lets
                // formulas with stored results recompute.
                dep.inputChanged |= changed;
                if (!dep.done && --dep.pending == 0)
                    ready_.push_back(v);
            });
        }
        // Formulas still not done wait on a cycle. breakCycles settles some of them and refills
        // `ready_`, so the loop goes on until every affected formula is done.
        if (done >= affected_.size())
            break;
        breakCycles(done);
    }
    // Counts every affected formula, including ones that kept a stored value or were marked as
    // cyclic.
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
    // Adjacency in compressed form: the edges of local node i are `adj[start[i]]` to
    // `adj[start[i+1] - 1]`. Edges to formulas already done are left out.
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
    // Each frame holds a node and its next unexamined edge, replacing recursion so long chains
    // cannot overflow the stack.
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
            // `v` roots a component. It counts as cyclic when it has more than one member or a
            // formula reads itself; the others are only downstream and are evaluated normally
            // later.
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
    // Marking everything when no component was found guarantees progress, so recalc cannot loop
    // without end.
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
        // Cycle members get #REF!, are flagged and are written to the workbook at once.
        ctx_.setResult(keySheet(rec.key), keyCol(rec.key), keyRow(rec.key), rec.value);
        marked.push_back(rest[size_t(i)]);
    }
    for (uint32_t id : marked) {
        // Releases dependents in this run that are still waiting; those reaching zero are
        // evaluated with the new error as input.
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
    // A formula keeping its stored result is not evaluated unless an input changed; after that it
    // is always computed.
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
    // Leaving a cycle always counts as a change, even with an equal value, so dependents that saw
    // #REF! get evaluated again.
    const bool changed = r.inCycle || !(v == r.value);
    r.value = std::move(v);
    r.inCycle = false;
    ctx_.setResult(sheet, col, row, r.value);
    return changed;
}

} // namespace grid::calc
