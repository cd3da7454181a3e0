#pragma once
// What both programs share of the application: the standard error box, the
// application object that shows errors escaping an event handler instead of
// ending the program, the idle notifier, and Qt's own Russian texts.

#include <QApplication>
#include <QAbstractEventDispatcher>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>

namespace ss {

// The message with a full stop added when it has none, as the error box shows it.
QString ErrorBoxText(const QString &message);

// Shows the standard error box: the message (full stop added), the
// application's title and an error icon.
void ShowErrorBox(QWidget *parent, const QString &message);

// Replaces the error box (tests record the messages instead of waiting for
// a click). An empty handler restores the box.
std::function<void(QWidget *parent, const QString &text)> &ErrorBoxHandler();

// Runs `action`; an exception is shown in the error box and swallowed.
// Returns false when it failed.
bool RunShowingErrors(QWidget *parent, const std::function<void()> &action);

// With GRID_REPORT_FIRST_PAINT set in the environment the program quits after
// its first painted frame and writes how long it took to standard error
// ("Первая отрисовка через N мс"); its value, when it is the launcher's
// `date +%s%N`, is the moment to count from, else the process's start counts.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    // The title of the error box: the program file's name without extension.
    static QString Title();
    bool notify(QObject *receiver, QEvent *event) override;
};

// Loads Qt's Russian translations so that file dialogs, buttons and the
// printer dialog speak Russian too.
void InstallRussianTranslations(QCoreApplication &app);

// Emits idle() once each time the event loop is about to wait for events,
// that is after each burst of events. Handlers must not re-trigger
// themselves by changing what they read; a re-entrant emission is skipped.
class IdleNotifier : public QObject {
    Q_OBJECT
public:
    // The notifier, listening to the event dispatcher of the current thread
    // (anew when the application object was replaced since).
    static IdleNotifier &instance();
    // Stops listening until instance() is asked for again: a library calls
    // it before it returns to a host that may unload it.
    void detach();

signals:
    void idle();

private:
    IdleNotifier() = default;
    void attach();
    void aboutToBlock();
    QPointer<QAbstractEventDispatcher> FDispatcher;
    QMetaObject::Connection FConnection;
    bool FRunning = false;
};

} // namespace ss
