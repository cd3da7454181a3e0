// The library's two calls: the edit sequence behind EditSpreadSheet, and the
// message of the last failure. Nothing else leaves the library, and no
// exception crosses its boundary: a failure is shown in the standard error
// box, as an error reaching the message loop would be, and gives false.

#include "tarnwick/Tarnwick.h"

#include "objectmodel/ssApplication.h"
#include "tarnwick/sdDesigner.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QThread>

#include <cerrno>
#include <string>

#define TARNWICK_EXPORT extern "C" __attribute__((visibility("default")))

namespace tarnwick {

namespace {

std::string g_lastError;
bool g_windowOpen = false;

// The application object of a call from a host that has none: made for the
// call's duration with Qt's Russian texts, and removed with all it made
// before the call returns, so that the host can call again.
class TApplicationScope {
public:
    TApplicationScope()
    {
        if (QCoreApplication::instance())
            return;
        FLocale = QLocale();
        // The error box takes its title from the program's name.
        static char *argv[] = {program_invocation_name, nullptr};
        static int argc = 1;
        FApplication = std::make_unique<ss::TApplication>(argc, argv);
        ss::InstallRussianTranslations(*FApplication);
    }
    ~TApplicationScope()
    {
        // Nothing of the library may hear the host's event loop afterwards
        // (the host may unload it).
        ss::IdleNotifier::instance().detach();
        if (!FApplication)
            return;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FApplication.reset();
        QLocale::setDefault(FLocale);
    }
    TApplicationScope(const TApplicationScope &) = delete;
    TApplicationScope &operator=(const TApplicationScope &) = delete;

private:
    std::unique_ptr<ss::TApplication> FApplication;
    QLocale FLocale;
};

// Why a call cannot open a window in this host, or nothing.
const char *UnfitHost()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    if (!qobject_cast<QApplication *>(app))
        return "Дизайнеру нужно приложение Qt с окнами (QApplication)";
    if (app->thread() != QThread::currentThread())
        return "Дизайнер вызван не из потока окон приложения";
    return nullptr;
}

} // namespace

// The edit sequence: load the file into a new window, let the user edit it
// modally, and write it back when the user applies. The write happens while
// the window is still open: when it fails, the user sees why and keeps the
// work, and can apply again or leave. `writeError` holds the message of the
// last failed write.
bool EditSpreadSheetFile(const QString &fileName, std::string &writeError)
{
    std::unique_ptr<TfrmTarnwick> window = TfrmTarnwick::Create();
    window->ShowChangeButtons();
    ss::LoadWorkbookFile(*window->SpreadSheet, fileName);
    window->LoadDesignData = false;
    ss::TSpreadSheet *sheet = window->SpreadSheet;
    window->OnApply = [sheet, &fileName, &writeError] {
        try {
            ss::SaveWorkbookFile(*sheet, fileName);
            writeError.clear();
        } catch (const std::exception &e) {
            writeError = e.what();
            throw;
        }
    };
    return window->ShowModal() == 1;
}

} // namespace tarnwick

TARNWICK_EXPORT bool TARNWICK_CALL EditSpreadSheet(const char *fileName)
{
    using namespace tarnwick;
    try {
        // The panels are process-wide: one window at a time.
        if (g_windowOpen) {
            g_lastError = "Дизайнер уже открыт";
            return false;
        }
        if (const char *unfit = UnfitHost()) {
            g_lastError = unfit;
            return false;
        }
        g_lastError.clear();
        g_windowOpen = true;
        bool applied = false;
        {
            TApplicationScope scope;
            std::string writeError;
            std::string failure;
            try {
                applied = EditSpreadSheetFile(QFile::decodeName(fileName ? fileName : ""), writeError);
            } catch (const std::exception &e) {
                failure = e.what();
            } catch (...) {
                failure = "Неизвестная ошибка";
            }
            if (!failure.empty())
                ss::ShowErrorBox(nullptr, QString::fromStdString(failure));
            else if (!applied)
                failure = writeError;
            g_lastError = failure;
        }
        g_windowOpen = false;
        return applied && g_lastError.empty();
    } catch (...) {
        g_windowOpen = false;
        g_lastError = "Неизвестная ошибка";
        return false;
    }
}

TARNWICK_EXPORT const char *TARNWICK_CALL EditSpreadSheetLastError(void)
{
    return tarnwick::g_lastError.c_str();
}
