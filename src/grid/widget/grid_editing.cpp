// In-place editing of the active cell: opening the editor of the cell's type
// over it, keeping it placed while the grid scrolls, committing its text
// through the write gate (a refused text keeps the editor open and shows why)
// and cancelling.
#include "grid/widget/TGridControl.h"
#include "grid/widget/grid_accessible.h"
#include "grid/widget/type_editors.h"

#include "grid/core/cell_format.h"

#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace grid::widget {

void TGridControl::setRefusalHandler(std::function<void(const QString &)> handler)
{
    refusalHandler_ = std::move(handler);
}

void TGridControl::reportRefusal(const QString &message)
{
    // An empty message is dropped without telling anyone, so callers may pass a refusal text that
    // can be blank.
    if (message.isEmpty())
        return;
    // Assistive technology is told first, whichever way the message is then shown.
    accessibleRefusal(*this, message);
    if (refusalHandler_) {
        refusalHandler_(message);
        return;
    }
    // Without a handler the message becomes a tooltip under the open editor's bottom-left corner,
    // or at the viewport's top-left when no editor is open.
    QPoint at = viewport()->mapToGlobal(QPoint(0, 0));
    if (editor_)
        at = viewport()->mapToGlobal(editor_->widget()->geometry().bottomLeft());
    QToolTip::showText(at, message, this);
}

void TGridControl::setEditorFactory(int cellType, EditorFactory factory)
{
    // A null factory removes the type's entry, so that type falls back to the plain text editor.
    if (factory)
        factories_[cellType] = std::move(factory);
    else
        factories_.erase(cellType);
}

bool TGridControl::startEditing(const QString &typed, bool replace)
{
    // Already editing counts as success, and the open editor is left untouched.
    if (editor_)
        return true;
    // Only the top-left cell of the active block is edited.
    Rect a = activeBlock();
    const int c = a.col1, r = a.row1;
    if (!gate_.canEdit(c, r)) {
        // Locked or a list mode (told to assistive technology), or a type
        // without typed text: check boxes, buttons, pictures, static text.
        if (!gate_.canWrite(c, r))
            accessibleWriteRefused(*this);
        return false;
    }
    Workbook &wb = workbook();
    const int s = sheetIndex();
    const int type = wb.cellType(s, c, r);
    EditorRequest req{type, c, r, viewport()};
    auto it = factories_.find(type);
    // Types without a factory, and factories that return null, get the plain text editor.
    editor_ = it != factories_.end() ? it->second(req) : nullptr;
    if (!editor_)
        editor_ = makePlainTextEditor(req);
    editCol_ = c;
    editRow_ = r;
    editSheet_ = s;
    editByTyping_ = !typed.isEmpty();
    const CellLook &l = looks_.look(wb, s, c, r);
    editor_->setLook(l.font->font, l.back, l.fore);
    QString current;
    std::string_view f = wb.formula(s, c, r);
    // A stored formula is shown with a leading '=', added when missing: "A1+1" becomes "=A1+1".
    // Otherwise the cell's edit text is shown.
    if (!f.empty())
        current = QString::fromStdString(f.front() == '=' ? std::string(f) : "=" + std::string(f));
    else
        current = QString::fromStdString(editTextOf(wb, s, c, r));
    // With replace false the typed text is appended: current "12" and typed "3" give "123". An
    // empty cell shows just the typed text.
    editor_->setText(replace || current.isEmpty() ? typed : current + typed);
    if (auto *plain = dynamic_cast<PlainTextEditor *>(editor_.get()))
        plain->setArrowsLeave(editByTyping_);
    // The move after Return, Tab or an arrow happens only when the commit succeeded, so a refused
    // text leaves the active cell where it is. Shift+Tab moves back, like Backtab.
    editor_->onCommit = [this](int key, Qt::KeyboardModifiers mods) {
        if (!commitEditing())
            return;
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: enterMove(mods); break;
        case Qt::Key_Tab: tabMove(!(mods & Qt::ShiftModifier)); break;
        case Qt::Key_Backtab: tabMove(false); break;
        case Qt::Key_Up: moveBy(0, -1, false); break;
        case Qt::Key_Down: moveBy(0, 1, false); break;
        case Qt::Key_Left: moveBy(-1, 0, false); break;
        case Qt::Key_Right: moveBy(1, 0, false); break;
        default: break;
        }
    };
    editor_->onCancel = [this] { cancelEditing(); };
    // Each text change re-places the editor, because with edit overflow its width follows the
    // text. The cell is then reported 1-based.
    editor_->onTextChanged = [this] {
        placeEditor();
        emit OnEditChange(editCol_ + 1, editRow_ + 1);
    };
    // Placed before it is shown, so it never appears at a stale position.
    placeEditor();
    accessibleEditingStarted(*this);
    editor_->widget()->show();
    editor_->widget()->setFocus(Qt::OtherFocusReason);
    viewport()->update();
    return true;
}

void TGridControl::placeEditor()
{
    if (!editor_)
        return;
    QWidget *w = editor_->widget();
    // While another sheet is shown the editor is hidden but stays open.
    if (editSheet_ != sheetIndex()) {
        w->hide();
        return;
    }
    const GridGeometry &g = gridGeometry();
    Rect a = Rect::cell(editCol_, editRow_);
    if (auto m = sheet().merges().find(editCol_, editRow_))
        a = *m;
    // Inset by one pixel on each side so the cell's grid lines stay visible.
    QRect r = g.areaRect(a).adjusted(1, 1, -1, -1);
    if (workbook().setting(member::AllowEditOverflow).toBool())
        r.setWidth(std::clamp(editor_->preferredWidth(), r.width(), std::max(r.width(), viewport()->width() - r.left())));
    w->setGeometry(r);
    // An editor scrolled fully out of view is hidden rather than closed.
    w->setVisible(r.intersects(viewport()->rect()));
}

void TGridControl::finishEditor()
{
    if (!editor_)
        return;
    // The callbacks are dropped first, so the retired editor can no longer commit, cancel or
    // re-place itself through the grid.
    editor_->onCommit = nullptr;
    editor_->onCancel = nullptr;
    editor_->onTextChanged = nullptr;
    QWidget *w = editor_->widget();
    // Read before hiding, because hiding the focused widget moves focus away.
    const bool hadFocus = w->hasFocus();
    w->hide();
    // The editor may be deep in its own event handler: delete it later.
    // Kept by the grid meanwhile, so that a grid destroyed first deletes
    // it before its viewport takes the editor's widget down.
    retiredEditors_.push_back(std::move(editor_));
    QTimer::singleShot(0, this, [this] { retiredEditors_.clear(); });
    editCol_ = editRow_ = editSheet_ = -1;
    // Focus returns to the grid only if the editor had it, so focus that has moved elsewhere stays
    // there.
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    viewport()->update();
    accessibleEditingEnded(*this);
}

bool TGridControl::commitEditing()
{
    if (!editor_)
        return true;
    // If the sheet was switched away from or no longer exists, the editor closes without writing.
    if (editSheet_ != sheetIndex() || !workbook().validSheet(editSheet_)) {
        finishEditor();
        return true;
    }
    QString err;
    const QString text = editor_->text();
    QString before;
    std::string_view f = workbook().formula(editSheet_, editCol_, editRow_);
    bool changed = true;
    // Text equal to the cell's edit text is not written when the cell has no formula. A formula
    // cell is always written.
    if (f.empty() && QString::fromStdString(editTextOf(workbook(), editSheet_, editCol_, editRow_)) == text)
        changed = false;
    if (changed && !userWriteText(editCol_, editRow_, text, &err)) {
        reportRefusal(err);
        // On refusal the editor stays open with focus, and false stops the caller's follow-up
        // move.
        editor_->widget()->setFocus();
        return false;
    }
    finishEditor();
    return true;
}

void TGridControl::cancelEditing()
{
    // Cancelling discards the editor's text, and nothing is written.
    finishEditor();
}

} // namespace grid::widget
