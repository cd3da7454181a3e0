#pragma once
// Zip packages in memory: a small writer (deflate through zlib) and a reader
// over minizip that caps what an entry may inflate to.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace grid::office::zip {

class Writer {
public:
    Writer();
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    void add(std::string_view name, std::string_view data);
    // An entry in pieces: deflated as they come, so that the whole entry is
    // never held.
    void begin(std::string_view name);
    void write(std::string_view data);
    void end();
    std::vector<uint8_t> finish();

private:
    struct Entry {
        std::string name;
        uint32_t crc, csize, usize, offset;
    };
    void deflateInto(int flush);
    std::vector<uint8_t> out_;
    std::vector<Entry> entries_;
    struct Stream;
    std::unique_ptr<Stream> z_;   // the entry being written
};

class Reader {
public:
    Reader();
    ~Reader();
    bool open(std::span<const uint8_t> file, std::string &error);
    bool has(const std::string &name);
    // False when the entry is missing, damaged or would inflate beyond maxBytes.
    bool read(const std::string &name, std::string &out, size_t maxBytes, std::string &error);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace grid::office::zip
