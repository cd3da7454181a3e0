#pragma once
// An icon drawn in code on a 24 x 24 canvas and scaled to whatever size a
// tool bar, menu or high-resolution screen asks for; a disabled icon is the
// same drawing, faded. Both programs draw their command icons this way, so
// that they need no image files.

#include <QIcon>
#include <QPainter>

#include <functional>

namespace grid::widget {

using IconDrawing = std::function<void(QPainter &)>;

QIcon drawnIcon(IconDrawing draw);

} // namespace grid::widget
