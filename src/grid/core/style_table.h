#pragma once
// Interned sets of settings ("styles"). A style is a sorted list of
// (member id, value) pairs; equal lists share one id, so a cell carries only a
// 32-bit style id and formatting a million cells alike stores the settings
// once. Id 0 is the empty style. Styles are never freed while the workbook
// lives (a workbook has few distinct styles); clearing the workbook resets the
// table.

#include "grid/core/dispatch.h"
#include "grid/core/variant.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace grid {

using StyleId = uint32_t;
using StyleEntry = std::pair<MemberId, Variant>;
using StyleEntries = std::vector<StyleEntry>;   // sorted by member id, ids unique

class StyleTable {
public:
    StyleTable();

    // The id of the style with exactly these entries (sorted or not; a later
    // duplicate id wins). Null values are dropped: they mean "not set".
    StyleId intern(StyleEntries entries);
    const StyleEntries &entries(StyleId id) const;
    size_t size() const { return styles_.size(); }

    // The value of a member in a style, or null when the style does not set it.
    const Variant *find(StyleId id, MemberId member) const;
    // Derived styles: with one member set (null removes it), without one.
    StyleId with(StyleId id, MemberId member, const Variant &value);
    StyleId without(StyleId id, MemberId member);
    // The entries of `over` on top of `base` (used when a cell takes a row's
    // or column's settings explicitly).
    StyleId merged(StyleId base, StyleId over);

    void clear();
    // Styles are trusted only up to this many; a file that asks for more is
    // refused by its reader.
    static constexpr size_t kMaxStyles = 1u << 20;

private:
    struct Hash {
        size_t operator()(const StyleEntries &e) const;
    };
    std::vector<StyleEntries> styles_;
    std::unordered_map<StyleEntries, StyleId, Hash> index_;
    // Memo of `with` for the common case of the same change applied to many
    // cells of one style.
    struct WithKey {
        StyleId id;
        MemberId member;
        bool operator==(const WithKey &) const = default;
    };
};

} // namespace grid
