/*
 * Builds the in-place editors the property inspector opens on a row: one widget type per editor
 * kind, all on a RowEditor base that lays out a field followed by optional tool buttons.
 * RowEditor::create picks the subclass from the row's kind and adds the buttons listed in the
 * row's table entry. setValue loads a row's value, and value() returns what a commit would store.
 * The base's event filter sits on the field and its children and turns Enter, Tab, Escape, arrows
 * and focus loss into one commitRequested or cancelRequested; finished_ blocks any second one.
 * Memo, date and colour editors add a DropDown popup or a dialog, run under whileBusy so the focus
 * leaving for it does not end the edit.
 */
#include "tarnwick/panels/inspector_editors.h"

#include "grid/widget/grid_units.h"
#include "tarnwick/panels/PropertyInspector.h"
#include "tarnwick/panels/inspector_text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTimeEdit>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

namespace tarnwick {

// ---------------------------------------------------------------------------
// colours offered by colour rows

std::span<const NamedColor> namedColors()
{
    // Each entry pairs a colour number with the name shown in the colour list. The list keeps this
    // order, and ColorRowEditor appends its "other colour" item after the last entry. Being
    // static, the array stays valid for as long as the returned span is used.
    static const NamedColor colors[] = {
        {0x000000, "Черный"},
        {0x000080, "Темно-бордовый"},
        {0x008000, "Зеленый"},
        {0x008080, "Оливковый"},
        {0x800000, "Темно-синий"},
        {0x800080, "Фиолетовый"},
        {0x808000, "Сине-зеленый"},
        {0x808080, "Серый"},
        {0xC0C0C0, "Серебристый"},
        {0x0000FF, "Красный"},
        {0x00FF00, "Ярко-зеленый"},
        {0x00FFFF, "Желтый"},
        {0xFF0000, "Синий"},
        {0xFF00FF, "Фуксия"},
        {0xFFFF00, "Голубой"},
        {0xFFFFFF, "Белый"},
        {0x80000005, "Фон окна"},
        {0x80000008, "Текст окна"},
        {0x8000000F, "Поверхность кнопки"},
        {0x80000010, "Тень кнопки"},
        {0x80000012, "Текст кнопки"},
        {0x8000000D, "Выделение"},
        {0x8000000E, "Текст выделения"},
        {0x8000000C, "Рабочая область"},
        {0x80000018, "Фон подсказки"},
        {0x80000017, "Текст подсказки"},
    };
    return colors;
}

namespace {

// Fills a 20×12 pixmap with the colour and outlines it in grey. The rectangle is shrunk by one
// pixel on the right and bottom so the outline stays inside the pixmap.
QIcon swatch(qint64 color)
{
    QPixmap pm(20, 12);
    pm.fill(colorNumberToQColor(color));
    QPainter p(&pm);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return QIcon(pm);
}

// Numbers of up to 13 significant digits, as a calculator shows them.
class CalcValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Judges each character as it is typed. Allowed are digits, a sign at the start or right after
    // e/E, one comma or point before the exponent, one e/E after at least one digit, and spaces.
    // For example "1,5e-3" passes, while "1.2.3" is Invalid at its second mark. Partial input such
    // as "-" or "1e" stays Intermediate so it can still be typed; only text that parseNumber reads
    // is Acceptable.
    State validate(QString &input, int &) const override
    {
        int digits = 0, marks = 0;
        bool exponent = false;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input[i];
            if (c.isDigit()) {
                // Only digits before the exponent are counted: 13 are allowed and the 14th is
                // refused, while exponent digits have no limit here.
                if (!exponent && ++digits > 13)
                    return Invalid;
            } else if ((c == u'-' || c == u'+') && (i == 0 || input[i - 1].toLower() == u'e')) {
            } else if ((c == u',' || c == u'.') && !exponent && ++marks <= 1) {
            } else if ((c == u'e' || c == u'E') && !exponent && digits > 0) {
                exponent = true;
            } else if (c == u' ') {
            } else {
                return Invalid;
            }
        }
        return parseNumber(input) ? Acceptable : Intermediate;
    }
};

class LargeStepSpinBox : public QSpinBox {
public:
    LargeStepSpinBox(int largeStep, QWidget *parent) : QSpinBox(parent), large_(largeStep) {}

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown) {
            // The sum is taken in 64 bits so that value plus or minus the large step cannot
            // overflow int before the clamp. For example 2147483000 + 1000 clamps to maximum().
            const qint64 v = qint64(value()) + (e->key() == Qt::Key_PageUp ? large_ : -large_);
            setValue(int(std::clamp<qint64>(v, minimum(), maximum())));
            return;
        }
        QSpinBox::keyPressEvent(e);
    }

private:
    int large_;
};

const char *buttonText(RowButton b)
{
    switch (b) {
    case RowButton::Ellipsis: return "…";
    case RowButton::Open: return "Открыть";
    case RowButton::Save: return "Сохранить";
    case RowButton::Clear: return "Очистить";
    }
    // Reached only for a value outside the enum's cases.
    return "";
}

// A read-only line shows its text from the start, unselected (the view
// selects the text of a line editor once it has opened it).
void showStart(QLineEdit *edit)
{
    edit->setCursorPosition(0);
    // The second pass runs from the event loop, so it comes after the view's own selection of the
    // line's text.
    QMetaObject::invokeMethod(
        edit,
        [edit] {
            edit->deselect();
            edit->setCursorPosition(0);
        },
        Qt::QueuedConnection);
}

} // namespace

// ---------------------------------------------------------------------------
// the common part

RowEditor::RowEditor(InspectorRow &row, QWidget *parent) : QWidget(parent), row_(row)
{
    layout_ = new QHBoxLayout(this);
    // No margins, so the field fills the whole cell.
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // Filling the background keeps the view's painted cell text from showing through behind the
    // editor.
    setAutoFillBackground(true);
    setAccessibleName(row.caption());
}

// The focus proxy sends focus given to the editor into the field. The filter goes on the field and
// on every child it has now, such as a combo box's line edit, because keys reach whichever child
// has the focus; children created later are not watched.
void RowEditor::setField(QWidget *field, bool arrowsMoveRows)
{
    field_ = field;
    arrowsMoveRows_ = arrowsMoveRows;
    field->setAccessibleName(row_.caption());
    layout_->addWidget(field, 1);
    setFocusProxy(field);
    watch(field);
    for (QWidget *child : field->findChildren<QWidget *>())
        watch(child);
}

void RowEditor::watch(QWidget *w)
{
    w->installEventFilter(this);
}

QToolButton *RowEditor::addButton(const QString &text, const QString &accessibleName)
{
    auto *b = new QToolButton(this);
    b->setText(text);
    b->setAccessibleName(accessibleName);
    b->setToolTip(accessibleName);
    // NoFocus keeps the keyboard focus in the field when a button is clicked, and keeps the
    // buttons out of the Tab chain.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(false);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    layout_->addWidget(b);
    return b;
}

// move is -1 for the previous row, 1 for the next and 0 to stay. finished_ makes the commit
// one-shot: the first of Enter, Tab, an arrow, an activation or a focus loss wins, and later ones
// do nothing.
void RowEditor::requestCommit(int move)
{
    // An editor the view has already closed (hidden) commits nothing more.
    if (finished_ || !isVisible())
        return;
    finished_ = true;
    emit commitRequested(move);
}

void RowEditor::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    // The editor itself can receive the focus; it is handed on to the field with the same reason.
    if (field_)
        field_->setFocus(e->reason());
}

bool RowEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Once the edit is finished, keys and focus changes no longer commit or cancel.
    if (finished_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Keys the editor acts on are not taken by the window's shortcuts.
        auto *k = static_cast<QKeyEvent *>(event);
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Accepting the override makes Qt deliver these keys as KeyPress to the field instead
            // of firing a window shortcut.
            event->accept();
            return true;
        default:
            break;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(event);
        // The subclass gets the first chance at a key; memo and date editors open their drop-downs
        // on Alt+Down or F4.
        if (handleKey(k))
            return true;
        // The keypad flag is removed so that keypad Enter counts as a plain Enter. Alt+Enter and
        // Ctrl+Enter fall through to the field.
        const auto mods = k->modifiers() & ~Qt::KeypadModifier;
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (mods & (Qt::AltModifier | Qt::ControlModifier))
                break;
            requestCommit(mods & Qt::ShiftModifier ? -1 : 1);
            return true;
        case Qt::Key_Tab:
            if (mods & (Qt::AltModifier | Qt::ControlModifier))
                break;
            requestCommit(mods & Qt::ShiftModifier ? -1 : 1);
            return true;
        case Qt::Key_Backtab:
            // Shift+Tab usually arrives as Backtab, which always moves back.
            requestCommit(-1);
            return true;
        case Qt::Key_Escape:
            // Marking the edit finished keeps a later focus loss from committing the dropped edit.
            finished_ = true;
            emit cancelRequested();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Only one-line editors pass arrowsMoveRows; list, spin, time and colour editors keep
            // the arrows for their own stepping.
            if (arrowsMoveRows_ && mods == Qt::NoModifier) {
                requestCommit(k->key() == Qt::Key_Up ? -1 : 1);
                return true;
            }
            break;
        default:
            break;
        }
        break;
    }
    case QEvent::FocusOut: {
        auto *f = static_cast<QFocusEvent *>(event);
        // While busy (a button's dialog or the colour picker) or when the focus leaves for a
        // popup, the edit stays open.
        if (busy_ > 0 || f->reason() == Qt::PopupFocusReason)
            break;
        // The focus going to a part of this editor (or one of its drop-downs)
        // does not end the edit.
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (w == this)
                return QWidget::eventFilter(watched, event);
        if (QApplication::activePopupWidget())
            break;
        // Committed once the focus change is over: when the view itself takes
        // the focus to close this editor, the editor is hidden by then and
        // commits nothing twice.
        // (Posted to the application: the view delivers the editor's own
        // posted events while it closes it.)
        QMetaObject::invokeMethod(
            qApp, [ed = QPointer<RowEditor>(this)] {
                // The editor may be deleted before the posted call runs; the QPointer then reads
                // null and nothing happens.
                if (ed)
                    ed->requestCommit(0);
            },
            Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

RowEditor *RowEditor::create(InspectorRow &row, QWidget *parent)
{
    // Category and check rows have no editor, so null is returned for them; every other kind
    // constructs one.
    RowEditor *ed = nullptr;
    switch (row.kind()) {
    case EditorKind::Category:
    case EditorKind::Check:
        return nullptr;
    case EditorKind::List: ed = new ListRowEditor(row, parent); break;
    case EditorKind::Spin: ed = new SpinRowEditor(row, parent); break;
    case EditorKind::Text:
    case EditorKind::Calc: ed = new TextRowEditor(row, parent); break;
    case EditorKind::Memo: ed = new MemoRowEditor(row, parent); break;
    case EditorKind::Date: ed = new DateRowEditor(row, parent); break;
    case EditorKind::Time: ed = new TimeRowEditor(row, parent); break;
    case EditorKind::Color: ed = new ColorRowEditor(row, *row.inspector(), parent); break;
    case EditorKind::Buttons: ed = new ButtonsRowEditor(row, parent); break;
    }
    // Buttons of the row's table (an ellipsis on a text row, the picture
    // row's three buttons), each reporting its index.
    const auto buttons = row.spec().buttons;
    // The buttons are laid out after the field in table order, and each one reports its position
    // in the table as the index.
    for (size_t i = 0; i < buttons.size(); ++i) {
        const RowButton kind = buttons[i];
        // An ellipsis button's accessible name is the row caption followed by "…", so a screen
        // reader can tell which row it belongs to; the other buttons use their own text.
        QToolButton *b = ed->addButton(QString::fromUtf8(buttonText(kind)),
                                       kind == RowButton::Ellipsis ? row.caption() + QStringLiteral("…")
                                                                   : QString::fromUtf8(buttonText(kind)));
        // SP_CustomBase marks "no icon", so the ellipsis button keeps its text.
        QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
        switch (kind) {
        case RowButton::Open: icon = QStyle::SP_DialogOpenButton; break;
        case RowButton::Save: icon = QStyle::SP_DialogSaveButton; break;
        case RowButton::Clear: icon = QStyle::SP_DialogDiscardButton; break;
        case RowButton::Ellipsis: break;
        }
        if (icon != QStyle::SP_CustomBase) {
            b->setIcon(ed->style()->standardIcon(icon, nullptr, ed));
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
        const int index = int(i);
        QObject::connect(b, &QToolButton::clicked, ed, [ed, index] {
            // A dialog opened by the button does not end the edit.
            QPointer<RowEditor> guard(ed);
            ed->whileBusy([&] { emit ed->buttonClicked(index); });
            if (guard && guard->field_)
                guard->field_->setFocus();
        });
    }
    return ed;
}

// ---------------------------------------------------------------------------
// drop-downs

DropDown::DropDown(QWidget *owner) : QFrame(owner, Qt::Popup)
{
    // As a Qt::Popup the frame closes when the user clicks outside it, and hideEvent then reports
    // closed() like any other hiding.
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Plain);
}

void DropDown::popUp(QWidget *below, QSize size)
{
    // The popup opens under the widget. If it would pass the screen's bottom it flips above: with
    // the widget's bottom at y 1000, a height of 180 and an available bottom of 1079, 1180 exceeds
    // 1079, so the top becomes the widget's top minus 180. x is clamped to keep the right edge on
    // screen; the std::max stops the upper bound from falling below the lower one when the popup
    // is wider than the screen.
    QPoint at = below->mapToGlobal(QPoint(0, below->height()));
    if (QScreen *screen = below->screen()) {
        const QRect avail = screen->availableGeometry();
        if (at.y() + size.height() > avail.bottom())
            at.setY(below->mapToGlobal(QPoint(0, 0)).y() - size.height());
        at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - size.width())));
    }
    resize(size);
    move(at);
    show();
}

void DropDown::hideEvent(QHideEvent *e)
{
    QFrame::hideEvent(e);
    emit closed();
}

// ---------------------------------------------------------------------------
// text and calculator

TextRowEditor::TextRowEditor(InspectorRow &row, QWidget *parent) : RowEditor(row, parent)
{
    edit_ = new QLineEdit(this);
    edit_->setFrame(false);
    // A maxLength of zero or less leaves the line without a limit.
    if (row.spec().maxLength > 0)
        edit_->setMaxLength(row.spec().maxLength);
    if (row.kind() == EditorKind::Calc)
        edit_->setValidator(new CalcValidator(edit_));
    // A read-only line is shown from its start, unselected, by setValue.
    if (row.spec().fixedText)
        edit_->setReadOnly(true);
    setField(edit_, true);
}

QVariant TextRowEditor::value() const
{
    // When the text still equals the formatted original, the original value comes back unchanged.
    // A null or a number therefore survives untouched, rather than being reparsed or turned into
    // text.
    const QString text = edit_->text();
    if (text == formatRowValue(row(), original_))
        return original_;   // untouched: the row keeps its value as it was
    if (row().kind() == EditorKind::Calc) {
        // Calculator text that parseNumber cannot read is returned as the text itself.
        if (auto v = parseNumber(text))
            return *v;
    }
    return text;
}

void TextRowEditor::setValue(const QVariant &value)
{
    original_ = value;
    edit_->setText(formatRowValue(row(), value));
    if (edit_->isReadOnly())
        showStart(edit_);
    else
        edit_->selectAll();
}

// ---------------------------------------------------------------------------
// lists

ListRowEditor::ListRowEditor(InspectorRow &row, QWidget *parent) : RowEditor(row, parent)
{
    combo_ = new QComboBox(this);
    combo_->setFrame(false);
    combo_->addItems(row.items());
    // The combo can be typed in only when the row's table entry accepts text.
    combo_->setEditable(row.spec().acceptsText);
    combo_->setMaxVisibleItems(12);
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(4);
    // The drop-down is as wide as its longest item.
    combo_->view()->setMinimumWidth(combo_->view()->sizeHintForColumn(0) + 24);
    combo_->view()->setTextElideMode(Qt::ElideNone);
    setField(combo_, false);
    // activated fires only on a user choice, not on setCurrentIndex, so loading a value never
    // commits. A choice commits at once and stays on the row.
    connect(combo_, &QComboBox::activated, this, [this] { requestCommit(0); });
}

QVariant ListRowEditor::value() const
{
    // An editable list returns the typed text, even when it is empty. A plain list with nothing
    // selected returns null.
    if (combo_->isEditable())
        return combo_->currentText();
    const int i = combo_->currentIndex();
    return i < 0 ? QVariant() : QVariant(combo_->itemText(i));
}

void ListRowEditor::setValue(const QVariant &value)
{
    if (value.isNull()) {
        combo_->setCurrentIndex(-1);
        return;
    }
    const QString text = value.toString();
    for (int i = 0; i < combo_->count(); ++i) {
        // Matching ignores case: the value "yes" selects an item "Yes". An unmatched value clears
        // the selection; an editable list shows the text as it is.
        if (combo_->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            combo_->setCurrentIndex(i);
            return;
        }
    }
    combo_->setCurrentIndex(-1);
    if (combo_->isEditable())
        combo_->setEditText(text);
}

// ---------------------------------------------------------------------------
// spin edits

SpinRowEditor::SpinRowEditor(InspectorRow &row, QWidget *parent) : RowEditor(row, parent)
{
    spin_ = new LargeStepSpinBox(row.spec().largeStep, this);
    spin_->setFrame(false);
    spin_->setRange(row.spec().minimum, row.spec().maximum);
    spin_->setSingleStep(row.spec().step);
    spin_->setAccelerated(true);
    setField(spin_, false);
}

QVariant SpinRowEditor::value() const
{
    // Text typed but not yet confirmed is taken into account before the value is read.
    spin_->interpretText();
    return spin_->value();
}

void SpinRowEditor::setValue(const QVariant &value)
{
    bool ok = false;
    // A value that is not a number leaves the spin box as it was.
    const qint64 v = value.toLongLong(&ok);
    // A value outside the table's range is shown as it is, not clamped, so
    // that leaving the row unchanged writes nothing.
    if (ok) {
        const int n = int(std::clamp<qint64>(v, INT_MIN, INT_MAX));
        // The range is widened to include the value: with a table range of 0..100 and a value of
        // 250, the range becomes 0..250 and 250 is shown.
        spin_->setRange(std::min(n, row().spec().minimum), std::max(n, row().spec().maximum));
        spin_->setValue(n);
    }
    spin_->selectAll();
}

// ---------------------------------------------------------------------------
// memo

MemoRowEditor::MemoRowEditor(InspectorRow &row, QWidget *parent) : RowEditor(row, parent)
{
    // The read-only line shows a one-line preview, while the full text lives in text_ and is
    // edited in the drop-down.
    line_ = new QLineEdit(this);
    line_->setFrame(false);
    line_->setReadOnly(true);
    setField(line_, true);
    QToolButton *drop = addButton(QStringLiteral("▾"), row.caption() + QStringLiteral(": изменить"));
    connect(drop, &QToolButton::clicked, this, &MemoRowEditor::dropDown);

    popup_ = new DropDown(this);
    auto *box = new QVBoxLayout(popup_);
    box->setContentsMargins(2, 2, 2, 2);
    box->setSpacing(2);
    memo_ = new QPlainTextEdit(popup_);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memo_->setAccessibleName(row.caption());
    // Tab moves between the memo and its buttons instead of inserting a tab character.
    memo_->setTabChangesFocus(true);
    box->addWidget(memo_, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("ОК"), popup_);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), popup_);
    ok->setToolTip(QStringLiteral("Принять (Ctrl+Enter)"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    box->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &MemoRowEditor::acceptText);
    // Cancel only hides the popup: text_ stays as it was and nothing is committed.
    connect(cancel, &QPushButton::clicked, popup_, &QWidget::hide);
    // The memo sits in the popup, outside the field's children, so it gets its own filter here.
    // The base class's keys do not apply inside it.
    memo_->installEventFilter(this);
}

bool MemoRowEditor::handleKey(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier)) || e->key() == Qt::Key_F4) {
        dropDown();
        return true;
    }
    return false;
}

bool MemoRowEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != memo_)
        return RowEditor::eventFilter(watched, event);
    // Inside the drop-down Enter is a line break; Ctrl+Enter accepts.
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (k->modifiers() & Qt::ControlModifier)) {
            acceptText();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            popup_->hide();
            return true;
        }
    }
    return false;
}

void MemoRowEditor::dropDown()
{
    // The memo is reloaded from text_ on every opening, so text dropped with Cancel or Escape does
    // not come back.
    memo_->setPlainText(toEditorLines(text_));
    popup_->popUp(this, QSize(std::max(width(), 280), 180));
    // The popup focus reason makes the base filter ignore the line's focus loss.
    memo_->setFocus(Qt::PopupFocusReason);
}

void MemoRowEditor::acceptText()
{
    text_ = fromEditorLines(memo_->toPlainText());
    // The preview joins the lines with " ¶ " so that a multi-line text fits one line.
    line_->setText(toEditorLines(text_).replace(QLatin1Char('\n'), QStringLiteral(" ¶ ")));
    popup_->hide();
    requestCommit(0);
}

QVariant MemoRowEditor::value() const
{
    return text_;
}

void MemoRowEditor::setValue(const QVariant &value)
{
    text_ = value.toString();
    line_->setText(toEditorLines(text_).replace(QLatin1Char('\n'), QStringLiteral(" ¶ ")));
    line_->setCursorPosition(0);
}

// ---------------------------------------------------------------------------
// dates

DateRowEditor::DateRowEditor(InspectorRow &row, QWidget *parent) : RowEditor(row, parent)
{
    edit_ = new QLineEdit(this);
    edit_->setFrame(false);
    // The mask takes digits only, shown as "__.__.____" while empty.
    edit_->setInputMask(QStringLiteral("99.99.9999;_"));
    setField(edit_, true);
    QToolButton *drop = addButton(QStringLiteral("▾"), QStringLiteral("Календарь"));
    connect(drop, &QToolButton::clicked, this, &DateRowEditor::dropDown);

    popup_ = new DropDown(this);
    auto *box = new QVBoxLayout(popup_);
    box->setContentsMargins(2, 2, 2, 2);
    calendar_ = new QCalendarWidget(popup_);
    calendar_->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setGridVisible(false);
    box->addWidget(calendar_);
    auto *buttons = new QHBoxLayout;
    auto *today = new QPushButton(QStringLiteral("Сегодня"), popup_);
    auto *clear = new QPushButton(QStringLiteral("Очистить"), popup_);
    buttons->addWidget(today);
    buttons->addStretch(1);
    buttons->addWidget(clear);
    box->addLayout(buttons);
    connect(today, &QPushButton::clicked, this, &DateRowEditor::takeToday);
    connect(clear, &QPushButton::clicked, this, &DateRowEditor::clearDate);
    // Both a double-click or Enter (activated) and a single click (clicked) pick the date, close
    // the popup and commit.
    connect(calendar_, &QCalendarWidget::activated, this, [this](QDate d) {
        setValue(d);
        popup_->hide();
        requestCommit(0);
    });
    connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate d) {
        setValue(d);
        popup_->hide();
        requestCommit(0);
    });
}

bool DateRowEditor::handleKey(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier)) || e->key() == Qt::Key_F4) {
        dropDown();
        return true;
    }
    return false;
}

void DateRowEditor::dropDown()
{
    const QVariant v = value();
    // The calendar opens on the row's date, or on today when the line holds no valid date.
    calendar_->setSelectedDate(v.typeId() == QMetaType::QDate ? v.toDate() : QDate::currentDate());
    // The popup is at least as wide as the editor.
    popup_->popUp(this, popup_->sizeHint().expandedTo(QSize(width(), 0)));
    calendar_->setFocus(Qt::PopupFocusReason);
}

void DateRowEditor::takeToday()
{
    setValue(QDate::currentDate());
    popup_->hide();
    requestCommit(0);
}

void DateRowEditor::clearDate()
{
    setValue(QVariant());
    popup_->hide();
    requestCommit(0);
}

QVariant DateRowEditor::value() const
{
    const QString text = edit_->text();
    QString digits = text;
    // With the dots and spaces removed, an empty line is left with nothing, and that counts as no
    // date (null).
    digits.remove(QLatin1Char('.')).remove(QLatin1Char(' '));
    if (digits.isEmpty())
        return {};
    // A complete but impossible date such as "31.02.2024" does not parse. It comes back as the
    // displayed text rather than as a QDate.
    const QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (d.isValid())
        return d;
    return edit_->displayText();
}

void DateRowEditor::setValue(const QVariant &value)
{
    // Any value that is not a date leaves the mask empty.
    if (value.typeId() == QMetaType::QDate)
        edit_->setText(value.toDate().toString(QStringLiteral("dd.MM.yyyy")));
    else
        edit_->setText(QString());
    edit_->setCursorPosition(0);
}

// ---------------------------------------------------------------------------
// times

TimeRowEditor::TimeRowEditor(InspectorRow &row, QWidget *parent) : RowEditor(row, parent)
{
    edit_ = new QTimeEdit(this);
    edit_->setFrame(false);
    edit_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    setField(edit_, false);
}

QVariant TimeRowEditor::value() const
{
    edit_->interpretText();
    // The row's value is returned only while the time is unchanged. A null row shows 00:00:00 and
    // stays null if left alone, but setting 00:00:01 returns that QTime.
    if (edit_->time() == shown_)
        return original_;   // untouched: a row without a time keeps none
    return edit_->time();
}

void TimeRowEditor::setValue(const QVariant &value)
{
    original_ = value;
    shown_ = value.typeId() == QMetaType::QTime ? value.toTime() : QTime(0, 0);
    edit_->setTime(shown_);
}

// ---------------------------------------------------------------------------
// colours

ColorRowEditor::ColorRowEditor(InspectorRow &row, PropertyInspector &inspector, QWidget *parent)
    : RowEditor(row, parent), inspector_(inspector)
{
    combo_ = new QComboBox(this);
    combo_->setFrame(false);
    // The placeholder shows whenever the current index is -1.
    combo_->setPlaceholderText(QStringLiteral("Цвет не выбран"));
    combo_->setMaxVisibleItems(16);
    for (const NamedColor &c : namedColors())
        combo_->addItem(swatch(c.number), QString::fromUtf8(c.name), QVariant(c.number));
    // The last item, "other colour", has no data; indexOfColor and choose rely on its being last.
    combo_->addItem(QStringLiteral("Другой цвет…"));
    combo_->view()->setMinimumWidth(combo_->view()->sizeHintForColumn(0) + 24);
    setField(combo_, false);
    connect(combo_, &QComboBox::activated, this, &ColorRowEditor::choose);
}

int ColorRowEditor::indexOfColor(qint64 color) const
{
    // The search stops before the last item, so "other colour" never matches.
    for (int i = 0; i + 1 < combo_->count(); ++i)
        if (combo_->itemData(i).toLongLong() == color)
            return i;
    return -1;
}

void ColorRowEditor::addColor(qint64 color, int at)
{
    // A colour that is not in the list is inserted at the given position and named by
    // colorNumberName.
    combo_->insertItem(at, swatch(color), colorNumberName(color), QVariant(color));
}

void ColorRowEditor::choose(int index)
{
    // An index of -1 is ignored.
    if (index < 0)
        return;
    if (index == combo_->count() - 1) {
        // Any other colour through the colour dialog; the choice is posted at once.
        const QColor initial = current_.isNull() || !isColorNumber(current_.toLongLong())
                                   ? QColor(Qt::white)
                                   : colorNumberToQColor(current_.toLongLong());
        const std::optional<QColor> chosen = whileBusy([&] { return inspector_.pickColor(initial); });
        // On cancel, activation has left "other colour" selected, so setValue(current_) restores
        // the previous selection and nothing is committed.
        if (!chosen) {
            setValue(current_);
            return;
        }
        // The chosen QColor becomes a colour number; setValue stores it in current_ and adds it to
        // the top of the list when it is new.
        setValue(qint64(grid::widget::units::fromQColor(*chosen)));
    } else {
        current_ = combo_->itemData(index);
    }
    requestCommit(0);
}

QVariant ColorRowEditor::value() const
{
    return current_;
}

void ColorRowEditor::setValue(const QVariant &value)
{
    // The value is normalised to qint64 so it compares with the numbers stored in the items.
    current_ = value.isNull() ? QVariant() : QVariant(value.toLongLong());
    // Null, or a number isColorNumber rejects such as -1, leaves no selection and shows the
    // placeholder.
    if (current_.isNull() || !isColorNumber(current_.toLongLong())) {
        combo_->setCurrentIndex(-1);
        return;
    }
    int i = indexOfColor(current_.toLongLong());
    // A colour missing from the list is inserted at the top. A value set again is then found by
    // indexOfColor and is not added twice.
    if (i < 0) {
        addColor(current_.toLongLong(), 0);
        i = 0;
    }
    combo_->setCurrentIndex(i);
}

// ---------------------------------------------------------------------------
// button rows

ButtonsRowEditor::ButtonsRowEditor(InspectorRow &row, QWidget *parent) : RowEditor(row, parent)
{
    edit_ = new QLineEdit(this);
    edit_->setFrame(false);
    // The line is read-only, and its arrows move between rows.
    edit_->setReadOnly(true);
    setField(edit_, true);
}

void ButtonsRowEditor::setValue(const QVariant &value)
{
    // The value is kept as given, while the line shows its formatted text from the start.
    value_ = value;
    edit_->setText(formatRowValue(row(), value));
    showStart(edit_);
}

} // namespace tarnwick
