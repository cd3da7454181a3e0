#pragma once
// The formula engine: parsed formulas of a workbook, their dependencies, and
// recalculation.
//
// Every formula cell is a node of a dependency graph; a cell reference is an
// edge from the cell, a range reference an entry of an interval index (so a
// SUM(A:A) costs one entry however many rows the sheet has). A change
// recalculates only the formulas that depend on it, in dependency order
// (Kahn's algorithm over the affected part of the graph, no recursion, so a
// chain of a million cells is fine). Cells that take part in a circular
// reference get the error #REF!; formulas that merely read such a cell get
// that error through their own evaluation.

#include "grid/calc/context.h"
#include "grid/calc/dep_index.h"
#include "grid/calc/evaluator.h"
#include "grid/calc/flat_map.h"
#include "grid/calc/locale.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace grid::calc {

struct EngineOptions {
    Locale locale = Locale::russian();
    // The current date and time as a day serial; the system clock (local
    // time) when empty.
    std::function<double()> clock;
};

enum class Axis { Columns, Rows };

class Engine {
public:
    explicit Engine(Context &context, EngineOptions options = {});
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // ---- the language -----------------------------------------------------
    // Checks a formula as typed (with or without "=") on a sheet and gives
    // its stored form; false with a Russian message when it does not parse.
    bool normalize(int sheet, std::string_view text, std::string &stored, std::string &error) const;
    // Evaluates a formula as if it stood in the given cell, without storing it.
    Value evaluate(int sheet, int32_t col, int32_t row, std::string_view formula);
    // The formula copied by (dCol, dRow): relative references move, absolute
    // ones stay; a reference pushed off the sheet becomes #REF!. The text is
    // returned unchanged when it does not parse.
    std::string translate(std::string_view formula, int32_t dCol, int32_t dRow) const;

    // ---- what changed in the workbook (0-based) ---------------------------
    void cellChanged(int sheet, int32_t col, int32_t row);
    void blockChanged(int sheet, int32_t c1, int32_t r1, int32_t c2, int32_t r2);
    // After the workbook moved its cells: references follow.
    void inserted(int sheet, Axis axis, int32_t at, int32_t count);
    void deleted(int sheet, Axis axis, int32_t at, int32_t count);
    void moved(int sheet, int32_t c1, int32_t r1, int32_t c2, int32_t r2, int32_t destCol, int32_t destRow);
    // `oldToNew[i]` is the new index of old sheet i, -1 when deleted.
    void sheetsChanged(const std::vector<int> &oldToNew);
    // `oldName` is the name the sheet had: named variables still say it.
    void sheetRenamed(int sheet, std::string_view oldName);
    void nameChanged(std::string_view name);

    // ---- recalculation ------------------------------------------------------
    void recalculateAll();
    // Recalculates one formula cell and what depends on it, also when
    // automatic recalculation is off.
    void recalculateCell(int sheet, int32_t col, int32_t row);
    // Drops everything and reads all formulas of the workbook anew.
    void reset();

    // ---- queries ------------------------------------------------------------
    bool hasFormula(int sheet, int32_t col, int32_t row) const;
    // The computed value of a formula cell (empty when there is none).
    Value result(int sheet, int32_t col, int32_t row) const;
    bool inCycle(int sheet, int32_t col, int32_t row) const;
    size_t formulaCount() const { return liveCount_; }
    // Formulas evaluated by the last recalculation.
    size_t lastEvaluated() const { return lastEvaluated_; }

    const Locale &locale() const { return options_.locale; }

private:
    class Host;
    struct DepRef {
        uint32_t id, gen;
    };
    struct Dep {
        int sheet;
        int32_t c1, r1, c2, r2;
    };
    struct FormulaRec {
        uint64_t key = 0;          // sheet, column, row
        uint32_t gen = 0;          // bumped whenever its dependencies are dropped
        uint32_t epoch = 0;        // recalculation that last touched it
        int32_t pending = 0;       // precedents not yet evaluated in this recalculation
        uint32_t depCount = 0;
        bool alive = false;
        bool parsed = false;
        bool inCycle = false;
        bool isVolatile = false;
        bool done = false;
        // A formula calling a function the engine does not compute shows
        // the result its file carried until one of its inputs changes.
        bool keepsStored = false;
        bool inputChanged = false;   // in this recalculation
        Formula ast;
        std::string text;
        Value value;
        SmallList<DepRef> readers;   // formulas that read this cell by a one-cell reference
    };
    struct NameRec {
        bool loaded = false;
        bool defined = false;
        NameDef def;
        std::vector<DepRef> users;   // formulas whose value goes through this name
    };
    struct Roots {
        std::vector<uint32_t> formulas;
        std::vector<uint64_t> cells;
        std::vector<Dep> areas;
    };
    struct SheetAreas {
        std::unordered_map<int32_t, IntervalSet> byColumn;   // rectangles up to kNarrow columns wide
        IntervalSet wide;
        size_t entries = 0;
    };

    Context &ctx_;
    EngineOptions options_;
    std::unique_ptr<Host> host_;

    std::vector<FormulaRec> formulas_;
    std::vector<uint32_t> free_;
    size_t liveCount_ = 0;
    CellMap<uint32_t> formulaAt_;

    CellMap<SmallList<DepRef>> cellDeps_;    // readers of cells that hold no formula
    std::vector<SheetAreas> areas_;
    std::vector<DepRef> volatiles_;
    std::unordered_map<std::string, NameRec> names_;
    size_t staleEntries_ = 0, liveEntries_ = 0;

    uint32_t epoch_ = 0;
    size_t lastEvaluated_ = 0;
    std::vector<uint32_t> affected_, ready_;

    // Waiting changes while automatic recalculation is off.
    Roots pending_;
    bool pendingAll_ = false;

    // formulas
    uint32_t setFormula(uint64_t key, std::string_view text);
    void removeFormula(uint32_t id);
    void parseInto(FormulaRec &rec);
    bool live(uint32_t id, uint32_t gen) const;

    // dependencies
    void registerDeps(uint32_t id);
    void unregisterDeps(uint32_t id);
    void collectDeps(uint32_t id, std::vector<Dep> &deps, bool &isVolatile);
    void expandName(std::string_view name, int sheet, uint32_t id, uint32_t gen, std::vector<Dep> &deps,
                    bool &isVolatile, std::vector<std::string> &seen);
    void addDep(uint32_t id, uint32_t gen, const Dep &d);
    void rebuildIndex();
    void compactIfStale();
    template <typename F>
    void forEachDependent(uint64_t key, F &&f);
    template <typename F>
    void forEachDependentOf(uint32_t id, F &&f);
    template <typename F>
    void visitReaders(SmallList<DepRef> &list, F &&f);
    template <typename F>
    void visitAreaReaders(uint64_t key, F &&f);
    template <typename F>
    void forEachDependentOfArea(const Dep &area, F &&f);

    // names
    NameRec &nameRec(std::string_view name);
    const NameDef *findName(std::string_view name);

    // recalculation
    void process(Roots roots);
    void recalc(const Roots &roots, bool all);
    void breakCycles(size_t &done);
    // False when the value stayed as it was.
    bool evaluateAndStore(uint32_t id);

    // structure changes
    enum class Fix { Same, Moved, Changed, Deleted };
    using RefFixer = std::function<Fix(int sheet, Node &node)>;
    using PlaceFixer = std::function<bool(uint64_t &key)>;   // false: the cell is gone
    // Frees the formulas that went away and rebuilds the index by place.
    void dropFormulas(const std::vector<uint32_t> &gone);
    // Named variables are parsed again when next used.
    void forgetNameDefinitions();
    // Every live formula follows a structure change: its place by fixPlace (a
    // formula whose cell went away is dropped), its references by fixRef and
    // its stored text where a reference changed. Formulas whose values may
    // change become roots; one whose cell only moved, when `movedIsRoot`.
    void followFormulas(const RefFixer &fixRef, const PlaceFixer &fixPlace, Roots &roots, bool movedIsRoot);
    void restructure(const RefFixer &fixRef, const PlaceFixer &fixPlace, Roots &roots,
                     const SheetLookup *namesLookup = nullptr);
    void rewriteNames(const RefFixer &fixRef, const SheetLookup &lookup);
    static Fix rewriteRefs(Formula &f, int ownSheet, const RefFixer &fixRef);
    void retryUnparsed(Roots &roots);

    friend class Host;
};

} // namespace grid::calc
