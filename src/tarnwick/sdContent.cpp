// The cell content bar (the text or formula of the active cell, edited in
// the dock panel dpCellContent) and the status bar's three panels.
//
// The memo enters the edited state at the first change of its text and
// remembers the cell that was active then: a formula goes back into that
// cell, however many cells were clicked to build it; a text goes into the
// cell active when it is saved. Moving the active cell reloads the memo only
// while it holds no edits.

#include "tarnwick/sdDesigner.h"

#include "objectmodel/ssApplication.h"
#include "grid/core/member_ids.h"
#include "tarnwick/sdIcons.h"

#include <QActionGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QVBoxLayout>

namespace tarnwick {

namespace m = grid::member;

namespace {

// The memo: Esc reloads the cell's content instead of reaching the window.
class TContentMemo : public QPlainTextEdit {
public:
    TContentMemo(TfrmTarnwick *window, QWidget *parent) : QPlainTextEdit(parent), FWindow(window) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            ss::RunShowingErrors(FWindow, [this] { FWindow->LoadContent(); });
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        // The bar's own item first, then the usual editing items.
        QMenu *menu = createStandardContextMenu(event->pos());
        if (QMenu *popup = FWindow->Menu("CellContentPopup")) {
            QAction *first = menu->actions().value(0);
            const QList<QAction *> own = popup->actions();
            menu->insertActions(first, own);
            menu->insertSeparator(first);
        }
        menu->exec(event->globalPos());
        delete menu;
    }

private:
    TfrmTarnwick *FWindow;
};

} // namespace

void TfrmTarnwick::CreateContentBar()
{
    auto *memo = new TContentMemo(this, dpCellContent);
    memo->setObjectName("mmCellContent");
    memo->setToolTip(QStringLiteral("Поле содержимого ячейки"));
    memo->setAccessibleName(QStringLiteral("Поле содержимого ячейки"));
    memo->setTabChangesFocus(true);
    // Three lines of text tall.
    memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 3 + 2 * memo->frameWidth() + 8);
    mmCellContent = memo;
    QWidget *old = dpCellContent->widget();
    dpCellContent->setWidget(memo);
    delete old;
    connect(memo, &QPlainTextEdit::textChanged, this,
            [this] { ss::RunShowingErrors(this, [this] { SetContentEdited(true); }); });

    QAction *clear = AddAction("ClearFormulaTextBtn", QStringLiteral("Очистить"),
                               QStringLiteral("Очистить поле содержимого ячейки "), QKeySequence(), Category::CellContent);
    OnTriggered(clear, [this] { ClearFormulaTextBtnClick(); });

    ContentModeGroup = new QActionGroup(this);
    ContentModeGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    QAction *text = AddAction("ShowCellTextBtn", QStringLiteral("Отображать текст"),
                              QStringLiteral("В поле содержимого ячейки \rотображать её текст."), QKeySequence(),
                              Category::CellContent, true);
    QAction *formula = AddAction("ShowCellFormulaBtn", QStringLiteral("Отображать формулу"),
                                 QStringLiteral("В поле содержимого ячейки \rотображать её формулу."), QKeySequence(),
                                 Category::CellContent, true);
    for (QAction *mode : {text, formula}) {
        ContentModeGroup->addAction(mode);
        OnTriggered(mode, [this] { UpdateCellContentClick(); });
    }
    text->setChecked(true);

    QAction *save = AddAction("SaveFormulaTextBtn", QStringLiteral("Сохранить изменения"),
                              QStringLiteral("Сохранить изменения"), QKeySequence("F2"), Category::CellContent);
    OnTriggered(save, [this] { StoreContent(); });
    QAction *cancel = AddAction("CancelFormulaTextBtn", QStringLiteral("Отменить изменения"),
                                QStringLiteral("Отменить изменения"), QKeySequence(), Category::CellContent);
    OnTriggered(cancel, [this] { CancelFormulaTextBtnClick(); });
    save->setEnabled(false);
    cancel->setEnabled(false);

    QAction *floating = AddAction("MakeCellContentFloatingBtn", QStringLiteral("Сделать плавающим"),
                                  QStringLiteral("Сделать плавающим"), QKeySequence(), Category::CellContent);
    OnTriggered(floating, [this] { MakeCellContentFloatingBtnClick(); });

    mnuViewCellContent = AddAction("mnuViewCellContent", QStringLiteral("Содержимое ячейки"),
                                   QStringLiteral("Содержимое ячейки"), QKeySequence("Ctrl+2"), Category::View, true);
    mnuViewCellContent->setChecked(true);
    OnTriggered(mnuViewCellContent, [this] { mnuViewCellContentClick(); });
    // The item's check mark follows the panel, however it was shown or hidden.
    // Bound to the item, not the window: the dock also reports while the
    // window is being taken down.
    connect(dpCellContent, &QDockWidget::visibilityChanged, mnuViewCellContent,
            [item = mnuViewCellContent, dock = dpCellContent] { item->setChecked(!dock->isHidden()); });

    // The images of the formatting, border, cell-type and content items,
    // all of which exist by now.
    for (const QString &name : ItemIconNames())
        if (QAction *item = Item(name))
            item->setIcon(ItemIcon(name));
}

// ---------------------------------------------------------------------------
// the edited state

bool TfrmTarnwick::FormulaMode() const { return Item("ShowCellFormulaBtn")->isChecked(); }

void TfrmTarnwick::SetContentEdited(bool flag)
{
    if (flag == ContentEdited)
        return;
    if (flag) {
        EditSheet = ss::GetActiveSheetIndex(*SpreadSheet);
        ss::ICellPtr cell = ss::GetActiveCell(*SpreadSheet);
        EditCol = cell->GetCol();
        EditRow = cell->GetRow();
    } else {
        EditSheet = EditCol = EditRow = -1;
    }
    ContentEdited = flag;
    Item("SaveFormulaTextBtn")->setEnabled(flag);
    Item("CancelFormulaTextBtn")->setEnabled(flag);
}

void TfrmTarnwick::LoadContent()
{
    ss::ICellPtr cell = ss::GetActiveCell(*SpreadSheet);
    const std::string content = FormulaMode() ? cell->GetFormula() : cell->GetValue().toString();
    mmCellContent->setPlainText(QString::fromStdString(content));
    // Typing goes on after the content.
    mmCellContent->moveCursor(QTextCursor::End);
    SetContentEdited(false);
}

void TfrmTarnwick::RefreshContentBar()
{
    if (!ContentEdited)
        LoadContent();
}

void TfrmTarnwick::StoreContent()
{
    const QString text = mmCellContent->toPlainText();
    if (FormulaMode()) {
        // Into the cell where editing began, whichever cell is active now.
        ss::ICellPtr cell;
        if (EditSheet >= 0)
            cell = SpreadSheet->GetSheets()->GetSheet(EditSheet)->GetCell(EditCol, EditRow);
        else
            cell = ss::GetActiveCell(*SpreadSheet);
        cell->SetFormula(text.toStdString());
    } else {
        ss::ICellPtr cell = ss::GetActiveCell(*SpreadSheet);
        const bool lines = text.contains(QLatin1Char('\n'));
        if (lines)
            cell->GetFormat()->SetWordWrap(true);
        cell->SetValue(grid::Variant(text.toStdString()));
        if (lines)
            GrowRowsToFit(cell->GetRange());
    }
    SetContentEdited(false);
}

// ---------------------------------------------------------------------------
// the bar's commands

void TfrmTarnwick::ClearFormulaTextBtnClick()
{
    mmCellContent->clear();
    SetContentEdited(true);
}

void TfrmTarnwick::UpdateCellContentClick() { LoadContent(); }

void TfrmTarnwick::CancelFormulaTextBtnClick()
{
    LoadContent();
    SetContentEdited(false);
}

void TfrmTarnwick::MakeCellContentFloatingBtnClick()
{
    const QPoint at = dpCellContent->mapToGlobal(QPoint(0, 0));
    dpCellContent->setFloating(true);
    dpCellContent->move(at);
    dpCellContent->show();
}

void TfrmTarnwick::mnuViewCellContentClick() { dpCellContent->setVisible(mnuViewCellContent->isChecked()); }

// A click on a cell while a formula is being edited puts the cell's
// reference into the formula, at the caret or over the selected text.
void TfrmTarnwick::SpreadSheetClick(int Col, int Row)
{
    if (!ContentEdited || !FormulaMode())
        return;
    // A click on the headings selects whole columns or rows: no reference.
    if (Col <= 0 || Row <= 0)
        return;
    ss::ICellPtr cell = ss::GetActiveCell(*SpreadSheet);
    grid::VariantList args{cell->GetCol() + 1};
    const std::string column = SpreadSheet->invoke(m::ColumnName, args).toString();
    const QString reference = QString::fromStdString(column) + QString::number(cell->GetRow() + 1);
    QTextCursor caret = mmCellContent->textCursor();
    caret.insertText(reference);
    mmCellContent->setTextCursor(caret);
    // The formula goes on being typed in the memo.
    mmCellContent->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------
// the status bar

void TfrmTarnwick::UpdateStatusBar()
{
    ss::ICellPtr cell = ss::GetActiveCell(*SpreadSheet);
    StatusPanels[0]->setText(
        QStringLiteral("Столбец: %1  Строка: %2").arg(cell->GetCol() + 1).arg(cell->GetRow() + 1));
    StatusPanels[1]->setText(ss::GetModified(*SpreadSheet) ? QStringLiteral(" Изменено") : QString());
    const std::string formula = cell->GetFormula();
    StatusPanels[2]->setText(formula.empty() ? QString()
                                             : QStringLiteral(" Формула: %1").arg(QString::fromStdString(formula)));
}

} // namespace tarnwick
