#include "grid/widget/cell_editor.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace grid::widget {

PlainTextEditor::PlainTextEditor(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setTextMargins(1, 0, 1, 0);
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (onTextChanged)
            onTextChanged();
    });
}

void PlainTextEditor::setText(const QString &text)
{
    QLineEdit::setText(text);
    setCursorPosition(int(text.size()));
}

void PlainTextEditor::setLook(const QFont &font, const QColor &back, const QColor &fore)
{
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, back);
    pal.setColor(QPalette::Text, fore);
    setPalette(pal);
}

int PlainTextEditor::preferredWidth() const
{
    return fontMetrics().horizontalAdvance(QLineEdit::text()) + 12;
}

bool PlainTextEditor::event(QEvent *e)
{
    // Tab and Shift+Tab belong to the grid, not to focus navigation.
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QLineEdit::event(e);
}

void PlainTextEditor::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        finish(e->key(), e->modifiers());
        return;
    case Qt::Key_Escape:
        cancel();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (arrowsLeave_) {
            finish(e->key(), e->modifiers());
            return;
        }
        break;
    case Qt::Key_Left:
        if (arrowsLeave_ && cursorPosition() == 0 && !hasSelectedText()) {
            finish(e->key(), e->modifiers());
            return;
        }
        break;
    case Qt::Key_Right:
        if (arrowsLeave_ && cursorPosition() == int(QLineEdit::text().size()) && !hasSelectedText()) {
            finish(e->key(), e->modifiers());
            return;
        }
        break;
    default: break;
    }
    QLineEdit::keyPressEvent(e);
    // A key the line edit ignores would travel up to the grid, which hands
    // keys back to its editor: the editor keeps every key.
    e->accept();
}

void PlainTextEditor::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // Leaving the editor for another window (or a popup) keeps it open;
    // clicking elsewhere in the program commits.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    finish(0, Qt::NoModifier);
}

std::unique_ptr<CellEditor> makePlainTextEditor(const EditorRequest &req)
{
    return std::make_unique<PlainTextEditor>(req.parent);
}

} // namespace grid::widget
