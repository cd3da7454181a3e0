#pragma once
// The designer's help: a window listing every command with its keys, made
// from the window's own menus, context menus and tool bars, and the box about
// the program.

#include <QString>

class QDialog;

namespace tarnwick {

class TfrmTarnwick;

// A non-modal window owned by `designer` that lists, menu by menu, each
// command's caption, keys and hint as the items stand when it is made.
QDialog *CreateHelpWindow(TfrmTarnwick *designer);

// The program's name and version as the about box shows them.
QString AboutText();

} // namespace tarnwick
