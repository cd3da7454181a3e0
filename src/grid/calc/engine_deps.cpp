// The formula engine's dependency index: what each formula reads, recorded
// when the formula is set, its names change or the sheet's structure changes,
// and the index rebuilt when stale entries pile up.

#include "grid/calc/engine_index.h"
#include "grid/calc/functions.h"
#include "grid/calc/text.h"

#include <algorithm>

namespace grid::calc {

// ---- dependencies ------------------------------------------------------------------

void Engine::unregisterDeps(uint32_t id)
{
    // Old index entries are not removed here: they stay in place tagged with the previous gen and
    // are only counted as stale. The lookups drop them when they fail live(), or rebuildIndex
    // discards them all at once.
    FormulaRec &rec = formulas_[id];
    ++rec.gen;                       // every index entry of the old generation is stale now
    staleEntries_ += rec.depCount;
    // Clamped at zero so liveEntries_ cannot wrap around if the counts ever disagree.
    liveEntries_ -= std::min<size_t>(liveEntries_, rec.depCount);
    rec.depCount = 0;
    rec.isVolatile = false;
}

void Engine::registerDeps(uint32_t id)
{
    // Expects the formula's previous entries to be retired first, by unregisterDeps or by
    // rebuildIndex's gen bump, because every entry added here is tagged with the current gen and
    // counted as live. An unparsed formula registers nothing and is not volatile.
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
    // During rebuildIndex staleEntries_ starts at zero and nothing in this path raises it, so this
    // call cannot start a nested rebuild.
    compactIfStale();
}

void Engine::collectDeps(uint32_t id, std::vector<Dep> &deps, bool &isVolatile)
{
    // Looked up once, on the first call; the ids are then compared against each Func node's
    // function id.
    static const int kSumIf = findFunction("SUMIF");
    static const int kAverageIf = findFunction("AVERAGEIF");
    const FormulaRec &rec = formulas_[id];
    const Formula &f = rec.ast;
    const int sheet = keySheet(rec.key);
    const uint32_t gen = rec.gen;
    isVolatile = f.isVolatile;
    // Shared by every name this formula reaches, so each name is expanded at most once per
    // formula.
    std::vector<std::string> seen;
    auto refDep = [&](const Node &n) {
        return Dep{n.sheet == kCurrentSheet ? sheet : int(n.sheet), n.ref.c1, n.ref.r1, n.ref.c2, n.ref.r2};
    };
    // Walks the flat node array rather than the tree, so every Cell and Area node counts wherever
    // it is nested.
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
                // b is the third argument, reached by following next twice from the first. Its own
                // node is already listed by the Cell/Area case; this adds the widened block. For
                // example, a 1-column, 10-row criteria area with b at a single cell gives b's
                // column by 10 rows, clamped to the sheet.
                const Node &b = f.nodes[f.nodes[a.next].next];
                const bool refs = (a.kind == NodeKind::Cell || a.kind == NodeKind::Area)
                               && (b.kind == NodeKind::Cell || b.kind == NodeKind::Area);
                // Whole-column or whole-row references (kToEnd) have no fixed size to copy, so no
                // widened block is added for them.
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
    // The formula is recorded as a user even when the name is undefined or a constant, so the
    // name's users can still be found later. Lookups are case-folded, and a repeat (a cycle) or
    // more than 256 names ends the expansion.
    std::string folded = text::lower(name);
    if (std::find(seen.begin(), seen.end(), folded) != seen.end() || seen.size() > 256)
        return;
    seen.push_back(folded);
    NameRec &nr = nameRec(name);
    // Stale users are purged only when the list size reaches a power of two of at least 64 (64,
    // 128, 256 and so on), which spreads the cost over many additions.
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
    // Entries on sheets that a key cannot hold, or single cells that are not keyable, are silently
    // skipped.
    if (d.sheet < 0 || d.sheet >= kKeySheets)
        return;
    if (d.c1 == d.c2 && d.r1 == d.r2) {
        if (!keyable(d.sheet, d.c1, d.r1))
            return;
        const uint64_t key = makeKey(d.sheet, d.c1, d.r1);
        const uint32_t *target = formulaAt_.find(key);
        // A cell that holds a formula keeps its readers on that formula's record; any other cell
        // gets a cellDeps_ list, created on demand. forEachDependent makes the same choice when it
        // looks them up.
        SmallList<DepRef> &list = target ? formulas_[*target].readers : cellDeps_[key];
        // Dead entries are filtered only at sizes 16, 32, 64 and so on. filter returns how many
        // entries it dropped, and those no longer count as stale.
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
    // A block with a finite right edge that is at most kNarrow columns wide goes into each of its
    // columns' interval sets. Anything wider, or open to the end, goes into the sheet's single
    // wide set.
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
    // Counts additions per sheet, so visitAreaReaders can skip a sheet that never had one.
    ++sa.entries;
}

void Engine::compactIfStale()
{
    // Both conditions must hold. For example, 5000 stale with 2000 live triggers a rebuild, 5000
    // stale with 3000 live does not, and 3000 stale never does.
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
    // Dead formulas lose their readers too, and every cellDeps_ list is gone, so all single-cell
    // entries are re-created from scratch by the registrations below.
    for (FormulaRec &rec : formulas_)
        rec.readers = SmallList<DepRef>();
    for (uint32_t id = 0; id < formulas_.size(); ++id) {
        FormulaRec &rec = formulas_[id];
        if (!rec.alive)
            continue;
        // Bumping gen also invalidates any entry of this formula that survives outside the cleared
        // maps, such as a DepRef in another list.
        ++rec.gen;
        rec.depCount = 0;
        registerDeps(id);
    }
    // Compacts every interval set once after all additions, whether or not it had asked for a
    // rebuild during them.
    auto isLive = [&](const AreaEntry &x) { return live(x.id, x.gen); };
    for (SheetAreas &sa : areas_) {
        for (auto &entry : sa.byColumn)
            entry.second.rebuild(isLive);
        sa.wide.rebuild(isLive);
    }
}

} // namespace grid::calc
