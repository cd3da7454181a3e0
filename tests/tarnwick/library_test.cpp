// The designer library as a host sees it: loaded with dlopen into a program
// that runs its own QApplication, its exports, the edit sequence from the
// call to the written file, and the `tarnwick` host's exit codes.

#include "designer_driver.h"
#include "grid/io/ss7_file.h"
#include "tarnwick/Tarnwick.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

namespace {

const QString kExample = QStringLiteral(EXAMPLES_DIR "/report.ss7");

struct Api {
    EditSpreadSheetFunc edit = nullptr;
    EditSpreadSheetLastErrorFunc lastError = nullptr;
};

const Api &Library()
{
    static const Api api = [] {
        Api a;
        void *handle = dlopen(TARNWICK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return a;
        a.edit = reinterpret_cast<EditSpreadSheetFunc>(dlsym(handle, "EditSpreadSheet"));
        a.lastError = reinterpret_cast<EditSpreadSheetLastErrorFunc>(dlsym(handle, "EditSpreadSheetLastError"));
        return a;
    }();
    return api;
}

QByteArray Bytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ino_t Inode(const QString &name)
{
    struct stat st {};
    return ::stat(QFile::encodeName(name).constData(), &st) == 0 ? st.st_ino : 0;
}

class EditSpreadSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(Library().edit && Library().lastError) << dlerror();
        // The layouts go to a scratch folder, never the user's settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
    }

    QString copyExample(const QString &name)
    {
        const QString to = dir.filePath(name);
        QFile::remove(to);
        EXPECT_TRUE(QFile::copy(kExample, to));
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
        return to;
    }

    // Calls the export while a driver plays `steps` in the window.
    bool edit(const QString &file, const QStringList &steps, DesignerDriver *driver = nullptr)
    {
        DesignerDriver own(steps);
        DesignerDriver &d = driver ? *driver : own;
        const bool result = Library().edit(QFile::encodeName(file).constData());
        EXPECT_TRUE(d.failure.isEmpty()) << d.failure.toStdString();
        EXPECT_TRUE(d.done());
        boxes = d.boxes;
        return result;
    }
    QString lastError() const { return QString::fromUtf8(Library().lastError()); }

    QTemporaryDir dir;
    QStringList boxes;
};

TEST(TarnwickExports, OnlyTheTwoCalls)
{
    QProcess nm;
    nm.start("nm", {"-D", "--defined-only", TARNWICK_LIBRARY});
    ASSERT_TRUE(nm.waitForFinished(30000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    QStringList names;
    for (const QString &line : QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        names << line.section(' ', -1);
    names.sort();
    EXPECT_EQ(names, QStringList({"EditSpreadSheet", "EditSpreadSheetLastError"}));
}

// Every way of leaving the window: only apply writes the file (atomically,
// so a new file replaces the old one), and a close after a change asks first.
TEST_F(EditSpreadSheetTest, LeavingTheWindow)
{
    const QString kQuestion = QStringLiteral("Закрыть дизайнер без сохранения изменений?");
    struct Case {
        const char *name;
        QStringList steps;
        bool applied;
        QStringList boxes;
    };
    const Case cases[] = {
        {"apply without a change still writes", {"apply"}, true, {}},
        {"cancel", {"cancel"}, false, {}},
        {"exit command", {"exit"}, false, {}},
        {"close button", {"close"}, false, {}},
        {"exit after a change asks; yes leaves", {"type:42", "exit", "yes"}, false, {kQuestion}},
        {"close after a change asks; no stays", {"type:42", "close", "no", "apply"}, true, {kQuestion}},
        {"cancel after a change does not ask", {"type:42", "cancel"}, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = copyExample("report.ss7");
        const QByteArray before = Bytes(file);
        const ino_t inode = Inode(file);
        EXPECT_EQ(edit(file, c.steps), c.applied);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(lastError(), QString());
        if (c.applied) {
            EXPECT_NE(Inode(file), inode);
        } else {
            EXPECT_EQ(Inode(file), inode);
            EXPECT_EQ(Bytes(file), before);
        }
    }
}

TEST_F(EditSpreadSheetTest, AppliedChangeReachesTheFile)
{
    const QString file = copyExample("report.ss7");
    ASSERT_TRUE(edit(file, {"type:4242", "apply"}));
    grid::Workbook wb;
    ASSERT_TRUE(grid::io::loadWorkbookFile(file.toStdString(), wb));
    bool found = false;
    for (int s = 0; s < wb.sheetCount() && !found; ++s)
        for (int r = 0; r < 60 && !found; ++r)
            for (int c = 0; c < 20 && !found; ++c)
                found = wb.displayText(s, c, r) == "4242";
    EXPECT_TRUE(found);
}

// Whatever the name says, the workbook is read as a workbook and written back
// in our own format under the same name.
TEST_F(EditSpreadSheetTest, AnyExtensionIsOurWorkbookFormat)
{
    for (const char *name : {"report.txt", "report.xls", "report"}) {
        SCOPED_TRACE(name);
        const QString file = copyExample(name);
        EXPECT_TRUE(edit(file, {"apply"}));
        const QByteArray bytes = Bytes(file);
        EXPECT_TRUE(grid::io::looksLikeSs7({reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())}));
    }
}

TEST_F(EditSpreadSheetTest, UnreadableFileFails)
{
    const QString garbage = dir.filePath("garbage.ss7");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("SS7WBOOK\x01\x00\x00\x00" "broken", 18));
    }
    for (const QString &file : {dir.filePath("missing.ss7"), garbage, QString()}) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray before = Bytes(file);
        // The window never shows: the driver only answers the error box.
        EXPECT_FALSE(edit(file, {"ok"}));
        EXPECT_EQ(lastError(), "Ошибка чтения файла: " + file);
        EXPECT_EQ(boxes, QStringList{"Ошибка чтения файла: " + file + "."});
        EXPECT_EQ(Bytes(file), before);
    }
    // A call that does not fail clears the message.
    EXPECT_FALSE(edit(copyExample("report.ss7"), {"cancel"}));
    EXPECT_EQ(lastError(), QString());
}

// A write that fails after apply keeps the window open with the work in it:
// the user sees why, and can apply again or leave.
TEST_F(EditSpreadSheetTest, FailedWriteKeepsTheWindow)
{
    const QString file = copyExample("report.ss7");
    auto blockFile = [&] {
        QFile::remove(file);
        QDir().mkpath(file + "/inside");
    };
    auto freeFile = [&] { QDir(file).removeRecursively(); };
    {
        DesignerDriver driver({"type:7", "call:0", "apply", "ok", "cancel"});
        driver.callbacks[0] = blockFile;
        EXPECT_FALSE(edit(file, {}, &driver));
        EXPECT_EQ(boxes, QStringList{"Ошибка записи в файл: " + file + "."});
        EXPECT_EQ(lastError(), "Ошибка записи в файл: " + file);
    }
    freeFile();
    copyExample("report.ss7");
    {
        DesignerDriver driver({"type:7", "call:0", "apply", "ok", "call:1", "apply"});
        driver.callbacks[0] = blockFile;
        driver.callbacks[1] = freeFile;
        EXPECT_TRUE(edit(file, {}, &driver));
        EXPECT_EQ(lastError(), QString());
        EXPECT_TRUE(QFileInfo(file).isFile());
    }
}

// A call made while a window is open (a host's timer running inside the
// modal loop) is refused at once.
TEST_F(EditSpreadSheetTest, SecondCallWhileOpenIsRefused)
{
    const QString file = copyExample("report.ss7");
    bool nested = true;
    QString nestedError;
    DesignerDriver driver({"call:0", "cancel"});
    driver.callbacks[0] = [&] {
        nested = Library().edit(QFile::encodeName(file).constData());
        nestedError = lastError();
    };
    EXPECT_FALSE(edit(file, {}, &driver));
    EXPECT_FALSE(nested);
    EXPECT_EQ(nestedError, "Дизайнер уже открыт");
    EXPECT_EQ(lastError(), QString());
    // Once the window has gone, a call works again.
    EXPECT_TRUE(edit(file, {"apply"}));
}

// A property panel is made the first time its dock panel shows, reused when
// it shows again, and goes with the window: the next call makes a new one.
TEST_F(EditSpreadSheetTest, PanelsAreFreshInEachCall)
{
    const QString file = copyExample("report.ss7");
    DesignerDriver first({"trigger:mnuViewCellProps", "panel:dpCellProps", "trigger:mnuViewCellProps",
                          "trigger:mnuViewCellProps", "panel:dpCellProps", "cancel"});
    EXPECT_FALSE(edit(file, {}, &first));
    ASSERT_EQ(first.panels.size(), 2u);
    EXPECT_EQ(first.panelAddresses[0], first.panelAddresses[1]);
    EXPECT_NE(first.panelAddresses[0], nullptr);
    EXPECT_TRUE(first.panels[0].isNull());   // destroyed with the window

    DesignerDriver second({"trigger:mnuViewCellProps", "panel:dpCellProps", "cancel"});
    EXPECT_FALSE(edit(file, {}, &second));
    ASSERT_EQ(second.panels.size(), 1u);
    EXPECT_NE(second.panelAddresses[0], nullptr);
    EXPECT_TRUE(second.panels[0].isNull());
}

// ---------------------------------------------------------------------------
// the `tarnwick` host

class HostTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    struct Run {
        int exitCode = -1;
        QString err;
    };
    Run host(const QStringList &args, const QString &steps = QString(), const QString &program = TARNWICK_HOST)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.remove("LD_LIBRARY_PATH");
        if (!steps.isNull()) {
            env.insert("LD_PRELOAD", PRELOAD_DRIVER);
            env.insert("TARNWICK_DRIVER", steps);
            // The sanitizer runtime wants to come first; the driver goes first.
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        }
        p.setProcessEnvironment(env);
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardError())};
    }
    QString copyExample()
    {
        const QString to = dir.filePath("report.ss7");
        QFile::remove(to);
        EXPECT_TRUE(QFile::copy(kExample, to));
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
        return to;
    }
    // The host alone in a folder, with `library` beside it under the
    // library's name (none when empty).
    QString lonelyHost(const QString &library)
    {
        const QString folder = dir.filePath("alone");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        EXPECT_TRUE(QFile::copy(TARNWICK_HOST, folder + "/tarnwick"));
        QFile::setPermissions(folder + "/tarnwick", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!library.isEmpty()) {
            EXPECT_TRUE(QFile::copy(library, folder + "/libtarnwick.so"));
        }
        return folder + "/tarnwick";
    }

    QTemporaryDir dir;
};

TEST_F(HostTest, ExitCodes)
{
    const QString file = copyExample();
    EXPECT_EQ(host({file}, "apply").exitCode, 0);
    EXPECT_EQ(host({file}, "cancel").exitCode, 1);
    EXPECT_EQ(host({file}, "type:1,exit,yes").exitCode, 1);
    const QString missing = dir.filePath("missing.ss7");
    const Run failed = host({missing}, "ok");
    EXPECT_EQ(failed.exitCode, 2);
    EXPECT_TRUE(failed.err.contains("Ошибка чтения файла: " + missing)) << failed.err.toStdString();
    // The designer's library makes and removes its own application object
    // in this host; the start configuration it left is read back next time.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("config/Brivane.conf")));
}

TEST_F(HostTest, UsageAndMissingLibrary)
{
    const Run usage = host({});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(usage.err.contains("tarnwick <файл рабочей книги>")) << usage.err.toStdString();

    const Run noLibrary = host({copyExample()}, QString(), lonelyHost(QString()));
    EXPECT_EQ(noLibrary.exitCode, 2);
    EXPECT_TRUE(noLibrary.err.contains("libtarnwick.so")) << noLibrary.err.toStdString();

    const Run noCall = host({copyExample()}, QString(), lonelyHost(EMPTY_LIBRARY));
    EXPECT_EQ(noCall.exitCode, 2);
    EXPECT_TRUE(noCall.err.contains("EditSpreadSheet")) << noCall.err.toStdString();
}

} // namespace
