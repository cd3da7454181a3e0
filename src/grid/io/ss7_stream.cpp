#include "grid/io/ss7_stream.h"

#include <algorithm>
#include <cstring>

namespace grid::io {

namespace {

constexpr size_t kPiece = size_t(256) << 10;
constexpr size_t kZlibMax = size_t(1) << 30;   // zlib counts in 32 bits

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

constexpr size_t kWaitingMax = 2;       // full buffers queued for the compressing thread
constexpr size_t kPiecesAhead = 3;      // inflated pieces made ahead of the reader

bool twoCores() { return std::thread::hardware_concurrency() > 1; }

} // namespace

DeflateSink::DeflateSink(Output out) : out_(std::move(out)), chunk_(kPiece)
{
    ok_ = deflateInit(&zs_, Z_BEST_SPEED) == Z_OK;
    crc_ = uint32_t(crc32(0L, Z_NULL, 0));
}

DeflateSink::~DeflateSink()
{
    stopWorker();
    deflateEnd(&zs_);
}

void DeflateSink::put(std::string &bytes)
{
    if (bytes.empty())
        return;
    // The sum is taken here, so that the compressing thread has only the
    // compression to do.
    bodySize_ += bytes.size();
    crc_ = crcUpdate(crc_, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    if (!worker_.joinable() && !closing_ && twoCores())
        worker_ = std::thread([this] { work(); });
    if (!worker_.joinable()) {
        compress(bytes);
        bytes.clear();
        return;
    }
    const size_t room = bytes.capacity();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.size() < kWaitingMax; });
    waiting_.push_back(std::move(bytes));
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

void DeflateSink::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !waiting_.empty() || closing_; });
        if (waiting_.empty())
            return;
        std::string bytes = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        changed_.notify_all();
        compress(bytes);
        bytes.clear();
        lock.lock();
        spare_.push_back(std::move(bytes));
    }
}

void DeflateSink::stopWorker()
{
    if (!worker_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void DeflateSink::compress(const std::string &bytes)
{
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
    size_t n = bytes.size();
    try {
        while (ok_ && n > 0) {
            const uInt piece = uInt(std::min(n, kZlibMax));
            zs_.next_in = const_cast<Bytef *>(p);
            zs_.avail_in = piece;
            run(Z_NO_FLUSH);
            p += piece;
            n -= piece;
        }
    } catch (...) {
        // The output could not take the bytes (out of memory): the save fails.
        ok_ = false;
    }
}

bool DeflateSink::finish()
{
    stopWorker();
    closing_ = true;   // a later put compresses in place
    if (ok_) {
        zs_.next_in = nullptr;
        zs_.avail_in = 0;
        run(Z_FINISH);
    }
    return ok_;
}

bool DeflateSink::run(int flush)
{
    for (;;) {
        zs_.next_out = chunk_.data();
        zs_.avail_out = uInt(chunk_.size());
        const int rc = deflate(&zs_, flush);
        const size_t have = chunk_.size() - zs_.avail_out;
        if (rc == Z_STREAM_ERROR || (rc == Z_BUF_ERROR && have == 0))
            return ok_ = false;
        compressedSize_ += have;
        if (have > 0 && !out_({chunk_.data(), have}))
            return ok_ = false;
        // Without finishing, deflate has taken all input once it leaves
        // output room unused.
        if (flush == Z_FINISH ? rc == Z_STREAM_END : zs_.avail_out != 0)
            return true;
    }
}

// --- loading ------------------------------------------------------------------------

void BodySource::fail(std::string what, size_t at)
{
    if (error_.empty()) {
        error_ = std::move(what);
        errorAt_ = at;
    }
}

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

void InflatedBody::fault(std::string what, size_t at)
{
    if (fault_.empty()) {
        fault_ = std::move(what);
        faultAt_ = at;
    }
}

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
                fault("cannot read the file", headerSize_ + size_t(zs_.total_in));
                return 0;
            }
            // A file that shrank while it was read ends the input early.
            compressedLeft_ = got == 0 ? 0 : compressedLeft_ - uint64_t(got);
            zs_.next_in = in_.data();
            zs_.avail_in = uInt(got);
        }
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
    if (produced_ > bodySize_)
        fault("the body size does not match", 16);
    else if (done_)
        finishBody();
    return fault_.empty() ? got : 0;
}

void InflatedBody::finishBody()
{
    if (produced_ != bodySize_ || compressedLeft_ != 0 || zs_.avail_in != 0)
        fault("the body size does not match", 16);
    else if (crc_ != expectedCrc_)
        fault("checksum mismatch", 12);
}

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
        ended_ = got == 0;
        end_ += got;
    }
    return end_ - pos_;
}

} // namespace grid::io
