#pragma once
// The recovery file of one form definition: where the data editor keeps the
// filled-in values while they are unsaved, so that a crash loses nothing.
//
// The file lies in a folder of this user's own (mode 0700; by default
// "recovery" in the application's local data folder), named after the form
// definition's full path, and is written atomically. A lock beside it makes
// sure that of two editors open on the same form only one uses the slot; a
// lock left behind by a program that died is taken over.

#include <QDateTime>
#include <QLockFile>
#include <QString>

#include <memory>
#include <string>

namespace velmora {

class TRecoveryFile {
public:
    // `folder` empty: the default folder of this user.
    explicit TRecoveryFile(const QString &formFile, const QString &folder = QString());
    ~TRecoveryFile();

    static QString DefaultFolder();

    // Takes the slot of this form; false when another running editor holds
    // it or the folder cannot be made private.
    bool Acquire();
    bool Acquired() const { return FLock != nullptr; }

    QString FileName() const { return FFileName; }
    bool Exists() const;
    QDateTime Time() const;

    // Writes the bytes atomically; throws an error with the reason when it
    // cannot.
    void Write(const std::string &bytes);
    // The whole file, at most `limit` bytes; throws when it cannot be read.
    std::string Read(size_t limit) const;
    void Remove();
    // Moves a file that cannot be used out of the way, keeping it for
    // inspection; gives its new name.
    QString SetAside();

private:
    bool makePrivateFolder() const;

    QString FFolder;
    QString FFileName;
    std::unique_ptr<QLockFile> FLock;
};

} // namespace velmora
