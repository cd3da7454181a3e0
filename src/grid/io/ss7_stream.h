#pragma once
// Internal: the compressed body of the workbook file as a stream. A save
// deflates the records as they are written and sums them on the way; a load
// inflates the body a piece at a time and hands out one record after another,
// so that neither holds the whole body.

#include "grid/io/ss7_codec.h"

#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace grid::io {

// Deflates what it is given, counts it and sums its CRC-32; the compressed
// bytes go to `out` in pieces, in order. `out` returns false when it cannot
// take them.
//
// Each buffer handed to `put` is deflated as a run of blocks of its own,
// ended by a flush to a byte boundary, so that the buffers can be deflated
// side by side and their blocks still join into one zlib stream (a final
// empty block and the Adler-32 sum end it). On a machine with more than one
// core two threads do the deflating once the first full buffer arrives,
// while the records of the next buffers are encoded; at most two buffers
// wait for them. `out` is then called on those threads, one call at a time.
class DeflateSink : public BodySink {
public:
    using Output = std::function<bool(std::span<const uint8_t>)>;
    explicit DeflateSink(Output out);
    ~DeflateSink() override;
    DeflateSink(const DeflateSink &) = delete;
    DeflateSink &operator=(const DeflateSink &) = delete;

    void put(std::string &bytes) override;
    // Ends the stream; false when compressing or writing failed at any point.
    bool finish();

    // Valid after finish().
    uint32_t crc() const { return crc_; }
    uint64_t bodySize() const { return bodySize_; }
    uint64_t compressedSize() const { return compressedSize_; }

private:
    // A deflater with the output of the buffer it deflated last.
    struct Deflater {
        z_stream zs{};
        bool started = false;
        std::vector<uint8_t> out;
        ~Deflater();
    };
    struct Job {
        uint64_t seq = 0;
        std::string bytes;
    };

    bool deflatePiece(Deflater &d, const std::string &bytes);
    bool emit(std::span<const uint8_t> bytes);
    void work(Deflater &d);
    void stopWorkers();

    Output out_;
    std::atomic<bool> ok_{true};
    uint32_t crc_ = 0;
    uint32_t adler_ = 1;
    uint64_t bodySize_ = 0;
    uint64_t compressedSize_ = 0;
    bool finished_ = false;

    // The deflating threads and what waits for them.
    std::vector<std::unique_ptr<Deflater>> deflaters_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> waiting_;
    std::vector<std::string> spare_;
    uint64_t nextSeq_ = 0;   // of the next buffer put
    uint64_t nextOut_ = 0;   // of the next buffer whose blocks go out
    bool closing_ = false;
};

// The bytes of a record body, a piece at a time.
class BodySource {
public:
    virtual ~BodySource() = default;
    // Up to `n` bytes into `dst`; 0 at the end of the body or after a fault.
    virtual size_t read(uint8_t *dst, size_t n) = 0;
    // Reads what is left, so that a fault of the body itself shows.
    void drain();
    // Empty unless the body is damaged (or its file could not be read).
    const std::string &error() const { return error_; }
    size_t errorOffset() const { return errorAt_; }

protected:
    void fail(std::string what, size_t at);

private:
    std::string error_;
    size_t errorAt_ = 0;
};

// An uncompressed body in memory.
class MemoryBody : public BodySource {
public:
    explicit MemoryBody(std::span<const uint8_t> body) : body_(body) {}
    size_t read(uint8_t *dst, size_t n) override;

private:
    std::span<const uint8_t> body_;
};

// A compressed body of `compressedSize` bytes that should inflate to
// `bodySize` bytes with the CRC-32 `crc`; `input` gives the compressed bytes
// (it returns 0 at their end, -1 when they cannot be read). The size, the
// checksum and the end of the compressed stream are checked when the body
// ends, and a mismatch is a fault.
//
// A body of more than one piece is inflated ahead on a thread of its own when
// the machine has more than one core, at most three pieces ahead; `input` is
// then called on that thread only.
class InflatedBody : public BodySource {
public:
    using Input = std::function<long(uint8_t *dst, size_t n)>;
    InflatedBody(Input input, uint64_t compressedSize, uint64_t bodySize, uint32_t crc, size_t headerSize);
    ~InflatedBody() override;
    InflatedBody(const InflatedBody &) = delete;
    InflatedBody &operator=(const InflatedBody &) = delete;

    size_t read(uint8_t *dst, size_t n) override;

private:
    // Inflates up to `n` bytes into `dst`: what it produced, 0 at the end or
    // on a fault, which it keeps in fault_ / faultAt_.
    size_t inflateInto(uint8_t *dst, size_t n);
    void finishBody();
    void fault(std::string what, size_t at);
    void work();
    size_t readAhead(uint8_t *dst, size_t n);

    Input input_;
    z_stream zs_{};
    std::vector<uint8_t> in_;
    uint64_t compressedLeft_;
    uint64_t bodySize_;
    uint32_t expectedCrc_;
    size_t headerSize_;
    uint32_t crc_ = 0;
    uint64_t produced_ = 0;
    bool started_ = false;
    bool done_ = false;
    std::string fault_;
    size_t faultAt_ = 0;

    // The inflating thread and the pieces it has made.
    struct Piece {
        std::vector<uint8_t> bytes;
        size_t used = 0;
    };
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> ready_;
    std::vector<std::vector<uint8_t>> spare_;
    Piece current_;
    bool ended_ = false;     // the thread made its last piece
    bool stopping_ = false;  // the reader went away
};

// Whole records from a body source: makes the next `n` bytes available in
// one piece, reading more as needed. The buffer grows only to the largest
// record, and only as its bytes actually arrive.
class RecordStream {
public:
    explicit RecordStream(BodySource &source) : source_(source) {}

    // Bytes available from the current position: at least `n`, unless the
    // body ends before.
    size_t fill(size_t n);
    // A reader over the next `n` available bytes, offsets counted in the body.
    ByteReader reader(size_t n) const { return ByteReader(buf_.data() + pos_, buf_.data() + pos_ + n, offset()); }
    void skip(size_t n) { pos_ += n; }
    size_t offset() const { return size_t(base_ + pos_); }

private:
    BodySource &source_;
    std::vector<uint8_t> buf_;
    size_t pos_ = 0;     // next unread byte in buf_
    size_t end_ = 0;     // end of the bytes read into buf_
    uint64_t base_ = 0;  // body offset of buf_[0]
    bool ended_ = false;
};

} // namespace grid::io
