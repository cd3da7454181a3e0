#pragma once
// In-cell editors. The grid owns one editor at a time, placed over the cell
// being edited; the editor only holds text and reports the user's intent
// (commit and move, or cancel). Writing the text into the workbook is the
// grid's job, through its single write gate.
//
// Each cell type may have its own editor: the grid asks its EditorFactory
// for one. Until a type registers a factory, the plain text editor serves it.

#include <QLineEdit>
#include <QString>

#include <functional>
#include <memory>

namespace grid::widget {

class CellEditor {
public:
    virtual ~CellEditor() = default;
    virtual QWidget *widget() = 0;
    // The cell's text as editing starts. `replace`: the content was replaced
    // by the typed text (caret at the end); otherwise the whole text is
    // shown with the caret at the end.
    virtual void setText(const QString &text) = 0;
    virtual QString text() const = 0;
    // Sets the font and colours of the cell being edited.
    virtual void setLook(const QFont &font, const QColor &back, const QColor &fore) = 0;
    // How far the editor wants to grow to the right, in pixels, for its
    // current text (used when editing may overflow into neighbours).
    virtual int preferredWidth() const = 0;
    // Opens the editor's drop-down (list, calendar) if it has one.
    virtual void openPopup() {}

    // Set by the grid: called with the key that ended editing (Enter, Tab,
    // Shift+Tab, an arrow when the editor lets it go) or 0 for focus loss.
    std::function<void(int key, Qt::KeyboardModifiers mods)> onCommit;
    std::function<void()> onCancel;
    std::function<void()> onTextChanged;

protected:
    // Ends editing once: commit with the key (0 for focus loss) or cancel.
    // An editor whose text the grid refused stays open and can commit again.
    void finish(int key, Qt::KeyboardModifiers mods)
    {
        if (done_)
            return;
        done_ = true;
        if (onCommit)
            onCommit(key, mods);
        if (onCommit)
            done_ = false;
    }
    void cancel()
    {
        if (done_)
            return;
        done_ = true;
        if (onCancel)
            onCancel();
    }

private:
    bool done_ = false;
};

struct EditorRequest {
    int cellType;
    int col, row;     // 0-based
    QWidget *parent;  // the grid's viewport
};
using EditorFactory = std::function<std::unique_ptr<CellEditor>(const EditorRequest &)>;

// The plain text editor: one line, Enter commits, Esc cancels, Tab and
// Shift+Tab commit and move; Left/Right at the ends of the text and Up/Down
// commit and move as well when the editing started by typing.
class PlainTextEditor : public QLineEdit, public CellEditor {
    Q_OBJECT
public:
    explicit PlainTextEditor(QWidget *parent);
    QWidget *widget() override { return this; }
    void setText(const QString &text) override;
    QString text() const override { return QLineEdit::text(); }
    void setLook(const QFont &font, const QColor &back, const QColor &fore) override;
    int preferredWidth() const override;
    // Arrows leave the editor (commit and move) in this mode.
    void setArrowsLeave(bool on) { arrowsLeave_ = on; }
    bool arrowsLeave() const { return arrowsLeave_; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    bool event(QEvent *e) override;

private:
    bool arrowsLeave_ = false;
};

std::unique_ptr<CellEditor> makePlainTextEditor(const EditorRequest &req);

} // namespace grid::widget
