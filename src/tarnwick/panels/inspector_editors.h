#pragma once
// The in-place editors of the property inspector, one per editor kind. Each
// is a RowEditor: a small widget over the value cell that reads and gives
// the row's value and asks the inspector to commit (with a move to the next
// or previous row) or to drop the edit. The editors watch their own keys and
// focus, so a composite editor (a line with buttons, a drop-down) behaves as
// one field.

#include "tarnwick/panels/inspector_rows.h"

#include <QColor>
#include <QDate>
#include <QTime>
#include <QFrame>
#include <QVariant>
#include <QWidget>

class QCalendarWidget;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTimeEdit;
class QToolButton;

namespace tarnwick {

class InspectorRow;
class PropertyInspector;

class RowEditor : public QWidget {
    Q_OBJECT
public:
    RowEditor(InspectorRow &row, QWidget *parent);
    InspectorRow &row() const { return row_; }

    virtual QVariant value() const = 0;
    virtual void setValue(const QVariant &value) = 0;

    // Creates the editor of a row's kind; null for rows without one.
    static RowEditor *create(InspectorRow &row, QWidget *parent);

signals:
    // move: 0 stay, 1 next row, -1 previous row
    void commitRequested(int move);
    void cancelRequested();
    void buttonClicked(int index);

protected:
    // The field that takes keys and focus; buttons of the row's table follow it.
    void setField(QWidget *field, bool arrowsMoveRows);
    QToolButton *addButton(const QString &text, const QString &accessibleName);
    // Runs a modal step (a dialog, a popup) without the focus change ending
    // the edit.
    template <typename F> auto whileBusy(F &&f)
    {
        ++busy_;
        struct Done {
            int &b;
            ~Done() { --b; }
        } done{busy_};
        return f();
    }
    void requestCommit(int move);
    // Keys that an editor handles itself before the common ones.
    virtual bool handleKey(QKeyEvent *) { return false; }
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *e) override;
    QHBoxLayout *layout_ = nullptr;
    QWidget *field_ = nullptr;

private:
    void watch(QWidget *w);
    InspectorRow &row_;
    bool arrowsMoveRows_ = true;
    bool finished_ = false;
    int busy_ = 0;
};

// A drop-down window under an editor (memo, calendar). It closes on a click
// outside, Escape, or when its owner accepts.
class DropDown : public QFrame {
    Q_OBJECT
public:
    explicit DropDown(QWidget *owner);
    void popUp(QWidget *below, QSize size);

signals:
    void closed();

protected:
    void hideEvent(QHideEvent *e) override;
};

class TextRowEditor : public RowEditor {
    Q_OBJECT
public:
    TextRowEditor(InspectorRow &row, QWidget *parent);
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    QLineEdit *lineEdit() const { return edit_; }

private:
    QLineEdit *edit_;
    QVariant original_;
};

class ListRowEditor : public RowEditor {
    Q_OBJECT
public:
    ListRowEditor(InspectorRow &row, QWidget *parent);
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    QComboBox *comboBox() const { return combo_; }

private:
    QComboBox *combo_;
};

class SpinRowEditor : public RowEditor {
    Q_OBJECT
public:
    SpinRowEditor(InspectorRow &row, QWidget *parent);
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    QSpinBox *spinBox() const { return spin_; }

private:
    QSpinBox *spin_;
};

class MemoRowEditor : public RowEditor {
    Q_OBJECT
public:
    MemoRowEditor(InspectorRow &row, QWidget *parent);
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    // Opens the drop-down text editor.
    void dropDown();
    QPlainTextEdit *textEdit() const { return memo_; }
    // Takes the text of the drop-down and commits.
    void acceptText();

protected:
    bool handleKey(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *line_;
    DropDown *popup_;
    QPlainTextEdit *memo_;
    QString text_;   // lines separated by CR LF
};

class DateRowEditor : public RowEditor {
    Q_OBJECT
public:
    DateRowEditor(InspectorRow &row, QWidget *parent);
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    void dropDown();
    // The two buttons of the drop-down: post today's date, or no date.
    void takeToday();
    void clearDate();
    QLineEdit *lineEdit() const { return edit_; }

protected:
    bool handleKey(QKeyEvent *e) override;

private:
    QLineEdit *edit_;
    DropDown *popup_;
    QCalendarWidget *calendar_;
};

class TimeRowEditor : public RowEditor {
    Q_OBJECT
public:
    TimeRowEditor(InspectorRow &row, QWidget *parent);
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    QTimeEdit *timeEdit() const { return edit_; }

private:
    QTimeEdit *edit_;
    QVariant original_;
    QTime shown_;
};

class ColorRowEditor : public RowEditor {
    Q_OBJECT
public:
    ColorRowEditor(InspectorRow &row, PropertyInspector &inspector, QWidget *parent);
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    QComboBox *comboBox() const { return combo_; }
    // Chooses the list entry at `index`; the last entry asks for another colour.
    void choose(int index);

private:
    int indexOfColor(qint64 color) const;
    void addColor(qint64 color, int at);
    PropertyInspector &inspector_;
    QComboBox *combo_;
    QVariant current_;
};

// Read-only text with buttons (the picture row, font rows).
class ButtonsRowEditor : public RowEditor {
    Q_OBJECT
public:
    ButtonsRowEditor(InspectorRow &row, QWidget *parent);
    QVariant value() const override { return value_; }
    void setValue(const QVariant &value) override;

private:
    QLineEdit *edit_;
    QVariant value_;
};

// The standard and system colours offered by colour rows, with their names.
struct NamedColor {
    qint64 number;
    const char *name;
};
std::span<const NamedColor> namedColors();

} // namespace tarnwick
