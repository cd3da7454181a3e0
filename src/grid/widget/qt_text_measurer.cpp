#include "grid/widget/qt_text_measurer.h"

#include "grid/widget/cell_look.h"

#include <QFontMetricsF>
#include <QImage>

namespace grid::widget {

namespace {
// A fixed 96 dpi device: measurements do not depend on the screen the
// program happens to start on.
const QPaintDevice &device()
{
    static QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
    return img;
}
double toPoints(double px)
{
    return px * 72.0 / device().logicalDpiX();
}
} // namespace

double QtTextMeasurer::textWidth(std::string_view text, const FontSpec &font) const
{
    QFontMetricsF fm(toQFont(font), &device());
    return toPoints(fm.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size()))));
}

double QtTextMeasurer::lineHeight(const FontSpec &font) const
{
    QFontMetricsF fm(toQFont(font), &device());
    return fm.height() * 72.0 / device().logicalDpiY();
}

double QtTextMeasurer::digitWidth(const FontSpec &font) const
{
    QFontMetricsF fm(toQFont(font), &device());
    return toPoints(fm.horizontalAdvance(QLatin1Char('0')));
}

} // namespace grid::widget
