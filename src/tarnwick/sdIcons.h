#pragma once
// Tool bar images of the formatting, border, cell-type and content bar
// items, drawn by us at every size asked for, so they stay sharp at any
// screen scale.

#include <QIcon>
#include <QString>
#include <QStringList>

namespace tarnwick {

// The image of an item by its name; a null icon for an item without one.
QIcon ItemIcon(const QString &name);
// The names of the items that have an image.
QStringList ItemIconNames();

} // namespace tarnwick
