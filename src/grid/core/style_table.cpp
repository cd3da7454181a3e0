/*
 * Interns lists of member settings so that each distinct list has one id. Each list is first
 * normalised: sorted by member id, a later duplicate winning, null values dropped. The list is
 * then looked up in index_, and an unknown list is appended to styles_ and takes the next id. Id 0
 * is the empty list, restored by clear. with, without and merged build new lists and intern them,
 * so an existing id keeps its settings.
 */
#include "grid/core/style_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace grid {

namespace {

// Mixes the type tag into the value's hash, so values of different types tend to hash apart. Bool
// and Int both hash through toInt.
size_t hashVariant(const Variant &v)
{
    size_t h = size_t(v.type()) * 0x9E3779B97F4A7C15ull;
    switch (v.type()) {
    case Variant::Type::Bool:
    case Variant::Type::Int: return h ^ std::hash<int64_t>()(v.toInt());
    case Variant::Type::Double:
    case Variant::Type::Date: {
        double d = v.toDouble();
        // Every NaN bit pattern gets the same hash.
        if (std::isnan(d))
            return h ^ 0x7FF8;
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return h ^ std::hash<uint64_t>()(bits);
    }
    case Variant::Type::String: return h ^ std::hash<std::string>()(v.toString());
    case Variant::Type::Font: {
        FontSpec f = v.toFont();
        return h ^ std::hash<std::string>()(f.name) ^ std::hash<double>()(f.size) ^ (f.bold << 1) ^
               (f.italic << 2) ^ (f.underline << 3) ^ (f.strikeOut << 4) ^ (size_t(f.color) << 5);
    }
    case Variant::Type::Picture: {
        Picture p = v.toPicture();
        return h ^ std::hash<std::string_view>()(
                       std::string_view(reinterpret_cast<const char *>(p.bytes.data()), p.bytes.size()));
    }
    default: return h;
    }
}

// Example: (5,a),(3,b),(5,c),(7,null) sorts stably to (3,b),(5,a),(5,c),(7,null), then merges to
// (3,b),(5,c),(7,null) and ends as (3,b),(5,c). Nulls go after merging, so a later null removes an
// earlier value for the same id.
void normalise(StyleEntries &e)
{
    // Later duplicates win: stable sort, then keep the last of each id.
    std::stable_sort(e.begin(), e.end(), [](const StyleEntry &a, const StyleEntry &b) { return a.first < b.first; });
    StyleEntries out;
    out.reserve(e.size());
    for (auto &x : e) {
        if (!out.empty() && out.back().first == x.first)
            out.back().second = std::move(x.second);
        else
            out.push_back(std::move(x));
    }
    out.erase(std::remove_if(out.begin(), out.end(), [](const StyleEntry &x) { return x.second.isNull(); }),
              out.end());
    e = std::move(out);
}

} // namespace

size_t StyleTable::Hash::operator()(const StyleEntries &e) const
{
    size_t h = e.size();
    for (const auto &[id, v] : e)
        h = (h * 1000003u) ^ (size_t(uint32_t(id)) * 0x9E3779B1u) ^ hashVariant(v);
    return h;
}

StyleTable::StyleTable()
{
    clear();
}

void StyleTable::clear()
{
    styles_.clear();
    index_.clear();
    // Registering the empty list under id 0 makes an empty or all-null list intern to 0.
    styles_.emplace_back();
    index_.emplace(StyleEntries{}, 0);
}

StyleId StyleTable::intern(StyleEntries entries)
{
    normalise(entries);
    auto it = index_.find(entries);
    if (it != index_.end())
        return it->second;
    StyleId id = StyleId(styles_.size());
    // The list is needed twice, as the stored style and as the index key, hence a copy and then a
    // move.
    styles_.push_back(entries);
    index_.emplace(std::move(entries), id);
    return id;
}

const StyleEntries &StyleTable::entries(StyleId id) const
{
    // An id past the end reads as the empty style.
    return id < styles_.size() ? styles_[id] : styles_[0];
}

const Variant *StyleTable::find(StyleId id, MemberId member) const
{
    if (id == 0 || id >= styles_.size())
        return nullptr;
    const StyleEntries &e = styles_[id];
    auto it = std::lower_bound(e.begin(), e.end(), member,
                               [](const StyleEntry &x, MemberId m) { return x.first < m; });
    return it != e.end() && it->first == member ? &it->second : nullptr;
}

StyleId StyleTable::with(StyleId id, MemberId member, const Variant &value)
{
    const Variant *cur = find(id, member);
    // Example: setting a member to the value it already has, or to null when it is not set,
    // returns the same id without interning.
    if (value.isNull() ? cur == nullptr : (cur && *cur == value))
        return id;
    StyleEntries e = entries(id);
    // The new entry comes after any existing one for the member, so normalise keeps it.
    e.emplace_back(member, value);
    return intern(std::move(e));
}

StyleId StyleTable::without(StyleId id, MemberId member)
{
    if (!find(id, member))
        return id;
    StyleEntries e = entries(id);
    e.erase(std::remove_if(e.begin(), e.end(), [&](const StyleEntry &x) { return x.first == member; }), e.end());
    return intern(std::move(e));
}

StyleId StyleTable::merged(StyleId base, StyleId over)
{
    if (over == 0)
        return base;
    if (base == 0)
        return over;
    StyleEntries e = entries(base);
    const StyleEntries &o = entries(over);
    // The entries of over come last, so on a shared member id they win.
    e.insert(e.end(), o.begin(), o.end());
    return intern(std::move(e));
}

} // namespace grid
