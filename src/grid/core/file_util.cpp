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

void setError(std::string *error, const std::string &what)
{
    if (error)
        *error = what + ": " + std::strerror(errno);
}

} // namespace

bool writeFileAtomic(const std::string &path, std::span<const uint8_t> data, std::string *error)
{
    if (path.empty()) {
        if (error)
            *error = "empty file name";
        return false;
    }
    std::string tmpl = path + ".tmp-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        setError(error, "cannot create a temporary file beside " + path);
        return false;
    }
    // Keep the permissions of the file being replaced, else the usual ones.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    else
        ::fchmod(fd, 0644);
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            setError(error, "cannot write " + std::string(name.data()));
            ::close(fd);
            ::unlink(name.data());
            return false;
        }
        done += size_t(n);
    }
    if (::fsync(fd) != 0) {
        setError(error, "cannot flush " + std::string(name.data()));
        ::close(fd);
        ::unlink(name.data());
        return false;
    }
    if (::close(fd) != 0) {
        setError(error, "cannot close " + std::string(name.data()));
        ::unlink(name.data());
        return false;
    }
    if (::rename(name.data(), path.c_str()) != 0) {
        setError(error, "cannot replace " + path);
        ::unlink(name.data());
        return false;
    }
    return true;
}

bool readFileCapped(const std::string &path, size_t maxBytes, std::vector<uint8_t> &out, std::string *error)
{
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, "cannot open " + path);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error)
            *error = path + " is not a regular file";
        ::close(fd);
        return false;
    }
    if (size_t(st.st_size) > maxBytes) {
        if (error)
            *error = path + " is too large";
        ::close(fd);
        return false;
    }
    out.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            setError(error, "cannot read " + path);
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    out.resize(done);
    ::close(fd);
    return true;
}

} // namespace grid
