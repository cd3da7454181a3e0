/*
 * Keeps one form's recovery slot on disk. The constructor fixes the file name from the form's
 * path. Acquire takes a lock file beside it. Write, Read, Remove and SetAside act on the file
 * whether the lock is held or not, and the folder's ownership and mode are checked again before
 * each acquire and write.
 */
#include "velmora/recovery.h"

#include "grid/core/file_util.h"
#include "objectmodel/ssConsts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// One name per form definition: a digest of its full path.
QString slotName(const QString &formFile)
{
    // canonicalFilePath is empty for a missing file, so only an existing form is resolved through
    // links. Either way, the SHA-1 hex digest maps the same path to the same 40-character name.
    const QFileInfo info(formFile);
    const QString path = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace

TRecoveryFile::TRecoveryFile(const QString &formFile, const QString &folder)
    : FFolder(folder.isEmpty() ? DefaultFolder() : folder)
{
    FFileName = FFolder + QLatin1Char('/') + slotName(formFile) + QStringLiteral(".ssd");
}

TRecoveryFile::~TRecoveryFile() = default;

QString TRecoveryFile::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/recovery");
}

bool TRecoveryFile::makePrivateFolder() const
{
    if (!QDir().mkpath(FFolder))
        return false;
    const QByteArray dir = QFile::encodeName(FFolder);
    struct stat st {};
    // lstat does not follow a link, so a link in place of the folder, a non-folder, or a folder of
    // another user fails here. Any group or other permission bits are then cleared by setting
    // 0700.
    if (::lstat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    return (st.st_mode & 0077) == 0 || ::chmod(dir.constData(), 0700) == 0;
}

bool TRecoveryFile::Acquire()
{
    if (FLock)
        return true;
    if (!makePrivateFolder())
        return false;
    auto lock = std::make_unique<QLockFile>(FFileName + QStringLiteral(".lock"));
    // A lock whose program is gone is stale at once; a live editor keeps it.
    lock->setStaleLockTime(0);
    // A zero timeout fails at once when another editor holds the lock. FLock is set only on
    // success, so Acquired stays false otherwise.
    if (!lock->tryLock(0))
        return false;
    FLock = std::move(lock);
    return true;
}

bool TRecoveryFile::Exists() const { return QFileInfo::exists(FFileName); }

QDateTime TRecoveryFile::Time() const { return QFileInfo(FFileName).lastModified(); }

void TRecoveryFile::Write(const std::string &bytes)
{
    std::string error;
    // The folder is checked again on every write, so a folder removed or altered since Acquire is
    // remade or refused first.
    if (!makePrivateFolder() ||
        !grid::writeFileAtomic(FFileName.toStdString(), {reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()},
                               &error))
        throw ss::ESpreadSheetError("Ошибка записи в файл: " + FFileName.toStdString() +
                                    (error.empty() ? std::string() : " (" + error + ")"));
}

std::string TRecoveryFile::Read(size_t limit) const
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!grid::readFileCapped(FFileName.toStdString(), limit, bytes, &error))
        throw ss::ESpreadSheetError("Ошибка чтения файла: " + FFileName.toStdString() +
                                    (error.empty() ? std::string() : " (" + error + ")"));
    return std::string(bytes.begin(), bytes.end());
}

void TRecoveryFile::Remove() { QFile::remove(FFileName); }

QString TRecoveryFile::SetAside()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = FFileName;
    // chop(4) drops ".ssd", giving <digest>-повреждён-<yyyyMMdd-hhmmss>.ssd. An older file of that
    // name is removed first because QFile::rename does not overwrite. If the rename still fails,
    // the file is deleted and an empty name returned, so the slot is clear either way.
    target.chop(4);
    target += QStringLiteral("-повреждён-") + stamp + QStringLiteral(".ssd");
    QFile::remove(target);
    if (!QFile::rename(FFileName, target)) {
        QFile::remove(FFileName);
        return QString();
    }
    return target;
}

} // namespace velmora
