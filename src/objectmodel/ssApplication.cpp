#include "objectmodel/ssApplication.h"

#include <QAbstractEventDispatcher>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace ss {

QString ErrorBoxText(const QString &message)
{
    QString text = message;
    if (!text.endsWith('.'))
        text += '.';
    return text;
}

std::function<void(QWidget *, const QString &)> &ErrorBoxHandler()
{
    static std::function<void(QWidget *, const QString &)> handler;
    return handler;
}

void ShowErrorBox(QWidget *parent, const QString &message)
{
    if (ErrorBoxHandler()) {
        ErrorBoxHandler()(parent, ErrorBoxText(message));
        return;
    }
    QMessageBox box(QMessageBox::Critical, TApplication::Title(), ErrorBoxText(message), QMessageBox::Ok, parent);
    box.exec();
}

bool RunShowingErrors(QWidget *parent, const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const std::exception &e) {
        ShowErrorBox(parent, QString::fromUtf8(e.what()));
    }
    return false;
}

namespace {

// Nanoseconds on the given clock.
long long ClockNs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// How long ago this process started, in nanoseconds: from the kernel's start
// time (field 22 of /proc/self/stat, in clock ticks since boot). Negative
// when it cannot be read.
long long NsSinceProcessStart()
{
    std::ifstream in("/proc/self/stat");
    std::string line;
    if (!std::getline(in, line))
        return -1;
    // The command name in field 2 may hold spaces; the fields after it do not.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(line.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && rest >> field; ++i)
        if (i == 22) {
            const long ticks = sysconf(_SC_CLK_TCK);
            if (ticks <= 0)
                return -1;
            const long long start = std::strtoll(field.c_str(), nullptr, 10) * (1000000000LL / ticks);
            return ClockNs(CLOCK_BOOTTIME) - start;
        }
    return -1;
}

// Start-up measurement: quits the program after the first frame of its
// first window has been painted and tells on standard error how long that
// took. The time counts from the moment the variable names (nanoseconds of
// the realtime clock, as `date +%s%N` prints them, taken by the launcher)
// or, when it holds anything else, from the process's start as the kernel
// recorded it (to a clock tick).
class FirstPaintProbe : public QObject {
public:
    FirstPaintProbe(QObject *parent, long long launchNs) : QObject(parent), FLaunchNs(launchNs)
    {
        FSinceStartAtCreation = FLaunchNs > 0 ? -1 : NsSinceProcessStart();
        FCreatedNs = ClockNs(CLOCK_MONOTONIC);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!FDone && event->type() == QEvent::Paint && watched->isWidgetType()) {
            FDone = true;
            // The rest of the frame is painted in the same pass; the timer
            // runs once it is over.
            QTimer::singleShot(0, this, [this] { Report(); });
        }
        return false;
    }

private:
    void Report()
    {
        long long elapsed = -1;
        if (FLaunchNs > 0)
            elapsed = ClockNs(CLOCK_REALTIME) - FLaunchNs;
        else if (FSinceStartAtCreation >= 0)
            elapsed = FSinceStartAtCreation + (ClockNs(CLOCK_MONOTONIC) - FCreatedNs);
        std::fprintf(stderr, "Первая отрисовка через %.1f мс\n", static_cast<double>(elapsed) / 1e6);
        std::fflush(stderr);
        QCoreApplication::exit(0);
    }

    long long FLaunchNs;
    long long FSinceStartAtCreation = -1;
    long long FCreatedNs = 0;
    bool FDone = false;
};

} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    if (const char *probe = std::getenv("GRID_REPORT_FIRST_PAINT"); probe && *probe) {
        char *end = nullptr;
        const long long launch = std::strtoll(probe, &end, 10);
        installEventFilter(new FirstPaintProbe(this, end && *end == '\0' && launch > 1000000000LL ? launch : 0));
    }
}

QString TApplication::Title()
{
    const QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        return QFileInfo(args.first()).completeBaseName();
    return QCoreApplication::applicationName();
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ShowErrorBox(activeWindow(), QString::fromUtf8(e.what()));
    }
    return false;
}

void InstallRussianTranslations(QCoreApplication &app)
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *name : {"qtbase_ru", "qt_ru"}) {
        auto *t = new QTranslator(&app);
        if (t->load(QString::fromLatin1(name), dir))
            app.installTranslator(t);
        else
            delete t;
    }
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

IdleNotifier &IdleNotifier::instance()
{
    static IdleNotifier notifier;
    notifier.attach();
    return notifier;
}

void IdleNotifier::attach()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (dispatcher == FDispatcher && FConnection)
        return;
    disconnect(FConnection);
    FDispatcher = dispatcher;
    if (dispatcher)
        FConnection = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &IdleNotifier::aboutToBlock);
}

void IdleNotifier::detach()
{
    disconnect(FConnection);
    FConnection = {};
    FDispatcher = nullptr;
}

void IdleNotifier::aboutToBlock()
{
    if (FRunning)
        return;
    FRunning = true;
    try {
        emit idle();
    } catch (...) {
        FRunning = false;
        throw;
    }
    FRunning = false;
}

} // namespace ss
