#include "objectmodel/ssApplication.h"

#include <QAbstractEventDispatcher>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QThread>
#include <QTranslator>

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

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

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
