#pragma once
// Text measuring for best column widths and row heights. The on-screen grid
// installs a measurer with real font metrics; without one the workbook uses
// ApproxTextMeasurer, which estimates from the font size alone (headless use,
// tests, the batch tool).

#include "grid/core/variant.h"

#include <string_view>

namespace grid {

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // Width in points of one line of UTF-8 text in the font.
    virtual double textWidth(std::string_view text, const FontSpec &font) const = 0;
    // Height in points of one line of text in the font.
    virtual double lineHeight(const FontSpec &font) const = 0;
    // Width in points of the font's digit: the unit of column widths is this
    // width of the workbook's default font.
    virtual double digitWidth(const FontSpec &font) const = 0;
};

class ApproxTextMeasurer : public TextMeasurer {
public:
    double textWidth(std::string_view text, const FontSpec &font) const override;
    double lineHeight(const FontSpec &font) const override;
    double digitWidth(const FontSpec &font) const override;
};

// Column widths are kept in characters (digit widths of the default font);
// these convert to and from points. A column also carries a fixed padding of
// 5 pixels at 96 dpi (3.75 points), as office files assume.
inline constexpr double kColumnPaddingPt = 3.75;
double columnWidthToPoints(double chars, double digitWidthPt);
double pointsToColumnWidth(double points, double digitWidthPt);

} // namespace grid
