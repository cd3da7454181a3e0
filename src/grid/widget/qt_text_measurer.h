#pragma once
// Text measuring with real font metrics, for best column widths and row
// heights (members 218, 219). Measures at 72 points per inch worth of the
// logical resolution, so results are in points whatever the screen.

#include "grid/core/text_measurer.h"

namespace grid::widget {

class QtTextMeasurer : public TextMeasurer {
public:
    double textWidth(std::string_view text, const FontSpec &font) const override;
    double lineHeight(const FontSpec &font) const override;
    double digitWidth(const FontSpec &font) const override;
};

} // namespace grid::widget
