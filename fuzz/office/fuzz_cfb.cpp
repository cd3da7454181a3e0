// The compound file container: open, list and read every stream.
#include "grid/io/office/cfb.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    grid::office::cfb::Reader r;
    std::string error;
    if (!r.open(std::span<const uint8_t>(data, size), error))
        return 0;
    std::vector<uint8_t> out;
    for (const std::string &name : r.streamNames())
        r.read(name, out, error);
    return 0;
}
