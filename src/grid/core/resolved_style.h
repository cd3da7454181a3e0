#pragma once
// A cell's look with its four style levels merged (the cell's, its row's,
// its column's and the sheet's settings, the first level that sets a member
// wins, the member's default when none does), resolved once per combination
// of the four style ids and kept in a cache. The screen, the printed page and
// the office export read their cells' looks here, so they agree on every
// setting.

#include "grid/core/cell_types.h"
#include "grid/core/style_table.h"
#include "grid/core/variant.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace grid {

class Workbook;

struct ResolvedStyle {
    int64_t backColor = 0xFFFFFF;   // colour number (grid/core/colors.h); white by default
    bool backSet = false;           // some level sets the background
    FontSpec fontSpec;              // its colour is the text's colour number
    int hAlign = 0;                 // 0 left, 1 right, 2 centre (the type's default when none is set)
    bool hAlignSet = false;         // some level sets the alignment
    int vAlign = 0;                 // 0 top, 1 bottom, 2 centre
    bool wordWrap = false;
    bool ellipsis = false;
    int orientation = 0;
    int cellType = celltype::Edit;
    bool editRules = false;         // an edit cell with a length limit or a character set
    bool password = false;          // an edit cell that shows dots
    bool locked = false;
    int ownerDrawKind = 0;
    BorderLine border[4];           // left, right, top, bottom, as the cell itself sets them
};

// The look of one combination of style ids, resolved without a cache.
ResolvedStyle resolveStyle(const Workbook &wb, StyleId cell, StyleId row, StyleId col, StyleId sheet);

// The four style ids of a cell's levels, the key of the caches of looks.
struct StyleKey {
    StyleId cell, row, col, sheet;
    bool operator==(const StyleKey &) const = default;
    struct Hash {
        size_t operator()(const StyleKey &k) const
        {
            uint64_t h = k.cell * 0x9E3779B97F4A7C15ull;
            h ^= (uint64_t(k.row) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2));
            h ^= (uint64_t(k.col) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2));
            h ^= (uint64_t(k.sheet) + 0x165667B19E3779F9ull + (h << 6) + (h >> 2));
            return size_t(h);
        }
    };
};

// Keyed by the four style ids. Style ids keep their meaning while the style
// table lives; another table, or one that shrank (cleared and refilled),
// drops the cache. Not shared between threads.
class StyleResolver {
public:
    StyleResolver();
    ~StyleResolver();
    StyleResolver(const StyleResolver &) = delete;
    StyleResolver &operator=(const StyleResolver &) = delete;

    const ResolvedStyle &resolve(const Workbook &wb, StyleId cell, StyleId row, StyleId col, StyleId sheet);
    const ResolvedStyle &resolve(const Workbook &wb, int s, int c, int r);
    void clear();
    size_t size() const;

private:
    // Node-based: references handed out stay valid while the cache grows.
    std::unordered_map<StyleKey, ResolvedStyle, StyleKey::Hash> map_;
    const StyleTable *table_ = nullptr;
    size_t tableSize_ = 0;
};

} // namespace grid
