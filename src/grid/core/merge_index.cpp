/*
 * Keeps a sheet's merged areas in areas_ and indexes them by position in that vector. An area
 * spanning fewer than kTallBuckets bucket boundaries is listed in every kBucketRows-row bucket it
 * touches; a taller one goes only in tall_. add appends and indexes just the new area. Every
 * removal erases from the vector, which shifts the later positions, so the whole index is rebuilt.
 * find and overlapping search tall_ first and then only the buckets their rows fall in, and check
 * lets tests confirm the index still matches the list.
 */
#include "grid/core/merge_index.h"

#include <algorithm>
#include <set>

namespace grid {

namespace {

// Bounds are inclusive, so areas that share a single column or row count as overlapping: columns
// 1..3 and 3..5 clash.
bool overlaps(const Rect &a, const Rect &b)
{
    return a.col1 <= b.col2 && b.col1 <= a.col2 && a.row1 <= b.row2 && b.row1 <= a.row2;
}

bool inside(const Rect &a, const Rect &outer)
{
    return a.col1 >= outer.col1 && a.col2 <= outer.col2 && a.row1 >= outer.row1 && a.row2 <= outer.row2;
}

} // namespace

// Bucket numbers come from integer division. For example, rows 60..130 give 60/64 = 0 and 130/64 =
// 2, so index i goes into buckets 0, 1 and 2.
void MergeIndex::indexArea(size_t i)
{
    const Rect &r = areas_[i];
    if (tall(r)) {
        tall_.push_back(i);
        return;
    }
    for (int b = r.row1 / kBucketRows; b <= r.row2 / kBucketRows; ++b)
        buckets_[b].push_back(i);
}

void MergeIndex::rebuild()
{
    buckets_.clear();
    tall_.clear();
    for (size_t i = 0; i < areas_.size(); ++i)
        indexArea(i);
}

void MergeIndex::clear()
{
    areas_.clear();
    buckets_.clear();
    tall_.clear();
}

// Invalid and single-cell areas are dropped silently. When two areas in the list clash, the one
// that comes first is kept and the later one is skipped.
void MergeIndex::assign(std::vector<Rect> areas)
{
    areas_.clear();
    for (const Rect &r : areas) {
        if (r.col1 < 0 || r.row1 < 0 || r.col2 < r.col1 || r.row2 < r.row1)
            continue;
        if (r.col1 == r.col2 && r.row1 == r.row2)
            continue;
        bool clash = false;
        for (const Rect &o : areas_)
            if (overlaps(o, r)) {
                clash = true;
                break;
            }
        if (!clash)
            areas_.push_back(r);
    }
    rebuild();
}

std::vector<Rect> MergeIndex::overlapping(const Rect &r) const
{
    std::vector<Rect> out;
    if (areas_.empty())
        return out;
    // A tall query scans the list; a short one looks in its buckets.
    if (r.row2 - r.row1 > kBucketRows * 64) {
        // A query spanning more than 4096 rows (kBucketRows * 64) makes one pass over the whole
        // list instead of visiting bucket after bucket.
        for (const Rect &a : areas_)
            if (overlaps(a, r))
                out.push_back(a);
        return out;
    }
    // An area that spans several buckets is listed in each of them, so seen stops it from being
    // reported more than once.
    std::set<size_t> seen;
    for (size_t i : tall_)
        if (overlaps(areas_[i], r) && seen.insert(i).second)
            out.push_back(areas_[i]);
    for (int b = r.row1 / kBucketRows; b <= r.row2 / kBucketRows; ++b) {
        auto it = buckets_.find(b);
        if (it == buckets_.end())
            continue;
        for (size_t i : it->second)
            if (overlaps(areas_[i], r) && seen.insert(i).second)
                out.push_back(areas_[i]);
    }
    return out;
}

void MergeIndex::removeOverlapping(const Rect &r)
{
    // The index is rebuilt only if something was erased, because erasing shifts the positions the
    // buckets hold.
    size_t before = areas_.size();
    areas_.erase(std::remove_if(areas_.begin(), areas_.end(), [&](const Rect &a) { return overlaps(a, r); }),
                 areas_.end());
    if (areas_.size() != before)
        rebuild();
}

void MergeIndex::removeInside(const Rect &r)
{
    size_t before = areas_.size();
    areas_.erase(std::remove_if(areas_.begin(), areas_.end(), [&](const Rect &a) { return inside(a, r); }),
                 areas_.end());
    if (areas_.size() != before)
        rebuild();
}

void MergeIndex::add(const Rect &area)
{
    if (area.col1 < 0 || area.row1 < 0 || area.col2 < area.col1 || area.row2 < area.row1)
        return;
    // The overlap query runs first so that a rebuild is skipped when nothing clashes. Even a
    // single cell, which is never stored, still clears the areas it overlaps.
    if (!overlapping(area).empty())
        removeOverlapping(area);
    if (area.col1 == area.col2 && area.row1 == area.row2)
        return;
    areas_.push_back(area);
    indexArea(areas_.size() - 1);
}

// Only the top-left cell matches; a cell further inside an area returns false.
bool MergeIndex::removeAt(int col, int row)
{
    auto it = std::find_if(areas_.begin(), areas_.end(),
                           [&](const Rect &a) { return a.col1 == col && a.row1 == row; });
    if (it == areas_.end())
        return false;
    areas_.erase(it);
    rebuild();
    return true;
}

std::optional<Rect> MergeIndex::find(int col, int row) const
{
    // Tall areas are never in a bucket, so they are searched first. Because areas do not overlap,
    // the first match is the only one.
    if (areas_.empty() || row < 0)
        return std::nullopt;
    for (size_t i : tall_)
        if (areas_[i].contains(col, row))
            return areas_[i];
    auto it = buckets_.find(row / kBucketRows);
    if (it == buckets_.end())
        return std::nullopt;
    for (size_t i : it->second)
        if (areas_[i].contains(col, row))
            return areas_[i];
    return std::nullopt;
}

// Returns the first problem it finds. The final count of bucket entries also catches duplicate or
// stale entries that the per-area search would miss.
std::string MergeIndex::check() const
{
    for (size_t i = 0; i < areas_.size(); ++i) {
        const Rect &a = areas_[i];
        if (a.col1 < 0 || a.row1 < 0 || a.col2 < a.col1 || a.row2 < a.row1)
            return "degenerate area " + std::to_string(i);
        if (a.col1 == a.col2 && a.row1 == a.row2)
            return "single-cell area " + std::to_string(i);
        for (size_t j = i + 1; j < areas_.size(); ++j)
            if (overlaps(a, areas_[j]))
                return "areas " + std::to_string(i) + " and " + std::to_string(j) + " overlap";
        if (tall(a)) {
            if (std::count(tall_.begin(), tall_.end(), i) != 1)
                return "tall area " + std::to_string(i) + " missing from the tall list";
            continue;
        }
        for (int b = a.row1 / kBucketRows; b <= a.row2 / kBucketRows; ++b) {
            auto it = buckets_.find(b);
            if (it == buckets_.end() || std::count(it->second.begin(), it->second.end(), i) != 1)
                return "area " + std::to_string(i) + " missing from bucket " + std::to_string(b);
        }
    }
    for (size_t i : tall_)
        if (i >= areas_.size() || !tall(areas_[i]))
            return "tall list out of step";
    size_t entries = 0;
    for (const auto &[b, list] : buckets_) {
        for (size_t i : list) {
            if (i >= areas_.size())
                return "bucket " + std::to_string(b) + " names a removed area";
            const Rect &a = areas_[i];
            if (b < a.row1 / kBucketRows || b > a.row2 / kBucketRows)
                return "area " + std::to_string(i) + " in a wrong bucket";
        }
        entries += list.size();
    }
    size_t expected = 0;
    for (const Rect &a : areas_)
        if (!tall(a))
            expected += size_t(a.row2 / kBucketRows - a.row1 / kBucketRows + 1);
    if (entries != expected)
        return "bucket entries out of step";
    return {};
}

} // namespace grid
