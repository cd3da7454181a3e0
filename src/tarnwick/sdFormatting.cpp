// Formatting of the selected cells (font, colours, wrap, alignment, merging,
// locking, borders, diagonals, cell types) and the way back: the formatting
// controls follow the selection.
//
// Every command works on the selection block of the active sheet through the
// object model. The font commands go through CellFont: each reloads it from
// the selection, changes one attribute and applies the whole font, so the
// other attributes stay as the selection has them.

#include "tarnwick/sdDesigner.h"

#include "grid/core/member_enums.h"
#include "objectmodel/ssApplication.h"
#include "tarnwick/sdColorCombo.h"
#include "tarnwick/ssOperations.h"

#include <QActionGroup>
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPaintDevice>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <stdexcept>

namespace tarnwick {

namespace {

// Border sides of the cell format.
constexpr uint8_t kLeft = 1, kRight = 2, kTop = 4, kBottom = 8, kOutline = 16;
// The sides that "all borders", "inside" and "none" write, in this order.
constexpr uint8_t kCellSides[] = {kLeft, kTop, kRight, kBottom};

// Bounds for a typed size; cbFontSizeChange rejects anything outside 1..409 and puts the last
// loaded size back into the combo.
constexpr int kMinFontSize = 1, kMaxFontSize = 409;
// A taller selection (whole columns) is not fitted row by row.
constexpr int kMaxFittedRows = 1000;

// Preset sizes offered in the size combo; since it is editable, other whole numbers within the
// bounds are accepted as well.
const char *const kFontSizes[] = {"8", "9", "10", "11", "12", "14", "16", "18",
                                  "20", "22", "24", "26", "28", "36", "48", "72"};

// An item of one of the tables below: name, caption, hint, shortcut, and the
// code it writes (alignment codes, border sides).
struct TFormatItem {
    const char *name;
    const char *caption;
    const char *hint;
    const char *shortcut;
    // Read back through QAction data for the alignment and border buttons; the style buttons carry
    // 0..2 here but are told apart by comparing the sender with the named items.
    int code;
};

// Checkable bold, italic and underline buttons, matched to font attributes in
// mnuFormattingBtnClick.
const TFormatItem kStyleButtons[] = {
    {"mnuFormatBold", "Жирный", "Жирный", "Ctrl+B", 0},
    {"mnuFormatItalic", "Курсив", "Курсив", "Ctrl+I", 1},
    {"mnuFormatUnderline", "Подчеркнутый", "Подчеркнутый", "Ctrl+U", 2},
};

// Vertical alignment codes: 0 top, 1 bottom, 2 centre.
const TFormatItem kVAlignButtons[] = {
    {"mnuFormatAlignTop", "По верхнему краю", "По верхнему краю", "", 0},
    {"mnuFormatAlignVCenter", "По центру", "По центру", "", 2},
    {"mnuFormatAlignBottom", "По нижнему краю", "По нижнему краю", "", 1},
};

// Horizontal alignment codes: 0 left, 1 right, 2 centre.
const TFormatItem kHAlignButtons[] = {
    {"mnuFormatAlignLeft", "По левому краю", "По левому краю", "", 0},
    {"mnuFormatAlignHCenter", "По центру", "По центру", "", 2},
    {"mnuFormatAlignRight", "По правому краю", "По правому краю", "", 1},
};

// Each side button stores its single border bit as action data; ShowSelectionFormat checks the
// button when that side has a non-zero style.
const TFormatItem kSideButtons[] = {
    {"mnuFormatBLeft", "Граница слева", "Граница слева", "", kLeft},
    {"mnuFormatBTop", "Граница сверху", "Граница сверху", "", kTop},
    {"mnuFormatBRight", "Граница справа", "Граница справа", "", kRight},
    {"mnuFormatBBottom", "Граница снизу", "Граница снизу", "", kBottom},
};

// Converts the tables' UTF-8 literals; an empty shortcut string gives an empty key sequence.
QString Text(const char *s) { return QString::fromUtf8(s); }

} // namespace

// ---------------------------------------------------------------------------
// the items

void TfrmTarnwick::CreateFormattingCommands()
{
    // Builds an action from a table row; category and checkability come from the caller because
    // the side buttons go to Borders.
    auto add = [this](const TFormatItem &item, Category category, bool checkable) {
        return AddAction(Text(item.name), Text(item.caption), Text(item.hint), QKeySequence(Text(item.shortcut)),
                         category, checkable);
    };

    cbFontName = new QFontComboBox;
    cbFontName->setMaxVisibleItems(12);
    // NoInsert keeps typed names out of the list; a typed name is still applied through the
    // returnPressed connection below.
    cbFontName->setInsertPolicy(QComboBox::NoInsert);
    AddWidgetItem("cbFontName", cbFontName, QStringLiteral("Название шрифта"), QStringLiteral("Название шрифта"),
                  Category::Formatting);
    // Both a choice from the list and Enter in the edit apply the name, each through
    // ss::RunShowingErrors, so an exception the handler throws is handed to it.
    connect(cbFontName, &QComboBox::activated, this, [this] { ss::RunShowingErrors(this, [this] { cbFontNameChange(); }); });
    connect(cbFontName->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { ss::RunShowingErrors(this, [this] { cbFontNameChange(); }); });

    cbFontSize = new QComboBox;
    cbFontSize->setEditable(true);
    cbFontSize->setInsertPolicy(QComboBox::NoInsert);
    for (const char *size : kFontSizes)
        cbFontSize->addItem(Text(size));
    // Room for three digits, enough for the largest size, 409.
    cbFontSize->setMinimumContentsLength(3);
    AddWidgetItem("cbFontSize", cbFontSize, QStringLiteral("Размер шрифта"), QStringLiteral("Размер шрифта"),
                  Category::Formatting);
    // As with the name, a pick and Enter both apply; cbFontSizeChange throws on bad input, and
    // that exception reaches RunShowingErrors.
    connect(cbFontSize, &QComboBox::activated, this, [this] { ss::RunShowingErrors(this, [this] { cbFontSizeChange(); }); });
    connect(cbFontSize->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { ss::RunShowingErrors(this, [this] { cbFontSizeChange(); }); });

    for (const TFormatItem &item : kStyleButtons) {
        QAction *action = add(item, Category::Formatting, true);
        // The lambda passes the action itself, so one handler serves all three buttons.
        OnTriggered(action, [this, action] { mnuFormattingBtnClick(action); });
    }

    cbTextColor = new TColorCombo;
    AddWidgetItem("ForeColorContainerItem", cbTextColor, QStringLiteral("Цвет текста"), QStringLiteral("Цвет текста"),
                  Category::Formatting);
    cbTextColor->setObjectName("cbTextColor");
    cbTextColor->SetColor(0x000000);
    // Applied when the combo emits closedUp, not on each change of colour inside it.
    connect(cbTextColor, &TColorCombo::closedUp, this,
            [this] { ss::RunShowingErrors(this, [this] { cbTextColorPropertiesCloseUp(); }); });
    cbBackColor = new TColorCombo;
    AddWidgetItem("BackColorContainerItem", cbBackColor, QStringLiteral("Цвет фона"), QStringLiteral("Цвет фона"),
                  Category::Formatting);
    cbBackColor->setObjectName("cbBackColor");
    cbBackColor->SetColor(0xFFFFFF);
    connect(cbBackColor, &TColorCombo::closedUp, this,
            [this] { ss::RunShowingErrors(this, [this] { cbBackColorPropertiesCloseUp(); }); });

    QAction *wrap = AddAction("mnuFormatWrap", QStringLiteral("Перенос слов"), QStringLiteral("Перенос слов"),
                              QKeySequence("Ctrl+W"), Category::Formatting, true);
    OnTriggered(wrap, [this] { mnuFormatWrapClick(); });

    // The vertical group always has one button down; the horizontal one may
    // have none (a click on the down button lifts it).
    VAlignGroup = new QActionGroup(this);
    // Exclusive: clicking the checked vertical button keeps it checked.
    VAlignGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    HAlignGroup = new QActionGroup(this);
    // ExclusiveOptional: clicking the checked horizontal button unchecks it and leaves the group
    // with none.
    HAlignGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // std::span wraps each table so both pairs share one type in the initializer list and one loop
    // serves both groups.
    for (auto [group, table] : {std::pair{VAlignGroup, std::span<const TFormatItem>(kVAlignButtons)},
                                std::pair{HAlignGroup, std::span<const TFormatItem>(kHAlignButtons)}}) {
        for (const TFormatItem &item : table) {
            QAction *action = add(item, Category::Formatting, true);
            // The alignment code travels as action data, which mnuFormatAlignClick and
            // ShowSelectionFormat read.
            action->setData(item.code);
            group->addAction(action);
            OnTriggered(action, [this, action] { mnuFormatAlignClick(action); });
        }
    }
    // Top and Left start checked so each group shows a state before the first refresh from the
    // selection.
    Item("mnuFormatAlignTop")->setChecked(true);
    Item("mnuFormatAlignLeft")->setChecked(true);

    QAction *merged = AddAction("mnuFormatMerged", QStringLiteral("Объединить ячейки"),
                                QStringLiteral("Объединить ячейки"), QKeySequence("Ctrl+M"), Category::Formatting, true);
    OnTriggered(merged, [this] { mnuFormatMergedClick(); });
    QAction *lines = AddAction("mnuFormatMergeToLines", QStringLiteral("Объединить по строкам"),
                               QStringLiteral("Объединить по строкам"), QKeySequence(), Category::Formatting);
    OnTriggered(lines, [this] { mnuFormatMergeToLinesClick(); });
    QAction *columns = AddAction("mnuFormatMergeToColumns", QStringLiteral("Объединить по столбцам"),
                                 QStringLiteral("Объединить по столбцам"), QKeySequence(), Category::Formatting);
    OnTriggered(columns, [this] { mnuFormatMergeToColumnsClick(); });
    QAction *locked = AddAction("mnuFormatLocked", QStringLiteral("Защитить ячейки"),
                                QStringLiteral("Защитить выбранные ячейки"), QKeySequence(), Category::Formatting, true);
    OnTriggered(locked, [this] { mnuFormatLockedClick(); });

    for (const TFormatItem &item : kSideButtons) {
        QAction *action = add(item, Category::Borders, true);
        action->setData(item.code);
        OnTriggered(action, [this, action] { mnuFormatBorderClick(action); });
    }
    const struct {
        const char *name, *caption;
        void (TfrmTarnwick::*handler)();
    } buttons[] = {
        {"mnuFormatBNone", "Убрать границу", &TfrmTarnwick::mnuFormatBNoneClick},
        {"mnuFormatBOutside", "Внешняя граница", &TfrmTarnwick::mnuFormatBOutsideClick},
        {"mnuFormatBInside", "Внутренняя граница", &TfrmTarnwick::mnuFormatBInsideClick},
        {"mnuFormatBAll", "Нарисовать все границы", &TfrmTarnwick::mnuFormatBAllClick},
        {"DiagDownBtn", "Диагональ вниз", &TfrmTarnwick::DiagDownBtnClick},
        {"DiagUpBtn", "Диагональ вверх", &TfrmTarnwick::DiagUpBtnClick},
    };
    for (const auto &button : buttons) {
        QAction *action =
            AddAction(Text(button.name), Text(button.caption), Text(button.caption), QKeySequence(), Category::Borders);
        // The member-function pointer is captured by value because the table is local to this
        // call.
        OnTriggered(action, [this, handler = button.handler] { (this->*handler)(); });
    }

    // The menu's items for the combos: each takes the keyboard to its combo;
    // a choice made there gives it back to the grid. A combo taken off every
    // bar leaves its item disabled.
    const struct {
        const char *name, *caption, *hint, *menu;
        QComboBox *combo;
        bool dropDown;
        Category category;
    } controls[] = {
        {"mnuFormatFontName", "Название шрифта...", "Выбрать название шрифта", "mnuFormatFont", cbFontName, false, Category::Formatting},
        {"mnuFormatFontSize", "Размер шрифта...", "Выбрать размер шрифта", "mnuFormatFont", cbFontSize, false, Category::Formatting},
        {"mnuFormatTextColor", "Цвет текста...", "Выбрать цвет текста", "mnuFormatFont", cbTextColor, true, Category::Formatting},
        {"mnuFormatBackColor", "Цвет фона...", "Выбрать цвет фона", "mnuFormatFont", cbBackColor, true, Category::Formatting},
        {"mnuFormatBorderStyle", "Стиль линий...", "Выбрать стиль линий", "mnuFormatBorders", cbBorderStyle, true, Category::Borders},
    };
    for (const auto &control : controls) {
        QAction *action =
            AddAction(Text(control.name), Text(control.caption), Text(control.hint), QKeySequence(), control.category);
        // The combo pointer and drop-down flag are copied into the lambda for the same reason.
        OnTriggered(action, [this, combo = control.combo, dropDown = control.dropDown] {
            FocusBarControl(combo, dropDown);
        });
        // Enabled state is rechecked each time the owning menu opens, so moving a combo onto or
        // off a bar later is reflected; if the menu is not found, the item is never disabled here.
        if (QMenu *menu = Menu(Text(control.menu)))
            connect(menu, &QMenu::aboutToShow, action,
                    [action, combo = control.combo] { action->setEnabled(OnABar(combo)); });
    }
    // The line style has no handler of its own: a choice only returns the
    // keyboard to the grid, as the other combos do.
    connect(cbBorderStyle, &QComboBox::activated, this, [this] {
        // SpreadSheet may be null here, so focus moves only when it exists.
        if (SpreadSheet)
            SpreadSheet->setFocus();
    });
}

// Walks every ancestor rather than just the direct parent; reaching the top without a QToolBar
// returns false.
bool TfrmTarnwick::OnABar(const QWidget *control)
{
    for (const QWidget *p = control->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QToolBar *>(p))
            return true;
    return false;
}

// Returns false and does nothing when the combo has no QToolBar ancestor. Otherwise it shows the
// bar, reveals the combo through the overflow button if needed, focuses it, and then either opens
// its popup or selects its edit text.
bool TfrmTarnwick::FocusBarControl(QComboBox *combo, bool dropDown)
{
    QToolBar *bar = nullptr;
    // Stops at the nearest toolbar ancestor.
    for (QWidget *p = combo->parentWidget(); p && !bar; p = p->parentWidget())
        bar = qobject_cast<QToolBar *>(p);
    if (!bar)
        return false;
    if (bar->isHidden())
        bar->show();
    // A bar too narrow for the combo keeps it behind its extension button.
    if (!combo->isVisible())
        if (auto *more = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")); more && more->isVisible())
            more->click();
    combo->setFocus(Qt::ShortcutFocusReason);
    if (dropDown)
        combo->showPopup();
    else if (combo->lineEdit())
        combo->lineEdit()->selectAll();
    return true;
}

// ---------------------------------------------------------------------------
// the selection

ss::ICellRangePtr TfrmTarnwick::SelectionBlock() { return ss::GetActiveSheet(*SpreadSheet)->GetSelection(); }

// Built from SelectionBlock on each call, so it follows the current selection of the active sheet.
ss::ICellFormatPtr TfrmTarnwick::SelectionFormat() { return SelectionBlock()->GetFormat(); }

TCellFont &TfrmTarnwick::LoadCellFont()
{
    // Armed is cleared for the read and set again on both exits; the catch restores it before
    // rethrowing, so a failed read never leaves it false.
    CellFont->Armed = false;
    try {
        // GetFont fills CellFont->Font in place, and the returned reference is that shared object,
        // the same one ApplyCellFont writes.
        SelectionFormat()->GetFont(CellFont->Font);
    } catch (...) {
        CellFont->Armed = true;
        throw;
    }
    CellFont->Armed = true;
    return *CellFont;
}

void TfrmTarnwick::ApplyCellFont() { SelectionFormat()->SetFont(CellFont->Font); }

int TfrmTarnwick::SelectedBorderStyle() const
{
    // Item data that is not valid falls back to the BorderStyle enum value at kDefaultLineStyle.
    const QVariant code = cbBorderStyle->currentData();
    return code.isValid() ? code.toInt() : grid::enums::BorderStyle.valueAt(kDefaultLineStyle);
}

void TfrmTarnwick::GrowRowsToFit(const ss::ICellRangePtr &block)
{
    const ss::TRect rect = block->GetRect();
    // The rectangle's corners may come in either order; for Top 5 and Bottom 2 the rows fitted are
    // 2 to 5.
    const int top = std::min(rect.Top, rect.Bottom), bottom = std::max(rect.Top, rect.Bottom);
    // Skips a negative top and any block over 1000 rows: rows 0..999 give a difference of 999 and
    // are fitted, while rows 0..1000 give 1000 and are skipped.
    if (top < 0 || bottom - top >= kMaxFittedRows)
        return;
    grid::Workbook &book = SpreadSheet->workbook();
    const int sheet = block->GetSheetIndex();
    // A sheet index the workbook rejects ends the fit silently.
    if (!book.validSheet(sheet))
        return;
    for (int row = top; row <= bottom; ++row) {
        const double height = book.rowHeight(sheet, row);
        if (height <= 0)
            continue;   // hidden
        const double best = book.bestHeight(sheet, row);
        // Rows only grow: a row already taller than its best height keeps its height.
        if (best > height)
            book.setRowHeight(sheet, row, row, best);
    }
}

// ---------------------------------------------------------------------------
// font commands

void TfrmTarnwick::mnuFormattingBtnClick(QAction *sender)
{
    // A pointer to one bool member of ss::TFont, so a single assignment below serves bold, italic
    // and underline; a sender other than the three buttons changes nothing.
    bool ss::TFont::*bit = nullptr;
    if (sender == Item("mnuFormatBold"))
        bit = &ss::TFont::Bold;
    else if (sender == Item("mnuFormatItalic"))
        bit = &ss::TFont::Italic;
    else if (sender == Item("mnuFormatUnderline"))
        bit = &ss::TFont::Underline;
    else
        return;
    // Reloaded first, so that a font changed elsewhere (the cell panel)
    // since the last refresh is not written back over.
    TCellFont &font = LoadCellFont();
    // The checked state after the click is the value written.
    font.Font.*bit = sender->isChecked();
    font.Changed();
}

void TfrmTarnwick::cbFontNameChange()
{
    // Returns while Updating is set, and for a blank name, so nothing is written to the selection
    // in either case.
    if (Updating)
        return;
    const QString name = cbFontName->currentText().trimmed();
    if (name.isEmpty())
        return;
    TCellFont &font = LoadCellFont();
    font.Font.Name = name.toStdString();
    font.Changed();
    // A new face can need taller rows, so the selection's rows grow to fit before focus returns to
    // the grid.
    GrowRowsToFit(SelectionBlock());
    SpreadSheet->setFocus();
}

void TfrmTarnwick::cbFontSizeChange()
{
    if (Updating)
        return;
    const QString text = cbFontSize->currentText().trimmed();
    if (text.isEmpty())
        return;
    bool ok = false;
    const int size = text.toInt(&ok);
    // Invalid text and out-of-range numbers take the same path: the edit text is reset, then an
    // exception says which case occurred. For example, "12pt" fails toInt, while "500" parses but
    // exceeds 409.
    if (!ok || size < kMinFontSize || size > kMaxFontSize) {
        // The combo shows the selection's size again.
        const int shown = CellFont->Font.Size;
        cbFontSize->setEditText(QString::number(shown));
        if (!ok)
            throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
        throw std::runtime_error(QStringLiteral("Размер шрифта должен быть от %1 до %2")
                                     .arg(kMinFontSize)
                                     .arg(kMaxFontSize)
                                     .toStdString());
    }
    TCellFont &font = LoadCellFont();
    font.Font.Size = size;
    font.Changed();
    GrowRowsToFit(SelectionBlock());
    SpreadSheet->setFocus();
}

void TfrmTarnwick::cbTextColorPropertiesCloseUp()
{
    // An empty Color() means no colour is chosen, and nothing is written.
    if (Updating || !cbTextColor->Color())
        return;
    TCellFont &font = LoadCellFont();
    font.Font.Color = *cbTextColor->Color();
    font.Changed();
    SpreadSheet->setFocus();
}

void TfrmTarnwick::cbBackColorPropertiesCloseUp()
{
    if (Updating || !cbBackColor->Color())
        return;
    // Unlike the text colour, the back colour goes straight to the format without CellFont.
    SelectionFormat()->SetBackColor(*cbBackColor->Color());
    SpreadSheet->setFocus();
}

// ---------------------------------------------------------------------------
// wrap, alignment, merging, locking

void TfrmTarnwick::mnuFormatWrapClick() { SelectionFormat()->SetWordWrap(Item("mnuFormatWrap")->isChecked()); }

void TfrmTarnwick::mnuFormatAlignClick(QAction *sender)
{
    // The code of the button clicked, whether the click put it down or
    // lifted it.
    const uint8_t code = uint8_t(sender->data().toInt());
    // The group decides which setter applies, since both tables use codes 0..2; an action in
    // neither group is ignored.
    if (sender->actionGroup() == HAlignGroup)
        SelectionFormat()->SetHAlign(code);
    else if (sender->actionGroup() == VAlignGroup)
        SelectionFormat()->SetVAlign(code);
}

// This handler and mnuFormatLockedClick read the button's checked state after the click and write
// it to the whole block.
void TfrmTarnwick::mnuFormatMergedClick() { SelectionBlock()->SetMerged(Item("mnuFormatMerged")->isChecked()); }

// Merging by rows and by columns goes through the operations object built for the block rather
// than through the block itself.
void TfrmTarnwick::mnuFormatMergeToLinesClick() { CreateRangeOperations(SelectionBlock())->MergeRows(); }

void TfrmTarnwick::mnuFormatMergeToColumnsClick() { CreateRangeOperations(SelectionBlock())->MergeColumns(); }

void TfrmTarnwick::mnuFormatLockedClick() { SelectionBlock()->SetLocked(Item("mnuFormatLocked")->isChecked()); }

// ---------------------------------------------------------------------------
// borders and diagonals

void TfrmTarnwick::mnuFormatBorderClick(QAction *sender)
{
    // Only the four single sides are accepted; kOutline or any other value in the data returns
    // without writing.
    const int side = sender->data().toInt();
    if (side != kLeft && side != kRight && side != kTop && side != kBottom)
        return;
    // Checked writes the combo's line style; unchecked writes style 0, which ShowSelectionFormat
    // reads as no border.
    SelectionFormat()->SetBorder(uint8_t(side), 0, uint8_t(sender->isChecked() ? SelectedBorderStyle() : 0));
}

void TfrmTarnwick::mnuFormatBNoneClick()
{
    // Writes style 0 on each of the four sides; kOutline is not written here.
    ss::ICellFormatPtr format = SelectionFormat();
    for (uint8_t side : kCellSides)
        format->SetBorder(side, 0, 0);
}

// One call with kOutline and the chosen style.
void TfrmTarnwick::mnuFormatBOutsideClick() { SelectionFormat()->SetBorder(kOutline, 0, uint8_t(SelectedBorderStyle())); }

void TfrmTarnwick::mnuFormatBInsideClick()
{
    ss::ICellFormatPtr format = SelectionFormat();
    const uint8_t style = uint8_t(SelectedBorderStyle());
    for (uint8_t side : kCellSides)
        format->SetBorder(side, 0, style);
    // Differs from mnuFormatBAllClick only by this last call, which writes kOutline with style 0
    // after the four sides.
    format->SetBorder(kOutline, 0, 0);
}

void TfrmTarnwick::mnuFormatBAllClick()
{
    ss::ICellFormatPtr format = SelectionFormat();
    const uint8_t style = uint8_t(SelectedBorderStyle());
    for (uint8_t side : kCellSides)
        format->SetBorder(side, 0, style);
}

void TfrmTarnwick::DiagDownBtnClick()
{
    ss::ICellFormatPtr format = SelectionFormat();
    // Both diagonal buttons set the same cell type and differ only in the owner-draw kind: 1 here
    // and 2 in DiagUpBtnClick.
    format->SetCellType(11);
    format->SetOwnerDrawKind(1);
}

void TfrmTarnwick::DiagUpBtnClick()
{
    ss::ICellFormatPtr format = SelectionFormat();
    format->SetCellType(11);
    format->SetOwnerDrawKind(2);
}

void TfrmTarnwick::SpreadSheetDrawItem(int, int, QPainter *hDC, int Left, int Top, int Right, int Bottom, int Style)
{
    // A null painter, or a style other than 1 or 2, draws nothing.
    if (!hDC || (Style != 1 && Style != 2))
        return;
    // The rectangle comes in twips of the painter's device; it is turned
    // back into the painter's units exactly, so the line meets the cell's
    // corners at any resolution (a whole number of twips per pixel holds
    // only at 96 dots per inch).
    const QPaintDevice *device = hDC->device();
    // A missing device, or one without a positive logical DPI, is treated as 96.
    const double dpiX = device && device->logicalDpiX() > 0 ? device->logicalDpiX() : 96.0;
    const double dpiY = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96.0;
    // 1440 twips make an inch, so at 96 dpi a Left of 720 twips becomes 720 * 96 / 1440 = 48; at
    // 600 dpi the same edge lands at 300.
    const double left = Left * dpiX / 1440.0, right = Right * dpiX / 1440.0;
    const double top = Top * dpiY / 1440.0, bottom = Bottom * dpiY / 1440.0;
    // save and restore keep the pen and brush set below out of the caller's painting. At 600 dpi
    // the pen is 600 / 96 = 6.25 units wide; at 144 dpi or less its width is 0, Qt's cosmetic
    // one-pixel pen.
    hDC->save();
    // A hairline on the screen; on a printer's device one screen pixel's
    // width, which a one-dot line at 600 or 1200 dpi would not show.
    hDC->setPen(QPen(Qt::black, dpiX > 144 ? dpiX / 96.0 : 0, Qt::SolidLine, Qt::FlatCap));
    hDC->setBrush(Qt::NoBrush);
    // Style 1 runs from top-left to bottom-right; style 2 runs from bottom-left to top-right.
    if (Style == 1)
        hDC->drawLine(QPointF(left, top), QPointF(right, bottom));
    else
        hDC->drawLine(QPointF(left, bottom), QPointF(right, top));
    hDC->restore();
}

// ---------------------------------------------------------------------------
// cell types

void TfrmTarnwick::ChangeCellTypeButtonClick(QAction *sender)
{
    // The action data gives the type written; RefreshSelection runs afterwards, which no other
    // handler in this group does.
    SelectionFormat()->SetCellType(uint8_t(sender->data().toInt()));
    RefreshSelection();
}

// ---------------------------------------------------------------------------
// the controls follow the selection

void TfrmTarnwick::RefreshFormattingControls()
{
    // ShowSelectionFont reloads CellFont from the selection, overwriting whatever Font held.
    ShowSelectionFormat();
    ShowSelectionFont();
}

void TfrmTarnwick::ShowSelectionFormat()
{
    ss::ICellRangePtr block = SelectionBlock();
    ss::ICellFormatPtr format = block->GetFormat();
    cbBackColor->SetColor(format->GetBackColor());
    Item("mnuFormatWrap")->setChecked(format->GetWordWrap());
    // Locked and merged come from the block; the rest comes from its format.
    Item("mnuFormatLocked")->setChecked(block->GetLocked());
    Item("mnuFormatMerged")->setChecked(block->GetMerged());
    for (const TFormatItem &item : kSideButtons) {
        ss::TColor color = 0;
        uint8_t style = 0;
        format->GetBorder(uint8_t(item.code), color, style);
        // A side shows as down whenever its style is non-zero; the colour read alongside is
        // ignored.
        Item(Text(item.name))->setChecked(style != 0);
    }
    // The type is masked with 0x7F before it is compared with each button's data; if no button
    // matches, the group keeps its previous state.
    const int type = format->GetCellType() & 0x7F;
    for (QAction *button : CellTypeGroup->actions())
        if (button->data().toInt() == type)
            button->setChecked(true);
    // Checks the button whose data equals the code, which unchecks the others in either group;
    // with no match nothing changes, so a lifted horizontal group stays lifted.
    auto showAlign = [](QActionGroup *group, int code) {
        for (QAction *button : group->actions())
            if (button->data().toInt() == code)
                button->setChecked(true);
    };
    showAlign(HAlignGroup, format->GetHAlign());
    showAlign(VAlignGroup, format->GetVAlign());
}

void TfrmTarnwick::ShowSelectionFont()
{
    const ss::TFont &font = LoadCellFont().Font;
    Item("mnuFormatBold")->setChecked(font.Bold);
    Item("mnuFormatItalic")->setChecked(font.Italic);
    Item("mnuFormatUnderline")->setChecked(font.Underline);
    const QString name = QString::fromStdString(font.Name);
    // Matched case-insensitively against the listed fonts; a name the combo lacks is still shown
    // as edit text.
    const int index = cbFontName->findText(name, Qt::MatchFixedString);
    if (index >= 0)
        cbFontName->setCurrentIndex(index);
    else
        cbFontName->setEditText(name);
    // Shown as edit text, so a size outside the presets, such as 13, still appears.
    cbFontSize->setEditText(QString::number(font.Size));
    cbTextColor->SetColor(font.Color);
}

} // namespace tarnwick
