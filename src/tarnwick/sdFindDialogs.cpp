/*
 * Builds the find dialog and its replace variant as non-modal windows whose buttons only trigger
 * the dialog's QAction members, so the actual search is done by whoever binds those actions. The
 * protected constructor lays out the text fields, a hidden status label and a button column
 * holding Cancel and a stretch. AddButton then inserts each command button above those two.
 * FTextButtons collects the command buttons so UpdateButtons can enable them only while the find
 * text is non-empty, and typing in the find field also clears the status note.
 */
#include "tarnwick/sdFindDialogs.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

TFindDialog::TFindDialog(QWidget *parent) : TFindDialog(parent, false) {}

TFindDialog::TFindDialog(QWidget *parent, bool withReplace) : QDialog(parent)
{
    setObjectName(withReplace ? "ReplaceDialog" : "FindDialog");
    setWindowTitle(withReplace ? QStringLiteral("Заменить") : QStringLiteral("Найти"));
    // Left non-modal so the grid stays usable while the dialog is open.
    setModal(false);
    setSizeGripEnabled(false);

    auto *fields = new QFormLayout;
    FFindEdit = new QLineEdit(this);
    FFindEdit->setObjectName("FindText");
    FFindEdit->setAccessibleName(QStringLiteral("Что"));
    FFindEdit->setMinimumWidth(240);
    fields->addRow(QStringLiteral("&Что:"), FFindEdit);
    if (withReplace) {
        FReplaceEdit = new QLineEdit(this);
        FReplaceEdit->setObjectName("ReplaceText");
        FReplaceEdit->setAccessibleName(QStringLiteral("Заменить на"));
        fields->addRow(QStringLiteral("&Заменить на:"), FReplaceEdit);
    }
    FStatus = new QLabel(this);
    FStatus->setObjectName("Status");
    FStatus->setAccessibleName(QStringLiteral("Результат"));
    FStatus->hide();

    auto *left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(FStatus);
    left->addStretch();

    FButtons = new QVBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName("CancelButton");
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    FButtons->addWidget(cancel);
    // Cancel and the stretch must be the last two items, because AddButton inserts at count() - 2:
    // with these two present, the first added button goes to index 0 and a second to index 1, both
    // above Cancel.
    FButtons->addStretch();
    FindNextAction = AddButton(QStringLiteral("Найти &далее"), "FindNext");
    // FTextButtons holds only buttons added through AddButton, so its first entry is Find next;
    // making it the default lets Enter search, while every other button has auto-default turned
    // off.
    FTextButtons.first()->setDefault(true);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(FButtons);
    // As large as its fields and buttons, growing while a note shows.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(FFindEdit, &QLineEdit::textChanged, this, [this] {
        SetStatus(QString());
        UpdateButtons();
    });
}

QAction *TFindDialog::AddButton(const QString &caption, const char *name)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromUtf8(name));
    auto *button = new QPushButton(caption, this);
    button->setObjectName(QString::fromUtf8(name) + QStringLiteral("Button"));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // Above "Отмена" and the stretch after it.
    FButtons->insertWidget(FButtons->count() - 2, button);
    FTextButtons << button;
    // Run on each addition, so a button added while the find text is empty starts disabled.
    UpdateButtons();
    return action;
}

QString TFindDialog::FindText() const { return FFindEdit->text(); }

void TFindDialog::SetFindText(const QString &text)
{
    FFindEdit->setText(text);
    FFindEdit->selectAll();
    // Cleared here as well because textChanged does not fire when the text set equals the current
    // one.
    SetStatus(QString());
}

void TFindDialog::SetStatus(const QString &text)
{
    FStatus->setText(text);
    FStatus->setVisible(!text.isEmpty());
}

QString TFindDialog::Status() const { return FStatus->text(); }

void TFindDialog::UpdateButtons()
{
    // Every cell's text contains the empty text: there is nothing to look for.
    const bool any = !FFindEdit->text().isEmpty();
    for (QPushButton *button : FTextButtons)
        button->setEnabled(any);
}

TReplaceDialog::TReplaceDialog(QWidget *parent) : TFindDialog(parent, true)
{
    ReplaceAction = AddButton(QStringLiteral("&Заменить"), "Replace");
    ReplaceAllAction = AddButton(QStringLiteral("Заменить &все"), "ReplaceAll");
}

// FReplaceEdit exists here because TReplaceDialog always passes withReplace = true to the base
// constructor.
QString TReplaceDialog::ReplaceText() const { return FReplaceEdit->text(); }

void TReplaceDialog::SetReplaceText(const QString &text) { FReplaceEdit->setText(text); }

} // namespace tarnwick
