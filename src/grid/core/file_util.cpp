/*
 * Reads whole files under a size cap and writes whole files atomically. AtomicFile creates a
 * temporary sibling of the target, gives it the target's permission bits (or 0644), and takes
 * bytes through write and writeAt. commit then flushes, closes and renames the sibling over the
 * target. Any failing step goes through fail, which records the first error and discards the
 * sibling; after that, writes and commit return false. writeFileAtomic chains open, write and
 * commit. readFileCapped opens and checks the file through InputFile, then reads it into a buffer
 * sized from its recorded size.
 */
#include "grid/core/file_util.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace grid {

namespace {

// The errno text is read here, so this must run right after the failing call, before anything else
// can change errno.
void setError(std::string *error, const std::string &what)
{
    if (error)
        *error = what + ": " + std::strerror(errno);
}

} // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {}

AtomicFile::~AtomicFile() { discard(); }

// Only the first error is recorded. Afterwards fd_ is -1, so every later write, writeAt and commit
// returns false without touching the disk.
bool AtomicFile::fail(const std::string &what)
{
    if (error_.empty())
        error_ = what + ": " + std::strerror(errno);
    discard();
    return false;
}

// Repeat calls do nothing: after the first call fd_ is -1 and temp_ is empty. This is why the
// destructor is harmless after a successful commit or an earlier failure.
void AtomicFile::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
}

bool AtomicFile::open()
{
    if (path_.empty()) {
        error_ = "empty file name";
        return false;
    }
    // mkstemp replaces the six X's with a unique suffix and opens the file. Because the sibling
    // lies in the target's directory, the final rename stays within one file system.
    std::string tmpl = path_ + ".tmp-XXXXXX";
    // mkstemp writes the chosen name into its argument, so it needs a mutable, zero-terminated
    // copy rather than the string's own buffer.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0)
        return fail("cannot create a temporary file beside " + path_);
    temp_ = name.data();
    // Keep the permissions of the file being replaced, else the usual ones.
    struct stat st;
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits. A failing fchmod is ignored.
    if (::stat(path_.c_str(), &st) == 0)
        ::fchmod(fd_, st.st_mode & 07777);
    else
        ::fchmod(fd_, 0644);
    return true;
}

bool AtomicFile::write(std::span<const uint8_t> data)
{
    size_t done = 0;
    // Short writes continue from `done`. Once a failure has set fd_ to -1, the loop ends and the
    // call returns false.
    while (fd_ >= 0 && done < data.size()) {
        ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write also counts as failure; otherwise the loop could spin without
        // progress.
        if (n <= 0)
            return fail("cannot write " + temp_);
        done += size_t(n);
    }
    return fd_ >= 0;
}

bool AtomicFile::writeAt(uint64_t offset, std::span<const uint8_t> data)
{
    size_t done = 0;
    while (fd_ >= 0 && done < data.size()) {
        // pwrite does not move the file position, so a later write() still appends after the last
        // appended byte, not after the patched region.
        ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail("cannot write " + temp_);
        done += size_t(n);
    }
    return fd_ >= 0;
}

bool AtomicFile::commit()
{
    if (fd_ < 0)
        return false;
    // The data reaches the disk before the rename makes it the target, so a crash cannot leave a
    // renamed but unflushed file.
    if (::fsync(fd_) != 0)
        return fail("cannot flush " + temp_);
    const int fd = fd_;
    // fd_ is cleared before close, so a failing close is not closed a second time by discard
    // inside fail.
    fd_ = -1;
    if (::close(fd) != 0)
        return fail("cannot close " + temp_);
    if (::rename(temp_.c_str(), path_.c_str()) != 0)
        return fail("cannot replace " + path_);
    // After the rename, temp_ no longer names a file of its own; clearing it keeps the destructor
    // from unlinking anything.
    temp_.clear();
    return true;
}

bool writeFileAtomic(const std::string &path, std::span<const uint8_t> data, std::string *error)
{
    AtomicFile file(path);
    // The short-circuit stops at the first failing step. The destructor then removes any temporary
    // that was left.
    if (file.open() && file.write(data) && file.commit())
        return true;
    if (error)
        *error = file.error();
    return false;
}

InputFile::~InputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool InputFile::open(const std::string &path, size_t maxBytes)
{
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        setError(&error_, "cannot open " + path);
        return false;
    }
    struct stat st;
    // On these refusals the descriptor stays open until the destructor closes it.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = path + " is not a regular file";
        return false;
    }
    // With maxBytes 1000, a 1000-byte file passes and a 1001-byte file is refused.
    if (uint64_t(st.st_size) > maxBytes) {
        error_ = path + " is too large";
        return false;
    }
    size_ = uint64_t(st.st_size);
    return true;
}

long InputFile::read(uint8_t *dst, size_t n)
{
    for (;;) {
        const ssize_t got = ::read(fd_, dst, n);
        if (got >= 0)
            return long(got);
        if (errno != EINTR) {
            setError(&error_, "cannot read " + path_);
            return -1;
        }
    }
}

bool readFileCapped(const std::string &path, size_t maxBytes, std::vector<uint8_t> &out, std::string *error)
{
    out.clear();
    InputFile file;
    if (!file.open(path, maxBytes)) {
        if (error)
            *error = file.error();
        return false;
    }
    // The buffer is sized from fstat. If the file shrinks meanwhile, a read of 0 ends the loop and
    // the resize below trims the tail; bytes added after the check are not read.
    out.resize(size_t(file.size()));
    size_t done = 0;
    while (done < out.size()) {
        const long n = file.read(out.data() + done, out.size() - done);
        if (n < 0) {
            if (error)
                *error = file.error();
            out.clear();
            return false;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    out.resize(done);
    return true;
}

} // namespace grid
