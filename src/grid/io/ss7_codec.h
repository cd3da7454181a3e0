#pragma once
// Internal: byte-level encoding of the workbook file's records. Varints are
// LEB128; signed numbers are zigzag-encoded varints; doubles are 8 bytes
// little-endian; strings and byte runs carry a varint length.

#include "grid/core/variant.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace grid::io {

class ByteWriter {
public:
    std::string buf;

    void byte(uint8_t b) { buf.push_back(char(b)); }
    void varint(uint64_t v)
    {
        while (v >= 0x80) {
            buf.push_back(char(uint8_t(v) | 0x80));
            v >>= 7;
        }
        buf.push_back(char(v));
    }
    void zigzag(int64_t v) { varint((uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
    void f64(double d)
    {
        char b[8];
        std::memcpy(b, &d, 8);
        buf.append(b, 8);
    }
    void str(std::string_view s)
    {
        varint(s.size());
        buf.append(s.data(), s.size());
    }
    void variant(const Variant &v);

    // A record: kind, then a five-byte length patched when it ends.
    size_t begin(uint32_t kind)
    {
        varint(kind);
        size_t at = buf.size();
        buf.append(5, '\0');
        return at;
    }
    void end(size_t at)
    {
        uint64_t len = buf.size() - at - 5;
        for (int i = 0; i < 5; ++i) {
            uint8_t b = uint8_t(len & 0x7F);
            len >>= 7;
            if (i < 4)
                b |= 0x80;
            buf[at + size_t(i)] = char(b);
        }
    }
};

class ByteReader {
public:
    ByteReader(const uint8_t *p, const uint8_t *end, size_t base = 0) : p_(p), begin_(p), end_(end), base_(base) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return p_ >= end_; }
    size_t left() const { return size_t(end_ - p_); }
    size_t offset() const { return base_ + size_t(p_ - begin_); }
    const uint8_t *pos() const { return p_; }
    void fail() { ok_ = false, p_ = end_; }

    uint8_t byte()
    {
        if (p_ >= end_)
            return fail(), 0;
        return *p_++;
    }
    uint64_t varint()
    {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (p_ >= end_)
                return fail(), 0;
            uint8_t b = *p_++;
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
        fail();
        return 0;
    }
    // A varint that must fit below `limit`.
    uint64_t bounded(uint64_t limit)
    {
        uint64_t v = varint();
        if (v >= limit)
            fail();
        return ok_ ? v : 0;
    }
    int64_t zigzag()
    {
        uint64_t v = varint();
        return int64_t(v >> 1) ^ -int64_t(v & 1);
    }
    double f64()
    {
        if (left() < 8)
            return fail(), 0.0;
        double d;
        std::memcpy(&d, p_, 8);
        p_ += 8;
        return d;
    }
    std::string_view bytes()
    {
        uint64_t n = varint();
        if (!ok_ || n > left())
            return fail(), std::string_view();
        std::string_view s(reinterpret_cast<const char *>(p_), size_t(n));
        p_ += n;
        return s;
    }
    std::string str() { return std::string(bytes()); }
    Variant variant();
    // A sub-reader over the next `n` bytes.
    ByteReader sub(size_t n)
    {
        if (n > left()) {
            fail();
            return ByteReader(end_, end_, offset());
        }
        ByteReader r(p_, p_ + n, offset());
        p_ += n;
        return r;
    }

private:
    const uint8_t *p_;
    const uint8_t *begin_;
    const uint8_t *end_;
    size_t base_;
    bool ok_ = true;
};

} // namespace grid::io
