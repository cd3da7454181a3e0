// The compound file container: open, list and read every stream, copied and
// as a view (which must hold the same bytes).
#include "grid/io/office/cfb.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    grid::office::cfb::Reader r;
    std::string error;
    if (!r.open(std::span<const uint8_t>(data, size), error))
        return 0;
    std::vector<uint8_t> out, storage;
    for (const std::string &name : r.streamNames()) {
        const bool read = r.read(name, out, error);
        std::span<const uint8_t> view;
        const bool viewed = r.view(name, view, storage, error);
        if (read && (!viewed || !std::equal(view.begin(), view.end(), out.begin(), out.end())))
            __builtin_trap();
    }
    return 0;
}
