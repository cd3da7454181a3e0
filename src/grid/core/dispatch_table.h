#pragma once
// What the grid control's dispatch table serves by itself, for checks that
// walk the member table (a member added without its handler).

#include "grid/core/dispatch.h"

namespace grid {

// Whether a grid control serves a get, set or call of `id` from its own
// dispatch table. Routed members (scope External) are not in the table:
// the handlers registered for them serve them (GridControl::hasHandler).
bool dispatchTableServes(MemberId id, DispatchCall::Kind kind);

} // namespace grid
