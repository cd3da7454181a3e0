#pragma once
// Whole-file reads with a size cap and atomic whole-file writes: the bytes go
// to a temporary sibling, are flushed to disk and renamed over the target, so
// a failed write leaves the old file as it was.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace grid {

bool writeFileAtomic(const std::string &path, std::span<const uint8_t> data, std::string *error = nullptr);

// A regular file read a piece at a time.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // False when the file cannot be opened, is no regular file or is larger
    // than maxBytes.
    bool open(const std::string &path, size_t maxBytes);
    uint64_t size() const { return size_; }
    // Up to n bytes; 0 at the end, -1 when reading fails.
    long read(uint8_t *dst, size_t n);
    const std::string &error() const { return error_; }

private:
    std::string path_;
    std::string error_;
    uint64_t size_ = 0;
    int fd_ = -1;
};

// A file written in pieces to a temporary sibling of `path` and renamed over
// it by commit(). Destroyed without a successful commit, it removes the
// sibling and leaves the old file as it was.
class AtomicFile {
public:
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    bool open();
    // Appends; after a failure, writes do nothing and commit() fails.
    bool write(std::span<const uint8_t> data);
    // Writes over bytes written before (a header completed at the end).
    bool writeAt(uint64_t offset, std::span<const uint8_t> data);
    // Flushes to disk and renames over the target.
    bool commit();
    const std::string &error() const { return error_; }

private:
    bool fail(const std::string &what);
    void discard();

    std::string path_;
    std::string temp_;
    std::string error_;
    int fd_ = -1;
};
// False when the file cannot be read or is larger than maxBytes.
bool readFileCapped(const std::string &path, size_t maxBytes, std::vector<uint8_t> &out,
                    std::string *error = nullptr);

} // namespace grid
