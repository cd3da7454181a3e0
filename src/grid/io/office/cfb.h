#pragma once
// The compound file container of the binary office formats: a small FAT file
// system inside one file (512-byte sectors, version 3). The reader checks every
// sector number, chain and size against the file, so a damaged or hostile file
// gives an error, never a crash or a loop. The writer produces version-3 files
// with the streams at the top level.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace grid::office::cfb {

struct Stream {
    std::string name;    // UTF-8
    std::vector<uint8_t> data;
};

// True when the bytes start with the compound file signature.
bool hasSignature(std::span<const uint8_t> file);

class Reader {
public:
    // Parses the header, the allocation tables and the directory.
    bool open(std::span<const uint8_t> file, std::string &error);
    // Names of the stream entries (any depth).
    std::vector<std::string> streamNames() const;
    // Reads the stream named `name` (letters compared without regard to case).
    bool read(std::string_view name, std::vector<uint8_t> &out, std::string &error) const;
    // The same stream as a view: into the file when its sectors follow each
    // other there (no copy; `storage` stays empty), else into `storage`,
    // which receives a copy.
    bool view(std::string_view name, std::span<const uint8_t> &data, std::vector<uint8_t> &storage,
              std::string &error) const;

private:
    struct Entry {
        std::string name;
        uint8_t type = 0;   // 1 storage, 2 stream, 5 root
        uint32_t start = 0;
        uint64_t size = 0;
    };
    // The stream entry named `name` (letters compared without regard to case).
    const Entry *stream(std::string_view name) const;
    // The regular sectors of a stream entry, enough for its length.
    bool sectors(const Entry &e, size_t sectorSize, std::vector<uint32_t> &out, std::string &error) const;
    bool chain(const std::vector<uint32_t> &fat, uint32_t start, size_t limit,
               std::vector<uint32_t> &out, std::string &error) const;
    std::span<const uint8_t> file_;
    size_t sectorCount_ = 0;
    std::vector<uint32_t> fat_, miniFat_;
    std::vector<Entry> entries_;
    std::vector<uint8_t> miniStream_;
    uint32_t cutoff_ = 4096;
};

// A version-3 compound file holding the streams at the top level. Streams
// shorter than 4096 bytes are padded with zeros to that size, so everything
// lives in regular sectors (no mini stream).
// The first stream's buffer becomes the file when it is large enough (no
// copy of a big workbook stream): pass the streams by move.
std::vector<uint8_t> write(std::vector<Stream> streams);

inline constexpr size_t kHeaderSize = 512;   // the first stream starts here

// What write() puts around the streams' bytes, for streams of these names
// and sizes: the header (the file's first 512 bytes), where each stream
// starts (one run of sectors each, in this order, from just after the
// header), and the tail from `tailOffset` to the end of the file (the
// directory and the allocation tables). The bytes between a stream's end and
// the next sector boundary are zeros. A writer can put the streams' bytes in
// place as it produces them and the frame around them at the end.
struct Frame {
    std::vector<uint8_t> header;
    std::vector<uint64_t> offsets;
    uint64_t tailOffset = 0;
    std::vector<uint8_t> tail;
};
Frame frame(const std::vector<std::pair<std::string, size_t>> &streams);

} // namespace grid::office::cfb
