#pragma once
// A grid control double for the object model's tests: properties are plain
// values keyed by member id (addressing is recorded, not interpreted), methods
// answer through handlers the test installs, and every call is recorded.

#include "objectmodel/ssGrid.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sstest {

class FakeGrid : public ss::IGridControl {
public:
    using Handler = std::function<grid::Variant(std::span<grid::Variant>)>;

    grid::Variant getProperty(grid::MemberId id, std::span<const grid::Variant> index = {}) override
    {
        calls.push_back({grid::DispatchCall::Kind::Get, id, {index.begin(), index.end()}});
        auto it = props.find(id);
        return it == props.end() ? grid::Variant() : it->second;
    }
    void setProperty(grid::MemberId id, const grid::Variant &value,
                     std::span<const grid::Variant> index = {}) override
    {
        grid::VariantList args(index.begin(), index.end());
        args.push_back(value);
        calls.push_back({grid::DispatchCall::Kind::Set, id, args});
        props[id] = value;
    }
    grid::Variant invoke(grid::MemberId id, std::span<grid::Variant> args = {}) override
    {
        calls.push_back({grid::DispatchCall::Kind::Invoke, id, {args.begin(), args.end()}});
        auto it = methods.find(id);
        return it == methods.end() ? grid::Variant(true) : it->second(args);
    }

    // Calls of one kind and member, in order.
    std::vector<grid::VariantList> callsOf(grid::DispatchCall::Kind kind, grid::MemberId id) const
    {
        std::vector<grid::VariantList> out;
        for (const auto &c : calls)
            if (c.kind == kind && c.id == id)
                out.push_back(c.args);
        return out;
    }

    std::map<grid::MemberId, grid::Variant> props;
    std::map<grid::MemberId, Handler> methods;
    std::vector<grid::DispatchCall> calls;
};

} // namespace sstest
