// The formula engine after structure changes of the workbook: inserted,
// deleted and moved columns, rows and blocks, and inserted, deleted, moved
// and renamed sheets. References and named variables follow, formulas that
// lost what they read become #REF!, and the dependency index is rebuilt.

#include "grid/calc/engine_index.h"
#include "grid/calc/parser.h"
#include "grid/calc/text.h"

#include <algorithm>

namespace grid::calc {

namespace {

// Sheet lookup that also knows a sheet's previous name (for texts written
// before a rename).
class RenamedLookup : public SheetLookup {
public:
    // Resolves the sheet's former name (case-insensitively) to the sheet, and every other name
    // through base. It keeps a reference to base, so it must not outlive it. Sheet names are
    // printed by base, so a text read with the old name is written with the new one.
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

// ---- structure changes ------------------------------------------------------------------------

Engine::Fix Engine::rewriteRefs(Formula &f, int ownSheet, const RefFixer &fixRef)
{
    // std::max keeps the highest-valued Fix, so the order of the Fix enumerators decides which
    // result the whole formula reports.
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
            // The reference node is turned in place into a #REF! error node, so the tree keeps its
            // shape and prints with #REF! where the reference was.
            n.kind = NodeKind::Error;
            n.op = uint8_t(ErrorCode::Ref);
            n.flags = 0;
        }
        worst = std::max(worst, fix);
    }
    return worst;
}

void Engine::followFormulas(const RefFixer &fixRef, const PlaceFixer &fixPlace, Roots &roots, bool movedIsRoot)
{
    std::vector<uint32_t> gone;
    for (uint32_t id = 0; id < formulas_.size(); ++id) {
        FormulaRec &rec = formulas_[id];
        if (!rec.alive)
            continue;
        // The old sheet is taken before fixPlace may rekey the formula, because own-sheet
        // references in the tree still mean the sheet it was on.
        const int oldSheet = keySheet(rec.key);
        uint64_t key = rec.key;
        if (!fixPlace(key)) {
            // Removal waits until after the loop, and dropFormulas also re-creates formulaAt_ from
            // the updated keys.
            gone.push_back(id);
            continue;
        }
        Fix fix = Fix::Same;
        if (rec.parsed)
            fix = rewriteRefs(rec.ast, oldSheet, fixRef);
        const bool movedCell = key != rec.key;
        rec.key = key;
        if (fix != Fix::Same) {
            // Text is reprinted only after some reference changed, and written back to the host
            // only if the printed form differs.
            std::string text = printFormula(rec.ast, ctx_);
            if (text != rec.text) {
                rec.text = std::move(text);
                ctx_.setFormulaText(keySheet(key), keyCol(key), keyRow(key), rec.text);
            }
        }
        // A formula is recomputed if its references grew, shrank or broke, or if it uses names,
        // since name definitions may have changed too. When movedIsRoot is set, a formula that
        // changed cells is recomputed as well. A reference that only shifted (Fix::Moved) does not
        // cause recomputation by itself.
        if (fix == Fix::Changed || fix == Fix::Deleted || rec.ast.usesNames || (movedIsRoot && movedCell))
            roots.formulas.push_back(id);
    }
    dropFormulas(gone);
}

void Engine::restructure(const RefFixer &fixRef, const PlaceFixer &fixPlace, Roots &roots,
                         const SheetLookup *namesLookup)
{
    // Formulas are handled before names, and the index is rebuilt last because keys, trees and
    // name expansions have all changed. Callers still have to process the roots.
    followFormulas(fixRef, fixPlace, roots, true);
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
        // The slot is kept for reuse; the gen bump makes every index entry naming it fail live().
        free_.push_back(id);
        --liveCount_;
    }
    // formulaAt_ is re-created from every live record, even when gone is empty, because
    // followFormulas changes rec.key without touching formulaAt_.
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
        // Only the cached definitions and their flags are reset; each name's users list is kept.
        entry.second.loaded = false;
        entry.second.defined = false;
        entry.second.def = NameDef();
    }
}

void Engine::rewriteNames(const RefFixer &fixRef, const SheetLookup &lookup)
{
    // The names are copied first because setNameValue is called on the host while going through
    // them.
    std::vector<std::pair<std::string, std::string>> all;
    ctx_.forEachName([&](std::string_view name, std::string_view value) {
        all.emplace_back(std::string(name), std::string(value));
    });
    for (auto &[name, value] : all) {
        const std::string_view t = trimSpace(value);
        Formula f;
        ParseError e;
        // Empty or unparsable values are left as they are.
        if (t.empty() || !parseFormula(t, lookup, f, e))
            continue;
        const Fix fix = rewriteRefs(f, -1, fixRef);
        std::string text = printFormula(f, ctx_);
        // The printed text's first character is dropped when the stored value had no leading '=',
        // so the text is compared and written back in its stored form.
        if (t[0] != '=')
            text.erase(0, 1);
        if (fix != Fix::Same || text != t) {
            // Rewrite only what references changed or what named a renamed sheet.
            Formula again;
            ParseError e2;
            // A name whose references did not change is rewritten only if its stored text no
            // longer parses with the current sheet names. This keeps mere differences in spelling
            // or spacing from overwriting it.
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
        // parseInto is expected to set rec.parsed on success; only then are the new dependencies
        // registered and the formula recomputed.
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
    // References spanning whole rows (or whole columns) are unaffected by inserting along the
    // other axis.
    const uint8_t otherWhole = rows ? kWholeCols : kWholeRows;
    RefFixer fixRef = [&](int s, Node &n) {
        if (s != sheet || (n.flags & otherWhole))
            return Fix::Same;
        int32_t &lo = rows ? n.ref.r1 : n.ref.c1;
        int32_t &hi = rows ? n.ref.r2 : n.ref.c2;
        // For example, inserting 2 rows at row 5 turns rows 4..6 into 4..8 (Fix::Changed, only the
        // end moved), turns rows 6..7 into 8..9 (Fix::Moved), and leaves rows 1..3 unchanged.
        const bool m1 = lo >= at, m2 = hi >= at;
        if (!m1 && !m2)
            return Fix::Same;
        // The sums are done in 64 bits and capped at INT32_MAX, so a shift near the top cannot
        // overflow before the limit test.
        if (m1)
            lo = int32_t(std::min<int64_t>(int64_t(lo) + count, INT32_MAX));
        if (m2)
            hi = int32_t(std::min<int64_t>(int64_t(hi) + count, INT32_MAX));
        // A reference pushed entirely off the sheet is deleted; one whose end is pushed off is cut
        // to the last row or column and counts as changed.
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
        // The formula's own place may lie beyond the columns a reference can
        // name: only the sheet's end pushes it off.
        if (!keyable(sheet, int32_t(std::min<int64_t>(c, INT32_MAX)), int32_t(std::min<int64_t>(r, INT32_MAX)))
            || r >= kMaxRows || c >= kKeyColumns)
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
    // For example, at = 5 and count = 3 delete rows 5..7, so end = 8.
    const int64_t end = int64_t(at) + count;   // first row after the deleted ones
    RefFixer fixRef = [&](int s, Node &n) {
        if (s != sheet || (n.flags & otherWhole))
            return Fix::Same;
        int32_t &lo = rows ? n.ref.r1 : n.ref.c1;
        int32_t &hi = rows ? n.ref.r2 : n.ref.c2;
        if (lo >= at && hi < end)
            return Fix::Deleted;
        // With rows 5..7 deleted, rows 3..6 become 3..4 (Fix::Changed), rows 6..10 become 5..7
        // (Fix::Changed), and rows 9..10 become 6..7 (Fix::Moved). A reference lying wholly within
        // 5..7 is deleted.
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
        // A formula in a deleted row or column is dropped.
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
    // An empty offset, or a block starting at a negative row or column, changes nothing.
    if ((dx == 0 && dy == 0) || c1 < 0 || r1 < 0)
        return;
    // The destination is clamped to the sheet: columns may go up to the key limit, but rows only
    // up to kMaxRows.
    const Dep src{sheet, c1, r1, c2, r2};
    // Places on the sheet, also beyond the columns a reference can name.
    const Dep dst{sheet, int32_t(std::clamp<int64_t>(c1 + dx, 0, kKeyColumns - 1)),
                  int32_t(std::clamp<int64_t>(r1 + dy, 0, kMaxRows - 1)),
                  int32_t(std::clamp<int64_t>(c2 + dx, 0, kKeyColumns - 1)),
                  int32_t(std::clamp<int64_t>(r2 + dy, 0, kMaxRows - 1))};
    auto inside = [](const Dep &a, int64_t c, int64_t r) { return c >= a.c1 && c <= a.c2 && r >= a.r1 && r <= a.r2; };
    auto meets = [](const Dep &a, const Node &n) {
        return n.ref.c1 <= a.c2 && n.ref.c2 >= a.c1 && n.ref.r1 <= a.r2 && n.ref.r2 >= a.r1;
    };
    // The source is tested before the destination, so a reference inside both (an overlapping
    // move) follows the block. A reference that only partly overlaps either block keeps its
    // coordinates and is marked changed so it is recomputed.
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
            // A moved reference that would fall off the sheet's named columns or rows becomes
            // #REF!.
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
        // A formula inside the source moves with it unless it would leave the sheet; one in the
        // destination, outside the source, is dropped.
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
    // Cells in both blocks now hold different data, so everything reading them is recomputed.
    roots.areas.push_back(src);
    roots.areas.push_back(dst);
    process(std::move(roots));
}

void Engine::sheetsChanged(const std::vector<int> &oldToNew)
{
    RefFixer fixRef = [&](int s, Node &n) {
        // Own-sheet references follow the formula's key, which fixPlace renumbers.
        if (n.sheet == kCurrentSheet)
            return Fix::Same;
        // oldToNew maps each old sheet index to its new index, or to a negative value for a
        // deleted sheet. Any sheet outside the map counts as deleted.
        if (s < 0 || size_t(s) >= oldToNew.size() || oldToNew[size_t(s)] < 0)
            return Fix::Deleted;
        n.sheet = uint16_t(oldToNew[size_t(s)]);
        // Renumbering reports Fix::Same, so the text is not reprinted and a sheet that only moved
        // does not cause a recomputation.
        return Fix::Same;
    };
    // Named variables name their sheets in their texts, which already read
    // right in the new order: only references to deleted sheets change, and
    // those texts no longer parse. Their texts are left as they are.
    PlaceFixer fixPlace = [&](uint64_t &key) {
        const int s = keySheet(key);
        // A formula on a deleted sheet, or on one mapped past what a key can hold, is dropped.
        if (size_t(s) >= oldToNew.size() || oldToNew[size_t(s)] < 0 || oldToNew[size_t(s)] >= kKeySheets)
            return false;
        key = makeKey(oldToNew[size_t(s)], keyCol(key), keyRow(key));
        return true;
    };
    Roots roots;
    // Formulas first (their trees hold old sheet numbers); names keep their
    // texts. A formula on a sheet that only moved keeps its value.
    followFormulas(fixRef, fixPlace, roots, false);
    forgetNameDefinitions();
    // Formulas that failed to parse earlier are retried now that the sheets have changed. Each one
    // that now parses is registered and recomputed.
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
            // Only references with an explicit sheet are tested here.
            if ((n.kind == NodeKind::Cell || n.kind == NodeKind::Area) && n.sheet == sheet)
                mentions = true;
        }
        if (!mentions)
            continue;
        // The tree itself is unchanged, so this formula is reprinted with the new name but not
        // recomputed.
        std::string text = printFormula(rec.ast, ctx_);
        if (text != rec.text) {
            rec.text = std::move(text);
            ctx_.setFormulaText(keySheet(rec.key), keyCol(rec.key), keyRow(rec.key), rec.text);
        }
    }
    // Named variables still say the old name: read them with it, write them
    // with the new one.
    RenamedLookup lookup(ctx_, sheet, oldName);
    // The identity fixer leaves every reference alone, so only texts that no longer parse under
    // the new name are rewritten.
    rewriteNames([](int, Node &) { return Fix::Same; }, lookup);
    forgetNameDefinitions();
    retryUnparsed(roots);
    // Name expansions were discarded with the definitions, so the index is rebuilt when names
    // exist, and every formula using names is recomputed.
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
