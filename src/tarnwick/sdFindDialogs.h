#pragma once
// The designer's find and replace dialogs: small non-modal windows that stay
// open beside the grid while the user steps from one found cell to the next.
// Each button triggers an action of the dialog, which the designer binds to
// its handlers like any other command.

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tarnwick {

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget *parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString &text);
    // A short note under the fields ("Не найдено", ...); empty hides it.
    void SetStatus(const QString &text);
    QString Status() const;

    QAction *FindNextAction = nullptr;   // "Найти далее"

protected:
    // With `withReplace` the dialog also has the replacement text and the
    // two replace buttons.
    TFindDialog(QWidget *parent, bool withReplace);
    // A button that triggers an action of the dialog, placed above "Отмена".
    QAction *AddButton(const QString &caption, const char *name);
    void UpdateButtons();

    QLineEdit *FFindEdit = nullptr;
    QLineEdit *FReplaceEdit = nullptr;
    QLabel *FStatus = nullptr;
    QVBoxLayout *FButtons = nullptr;
    QList<QPushButton *> FTextButtons;   // need a text to find
};

class TReplaceDialog : public TFindDialog {
    Q_OBJECT
public:
    explicit TReplaceDialog(QWidget *parent = nullptr);

    QString ReplaceText() const;
    void SetReplaceText(const QString &text);

    QAction *ReplaceAction = nullptr;      // "Заменить": the first cell that holds the text
    QAction *ReplaceAllAction = nullptr;   // "Заменить все"
};

} // namespace tarnwick
