#pragma once
// The customisation dialog of the tool bars ("Настройка..." in the bars'
// context menu): the window's items by category on the left, the tool bars
// and the items of the chosen bar on the right. The user shows and hides
// bars and adds, removes and reorders their items; nothing changes in the
// window until OK.

#include "tarnwick/sdDesigner.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace tarnwick {

class TfrmCustomize : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCustomize(TfrmTarnwick *window);

    // The bars as the dialog holds them now.
    const TBarsState &Bars() const { return FBars; }

    // The operations behind the buttons (the tests call them directly).
    void SelectCategory(Category category);
    void SelectBar(const QString &barName);
    void SelectItem(int row);
    int SelectedItem() const;
    // Inserts the chosen command after the chosen item of the bar (at the
    // end when none is chosen).
    void AddItem(const QString &itemName);
    void AddSeparator();
    void RemoveItem();
    void MoveItem(int delta);
    void SetBarVisible(const QString &barName, bool visible);
    // The chosen bar's items as the window first had them.
    void ResetBar();

    QListWidget *CategoryList = nullptr;
    QListWidget *CommandList = nullptr;
    QListWidget *BarList = nullptr;
    QListWidget *ItemList = nullptr;

private:
    TBarState *currentBar();
    void showBars();
    void showItems(int select);
    void showCommands();
    void insertItem(const QString &name);
    QString captionOf(const QString &itemName) const;

    TfrmTarnwick *FWindow;
    TBarsState FBars;
    int FBar = 0;
    bool FFilling = false;
};

} // namespace tarnwick
