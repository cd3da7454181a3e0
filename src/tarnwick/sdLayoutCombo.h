#pragma once
// The configuration combo: one editable, sorted list of configuration names
// with one text, shown wherever the item stands (the "Стандартные" tool bar,
// the "Конфигурации" submenu, any bar the user puts it on). Every shown combo
// follows the same list and text.

#include <QComboBox>
#include <QPointer>
#include <QStringList>
#include <QWidgetAction>

namespace tarnwick {

class TLayoutCombo : public QWidgetAction {
    Q_OBJECT
public:
    explicit TLayoutCombo(QObject *parent);

    QStringList items() const { return FItems; }
    // Replaces the list (sorted); the text becomes empty.
    void setItems(QStringList items);
    QString editText() const { return FText; }
    void setEditText(const QString &text);

signals:
    // Every change of the text, typed or chosen.
    void textEdited(const QString &text);
    // An entry was chosen from the list.
    void entryChosen();

protected:
    QWidget *createWidget(QWidget *parent) override;
    void deleteWidget(QWidget *widget) override;

private:
    void fill(QComboBox *combo) const;
    void follow(QComboBox *source);
    QList<QComboBox *> combos() const;

    QStringList FItems;
    QString FText;
    bool FSyncing = false;
};

} // namespace tarnwick
