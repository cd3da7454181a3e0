/*
 * Runs a list of text steps against the running application from a 10 ms timer, one attempt per
 * tick, moving to the next step only when the current one reports that it acted. Each step is
 * "verb:arg". A step can answer a message box, call a callback, trigger a window action, type into
 * the grid or record a dock's widget. Box texts go to boxes, and problems go to failure and
 * failures. A log file is written only on request. When done() holds the timer stops; after
 * kMaxTicks ticks giveUp abandons the remaining steps.
 */
#include "designer_driver.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QMessageBox>
#include <QTest>

namespace {

// Polls every 10 ms; gives up after 30 s.
constexpr int kTickMs = 10;
constexpr int kMaxTicks = 3000;

// Returns the first visible message box among the top-level widgets, or null when none is showing.
QMessageBox *shownBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

DesignerDriver::DesignerDriver(const QStringList &steps, QObject *parent) : QObject(parent), steps_(steps)
{
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &DesignerDriver::tick);
    timer_.start();
}

// Finds the visible top-level window named frmTarnwick, so this returns null before it shows and
// after it hides.
QWidget *DesignerDriver::window()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmTarnwick") && w->isVisible())
            return w;
    return nullptr;
}

// A step that returns false is tried again on the next tick; ticks_ counts all ticks, so the whole
// run is limited to 3000 ticks, about 30 s.
void DesignerDriver::tick()
{
    // Checked before done(), so a window seen on the final tick still counts.
    if (window())
        sawWindow = true;
    if (done()) {
        timer_.stop();
        return;
    }
    if (++ticks_ > kMaxTicks) {
        giveUp();
        return;
    }
    if (run(steps_[next_]))
        ++next_;
}

bool DesignerDriver::run(const QString &step)
{
    // Splits at the first colon: "trigger:CloseBtn" gives verb "trigger" and arg "CloseBtn"; any
    // later colons stay in arg.
    const QString verb = step.section(':', 0, 0);
    const QString arg = step.section(':', 1);
    if (verb == "yes" || verb == "no" || verb == "ok") {
        QMessageBox *box = shownBox();
        if (!box)
            return false;
        boxes << box->text();
        log("box: " + box->text());
        const QMessageBox::StandardButton which =
            verb == "yes" ? QMessageBox::Yes : verb == "no" ? QMessageBox::No : QMessageBox::Ok;
        // A box without the asked-for button is rejected instead.
        if (QAbstractButton *button = box->button(which))
            button->click();
        else
            box->reject();
        return true;
    }
    if (verb == "call") {
        // arg is an index into callbacks; at() throws when it is out of range.
        callbacks.at(arg.toInt())();
        return true;
    }
    if (verb == "wait")
        return true;
    // Everything else acts on the window, once it shows and no box is open.
    QWidget *w = window();
    if (!w || shownBox())
        return false;
    // Actions that may open a modal box run from the event loop, not from
    // this timer, which Qt does not fire again while its slot runs.
    auto trigger = [w](const QString &name) {
        QAction *action = w->findChild<QAction *>(name);
        if (action)
            QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
        return action != nullptr;
    };
    if (verb == "apply")
        return trigger("ApplyChangesBtn");
    if (verb == "cancel")
        return trigger("CancelChangesBtn");
    if (verb == "exit")
        return trigger("CloseBtn");
    if (verb == "trigger")
        return trigger(arg);
    if (verb == "close") {
        QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
        return true;
    }
    if (verb == "type") {
        QWidget *grid = w->findChild<QWidget *>("SpreadSheet");
        if (!grid)
            return false;
        // Forty rows down, below the content of the workbooks the tests
        // use, then F2 edits the cell, as typing alone may not.
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_F2);
        QTest::keyClicks(grid, arg);
        QTest::keyClick(grid, Qt::Key_Return);
        return true;
    }
    if (verb == "panel") {
        auto *dock = w->findChild<QDockWidget *>(arg);
        // Both lists get the dock's inner widget, or null when no dock has that name; the step
        // counts as done either way.
        panels.emplace_back(dock ? dock->widget() : nullptr);
        panelAddresses.push_back(dock ? dock->widget() : nullptr);
        return true;
    }
    failure = "unknown step " + step;
    return true;
}

void DesignerDriver::giveUp()
{
    timer_.stop();
    failure = "step not done in time: " + steps_[next_];
    log("failure: " + failure);
    ++failures;
    qWarning("designer driver: %s", qPrintable(failure));
    // Moves next_ past the last step so that no further step runs.
    next_ = steps_.size();
    // Leave without writing anything, so the test goes on.
    if (QMessageBox *box = shownBox())
        box->reject();
    if (QWidget *w = window())
        if (auto *cancel = w->findChild<QAction *>("CancelChangesBtn"))
            cancel->trigger();
}

void DesignerDriver::log(const QString &line)
{
    // Logging is on only when this variable names a file; each line is appended as UTF-8.
    const QString name = qEnvironmentVariable("TARNWICK_DRIVER_LOG");
    if (name.isEmpty())
        return;
    QFile file(name);
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write((line + "\n").toUtf8());
}
