/*
 * Builds the in-cell editors the grid opens for typed cells, and handles clicks and the space bar
 * on such cells. The validators filter what a line editor accepts, and the multi-line, mask, date
 * and combo editors check typed characters themselves. Editors report changes through
 * onTextChanged and end through finish (with the key and modifiers, or 0 when focus leaves) or
 * cancel. installTypeEditors registers one factory per cell type, and each factory reads the
 * cell's settings from the workbook when an editor is requested. activateTypedCell toggles check
 * boxes, reports button clicks, opens drop-down lists and steps spin values, writing only through
 * the grid's write gate.
 */
#include "grid/widget/type_editors.h"

#include "grid/core/cell_type_traits.h"
#include "grid/widget/TGridControl.h"
#include "grid/widget/grid_accessible.h"
#include "grid/widget/type_painter.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCompleter>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include <cmath>

namespace grid::widget {

namespace {

// QString::fromStdString reads the bytes as UTF-8, so every std::string coming from the core is
// taken as UTF-8.
QString qs(const std::string &s)
{
    return QString::fromStdString(s);
}

} // namespace

// --- validators ---------------------------------------------------------------------

EditRulesValidator::EditRulesValidator(int charCase, int charSet, QObject *parent)
    : QValidator(parent), charCase_(charCase), charSet_(charSet)
{
}

// Rewrites the input in place to the case rule, then rejects the whole text if any code point is
// outside the character set. Otherwise it returns Acceptable, so the line editor keeps the
// converted text.
QValidator::State EditRulesValidator::validate(QString &input, int &) const
{
    // 0 lowers and 2 uppers; 1 or any other value keeps the typed case, which matches the factory
    // installing this validator only when charCase is not 1 or the set restricts.
    if (charCase_ == 0)
        input = qs(lowerCase(input.toStdString()));
    else if (charCase_ == 2)
        input = qs(upperCase(input.toStdString()));
    // Going through UTF-32 checks characters outside the BMP as one code point, not as two
    // surrogate halves.
    for (char32_t ch : input.toStdU32String())
        if (!editCharAllowed(charSet_, ch))
            return Invalid;
    return Acceptable;
}

CharsValidator::CharsValidator(QString extra, bool letters, QObject *parent)
    : QValidator(parent), extra_(std::move(extra)), letters_(letters)
{
}

// Each character must be a digit, whitespace, one of extra_, or a letter when letters_ is set.
// With the time editor's extra ":.-, APMapm", "12:30 PM" passes and "12h30" is refused. Empty
// input gives Intermediate.
QValidator::State CharsValidator::validate(QString &input, int &) const
{
    for (QChar ch : input)
        if (!ch.isDigit() && !ch.isSpace() && !extra_.contains(ch) && !(letters_ && ch.isLetter()))
            return Invalid;
    return Intermediate;   // whether it is a value the write gate decides
}

// --- edit fields on several lines ---------------------------------------------------

class MultiLineEditor : public QPlainTextEdit, public CellEditor {
public:
    // Has no frame so it fits the cell, and wraps at the widget's width, so the text grows
    // downward and never scrolls sideways.
    MultiLineEditor(QWidget *parent, int maxLen, int charCase, int charSet)
        : QPlainTextEdit(parent), maxLen_(maxLen), charCase_(charCase), charSet_(charSet)
    {
        setFrameShape(QFrame::NoFrame);
        setTabChangesFocus(false);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // setPlainText also emits textChanged, so setText notifies as well as typing does.
        connect(this, &QPlainTextEdit::textChanged, this, [this] {
            if (onTextChanged)
                onTextChanged();
        });
    }
    QWidget *widget() override { return this; }
    void setText(const QString &text) override
    {
        setPlainText(text);
        // Typing continues after the initial text rather than before it.
        moveCursor(QTextCursor::End);
    }
    QString text() const override { return toPlainText(); }
    void setLook(const QFont &font, const QColor &back, const QColor &fore) override
    {
        setFont(font);
        QPalette pal = palette();
        pal.setColor(QPalette::Base, back);
        pal.setColor(QPalette::Text, fore);
        setPalette(pal);
    }
    // The editor asks for no more width than it already has.
    int preferredWidth() const override { return width(); }

protected:
    // Return or Enter with Ctrl or Alt inserts a line break, so Shift+Enter and a plain Enter
    // finish. Printable text without Ctrl goes through insertChecked, so the base class never
    // inserts unchecked characters. Navigation and deletion keys go to the base class.
    void keyPressEvent(QKeyEvent *e) override
    {
        const bool newline = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (newline) {
                insertChecked(QStringLiteral("\n"));
                return;
            }
            [[fallthrough]];
        case Qt::Key_Tab:
        case Qt::Key_Backtab: finish(e->key(), e->modifiers()); return;
        case Qt::Key_Escape: cancel(); return;
        default: break;
        }
        const QString t = e->text();
        if (!t.isEmpty() && t.at(0).isPrint() && !(e->modifiers() & Qt::ControlModifier)) {
            insertChecked(t);
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
        e->accept();   // never back up to the grid, which hands keys to its editor
    }
    // The widget's event() treats Tab and Backtab as focus moves before keyPressEvent sees them.
    // Catching them here makes them finish the edit instead.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
                keyPressEvent(k);
                return true;
            }
        }
        return QPlainTextEdit::event(e);
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        QPlainTextEdit::focusOutEvent(e);
        // Focus lost to another window or to a popup keeps the edit open. Any other loss commits
        // with key 0.
        if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
            return;
        finish(0, Qt::NoModifier);
    }

private:
    // Typed text obeys the letter case, the allowed characters (a line break
    // is always allowed) and the maximum length.
    void insertChecked(QString t)
    {
        // The case is converted before the check, so the character set sees the converted letters.
        if (charCase_ == 0)
            t = qs(lowerCase(t.toStdString()));
        else if (charCase_ == 2)
            t = qs(upperCase(t.toStdString()));
        // A single refused character drops the whole inserted string, not only that character.
        for (char32_t ch : t.toStdU32String())
            if (ch != U'\n' && !editCharAllowed(charSet_, ch))
                return;
        QTextCursor cur = textCursor();
        // The length after insertion is the current length, minus the selection it replaces, plus
        // the new text. For example, 10 characters with 3 selected and "ab" typed gives 9: allowed
        // with maxLen_ 9, refused with 8. A maxLen_ of 0 or less means no limit.
        const qsizetype after = toPlainText().size() - cur.selectedText().size() + t.size();
        if (maxLen_ > 0 && after > maxLen_)
            return;
        cur.insertText(t);
    }
    int maxLen_, charCase_, charSet_;
};

// --- masks ------------------------------------------------------------------------

MaskEditor::MaskEditor(QWidget *parent, InputMask mask, QString defaultText)
    : PlainTextEditor(parent), mask_(std::move(mask)), defaultText_(std::move(defaultText))
{
}

// Text the mask accepts is shown as it stands. So is the default text, when the given text is
// empty and the mask accepts the default. Anything else is replayed through typeChar over the
// placeholder, so the literal and slot rules apply to each character. An empty text with an
// unacceptable default shows the bare placeholder.
void MaskEditor::setText(const QString &text)
{
    const QString placeholder = qs(maskPlaceholder(mask_));
    QString start = text;
    if (start.isEmpty() && maskAccepts(mask_, defaultText_.toStdString()))
        start = defaultText_;
    if (maskAccepts(mask_, start.toStdString())) {
        PlainTextEditor::setText(start);
        setCursorPosition(nextSlot(0));   // typing starts over the first position
        return;
    }
    // A text that does not fit (or typed characters that start the editing)
    // is typed into the empty mask, one character after the other.
    PlainTextEditor::setText(placeholder);
    setCursorPosition(nextSlot(0));
    for (QChar ch : start)
        typeChar(ch);
}

// Returns the first position at or after from for which isSlot holds, or the number of mask
// positions when there is none. Callers treat that count as past the end.
int MaskEditor::nextSlot(int from) const
{
    const int n = int(mask_.positions.size());
    while (from < n && !isSlot(from))
        ++from;
    return from;
}

// Returns -1 when no slot lies at or before from, which the Backspace handling tests for.
int MaskEditor::prevSlot(int from) const
{
    while (from >= 0 && !isSlot(from))
        --from;
    return from;
}

void MaskEditor::typeChar(QChar ch)
{
    QString t = QLineEdit::text();
    int pos = cursorPosition();
    // Slots inside the selection are reset to '_' while literals stay, so the text keeps its
    // layout, and typing then starts at the selection's start.
    if (hasSelectedText()) {
        // Typing over a selection empties its positions first.
        pos = selectionStart();
        const int end = pos + int(selectedText().size());
        for (int i = pos; i < end && i < int(t.size()); ++i)
            if (isSlot(i))
                t[i] = QLatin1Char('_');
        QLineEdit::setText(t);
        setCursorPosition(pos);
    }
    const int n = int(mask_.positions.size());
    // Typing a literal where it stands steps over it.
    if (pos < n && !isSlot(pos) && mask_.positions[size_t(pos)].ch == char32_t(ch.unicode())) {
        setCursorPosition(nextSlot(pos + 1));
        return;
    }
    // Otherwise the character goes to the next slot. A character that slot refuses, or one typed
    // with no slot left, is dropped and the text stays as it was.
    pos = nextSlot(pos);
    if (pos >= n || !maskSlotAccepts(mask_.positions[size_t(pos)], char32_t(ch.unicode())))
        return;
    // The slot is overwritten rather than inserted into, so the text's length never changes.
    t[pos] = ch;
    QLineEdit::setText(t);
    setCursorPosition(nextSlot(pos + 1));
    // Only a written slot notifies. Stepping over a literal or dropping a character reports
    // nothing.
    if (onTextChanged)
        onTextChanged();
}

void MaskEditor::keyPressEvent(QKeyEvent *e)
{
    if (e->matches(QKeySequence::Paste)) {
        return;   // pasting goes through the grid, which checks the whole text
    }
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
        QString t = QLineEdit::text();
        // Backspace clears the nearest slot before the cursor, and Delete clears the slot at or
        // after it. The cursor stays on the cleared position, so nothing to its right shifts.
        int pos = e->key() == Qt::Key_Backspace ? prevSlot(cursorPosition() - 1) : nextSlot(cursorPosition());
        // With no slot in that direction (pos -1 or past the end) nothing changes, but the key is
        // still consumed.
        if (pos >= 0 && pos < int(t.size())) {
            t[pos] = QLatin1Char('_');
            QLineEdit::setText(t);
            setCursorPosition(pos);
            if (onTextChanged)
                onTextChanged();
        }
        return;
    }
    default: break;
    }
    const QString typed = e->text();
    // Printable text without Ctrl or Alt goes through typeChar one character at a time. Shortcuts
    // such as Ctrl+A reach the base class.
    if (!typed.isEmpty() && typed.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        for (QChar ch : typed)
            typeChar(ch);
        return;
    }
    PlainTextEditor::keyPressEvent(e);
}

// --- dates ------------------------------------------------------------------------

DateEditor::DateEditor(QWidget *parent, DateStyle style, NumberLocale locale)
    : PlainTextEditor(parent), style_(style), locale_(std::move(locale))
{
    // Digits, spaces, letters and the separators ./-,: may be typed. Whether the text is a date is
    // decided later.
    setValidator(new CharsValidator(QStringLiteral("./-,:"), true, this));
    // The drop button sits inside the editor. With no focus policy, a click on it leaves keyboard
    // focus in the text.
    button_ = new QToolButton(this);
    button_->setCursor(Qt::ArrowCursor);
    button_->setArrowType(Qt::DownArrow);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setToolTip(QStringLiteral("Календарь"));
    button_->setAccessibleName(QStringLiteral("Календарь"));
    connect(button_, &QToolButton::clicked, this, &DateEditor::openPopup);
}

void DateEditor::resizeEvent(QResizeEvent *e)
{
    PlainTextEditor::resizeEvent(e);
    // The button is 16 px wide, or half the editor's width in narrow cells: a 24 px editor gets a
    // 12 px button. The right text margin keeps the text from running under it.
    const int w = std::min(16, width() / 2);
    button_->setGeometry(width() - w, 0, w, height());
    setTextMargins(1, 0, w + 1, 0);
}

void DateEditor::keyPressEvent(QKeyEvent *e)
{
    // F4 or Alt+Down open the calendar, the same keys that open a combo box list.
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        openPopup();
        return;
    }
    PlainTextEditor::keyPressEvent(e);
}

void DateEditor::openPopup()
{
    // The calendar is created on first use as a child of the editor and reused by later calls.
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setAccessibleName(QStringLiteral("Календарь"));
        // As a Qt::Popup it is a top-level window of its own and closes on a click outside it.
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setGridVisible(true);
        calendar_->setFirstDayOfWeek(Qt::Monday);
        calendar_->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
        calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        // A clicked day is written as text in the cell's date style and locale. The calendar hides
        // and focus returns to the text, and editing is not finished here.
        connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate d) {
            const std::string shown = formatDate(serialFromDate(d.year(), d.month(), d.day()), style_, locale_);
            PlainTextEditor::setText(qs(shown));
            calendar_->hide();
            setFocus(Qt::PopupFocusReason);
            if (onTextChanged)
                onTextChanged();
        });
        // activated (Enter or a double click in the calendar) is chained to clicked, so both take
        // the same path.
        connect(calendar_, &QCalendarWidget::activated, calendar_, &QCalendarWidget::clicked);
    }
    // The calendar opens on the date now in the text. Text that does not parse, or a serial with
    // no calendar date, leaves the previous selection.
    if (auto serial = parseDisplayDate(QLineEdit::text().toStdString(), style_.format)) {
        int y, m, d;
        if (dateFromSerial(*serial, y, m, d))
            calendar_->setSelectedDate(QDate(y, m, d));
    }
    calendar_->adjustSize();
    // Because the popup is top-level, it is placed in global coordinates under the editor's
    // bottom-left corner.
    calendar_->move(mapToGlobal(QPoint(0, height())));
    calendar_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

// --- lists ------------------------------------------------------------------------

ComboEditor::ComboEditor(QWidget *parent, const std::vector<std::string> &items, bool editable, int autoSearch)
    : QComboBox(parent), autoSearch_(autoSearch)
{
    setEditable(editable);
    // NoInsert keeps typed text from ever becoming a new entry, and index -1 shows no entry until
    // setText picks one.
    setInsertPolicy(QComboBox::NoInsert);
    setFrame(false);
    for (const std::string &it : items)
        addItem(qs(it));
    setCurrentIndex(-1);
    if (editable) {
        // A non-zero autoSearch gives case-insensitive inline completion over the same entries. 0
        // removes the combo's default completer.
        if (autoSearch_ != 0) {
            auto *comp = new QCompleter(this);
            comp->setModel(model());
            comp->setCaseSensitivity(Qt::CaseInsensitive);
            comp->setCompletionMode(QCompleter::InlineCompletion);
            setCompleter(comp);
        } else {
            setCompleter(nullptr);
        }
        // textEdited fires only for user typing, not for text set by code.
        connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
            if (onTextChanged)
                onTextChanged();
        });
    }
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (onTextChanged)
            onTextChanged();
        // Choosing an entry from the open list takes it.
        if (popupChose_) {
            popupChose_ = false;
            finish(0, Qt::NoModifier);
        }
    });
}

// An exact match is tried first, then a case-insensitive whole-text match, so "abc" selects "ABC"
// when no "abc" exists. An editable list keeps any other text as typed.
void ComboEditor::setText(const QString &text)
{
    int i = findText(text, Qt::MatchExactly);
    if (i < 0)
        i = findText(text, Qt::MatchFixedString);   // case-insensitive
    if (i >= 0) {
        setCurrentIndex(i);
        return;
    }
    if (isEditable()) {
        setEditText(text);
        return;
    }
    // Typing into a closed list finds the first entry that starts so.
    if (!text.isEmpty() && autoSearch_ != 0) {
        // autoSearch 2 searches with the whole text, other non-zero values with its first
        // character. With 0, or with no match, the selection is left unchanged.
        i = findText(autoSearch_ == 2 ? text : text.left(1), Qt::MatchStartsWith);
        if (i >= 0)
            setCurrentIndex(i);
    }
}

void ComboEditor::setLook(const QFont &font, const QColor &back, const QColor &fore)
{
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, back);
    pal.setColor(QPalette::Text, fore);
    setPalette(pal);
}

// popupOpen_ lets focusOutEvent ignore the focus loss to the open list.
void ComboEditor::showPopup()
{
    popupOpen_ = true;
    QComboBox::showPopup();
}

// popupChose_ is set only when the list was open. The queued reset clears it after the current
// event, so a list closed without a choice cannot make a later activated() finish the edit.
void ComboEditor::hidePopup()
{
    // An entry chosen in the open list is reported by activated() right
    // after the list closes.
    popupChose_ = popupOpen_;
    popupOpen_ = false;
    QComboBox::hidePopup();
    QMetaObject::invokeMethod(this, [this] { popupChose_ = false; }, Qt::QueuedConnection);
}

// As in MultiLineEditor, this stops Tab and Backtab from moving focus before keyPressEvent can
// finish the edit.
bool ComboEditor::event(QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QComboBox::event(e);
}

void ComboEditor::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: finish(e->key(), e->modifiers()); return;
    case Qt::Key_Escape: cancel(); return;
    case Qt::Key_F4: showPopup(); return;
    default: break;
    }
    const QString t = e->text();
    if (!isEditable() && !t.isEmpty() && t.at(0).isPrint()) {
        // Search while typing: 0 off, 1 and 3 the next entry that starts with
        // the letter, 2 several letters (the combo's own search).
        if (autoSearch_ == 0)
            return;
        // The search runs round the list from the entry after the current one. With current index
        // -1 and 5 entries, k=1 checks entry 0 first. With current 4, it checks 0, 1, 2, 3 and
        // finally 4 itself, so pressing one letter again cycles through the entries that start
        // with it. With no entries the loop does not run.
        if (autoSearch_ == 1 || autoSearch_ == 3) {
            const int n = count();
            for (int k = 1; k <= n; ++k) {
                const int i = (currentIndex() + k + n) % n;
                if (itemText(i).startsWith(t, Qt::CaseInsensitive)) {
                    setCurrentIndex(i);
                    break;
                }
            }
            // The key is consumed even when no entry matches.
            return;
        }
    }
    // Editable lists and autoSearch 2 use the combo's own keyboard handling.
    QComboBox::keyPressEvent(e);
    e->accept();   // never back up to the grid, which hands keys to its editor
}

void ComboEditor::focusOutEvent(QFocusEvent *e)
{
    QComboBox::focusOutEvent(e);
    // Besides window and popup focus changes, focus lost while the list is open does not finish
    // the edit.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason || popupOpen_)
        return;
    finish(0, Qt::NoModifier);
}

// --- installing -----------------------------------------------------------------------

void installTypeEditors(TGridControl &grid)
{
    TGridControl *g = &grid;
    // Settings are read for the active sheet when each editor is requested, so every editor
    // follows the cell's current settings.
    auto setting = [g](const EditorRequest &req, MemberId m) {
        return g->workbook().cellSetting(g->activeSheetIndex(), req.col, req.row, m);
    };

    grid.setEditorFactory(celltype::Edit, [setting](const EditorRequest &req) -> std::unique_ptr<CellEditor> {
        const int maxLen = int(setting(req, member::EditMaxLength).toInt());
        const int charCase = int(setting(req, member::EditCharCase).toInt());
        const int charSet = int(setting(req, member::EditCharSet).toInt());
        // Word wrap gives the multi-line editor unless the cell is a password field, which always
        // stays on one line with hidden echo.
        if (setting(req, member::WordWrap).toBool() && !setting(req, member::EditPassword).toBool())
            return std::make_unique<MultiLineEditor>(req.parent, maxLen, charCase, charSet);
        auto ed = std::make_unique<PlainTextEditor>(req.parent);
        if (maxLen > 0)
            ed->setMaxLength(maxLen);
        if (setting(req, member::EditPassword).toBool())
            ed->setEchoMode(QLineEdit::Password);
        // The validator is installed only when the case is converted or the character set is one
        // of 1 to 3.
        if (charCase != 1 || (charSet >= 1 && charSet <= 3))
            ed->setValidator(new EditRulesValidator(charCase, charSet, ed.get()));
        return ed;
    });

    grid.setEditorFactory(celltype::Mask, [setting](const EditorRequest &req) -> std::unique_ptr<CellEditor> {
        InputMask mask = parseMask(setting(req, member::Mask).toString());
        bool bmp = true;
        for (const MaskSlot &s : mask.positions)
            bmp = bmp && s.ch <= 0xFFFF;
        if (!mask.valid || mask.empty() || !bmp)
            return std::make_unique<PlainTextEditor>(req.parent);
        return std::make_unique<MaskEditor>(req.parent, std::move(mask),
                                            qs(setting(req, member::MaskDefaultText).toString()));
    });

    grid.setEditorFactory(celltype::Date, [g](const EditorRequest &req) -> std::unique_ptr<CellEditor> {
        const Workbook &wb = g->workbook();
        // The date editor takes the cell's date style and the workbook's locale at the time of the
        // request.
        return std::make_unique<DateEditor>(req.parent, dateStyleOf(wb, g->activeSheetIndex(), req.col, req.row),
                                            wb.locale());
    });

    grid.setEditorFactory(celltype::Time, [](const EditorRequest &req) -> std::unique_ptr<CellEditor> {
        auto ed = std::make_unique<PlainTextEditor>(req.parent);
        // Digits, spaces, time separators and the letters of AM/PM are accepted; no other letters
        // are.
        ed->setValidator(new CharsValidator(QStringLiteral(":.-, APMapm"), false, ed.get()));
        return ed;
    });

    grid.setEditorFactory(celltype::ComboBox, [setting](const EditorRequest &req) -> std::unique_ptr<CellEditor> {
        auto ed = std::make_unique<ComboEditor>(req.parent, comboItems(setting(req, member::ComboItems).toString()),
                                                setting(req, member::ComboEditable).toBool(),
                                                int(setting(req, member::ComboAutoSearch).toInt()));
        // Only positive values apply: the number of visible rows, the list view's minimum width,
        // and the maximum length, which applies only when the list is editable and so has a line
        // edit.
        const int visible = int(setting(req, member::ComboDropDownCount).toInt());
        if (visible > 0)
            ed->setMaxVisibleItems(visible);
        const int width = int(setting(req, member::ComboWidth).toInt());
        if (width > 0)
            ed->view()->setMinimumWidth(width);
        const int maxLen = int(setting(req, member::EditMaxLength).toInt());
        if (maxLen > 0 && ed->lineEdit())
            ed->lineEdit()->setMaxLength(maxLen);
        return ed;
    });

    auto number = [g](const EditorRequest &req) -> std::unique_ptr<CellEditor> {
        const Workbook &wb = g->workbook();
        const NumberStyle ns = numberStyleOf(wb, g->activeSheetIndex(), req.col, req.row);
        // The accepted characters cover signs, brackets, percent, exponent, the en dash, and the
        // separators and currency symbols of both the cell's number style and the workbook locale.
        QString extra = QStringLiteral(".,-+()%eE\u2013") + qs(ns.decimalSep) + qs(ns.thousandSep) +
                        qs(ns.currencySymbol) + qs(wb.locale().currencySymbol) + qs(wb.locale().thousandSep);
        auto ed = std::make_unique<PlainTextEditor>(req.parent);
        ed->setValidator(new CharsValidator(extra, false, ed.get()));
        ed->setAlignment(Qt::AlignRight);
        return ed;
    };
    for (int t : {celltype::Currency, celltype::Number, celltype::Percent, celltype::Scientific})
        grid.setEditorFactory(t, number);
}

// --- clicks and the space bar -----------------------------------------------------

namespace {

// The value of a number or time cell one step up or down, as typed text.
std::optional<std::string> steppedText(const Workbook &wb, int s, int c, int r, int dir)
{
    const int type = wb.cellType(s, c, r);
    const CellValue v = wb.value(s, c, r);
    // For number types an empty cell counts as 0, and text that is not a number gives nullopt, so
    // nothing is written. For example, 3.5 stepped up gives 4.5 in general format.
    if (cellTypeTraits(type).numberFormat) {
        double d = 0;
        if (!v.isEmpty() && !wb.numberAt(s, c, r, d))
            return std::nullopt;
        if (type == celltype::Percent)   // one percentage point a step
            d = percentFromFraction(d);
        return formatGeneral(d + dir, wb.locale());
    }
    if (type == celltype::Time) {
        double t = 0;
        if (!v.isEmpty() && !wb.numberAt(s, c, r, t))
            return std::nullopt;
        // Only the time of day is kept and the date part is dropped. One step is 60 seconds,
        // clamped to 0..86399 so it never wraps past midnight. For example, 0.5 (43200 s) up gives
        // 43260 s, 12:01:00; 23:59:30 (86370 s) up gives 86430, clamped to 86399, 23:59:59.
        long secs = std::lround((t - std::floor(t)) * 86400.0) + dir * 60;
        secs = std::clamp(secs, 0l, 86399l);
        TimeStyle ts = timeStyleOf(wb, s, c, r);
        // Seconds are forced on so a stepped value is never rounded away by a style that hides
        // seconds.
        ts.showSeconds = true;
        return formatTime(double(secs) / 86400.0, ts, wb.locale());
    }
    return std::nullopt;
}

} // namespace

// Returns true when the click or key is consumed. A null pos comes from the keyboard: a check box
// then toggles without a hit test, while lists, dates and spin buttons return false.
bool activateTypedCell(TGridControl &grid, int c, int r, const QPoint *pos)
{
    Workbook &wb = grid.workbook();
    const int s = grid.activeSheetIndex();
    if (!wb.validSheet(s) || c < 0 || r < 0)
        return false;
    const int type = wb.cellType(s, c, r);
    Rect a = Rect::cell(c, r);
    // In a merged area the top-left cell is acted on. The rectangle is reduced by one pixel on the
    // right and bottom.
    if (auto m = wb.sheet(s).merges().find(c, r))
        a = *m;
    const QRect area = grid.gridGeometry().areaRect(a).adjusted(0, 0, -1, -1);
    switch (type) {
    case celltype::CheckBox: {
        if (pos) {
            // A local LookCache supplies the cell's font, so the hit rectangle is measured with
            // the font the cell uses.
            LookCache looks;
            const QFontMetrics fm(looks.look(wb, s, a.col1, a.row1).font->font, grid.viewport());
            if (!checkBoxHitRect(wb, s, a.col1, a.row1, area, fm).contains(*pos))
                return false;
        }
        if (!grid.userCanWrite(a.col1, a.row1)) {
            accessibleWriteRefused(grid);
            return true;   // a locked box does not move, and the click is spent
        }
        const int state = checkBoxState(wb.displayText(s, a.col1, a.row1));
        const bool three = wb.cellSetting(s, a.col1, a.row1, member::CheckBoxType).toInt() == 1;
        // The state cycles 0 to 1, then 1 to 2 only for a three-state box (CheckBoxType 1),
        // otherwise back to 0, and 2 to 0. It is written as text through the write gate.
        const int next = state == 0 ? 1 : state == 1 && three ? 2 : 0;
        QString err;
        if (!grid.userWriteText(a.col1, a.row1, QString::number(next), &err)) {
            grid.reportRefusal(err);
            return true;
        }
        // Columns and rows are reported 1-based. The state argument is 1 only for checked;
        // unchecked and the third state both give 0.
        emit grid.OnButtonClicked(a.col1 + 1, a.row1 + 1, next == 1 ? 1 : 0);
        return true;
    }
    case celltype::Button:
        // A button only emits the signal. It writes nothing and does not check for a lock.
        emit grid.OnButtonClicked(a.col1 + 1, a.row1 + 1, 1);
        return true;
    case celltype::ComboBox:
    case celltype::Date: {
        // The list or calendar opens only for a click in the drop button of a cell that shows its
        // buttons. A click there is consumed even when editing cannot start.
        if (!pos || !typeButtonsShown(wb, s, a.col1, a.row1) || !dropButtonRect(area).contains(*pos))
            return false;
        if (!grid.startEditing())
            return true;
        if (CellEditor *ed = grid.editor())
            ed->openPopup();
        return true;
    }
    default: break;
    }
    // Spin buttons need the type's spin trait, the sheet's ShowSpinButtons setting and the cell's
    // buttons to be shown. Clicks outside the spin rectangle, or in areas narrower than 24 px,
    // fall through.
    if (cellTypeTraits(type).spinButtons && pos && wb.sheet(s).setting(member::ShowSpinButtons).toBool() &&
        typeButtonsShown(wb, s, a.col1, a.row1)) {
        const QRect spin = spinButtonRect(area);
        if (!spin.contains(*pos) || area.width() < 24)
            return false;
        // The upper half steps up and the lower half steps down: with spin.top() 10 and height 20,
        // y below 20 gives +1. A value that cannot be stepped still consumes the click.
        const int dir = pos->y() < spin.top() + spin.height() / 2 ? 1 : -1;
        QString err;
        if (auto t = steppedText(wb, s, a.col1, a.row1, dir); t && !grid.userWriteText(a.col1, a.row1, qs(*t), &err))
            grid.reportRefusal(err);
        return true;
    }
    return false;
}

} // namespace grid::widget
