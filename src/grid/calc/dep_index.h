#pragma once
// Index of the rectangles that formulas depend on, for the question "which
// formulas read this cell (or this block)?". Entries are sorted by their
// first row, with a tree of the largest last row over them, so a query costs
// O(log n + hits) however tall the rectangles are: a SUM(A:A) is one entry,
// not a million. New entries wait in a short unsorted list until the next
// rebuild. Entries carry the generation of their formula; the owner skips
// (and at rebuild drops) entries whose generation is stale.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace grid::calc {

struct AreaEntry {
    int32_t r1, r2, c1, c2;
    uint32_t id, gen;
};

class IntervalSet {
public:
    void add(const AreaEntry &e) { pending_.push_back(e); }
    size_t size() const { return sorted_.size() + pending_.size(); }
    bool empty() const { return sorted_.empty() && pending_.empty(); }
    bool needsRebuild() const { return pending_.size() > 16 + sorted_.size() / 4; }

    // Entries whose rows meet [ra, rb].
    template <typename F>
    void query(int32_t ra, int32_t rb, F &&f) const
    {
        for (const AreaEntry &e : pending_) {
            if (e.r1 <= rb && e.r2 >= ra)
                f(e);
        }
        if (sorted_.empty())
            return;
        // Entries [0, end) start at or before rb.
        const size_t end = size_t(std::upper_bound(sorted_.begin(), sorted_.end(), rb,
                                                   [](int32_t v, const AreaEntry &e) { return v < e.r1; })
                                  - sorted_.begin());
        if (end == 0)
            return;
        size_t stack[64];
        int top = 0;
        stack[top++] = 1;
        while (top > 0) {
            const size_t node = stack[--top];
            // Node covers leaves [lo, hi).
            const int level = 63 - __builtin_clzll(node);
            const size_t span = leaves_ >> level;
            const size_t lo = (node - (size_t(1) << level)) * span;
            if (lo >= end || maxR2_[node] < ra)
                continue;
            if (node >= leaves_) {
                f(sorted_[node - leaves_]);
                continue;
            }
            stack[top++] = 2 * node + 1;
            stack[top++] = 2 * node;
        }
    }

    // Merges the waiting entries and drops those `live` rejects.
    template <typename Live>
    void rebuild(Live &&live)
    {
        std::vector<AreaEntry> all;
        all.reserve(sorted_.size() + pending_.size());
        for (const AreaEntry &e : sorted_) {
            if (live(e))
                all.push_back(e);
        }
        for (const AreaEntry &e : pending_) {
            if (live(e))
                all.push_back(e);
        }
        pending_.clear();
        std::sort(all.begin(), all.end(), [](const AreaEntry &a, const AreaEntry &b) { return a.r1 < b.r1; });
        sorted_ = std::move(all);
        leaves_ = 1;
        while (leaves_ < sorted_.size())
            leaves_ *= 2;
        maxR2_.assign(2 * leaves_, INT32_MIN);
        for (size_t i = 0; i < sorted_.size(); ++i)
            maxR2_[leaves_ + i] = sorted_[i].r2;
        for (size_t n = leaves_; n-- > 1;)
            maxR2_[n] = std::max(maxR2_[2 * n], maxR2_[2 * n + 1]);
    }

private:
    std::vector<AreaEntry> sorted_;
    std::vector<int32_t> maxR2_;   // 1-based heap layout over leaves_ leaves
    size_t leaves_ = 1;
    std::vector<AreaEntry> pending_;
};

} // namespace grid::calc
