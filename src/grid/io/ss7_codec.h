#pragma once
// Internal: byte-level encoding of the workbook file's records. Varints are
// LEB128; signed numbers are zigzag-encoded varints; doubles are 8 bytes
// little-endian; strings and byte runs carry a varint length.
//
// The record writers are templates over the writer, so that the same code
// both writes a record and counts its bytes (ByteCounter): a sheet's length
// is counted first, and its records can then leave the buffer as they are
// written.

#include "grid/core/variant.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace grid::io {

// Variant type tags.
enum : uint8_t { VNull, VBool, VInt, VDouble, VString, VDate, VFont, VPicture };

template <class W>
void writeVariant(W &w, const Variant &v);

// Where a streaming writer's full buffers go. `put` takes the buffer's bytes
// and leaves it empty; a sink may hand back another buffer in its place.
class BodySink {
public:
    virtual ~BodySink() = default;
    virtual void put(std::string &bytes) = 0;
};

class ByteWriter {
public:
    std::string buf;
    BodySink *sink = nullptr;   // none: the buffer keeps everything
    static constexpr size_t kFlushAt = size_t(256) << 10;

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
    void variant(const Variant &v) { writeVariant(*this, v); }

    // A record: kind, then a five-byte length patched when it ends.
    size_t begin(uint32_t kind)
    {
        varint(kind);
        size_t at = buf.size();
        buf.append(5, '\0');
        return at;
    }
    void end(size_t at) { putLength(at, buf.size() - at - 5); }
    // A record whose length is known at its start: nothing in it is patched
    // later, so the buffer may be handed on before it ends.
    void beginSized(uint32_t kind, uint64_t len)
    {
        varint(kind);
        buf.append(5, '\0');
        putLength(buf.size() - 5, len);
    }
    // Between records: hands a full buffer on to the sink.
    void flushPoint()
    {
        if (sink && buf.size() >= kFlushAt)
            flush();
    }
    void flush()
    {
        if (sink && !buf.empty())
            sink->put(buf);
    }

private:
    void putLength(size_t at, uint64_t len)
    {
        for (int i = 0; i < 5; ++i) {
            uint8_t b = uint8_t(len & 0x7F);
            len >>= 7;
            if (i < 4)
                b |= 0x80;
            buf[at + size_t(i)] = char(b);
        }
    }
};

// Counts the bytes that a ByteWriter would write.
class ByteCounter {
public:
    uint64_t size = 0;

    void byte(uint8_t) { ++size; }
    void varint(uint64_t v)
    {
        do {
            ++size;
            v >>= 7;
        } while (v);
    }
    void zigzag(int64_t v) { varint((uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
    void f64(double) { size += 8; }
    void str(std::string_view s)
    {
        varint(s.size());
        size += s.size();
    }
    void variant(const Variant &v) { writeVariant(*this, v); }
    size_t begin(uint32_t kind)
    {
        varint(kind);
        size += 5;
        return 0;
    }
    void end(size_t) {}
    void flushPoint() {}
};

template <class W>
void writeVariant(W &w, const Variant &v)
{
    switch (v.type()) {
    case Variant::Type::Null: w.byte(VNull); break;
    case Variant::Type::Bool:
        w.byte(VBool);
        w.byte(v.toBool() ? 1 : 0);
        break;
    case Variant::Type::Int:
        w.byte(VInt);
        w.zigzag(v.toInt());
        break;
    case Variant::Type::Double:
        w.byte(VDouble);
        w.f64(v.toDouble());
        break;
    case Variant::Type::String:
        w.byte(VString);
        w.str(v.toString());
        break;
    case Variant::Type::Date:
        w.byte(VDate);
        w.f64(v.toDate().serial);
        break;
    case Variant::Type::Font: {
        FontSpec f = v.toFont();
        w.byte(VFont);
        w.str(f.name);
        w.f64(f.size);
        w.byte(uint8_t((f.bold ? 1 : 0) | (f.italic ? 2 : 0) | (f.underline ? 4 : 0) | (f.strikeOut ? 8 : 0)));
        w.varint(f.color);
        break;
    }
    case Variant::Type::Picture: {
        Picture p = v.toPicture();
        w.byte(VPicture);
        w.str(std::string_view(reinterpret_cast<const char *>(p.bytes.data()), p.bytes.size()));
        break;
    }
    }
}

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
