// Clipboard data from other programs: our own cell-block format and
// tab-separated text. Malformed input must be refused, never crash, and a
// block that reads must write and read back the same.
#include "grid/clipboard/clipboard_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    std::string error;
    if (auto block = grid::clip::fromNative(bytes, &error)) {
        auto again = grid::clip::fromNative(grid::clip::toNative(*block), &error);
        if (!again || again->cells.size() != block->cells.size() || again->cols != block->cols ||
            again->rows != block->rows || again->merges.size() != block->merges.size())
            std::abort();
    }
    const auto rows = grid::clip::parseTsv(QString::fromUtf8(bytes), &error);
    (void)rows;
    return 0;
}
