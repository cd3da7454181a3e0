/*
 * Streams the workbook body through zlib in both directions. On save, DeflateSink keeps the size,
 * CRC-32 and Adler-32 of each filled buffer itself. It deflates the buffer inline, or on two
 * worker threads when more than one core is present, and emits the blocks in buffer order between
 * a hand-written zlib header and tail; finish must be called to close the stream. On load,
 * InflatedBody inflates the compressed input inline, or on a worker that keeps up to three pieces
 * ahead, and checks size and checksum at the end. RecordStream buffers what a BodySource yields so
 * that records can be read whole.
 */
#include "grid/io/ss7_stream.h"

#include <algorithm>
#include <cstring>

namespace grid::io {

namespace {

// 256 KiB: the size of an inflated piece, of each read from the compressed input and of the first
// growth step of the record buffer.
constexpr size_t kPiece = size_t(256) << 10;
constexpr size_t kZlibMax = size_t(1) << 30;   // zlib counts in 32 bits

// Feeds a buffer of any length to crc32 in slices of at most kZlibMax bytes, because one zlib call
// takes only a 32-bit length; 3 GiB goes in as three calls of 1 GiB.
uint32_t crcUpdate(uint32_t crc, const uint8_t *p, size_t n)
{
    uLong c = crc;
    while (n > 0) {
        const uInt chunk = uInt(std::min(n, kZlibMax));
        c = crc32(c, p, chunk);
        p += chunk;
        n -= chunk;
    }
    return uint32_t(c);
}

} // namespace

// --- saving -------------------------------------------------------------------------

namespace {

// put blocks while this many buffers are queued, so memory stays bounded by the buffers in flight.
constexpr size_t kWaitingMax = 2;       // full buffers queued for the deflating threads
constexpr size_t kPiecesAhead = 3;      // inflated pieces made ahead of the reader

// hardware_concurrency returns 0 when it cannot tell, which counts as one core here.
bool twoCores() { return std::thread::hardware_concurrency() > 1; }

} // namespace

DeflateSink::Deflater::~Deflater()
{
    // The started flag keeps deflateEnd from running on a stream that deflateInit2 never set up.
    if (started)
        deflateEnd(&zs);
}

DeflateSink::DeflateSink(Output out) : out_(std::move(out))
{
    crc_ = uint32_t(crc32(0L, Z_NULL, 0));
    adler_ = uint32_t(adler32(0L, Z_NULL, 0));
    // The zlib header of a stream deflated at the fastest level with a
    // window of 32 KiB.
    static constexpr uint8_t kZlibHeader[2] = {0x78, 0x01};
    // The header goes through emit, so it counts in compressedSize_ like every later block.
    emit(kZlibHeader);
}

// Joins the workers but writes no tail; only finish completes the stream.
DeflateSink::~DeflateSink() { stopWorkers(); }

// Once ok_ is false nothing more is written. compressedSize_ grows before the output is tried, so
// it also counts the bytes of a failed write.
bool DeflateSink::emit(std::span<const uint8_t> bytes)
{
    if (!ok_ || bytes.empty())
        return ok_;
    compressedSize_ += bytes.size();
    try {
        if (!out_(bytes))
            ok_ = false;
    } catch (...) {
        // The output could not take the bytes (out of memory): the save fails.
        ok_ = false;
    }
    return ok_;
}

// Window bits of -15 give raw deflate with no header or trailer of its own, so pieces can be
// joined into one stream. The stream is reset rather than rebuilt after its first use.
bool DeflateSink::deflatePiece(Deflater &d, const std::string &bytes)
{
    if (!d.started) {
        if (deflateInit2(&d.zs, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        d.started = true;
    } else if (deflateReset(&d.zs) != Z_OK) {
        return false;
    }
    try {
        // Starts from deflateBound plus room for the sync-flush marker, keeping a larger buffer
        // left from an earlier piece.
        d.out.resize(std::max<size_t>(d.out.size(), deflateBound(&d.zs, uLong(std::min(bytes.size(), kZlibMax))) + 16));
    } catch (...) {
        return false;
    }
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
    size_t left = bytes.size();
    size_t have = 0;
    // Each slice ends with a flush to a byte boundary, so that what follows
    // (the next buffer's blocks, deflated elsewhere) can be joined on.
    do {
        const uInt slice = uInt(std::min(left, kZlibMax));
        d.zs.next_in = const_cast<Bytef *>(p);
        d.zs.avail_in = slice;
        for (;;) {
            // Output that outgrows the bound doubles the buffer instead of failing.
            if (have == d.out.size()) {
                try {
                    d.out.resize(d.out.size() * 2);
                } catch (...) {
                    return false;
                }
            }
            d.zs.next_out = d.out.data() + have;
            d.zs.avail_out = uInt(std::min(d.out.size() - have, kZlibMax));
            const uInt room = d.zs.avail_out;
            const int rc = deflate(&d.zs, Z_SYNC_FLUSH);
            have += room - d.zs.avail_out;
            // Z_BUF_ERROR with no output means zlib could make no progress; stopping here keeps
            // the loop from spinning.
            if (rc == Z_STREAM_ERROR || (rc == Z_BUF_ERROR && room == d.zs.avail_out))
                return false;
            // With room left over, the flush is complete.
            if (d.zs.avail_out != 0)
                break;
        }
        p += slice;
        left -= slice;
    } while (left > 0);
    // Trims to the bytes produced, so emit sends exactly the compressed blocks.
    d.out.resize(have);
    return true;
}

// Takes the caller's filled buffer and leaves it empty with its capacity kept, so the caller can
// go on filling it. Nothing is accepted after finish.
void DeflateSink::put(std::string &bytes)
{
    if (bytes.empty() || finished_)
        return;
    // The sums are taken here, so that the deflating threads have only the
    // compression to do.
    bodySize_ += bytes.size();
    crc_ = crcUpdate(crc_, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    for (size_t at = 0; at < bytes.size(); at += kZlibMax)
        adler_ = uint32_t(adler32(adler_, reinterpret_cast<const Bytef *>(bytes.data()) + at,
                                  uInt(std::min(bytes.size() - at, kZlibMax))));
    // The first call chooses the mode: two deflaters, each with a thread, on more than one core;
    // otherwise one deflater used inline.
    if (deflaters_.empty()) {
        const int threads = twoCores() ? 2 : 0;
        for (int i = 0; i < std::max(threads, 1); ++i)
            deflaters_.push_back(std::make_unique<Deflater>());
        for (int i = 0; i < threads; ++i)
            workers_.emplace_back([this, d = deflaters_[size_t(i)].get()] { work(*d); });
    }
    if (workers_.empty()) {
        Deflater &d = *deflaters_.front();
        // A failure sets ok_ before the emit, so that emit writes nothing.
        if (ok_ && !deflatePiece(d, bytes))
            ok_ = false;
        emit(d.out);
        bytes.clear();
        return;
    }
    // The capacity is read before the move, so the buffer handed back can reserve the same size.
    const size_t room = bytes.capacity();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.size() < kWaitingMax; });
    // The sequence number lets the workers emit their results in the order the buffers arrived.
    waiting_.push_back({nextSeq_++, std::move(bytes)});
    if (!spare_.empty()) {
        bytes = std::move(spare_.back());
        spare_.pop_back();
    } else {
        bytes = std::string();
    }
    lock.unlock();
    changed_.notify_all();
    bytes.clear();
    bytes.reserve(room);
}

// Each worker takes the oldest job and deflates it without the lock. It then waits until every
// earlier job has been emitted before emitting its own. It returns only when closing_ is set and
// the queue is empty, so stopWorkers still drains queued jobs.
void DeflateSink::work(Deflater &d)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !waiting_.empty() || closing_; });
        if (waiting_.empty())
            return;
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        // Frees a queue slot for a put waiting on kWaitingMax.
        changed_.notify_all();
        // After a failure the job is not deflated but still takes its turn, so nextOut_ keeps
        // advancing and no thread waits forever.
        const bool made = ok_ && deflatePiece(d, job.bytes);
        lock.lock();
        // The blocks go out in the order of the buffers.
        changed_.wait(lock, [&] { return nextOut_ == job.seq; });
        lock.unlock();
        if (!made)
            ok_ = false;
        // Only the thread whose sequence matches nextOut_ gets here, so out_ is called by one
        // thread at a time.
        emit(d.out);
        job.bytes.clear();
        lock.lock();
        ++nextOut_;
        // The emptied buffer goes to spare_ for put to hand back to the caller.
        spare_.push_back(std::move(job.bytes));
        changed_.notify_all();
    }
}

void DeflateSink::stopWorkers()
{
    if (workers_.empty())
        return;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    for (std::thread &t : workers_)
        t.join();
    workers_.clear();
}

// Joins the workers first so every queued buffer has been emitted, then writes the tail once; a
// second call only returns the state.
bool DeflateSink::finish()
{
    stopWorkers();
    if (finished_)
        return ok_;
    finished_ = true;
    // A final empty block with fixed codes, then the Adler-32 sum, big-endian.
    const uint8_t tail[6] = {0x03, 0x00, uint8_t(adler_ >> 24), uint8_t(adler_ >> 16), uint8_t(adler_ >> 8),
                             uint8_t(adler_)};
    // Every piece ended with a sync flush, so the stream is byte-aligned here and the tail can
    // simply be appended.
    emit(tail);
    return ok_;
}

// --- loading ------------------------------------------------------------------------

void BodySource::fail(std::string what, size_t at)
{
    // The first error wins, so the message and offset point at the earliest fault.
    if (error_.empty()) {
        error_ = std::move(what);
        errorAt_ = at;
    }
}

// Reads and discards until the source yields nothing, whether at its end or after an error.
void BodySource::drain()
{
    std::vector<uint8_t> scratch(kPiece);
    while (read(scratch.data(), scratch.size()) > 0) {
    }
}

size_t MemoryBody::read(uint8_t *dst, size_t n)
{
    n = std::min(n, body_.size());
    if (n > 0)
        std::memcpy(dst, body_.data(), n);
    body_ = body_.subspan(n);
    return n;
}

// The worker starts only when the compressed input is more than one piece and two cores are
// present. Otherwise read inflates inline.
InflatedBody::InflatedBody(Input input, uint64_t compressedSize, uint64_t bodySize, uint32_t crc,
                           size_t headerSize)
    : input_(std::move(input)), in_(size_t(std::min<uint64_t>(compressedSize, kPiece))),
      compressedLeft_(compressedSize), bodySize_(bodySize), expectedCrc_(crc), headerSize_(headerSize)
{
    started_ = inflateInit(&zs_) == Z_OK;
    crc_ = uint32_t(crc32(0L, Z_NULL, 0));
    if (!started_)
        fail("cannot start decompression", 0);
    else if (compressedSize > kPiece && twoCores())
        worker_ = std::thread([this] { work(); });
}

InflatedBody::~InflatedBody()
{
    // The worker looks at stopping_ only between pieces, so the join may wait for the piece in
    // progress.
    if (worker_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }
    if (started_)
        inflateEnd(&zs_);
}

// Records a fault from the inflating side, possibly the worker; read and readAhead copy it into
// the source error with fail.
void InflatedBody::fault(std::string what, size_t at)
{
    if (fault_.empty()) {
        fault_ = std::move(what);
        faultAt_ = at;
    }
}

// Inflates until at least one byte is produced or the stream ends, refilling in_ from input_ when
// it runs dry. It returns 0 at the end and on any fault, including one recorded earlier.
size_t InflatedBody::inflateInto(uint8_t *dst, size_t n)
{
    if (done_ || !fault_.empty() || n == 0)
        return 0;
    zs_.next_out = dst;
    zs_.avail_out = uInt(std::min(n, kZlibMax));
    const uInt room = zs_.avail_out;
    while (zs_.avail_out == room) {
        if (zs_.avail_in == 0 && compressedLeft_ > 0) {
            const long got = input_(in_.data(), size_t(std::min<uint64_t>(in_.size(), compressedLeft_)));
            if (got < 0) {
                // Adding headerSize_ to total_in turns the body position into a file offset.
                fault("cannot read the file", headerSize_ + size_t(zs_.total_in));
                return 0;
            }
            // A file that shrank while it was read ends the input early.
            compressedLeft_ = got == 0 ? 0 : compressedLeft_ - uint64_t(got);
            zs_.next_in = in_.data();
            zs_.avail_in = uInt(got);
        }
        // With no input left and the stream unfinished, inflate returns Z_BUF_ERROR, which is
        // reported as a damaged body.
        const int rc = inflate(&zs_, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            done_ = true;
            break;
        }
        if (rc != Z_OK) {
            fault("the compressed body is damaged", headerSize_ + size_t(zs_.total_in));
            return 0;
        }
    }
    const size_t got = room - zs_.avail_out;
    produced_ += got;
    crc_ = crcUpdate(crc_, dst, got);
    // Output beyond the declared size faults at once. Offset 16 is the body size field in the
    // header, and 12 is the CRC field.
    if (produced_ > bodySize_)
        fault("the body size does not match", 16);
    else if (done_)
        finishBody();
    // Bytes produced by a call that faulted are not handed on.
    return fault_.empty() ? got : 0;
}

void InflatedBody::finishBody()
{
    // The stream end must match the declared size, use up every compressed byte and leave nothing
    // unread in in_. The CRC is compared only when the sizes agree.
    if (produced_ != bodySize_ || compressedLeft_ != 0 || zs_.avail_in != 0)
        fault("the body size does not match", 16);
    else if (crc_ != expectedCrc_)
        fault("checksum mismatch", 12);
}

// Inflates one kPiece at a time into a reused buffer while fewer than kPiecesAhead are ready. A
// result of 0, at the end or on a fault, sets ended_ and ends the thread.
void InflatedBody::work()
{
    for (;;) {
        std::vector<uint8_t> bytes;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return ready_.size() < kPiecesAhead || stopping_; });
            if (stopping_)
                return;
            if (!spare_.empty()) {
                bytes = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        size_t got = 0;
        // An allocation failure for the piece becomes a fault instead of escaping the thread.
        try {
            bytes.resize(kPiece);
            got = inflateInto(bytes.data(), bytes.size());
        } catch (...) {
            fault("out of memory", headerSize_ + size_t(zs_.total_in));
        }
        bytes.resize(got);
        {
            std::lock_guard lock(mutex_);
            if (got > 0)
                ready_.push_back({std::move(bytes), 0});
            else
                ended_ = true;
        }
        changed_.notify_all();
        if (got == 0)
            return;
    }
}

size_t InflatedBody::readAhead(uint8_t *dst, size_t n)
{
    size_t done = 0;
    while (done < n) {
        if (current_.used == current_.bytes.size()) {
            std::unique_lock lock(mutex_);
            if (!current_.bytes.empty())
                spare_.push_back(std::move(current_.bytes));
            current_ = {};
            // Hand over what is here before waiting for more.
            if (ready_.empty() && done > 0)
                break;
            changed_.wait(lock, [this] { return !ready_.empty() || ended_; });
            if (ready_.empty()) {
                // The thread has finished: its fault, if any, is the body's.
                lock.unlock();
                // Joining first makes the worker's writes to fault_ visible. After the join, read
                // takes the inline path, where ended_ is set and it returns 0.
                worker_.join();
                if (!fault_.empty())
                    fail(fault_, faultAt_);
                break;
            }
            current_ = std::move(ready_.front());
            ready_.pop_front();
            lock.unlock();
            changed_.notify_all();
        }
        // Copies as much of the current piece as fits; a read can span several pieces.
        const size_t take = std::min(n - done, current_.bytes.size() - current_.used);
        std::memcpy(dst + done, current_.bytes.data() + current_.used, take);
        current_.used += take;
        done += take;
    }
    return done;
}

size_t InflatedBody::read(uint8_t *dst, size_t n)
{
    if (!error().empty() || n == 0)
        return 0;
    if (worker_.joinable())
        return readAhead(dst, n);
    if (!started_ || ended_)
        return 0;
    const size_t got = inflateInto(dst, n);
    if (!fault_.empty())
        fail(fault_, faultAt_);
    return got;
}

// Makes n unread bytes available, unless the source ends first, and returns how many there are.
// When the buffer is full, read bytes are dropped and base_ grows by their count. For example,
// with 256 KiB full, pos_ at 200 KiB and 100 KiB needed, 56 KiB move to the front and up to 200
// KiB more are read. An empty or fully unread buffer grows to kPiece or double its size.
size_t RecordStream::fill(size_t n)
{
    while (end_ - pos_ < n && !ended_) {
        if (end_ == buf_.size()) {
            // Full: drop what was read, then grow for a record larger than
            // the buffer.
            if (pos_ > 0) {
                std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
                base_ += pos_;
                end_ -= pos_;
                pos_ = 0;
            }
            if (end_ == buf_.size())
                buf_.resize(std::max(kPiece, buf_.size() * 2));
        }
        const size_t got = source_.read(buf_.data() + end_, buf_.size() - end_);
        // A read of 0, at the end or on an error, stops all further reads.
        ended_ = got == 0;
        end_ += got;
    }
    return end_ - pos_;
}

} // namespace grid::io
