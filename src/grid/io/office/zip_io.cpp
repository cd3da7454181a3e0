#include "grid/io/office/zip_io.h"

#include <algorithm>

#include <minizip/unzip.h>
#include <zlib.h>

#include <cstring>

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

constexpr uint16_t kDosTime = 0;
constexpr uint16_t kDosDate = (2020 - 1980) << 9 | 1 << 5 | 1;

} // namespace

struct Writer::Stream {
    z_stream z{};
    size_t header = 0;   // where the entry's local header starts
};

Writer::Writer() = default;

Writer::~Writer()
{
    if (z_)
        deflateEnd(&z_->z);
}

void Writer::add(std::string_view name, std::string_view data)
{
    begin(name);
    write(data);
    end();
}

void Writer::begin(std::string_view name)
{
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

// Deflates what is pending straight into the end of the output.
void Writer::deflateInto(int flush)
{
    z_stream &z = z_->z;
    for (;;) {
        const size_t used = out_.size();
        const size_t room = std::max<size_t>(size_t(1) << 16, deflateBound(&z, z.avail_in) + 64);
        if (out_.capacity() < used + room)
            out_.reserve(std::max(out_.capacity() + out_.capacity() / 2, used + room));
        out_.resize(used + room);
        z.next_out = out_.data() + used;
        z.avail_out = uInt(room);
        const int rc = deflate(&z, flush);
        out_.resize(used + (room - z.avail_out));
        if (flush == Z_FINISH ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out > 0))
            break;
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            break;
    }
}

void Writer::write(std::string_view data)
{
    if (!z_ || data.empty())
        return;
    Entry &e = entries_.back();
    e.crc = uint32_t(crc32(e.crc, reinterpret_cast<const Bytef *>(data.data()), uInt(data.size())));
    e.usize += uint32_t(data.size());
    z_->z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z_->z.avail_in = uInt(data.size());
    deflateInto(Z_NO_FLUSH);
}

void Writer::end()
{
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
    end();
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

bool Reader::read(const std::string &name, std::string &out, size_t maxBytes, std::string &error)
{
    out.clear();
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
    if (info.uncompressed_size < maxBytes)
        out.reserve(size_t(info.uncompressed_size));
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

} // namespace grid::office::zip
