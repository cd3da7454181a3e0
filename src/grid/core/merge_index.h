#pragma once
// The merged areas of one sheet and an index that finds the area holding a
// cell without scanning all areas: areas are registered in buckets of
// kBucketRows rows; the few areas taller than kTallBuckets buckets sit in a
// list of their own, so the index stays small whatever the heights. Areas
// never overlap and are at least two cells big.

#include "grid/core/cell_types.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace grid {

class MergeIndex {
public:
    // Adds an area; areas that it overlaps are removed first. A single cell
    // is not an area: adding one only removes what it overlaps.
    void add(const Rect &area);
    // Removes the area whose first cell is (col, row); false when none starts there.
    bool removeAt(int col, int row);
    // Removes every area that overlaps `r`.
    void removeOverlapping(const Rect &r);
    // Removes every area lying wholly inside `r`.
    void removeInside(const Rect &r);
    std::optional<Rect> find(int col, int row) const;
    // Areas overlapping `r`.
    std::vector<Rect> overlapping(const Rect &r) const;
    const std::vector<Rect> &areas() const { return areas_; }
    bool empty() const { return areas_.empty(); }
    void clear();

    // Replaces all areas at once (structure changes rebuild the index).
    void assign(std::vector<Rect> areas);

    // Consistency check for tests: no overlaps, no degenerate areas, index in
    // step with the list. Empty string when sound, else what is wrong.
    std::string check() const;

    static constexpr int kBucketRows = 64;
    static constexpr int kTallBuckets = 64;

private:
    static bool tall(const Rect &r) { return r.row2 / kBucketRows - r.row1 / kBucketRows >= kTallBuckets; }
    void indexArea(size_t i);
    void rebuild();
    std::vector<Rect> areas_;
    std::unordered_map<int, std::vector<size_t>> buckets_;
    std::vector<size_t> tall_;
};

} // namespace grid
