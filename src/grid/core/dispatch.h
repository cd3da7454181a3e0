#pragma once
// The dispatch interface of the grid control: get a property, set a property,
// invoke a method, each by member id. The object model talks to the grid only
// through this interface.

#include "grid/core/variant.h"

#include <functional>
#include <span>
#include <stdexcept>
#include <string>

namespace grid {

using MemberId = int;

// Raised for a member id that the grid does not implement, and for calls whose
// arguments do not fit the member (too few arguments, a property that is read
// only). Never raised for a refused operation: those answer false.
class DispatchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Dispatch {
public:
    virtual ~Dispatch() = default;

    // Indexed properties (column width 217, row height 220, ...) take their
    // index in `index`; plain properties take none.
    virtual Variant getProperty(MemberId id, std::span<const Variant> index = {}) = 0;
    virtual void setProperty(MemberId id, const Variant &value,
                             std::span<const Variant> index = {}) = 0;
    // By-reference arguments are written back into `args`.
    virtual Variant invoke(MemberId id, std::span<Variant> args = {}) = 0;

    // Convenience for callers with a fixed argument list.
    Variant call(MemberId id, std::initializer_list<Variant> args)
    {
        VariantList a(args);
        return invoke(id, a);
    }
};

// What a test hook sees of each call.
struct DispatchCall {
    enum class Kind { Get, Set, Invoke } kind;
    MemberId id;
    VariantList args;   // index for Get/Set followed by the value for Set; arguments for Invoke
};

using DispatchObserver = std::function<void(const DispatchCall &)>;

} // namespace grid
