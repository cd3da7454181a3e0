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
    void add(std::string_view name, std::string_view data);
    std::vector<uint8_t> finish();

private:
    struct Entry {
        std::string name;
        uint32_t crc, csize, usize, offset;
    };
    std::vector<uint8_t> out_;
    std::vector<Entry> entries_;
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
