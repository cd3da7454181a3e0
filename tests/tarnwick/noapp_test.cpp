// A host without an application object of its own (like a plain C program):
// each call makes Qt's application for its duration and removes it again, so
// the host can call again and again.

#include "designer_driver.h"
#include "tarnwick/Tarnwick.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <deque>

namespace {

// The steps of the calls still to come; each application object the library
// makes gets a driver with the next ones.
std::deque<QStringList> g_steps;
QPointer<DesignerDriver> g_driver;

void StartDriver()
{
    if (g_steps.empty())
        return;
    g_driver = new DesignerDriver(g_steps.front(), QCoreApplication::instance());
    g_steps.pop_front();
}

TEST(HostWithoutApplication, CallsAgainAndAgain)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    setenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")).constData(), 1);
    const QString file = dir.filePath("report.ss7");
    ASSERT_TRUE(QFile::copy(EXAMPLES_DIR "/report.ss7", file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);

    void *library = dlopen(TARNWICK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto edit = reinterpret_cast<EditSpreadSheetFunc>(dlsym(library, "EditSpreadSheet"));
    auto lastError = reinterpret_cast<EditSpreadSheetLastErrorFunc>(dlsym(library, "EditSpreadSheetLastError"));
    ASSERT_TRUE(edit && lastError);
    qAddPreRoutine(StartDriver);

    struct Call {
        QStringList steps;
        bool applied;
    };
    const Call calls[] = {{{"type:5", "apply"}, true}, {{"cancel"}, false}, {{"exit"}, false}, {{"apply"}, true}};
    for (const Call &call : calls) {
        SCOPED_TRACE(call.steps.join(',').toStdString());
        g_steps.push_back(call.steps);
        EXPECT_EQ(edit(QFile::encodeName(file).constData()), call.applied);
        EXPECT_STREQ(lastError(), "");
        // Nothing of the call is left: the application object and the driver
        // it owned are gone.
        EXPECT_EQ(QCoreApplication::instance(), nullptr);
        EXPECT_TRUE(g_driver.isNull());
        EXPECT_TRUE(g_steps.empty());
    }
    EXPECT_EQ(DesignerDriver::failures, 0);
    EXPECT_EQ(dlclose(library), 0);
}

} // namespace
