// Start-up of the designer: from the call of EditSpreadSheet to the first
// painted window with the example workbook, in a host that has no Qt
// application of its own (the call makes one, as in the `tarnwick` host) and
// in one that runs a QApplication. The goal is under 0.4 s.
//
// The library is loaded with dlopen, as hosts do; the window is found
// through Qt, its first paint noted, and the window cancelled at once.

#include "tarnwick/Tarnwick.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>

namespace {

using Clock = std::chrono::steady_clock;

EditSpreadSheetFunc g_edit = nullptr;
Clock::time_point g_firstPaint;
bool g_painted = false;

// Notes the first paint of the designer's grid and leaves the window.
class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !g_painted) {
            auto *widget = qobject_cast<QWidget *>(watched);
            QWidget *grid = widget ? widget->parentWidget() : nullptr;
            if (grid && grid->objectName() == QLatin1String("SpreadSheet")) {
                g_painted = true;
                g_firstPaint = Clock::now();
                if (auto *cancel = grid->window()->findChild<QAction *>("CancelChangesBtn"))
                    QMetaObject::invokeMethod(cancel, &QAction::trigger, Qt::QueuedConnection);
            }
        }
        return false;
    }
};

void WatchApplication() { QCoreApplication::instance()->installEventFilter(new FirstPaint(QCoreApplication::instance())); }

QString WorkbookCopy()
{
    static const QString name = QDir::temp().filePath("bench_tarnwick_report.ss7");
    QFile::remove(name);
    QFile::copy(EXAMPLE_WORKBOOK, name);
    QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner);
    return name;
}

void Measure(benchmark::State &state)
{
    const QByteArray file = QFile::encodeName(WorkbookCopy());
    for (auto _ : state) {
        g_painted = false;
        const Clock::time_point start = Clock::now();
        g_edit(file.constData());
        if (!g_painted) {
            state.SkipWithError("the designer window was never painted");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(g_firstPaint - start).count());
    }
}

void BM_CallToFirstPaint_NoApplication(benchmark::State &state)
{
    if (QCoreApplication::instance()) {
        state.SkipWithError("runs before the host application exists");
        return;
    }
    Measure(state);
}
BENCHMARK(BM_CallToFirstPaint_NoApplication)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CallToFirstPaint_HostApplication(benchmark::State &state)
{
    static int argc = 1;
    static char name[] = "bench_tarnwick";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
    Measure(state);
}
BENCHMARK(BM_CallToFirstPaint_HostApplication)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The start configuration the designer writes goes to a scratch folder.
    const QByteArray config = QFile::encodeName(QDir::temp().filePath("bench_tarnwick_config"));
    setenv("XDG_CONFIG_HOME", config.constData(), 1);
    void *library = dlopen(TARNWICK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return 1;
    g_edit = reinterpret_cast<EditSpreadSheetFunc>(dlsym(library, "EditSpreadSheet"));
    if (!g_edit)
        return 1;
    qAddPreRoutine(WatchApplication);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
