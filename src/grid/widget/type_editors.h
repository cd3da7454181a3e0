#pragma once
// The in-cell editors of the cell types, and what clicks and the space bar do
// to check boxes, buttons and the drop-down and spin buttons of cells.
//
// Every editor only holds text; the grid's write gate converts and checks it
// by the cell's type (Workbook::typeText), so a value typed without the help
// of an editor is held to the same rules.
//
//   edit field (1)   maximum length, letter case and allowed characters as
//                    the user types, password echo, several lines (158:
//                    Ctrl+Enter or Alt+Enter starts a new line)
//   mask (4)         fills the positions of the input mask, literals are
//                    put in place; starts from the default text (174)
//   date (0)         text in the cell's date format, a calendar on F4,
//                    Alt+Down or the button
//   time (6)         text in the cell's time format
//   list (8)         the list's items, editable or not (146), search while
//                    typing (345), visible items (274), drop-down width (276)
//   number types     numbers, signs, separators and symbols only, at the right

#include "grid/core/cell_type_rules.h"
#include "grid/widget/cell_editor.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QPointer>
#include <QValidator>


class QToolButton;

namespace grid::widget {

class TGridControl;

// Installs the editors of every cell type that has its own on the grid.
void installTypeEditors(TGridControl &grid);

// A click at `pos` (viewport pixels; null for the space bar) on the cell
// (0-based, active sheet): toggles a check box, presses a button (the grid
// emits OnButtonClicked), opens the list or calendar of the drop-down button
// or steps a number, time or date by its spin buttons. True when the click
// or key did one of these (and the caller does nothing more with it).
bool activateTypedCell(TGridControl &grid, int col, int row, const QPoint *pos);

// --- the editors (public for the tests) ------------------------------------------

// Letter case and allowed characters of an edit field while typing.
class EditRulesValidator : public QValidator {
public:
    EditRulesValidator(int charCase, int charSet, QObject *parent);
    State validate(QString &input, int &pos) const override;

private:
    int charCase_, charSet_;
};

// Characters that can make up a value of the type (numbers, dates, times).
class CharsValidator : public QValidator {
public:
    CharsValidator(QString extra, bool letters, QObject *parent);
    State validate(QString &input, int &pos) const override;

private:
    QString extra_;
    bool letters_;
};

class MaskEditor : public PlainTextEditor {
    Q_OBJECT
public:
    MaskEditor(QWidget *parent, InputMask mask, QString defaultText);
    void setText(const QString &text) override;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool isSlot(int i) const { return i >= 0 && i < int(mask_.positions.size()) && mask_.positions[size_t(i)].kind != MaskSlot::Literal; }
    void typeChar(QChar ch);
    int nextSlot(int from) const;
    int prevSlot(int from) const;
    InputMask mask_;
    QString defaultText_;
};

class DateEditor : public PlainTextEditor {
    Q_OBJECT
public:
    DateEditor(QWidget *parent, DateStyle style, NumberLocale locale);
    void openPopup() override;
    QCalendarWidget *calendar() const { return calendar_; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    DateStyle style_;
    NumberLocale locale_;
    QToolButton *button_ = nullptr;
    QPointer<QCalendarWidget> calendar_;
};

class MultiLineEditor;

class ComboEditor : public QComboBox, public CellEditor {
    Q_OBJECT
public:
    ComboEditor(QWidget *parent, const std::vector<std::string> &items, bool editable, int autoSearch);
    QWidget *widget() override { return this; }
    void setText(const QString &text) override;
    QString text() const override { return currentText(); }
    void setLook(const QFont &font, const QColor &back, const QColor &fore) override;
    int preferredWidth() const override { return width(); }
    void openPopup() override { showPopup(); }
    void showPopup() override;
    void hidePopup() override;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    bool event(QEvent *e) override;

private:
    int autoSearch_;
    bool popupOpen_ = false;
    bool popupChose_ = false;
};

} // namespace grid::widget
