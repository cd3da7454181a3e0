/*
 * Estimates text metrics from the font size alone and converts column widths between characters
 * and points. Widths count UTF-8 code points times a fixed share of the size, with a surcharge for
 * bold, and the two conversions add or remove the fixed column padding.
 */
#include "grid/core/text_measurer.h"

#include <algorithm>

namespace grid {

namespace {

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx), so the two-byte "é" counts
// as 1. Malformed sequences are not checked.
size_t codePoints(std::string_view s)
{
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

double ApproxTextMeasurer::textWidth(std::string_view text, const FontSpec &font) const
{
    // An average glyph of a proportional font is a little over half its size.
    double w = double(codePoints(text)) * font.size * 0.55;
    // Bold adds 8%: 4 characters at 10 pt give 22 pt, or 23.76 pt in bold.
    return font.bold ? w * 1.08 : w;
}

double ApproxTextMeasurer::lineHeight(const FontSpec &font) const
{
    return font.size * 1.25;
}

double ApproxTextMeasurer::digitWidth(const FontSpec &font) const
{
    return font.size * 0.556;
}

double columnWidthToPoints(double chars, double digitWidthPt)
{
    if (chars <= 0)
        return 0;
    return chars * digitWidthPt + kColumnPaddingPt;
}

double pointsToColumnWidth(double points, double digitWidthPt)
{
    // A width at or below the padding, or a non-positive digit width, reads as 0 characters rather
    // than a negative or infinite count.
    if (points <= kColumnPaddingPt || digitWidthPt <= 0)
        return 0;
    return (points - kColumnPaddingPt) / digitWidthPt;
}

} // namespace grid
