#pragma once
// The grid's colour numbers: 0x00BBGGRR for a plain colour, 0x800000nn for a
// system colour (a form's field colour often is one), anything else (the
// grid's -1) for "no colour". Every painter and exporter resolves them here,
// so a system colour shows, prints and exports as one and the same colour.

#include <cstdint>

namespace grid {

inline constexpr uint32_t kSystemColorFlag = 0x80000000u;

inline bool isSystemColor(int64_t code)
{
    return code >= 0 && (uint64_t(code) & 0xFFFFFF00u) == kSystemColorFlag;
}

// The plain colour (0x00BBGGRR) of a system colour index. The table is fixed
// (the classic light desktop scheme), so a workbook looks the same on every
// machine; unknown indexes are a middle grey.
uint32_t systemColorRgb(int index);

// The plain colour a colour number shows, or `fallback` when it is none.
inline uint32_t resolveColor(int64_t code, uint32_t fallback)
{
    if (isSystemColor(code))
        return systemColorRgb(int(code & 0xFF));
    if (code < 0 || code > 0xFFFFFF)
        return fallback;
    return uint32_t(code);
}

} // namespace grid
