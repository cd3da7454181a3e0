/*
 * A widget action that makes one editable combo for each place it is added to. It keeps the list
 * FItems and the text FText as the single copy that every combo mirrors. While changes are pushed
 * into the combos, FSyncing is set, so their own change signals do not loop back through follow. A
 * change typed into one combo passes through follow and setEditText to the others, and out as
 * textEdited.
 */
#include "tarnwick/sdLayoutCombo.h"

#include <QLineEdit>
#include <QMenu>

namespace tarnwick {

TLayoutCombo::TLayoutCombo(QObject *parent) : QWidgetAction(parent) {}

QList<QComboBox *> TLayoutCombo::combos() const
{
    QList<QComboBox *> result;
    for (QWidget *w : createdWidgets())
        if (auto *combo = qobject_cast<QComboBox *>(w))
            result << combo;
    return result;
}

void TLayoutCombo::fill(QComboBox *combo) const
{
    combo->clear();
    combo->addItems(FItems);
    // Index -1 leaves no entry selected, so the shown text is only FText.
    combo->setCurrentIndex(-1);
    combo->setEditText(FText);
}

void TLayoutCombo::setItems(QStringList items)
{
    items.sort(Qt::CaseInsensitive);
    FItems = items;
    FSyncing = true;
    for (QComboBox *combo : combos()) {
        combo->clear();
        combo->addItems(FItems);
        combo->setCurrentIndex(-1);
        combo->clearEditText();
    }
    FSyncing = false;
    // Refilling the list empties the text.
    setEditText(QString());
}

void TLayoutCombo::setEditText(const QString &text)
{
    // textEdited is emitted only on a real change; for example, setItems emits nothing when the
    // text was already empty.
    const bool changed = text != FText;
    FText = text;
    FSyncing = true;
    for (QComboBox *combo : combos())
        if (combo->currentText() != text)
            combo->setEditText(text);
    FSyncing = false;
    if (changed)
        emit textEdited(FText);
}

void TLayoutCombo::follow(QComboBox *source)
{
    if (FSyncing)
        return;
    setEditText(source->currentText());
}

QWidget *TLayoutCombo::createWidget(QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setEditable(true);
    // NoInsert keeps typed names out of the list, so entries come only from setItems.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setObjectName(objectName());
    combo->setToolTip(toolTip());
    combo->setAccessibleName(QAction::text());
    combo->setMinimumContentsLength(12);
    // In a menu the combo is a row of its own; on a tool bar 155 pixels wide.
    if (!qobject_cast<QMenu *>(parent))
        combo->setFixedWidth(155);
    fill(combo);
    connect(combo, &QComboBox::editTextChanged, this, [this, combo] { follow(combo); });
    // follow runs first, so textEdited for a chosen entry arrives before entryChosen.
    connect(combo, qOverload<int>(&QComboBox::activated), this, [this, combo] {
        follow(combo);
        emit entryChosen();
    });
    return combo;
}

void TLayoutCombo::deleteWidget(QWidget *widget)
{
    // Deletion waits for the event loop, so a combo whose own signal led here is not destroyed
    // beneath its caller.
    widget->hide();
    widget->deleteLater();
}

} // namespace tarnwick
