#pragma once
// A parsed formula: a tree kept in one flat array of nodes (one allocation per
// formula). Children of a node are linked through `next`.
//
// References hold absolute 0-based positions; the $ signs are kept as flags
// only for printing and for copying formulas. A reference written without a
// sheet name refers to the sheet of the cell that holds the formula
// (kCurrentSheet), so it follows its cell when sheets move.
//
// Operator chains of one precedence level (A1+A2-A3+...) are one n-ary Chain
// node whose children carry the operator that joins them to the previous
// child, so a long sum is a wide tree, not a deep one.

#include <cstdint>
#include <string>
#include <vector>

namespace grid::calc {

constexpr uint32_t kNoNode = UINT32_MAX;
constexpr uint16_t kCurrentSheet = UINT16_MAX;

// Largest column (ZZZ) and row a reference can name.
constexpr int32_t kMaxColumns = 18278;
constexpr int32_t kMaxRows = 1 << 28;
// "Up to the last row / column of the sheet" in whole-column and whole-row
// references.
constexpr int32_t kToEnd = INT32_MAX;

enum class NodeKind : uint8_t {
    Number,    // number
    String,    // str
    Bool,      // op: 0 or 1
    Error,     // op: ErrorCode
    Missing,   // an omitted argument: IF(A1,,2)
    Cell,      // sheet, ref.c1/r1
    Area,      // sheet, ref.c1..c2, r1..r2 (kToEnd for whole columns and rows)
    Name,      // str: the name as written
    Func,      // list: children; op: 1 when the function is unknown (str holds its name)
    Chain,     // list: operands; every child but the first has its join operator
    Unary,     // list: one child; signs: bit i set = i-th sign is "-"; count = number of signs
    Percent,   // list: one child; count = number of "%"
    Paren,     // list: one child
};

enum class Op : uint8_t {
    None, Add, Sub, Mul, Div, Pow, Concat, Eq, Ne, Lt, Le, Gt, Ge,
};

// Reference flags.
enum : uint8_t {
    kColAbs1 = 1,
    kRowAbs1 = 2,
    kColAbs2 = 4,
    kRowAbs2 = 8,
    kWholeCols = 16,     // A:C
    kWholeRows = 32,     // 1:3
    kExplicitSheet = 64, // written with a sheet name
};

struct Node {
    NodeKind kind = NodeKind::Number;
    uint8_t op = 0;        // Bool value, ErrorCode, unknown-function flag
    Op join = Op::None;    // operator before this node inside a Chain
    uint8_t flags = 0;     // reference flags
    uint16_t sheet = kCurrentSheet;
    uint16_t count = 0;    // children; number of signs or "%"
    uint32_t next = kNoNode;
    union {
        double number;
        struct {
            uint32_t first;   // first child
            uint32_t id;      // function id, or string index for unknown functions
            uint64_t signs;   // Unary
        } list;
        uint32_t str;         // String, Name: index into Formula::strings
        struct {
            int32_t c1, r1, c2, r2;
        } ref;
    };
    Node() : list{kNoNode, 0, 0} {}
};

struct Formula {
    std::vector<Node> nodes;
    std::vector<std::string> strings;
    uint32_t root = kNoNode;
    bool isVolatile = false;   // calls TODAY, NOW, RAND, OFFSET, INDIRECT and the like
    bool usesNames = false;
    bool callsUnknown = false; // calls a function the engine does not compute

    // Children of node n, in order.
    template <typename F>
    void forEachChild(uint32_t n, F &&f) const
    {
        for (uint32_t c = nodes[n].list.first; c != kNoNode; c = nodes[c].next)
            f(c);
    }
};

} // namespace grid::calc
