#pragma once
// The data editor's tool bar images: the desktop theme's icon where it has
// one, otherwise our own drawing, painted at every size asked for so that it
// stays sharp at any screen scale.

#include <QIcon>

namespace velmora {

enum class IconKind { New, Open, Save, Preview, Print, Cut, Copy, Paste, ExportExcel, Undo, Redo };

QIcon commandIcon(IconKind kind);

} // namespace velmora
