#include "grid/io/office/zip_io.h"

#include <algorithm>

#include <minizip/unzip.h>
#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#endif
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace grid::office::zip {

namespace {

void put16(std::vector<uint8_t> &o, uint16_t v)
{
    o.push_back(uint8_t(v));
    o.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t> &o, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        o.push_back(uint8_t(v >> (8 * i)));
}

std::atomic<HelperThreads> helperMode{HelperThreads::Auto};

constexpr uint16_t kDosTime = 0;
constexpr uint16_t kDosDate = (2020 - 1980) << 9 | 1 << 5 | 1;

} // namespace

void setHelperThreads(HelperThreads mode) { helperMode = mode; }

bool useHelperThread()
{
    const HelperThreads mode = helperMode.load();
    if (mode != HelperThreads::Auto)
        return mode == HelperThreads::Always;
    return std::thread::hardware_concurrency() > 1;
}

struct Writer::Stream {
    z_stream z{};
    size_t header = 0;   // where the entry's local header starts
};

// The thread that deflates the pieces handed over with put(): one piece at a
// time, while the caller fills the next.
struct Writer::Helper {
    std::thread thread;
    std::mutex m;
    std::condition_variable cv;
    std::string piece;   // being deflated while busy; afterwards the buffer to hand back
    bool busy = false, stop = false;
    std::exception_ptr failure;   // of the deflating (out of memory), raised to the caller

    void wait()
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return !busy; });
    }
};

Writer::Writer() = default;

Writer::~Writer()
{
    if (helper_) {
        {
            std::lock_guard lock(helper_->m);
            helper_->stop = true;
        }
        helper_->cv.notify_all();
        helper_->thread.join();
    }
    if (z_)
        deflateEnd(&z_->z);
}

void Writer::sync()
{
    if (!helper_)
        return;
    helper_->wait();
    if (helper_->failure)
        std::rethrow_exception(std::exchange(helper_->failure, nullptr));
}

void Writer::put(std::string &piece)
{
    if (!helper_ && !noHelper_)
        noHelper_ = !useHelperThread();   // decided once per package
    if (!helper_ && !noHelper_) {
        helper_ = std::make_unique<Helper>();
        Helper &h = *helper_;
        h.thread = std::thread([this, &h] {
            std::unique_lock lock(h.m);
            for (;;) {
                h.cv.wait(lock, [&] { return h.busy || h.stop; });
                if (!h.busy)
                    return;
                lock.unlock();
                try {
                    deflatePiece(h.piece, true);
                } catch (...) {
                    lock.lock();
                    h.failure = std::current_exception();
                    lock.unlock();
                }
                lock.lock();
                h.busy = false;
                h.cv.notify_all();
            }
        });
    }
    if (!helper_) {
        write(piece);
        piece.clear();
        return;
    }
    if (!z_ || piece.empty()) {
        piece.clear();
        return;
    }
    // The checksum here, while the helper deflates the piece before (the
    // entries are this thread's).
    sum(piece);
    sync();
    // The output grows here, so that its memory comes from this thread's
    // heap (where what earlier stages freed is reused), not the helper's.
    ensureRoom(piece.size());
    Helper &h = *helper_;
    {
        std::lock_guard lock(h.m);
        std::swap(h.piece, piece);
        h.busy = true;
    }
    h.cv.notify_all();
    piece.clear();
}

void Writer::add(std::string_view name, std::string_view data)
{
    begin(name);
    write(data);
    end();
}

void Writer::begin(std::string_view name)
{
    sync();
    if (z_)
        end();
    z_ = std::make_unique<Stream>();
    deflateInit2(&z_->z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    z_->header = out_.size();
    Entry e{std::string(name), uint32_t(crc32(0, nullptr, 0)), 0, 0, uint32_t(out_.size())};
    // The checksum and the sizes are filled in when the entry ends.
    put32(out_, 0x04034b50);
    put16(out_, 20);
    put16(out_, 0x0800);   // names in UTF-8
    put16(out_, 8);
    put16(out_, kDosTime);
    put16(out_, kDosDate);
    put32(out_, 0);
    put32(out_, 0);
    put32(out_, 0);
    put16(out_, uint16_t(e.name.size()));
    put16(out_, 0);
    out_.insert(out_.end(), e.name.begin(), e.name.end());
    entries_.push_back(std::move(e));
}

// Room at the end of the output for deflating `input` more bytes.
size_t Writer::ensureRoom(size_t input)
{
    const size_t used = out_.size();
    const size_t room = std::max<size_t>(size_t(1) << 16, deflateBound(&z_->z, uLong(input)) + 64);
    if (out_.capacity() < used + room)
        out_.reserve(std::max(out_.capacity() + out_.capacity() / 2, used + room));
    return room;
}

// Deflates what is pending straight into the end of the output.
void Writer::deflateInto(int flush)
{
    z_stream &z = z_->z;
    // Through a buffer of its own: the output grows by what deflate gives,
    // never zero-filled ahead for the worst case.
    ensureRoom(z.avail_in);
    uint8_t buf[size_t(1) << 16];
    for (;;) {
        z.next_out = buf;
        z.avail_out = uInt(sizeof buf);
        const int rc = deflate(&z, flush);
        out_.insert(out_.end(), buf, buf + (sizeof buf - z.avail_out));
        if (flush == Z_FINISH ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out > 0))
            break;
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            break;
    }
}

void Writer::write(std::string_view data)
{
    sync();
    deflatePiece(data);
}

void Writer::sum(std::string_view data)
{
    Entry &e = entries_.back();
    e.crc = uint32_t(crc32(e.crc, reinterpret_cast<const Bytef *>(data.data()), uInt(data.size())));
    e.usize += uint32_t(data.size());
}

void Writer::deflatePiece(std::string_view data, bool summed)
{
    if (!z_ || data.empty())
        return;
    if (!summed)
        sum(data);
    z_->z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z_->z.avail_in = uInt(data.size());
    deflateInto(Z_NO_FLUSH);
}

void Writer::end()
{
    sync();
    if (!z_)
        return;
    z_->z.avail_in = 0;
    deflateInto(Z_FINISH);
    Entry &e = entries_.back();
    e.csize = uint32_t(z_->z.total_out);
    deflateEnd(&z_->z);
    const size_t at = z_->header + 14;
    z_.reset();
    const uint32_t v[3] = {e.crc, e.csize, e.usize};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 4; ++i)
            out_[at + size_t(k) * 4 + size_t(i)] = uint8_t(v[k] >> (8 * i));
}

std::vector<uint8_t> Writer::finish()
{
    end();   // waits for the helper thread
    const uint32_t cdStart = uint32_t(out_.size());
    for (const Entry &e : entries_) {
        put32(out_, 0x02014b50);
        put16(out_, 20);
        put16(out_, 20);
        put16(out_, 0x0800);
        put16(out_, 8);
        put16(out_, kDosTime);
        put16(out_, kDosDate);
        put32(out_, e.crc);
        put32(out_, e.csize);
        put32(out_, e.usize);
        put16(out_, uint16_t(e.name.size()));
        put16(out_, 0);
        put16(out_, 0);
        put16(out_, 0);
        put16(out_, 0);
        put32(out_, 0);
        put32(out_, e.offset);
        out_.insert(out_.end(), e.name.begin(), e.name.end());
    }
    const uint32_t cdSize = uint32_t(out_.size()) - cdStart;
    put32(out_, 0x06054b50);
    put16(out_, 0);
    put16(out_, 0);
    put16(out_, uint16_t(entries_.size()));
    put16(out_, uint16_t(entries_.size()));
    put32(out_, cdSize);
    put32(out_, cdStart);
    put16(out_, 0);
    return std::move(out_);
}

// --- reader: minizip over a memory buffer -------------------------------------------

namespace {

struct Mem {
    std::span<const uint8_t> data;
    uint64_t pos = 0;
};

voidpf ZCALLBACK memOpen(voidpf opaque, const void *, int) { return opaque; }
uLong ZCALLBACK memRead(voidpf, voidpf stream, void *buf, uLong size)
{
    Mem *m = static_cast<Mem *>(stream);
    if (m->pos >= m->data.size())
        return 0;
    const uLong n = uLong(std::min<uint64_t>(size, m->data.size() - m->pos));
    std::memcpy(buf, m->data.data() + m->pos, n);
    m->pos += n;
    return n;
}
uLong ZCALLBACK memWrite(voidpf, voidpf, const void *, uLong) { return 0; }
ZPOS64_T ZCALLBACK memTell(voidpf, voidpf stream) { return static_cast<Mem *>(stream)->pos; }
long ZCALLBACK memSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    Mem *m = static_cast<Mem *>(stream);
    uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = m->pos; break;
    case ZLIB_FILEFUNC_SEEK_END: base = m->data.size(); break;
    default: return -1;
    }
    if (offset > m->data.size() || base + offset > m->data.size())
        return -1;
    m->pos = base + offset;
    return 0;
}
int ZCALLBACK memClose(voidpf, voidpf) { return 0; }
int ZCALLBACK memError(voidpf, voidpf) { return 0; }

} // namespace

struct Reader::Impl {
    Mem mem;
    unzFile uf = nullptr;
    ~Impl()
    {
        if (uf)
            unzClose(uf);
    }
};

Reader::Reader() : d_(std::make_unique<Impl>()) {}
Reader::~Reader() = default;

bool Reader::open(std::span<const uint8_t> file, std::string &error)
{
    d_->mem.data = file;
    d_->mem.pos = 0;
    zlib_filefunc64_def f{};
    f.zopen64_file = memOpen;
    f.zread_file = memRead;
    f.zwrite_file = memWrite;
    f.ztell64_file = memTell;
    f.zseek64_file = memSeek;
    f.zclose_file = memClose;
    f.zerror_file = memError;
    f.opaque = &d_->mem;
    d_->uf = unzOpen2_64("", &f);
    if (!d_->uf) {
        error = "файл не является zip-пакетом";
        return false;
    }
    return true;
}

bool Reader::has(const std::string &name)
{
    return d_->uf && unzLocateFile(d_->uf, name.c_str(), 2) == UNZ_OK;
}

bool Reader::openEntry(const std::string &name, uint64_t &declaredSize, std::string &error)
{
    if (!d_->uf || unzLocateFile(d_->uf, name.c_str(), 2) != UNZ_OK) {
        error = "в пакете нет части " + name;
        return false;
    }
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(d_->uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(d_->uf) != UNZ_OK) {
        error = "повреждённая часть " + name;
        return false;
    }
    declaredSize = info.uncompressed_size;
    return true;
}

bool Reader::read(const std::string &name, std::string &out, size_t maxBytes, std::string &error)
{
    out.clear();
    uint64_t declared = 0;
    if (!openEntry(name, declared, error))
        return false;
    if (declared < maxBytes)
        out.reserve(size_t(declared));
    char buf[65536];
    for (;;) {
        int n = unzReadCurrentFile(d_->uf, buf, sizeof buf);
        if (n < 0) {
            unzCloseCurrentFile(d_->uf);
            error = "повреждённая часть " + name;
            return false;
        }
        if (n == 0)
            break;
        if (out.size() + size_t(n) > maxBytes) {
            unzCloseCurrentFile(d_->uf);
            error = "часть " + name + " слишком велика";
            return false;
        }
        out.append(buf, size_t(n));
    }
    if (unzCloseCurrentFile(d_->uf) != UNZ_OK) {   // checks the CRC
        error = "повреждённая часть " + name;
        return false;
    }
    return true;
}

// --- an entry inflated beside its reader --------------------------------------------

// The text of a part in memory of its own, so that what the reader has
// read can be given back while the rest arrives (the heap would keep it).
// Under the address sanitizer it is an ordinary allocation, checked as such.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#if defined(__has_feature)
#if !__has_feature(address_sanitizer) && !__has_feature(memory_sanitizer)
#define GRID_ZIP_MAPPED_PARTS 1
#endif
#else
#define GRID_ZIP_MAPPED_PARTS 1
#endif
#endif

constexpr size_t kReleaseBlock = size_t(2) << 20;   // a huge page

struct PartBuffer {
    char *p = nullptr;
    size_t size = 0;
    bool mapped = false;
    void allocate(size_t n)
    {
        size = n;
#ifdef GRID_ZIP_MAPPED_PARTS
        void *m = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m != MAP_FAILED) {
            if (n >= kReleaseBlock)
                ::madvise(m, n, MADV_HUGEPAGE);
            p = static_cast<char *>(m);
            mapped = true;
            return;
        }
#endif
        p = new char[n];   // untouched until the text arrives
    }
    // Gives back the whole blocks inside from..to; returns where the last
    // block given back ends (`from` when none was).
    size_t release(size_t from, size_t to)
    {
#ifdef GRID_ZIP_MAPPED_PARTS
        if (!mapped || to <= from)
            return from;
        const uintptr_t base = reinterpret_cast<uintptr_t>(p);
        const uintptr_t a = (base + from + kReleaseBlock - 1) & ~(kReleaseBlock - 1);
        const uintptr_t b = (base + to) & ~(kReleaseBlock - 1);
        if (b <= a)
            return from;
        ::madvise(reinterpret_cast<void *>(a), b - a, MADV_DONTNEED);
        return size_t(b - base);
#else
        (void)to;
        return from;
#endif
    }
    ~PartBuffer()
    {
#ifdef GRID_ZIP_MAPPED_PARTS
        if (mapped) {
            ::munmap(p, size);
            return;
        }
#endif
        delete[] p;
    }
};

struct Reader::Part::Shared {
    PartBuffer buf;   // room for the declared size and one more byte
    size_t released = 0;   // characters before this were given up
    size_t cap = 0, maxBytes = 0;
    unzFile uf = nullptr;
    std::string name;
    std::thread thread;
    std::mutex m;
    std::condition_variable cv;
    size_t arrived = 0;
    bool done = false, waiting = false;
    std::atomic<bool> cancel{false};
    std::string error;   // of a failed inflating, once done

    // Inflates the entry into the buffer a piece at a time, telling the
    // reader after each; checks the size limit and, at the end, the checksum.
    void run()
    {
        constexpr size_t kPiece = size_t(256) << 10;
        std::string err;
        size_t have = 0;
        for (;;) {
            if (cancel.load(std::memory_order_relaxed)) {
                err = "cancelled";
                break;
            }
            const size_t room = std::min(kPiece, cap - have);
            const int n = room == 0 ? 0 : unzReadCurrentFile(uf, buf.p + have, unsigned(room));
            if (n < 0) {
                err = "повреждённая часть " + name;
                break;
            }
            if (n == 0)
                break;
            have += size_t(n);
            if (have > maxBytes) {
                err = "часть " + name + " слишком велика";
                break;
            }
            std::lock_guard lock(m);
            arrived = have;
            if (waiting)
                cv.notify_all();
        }
        // Checks the CRC when the whole entry was read.
        const bool closed = unzCloseCurrentFile(uf) == UNZ_OK;
        if (err.empty() && !closed)
            err = "повреждённая часть " + name;
        std::lock_guard lock(m);
        arrived = have;
        error = std::move(err);
        done = true;
        cv.notify_all();
    }
};

Reader::Part::Part() = default;

Reader::Part::~Part() { stop(); }

void Reader::Part::stop()
{
    if (d_ && d_->thread.joinable()) {
        d_->cancel = true;
        d_->thread.join();
    }
}

std::string_view Reader::Part::wait(size_t bytes)
{
    if (!d_)
        return {};
    Shared &d = *d_;
    std::unique_lock lock(d.m);
    d.waiting = true;
    d.cv.wait(lock, [&] { return d.arrived >= bytes || d.done; });
    d.waiting = false;
    ended_ = d.done;
    return {d.buf.p, d.arrived};
}

void Reader::Part::release(size_t from, size_t to)
{
    if (!d_)
        return;
    from = std::max(from, d_->released);
    if (to <= from)
        return;
    // Never beyond what has arrived: the helper thread writes there.
    to = std::min(to, wait(0).size());
    d_->released = d_->buf.release(from, to);
}

bool Reader::Part::status(std::string &error)
{
    if (!d_)
        return false;
    wait(SIZE_MAX);
    if (d_->thread.joinable())
        d_->thread.join();
    if (!d_->error.empty()) {
        error = d_->error;
        return false;
    }
    return true;
}

bool Reader::start(const std::string &name, Part &part, size_t maxBytes, std::string &error)
{
    // An earlier entry's inflating reads through the same handle: it ends
    // before the handle moves to this entry.
    part.stop();
    uint64_t declared = 0;
    if (!openEntry(name, declared, error))
        return false;
    auto d = std::make_unique<Part::Shared>();
    // The entry never inflates beyond its declared size; one byte more
    // than the limit tells an entry that is too large.
    d->cap = size_t(std::min<uint64_t>(declared, maxBytes)) + 1;
    d->buf.allocate(d->cap);
    d->maxBytes = maxBytes;
    d->uf = d_->uf;
    d->name = name;
    part.ended_ = false;
    part.cap_ = d->cap;
    part.d_ = std::move(d);
    Part::Shared &sh = *part.d_;
    if (useHelperThread())
        sh.thread = std::thread([&sh] { sh.run(); });
    else
        sh.run();
    return true;
}

} // namespace grid::office::zip
