#pragma once
// Plays the user of a designer window opened by the library, through Qt
// alone (the library keeps its own symbols hidden): it waits for the window,
// triggers its items by name, types into the grid and answers message boxes,
// one step at a time with the event loop running in between.
//
// Steps:
//   apply, cancel, exit     trigger ApplyChangesBtn, CancelChangesBtn, CloseBtn
//   close                   the window's close button (QWidget::close)
//   type:TEXT               type TEXT into the cell 40 rows below the active one
//   trigger:NAME            trigger the item NAME
//   panel:DOCK              remember the widget that the dock panel DOCK holds
//   yes, no, ok             answer the message box that shows; its text is kept
//   call:N                  run callbacks[N] (a test's own step)
//   wait                    let one more burst of events pass

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <vector>

class DesignerDriver : public QObject {
public:
    explicit DesignerDriver(const QStringList &steps, QObject *parent = nullptr);

    bool done() const { return next_ >= steps_.size(); }
    // Why a step could not be carried out in time, or empty.
    QString failure;
    // Texts of the message boxes answered, in order.
    QStringList boxes;
    // The widgets the panel: steps found, in order, and where they were.
    std::vector<QPointer<QWidget>> panels;
    std::vector<QWidget *> panelAddresses;
    std::map<int, std::function<void()>> callbacks;
    // Drivers that gave up, in this process.
    static inline int failures = 0;
    // Whether the designer window was seen shown.
    bool sawWindow = false;

    // The designer window shown now, or null.
    static QWidget *window();

private:
    void tick();
    bool run(const QString &step);
    void giveUp();
    // Appends a line to the file named by TARNWICK_DRIVER_LOG, when set (the
    // preloaded driver of the host tests reports there).
    static void log(const QString &line);

    QStringList steps_;
    qsizetype next_ = 0;
    int ticks_ = 0;
    QTimer timer_;
};
