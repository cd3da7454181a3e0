/*
 * Reads and writes compound files. Reader::open checks the header, collects the FAT sector numbers
 * from the header and the DIFAT chain, and loads the FAT. It then walks the directory chain into
 * entries_ and, when a mini FAT is present, loads it along with the root entry's mini stream. read
 * and view find a stream by its case-folded name, then follow either the mini FAT (64-byte units
 * inside miniStream_) or the FAT (sectors of the file itself); every chain walk goes through
 * chain, which bounds both its length and its sector numbers. On the writing side, frame lays out
 * a 512-byte-sector file from names and sizes alone, and write copies the stream bytes into that
 * layout.
 */
#include "grid/io/office/cfb.h"

#include "grid/io/office/office_book.h"

#include <algorithm>
#include <cstring>

namespace grid::office::cfb {

namespace {

// Special FAT values: free, end of chain, and the marks for sectors that hold the FAT itself and
// the DIFAT; kNoStream marks an absent sibling or child link in a directory entry.
constexpr uint32_t kFree = 0xFFFFFFFFu;
constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr uint32_t kFatSect = 0xFFFFFFFDu;
constexpr uint32_t kDifSect = 0xFFFFFFFCu;
constexpr uint32_t kNoStream = 0xFFFFFFFFu;
// Every compound file opens with these eight bytes; hasSignature compares against them and frame
// copies them into the header.
constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Little-endian readers and writers; rd64 joins two 32-bit halves, low half first.
uint16_t rd16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t rd32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint64_t rd64(const uint8_t *p) { return uint64_t(rd32(p)) | (uint64_t(rd32(p + 4)) << 32); }
void wr16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void wr32(uint8_t *p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }

// Folds only ASCII a to z to upper case, through UTF-16, so lookups match "workbook" against
// "Workbook" but leave other letters untouched.
std::string upper(std::string_view s)
{
    std::u16string u = toUtf16(s);
    for (char16_t &c : u)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
    return toUtf8(u);
}

} // namespace

bool hasSignature(std::span<const uint8_t> file)
{
    return file.size() >= 8 && std::memcmp(file.data(), kSignature, 8) == 0;
}

// Follows a chain from start through the table until kEndOfChain, collecting each visited sector.
// It fails when a number lies outside the table or when limit sectors are already collected, which
// is what stops a chain that loops back on itself. A start of kEndOfChain gives an empty list and
// success.
bool Reader::chain(const std::vector<uint32_t> &fat, uint32_t start, size_t limit,
                   std::vector<uint32_t> &out, std::string &error) const
{
    out.clear();
    uint32_t s = start;
    while (s != kEndOfChain) {
        if (s >= fat.size() || out.size() >= limit) {
            error = "повреждённая цепочка секторов";
            return false;
        }
        out.push_back(s);
        s = fat[s];
    }
    return true;
}

bool Reader::open(std::span<const uint8_t> file, std::string &error)
{
    file_ = file;
    // The header alone takes 512 bytes, so anything shorter is rejected before any field is read.
    if (file.size() < 512 || !hasSignature(file)) {
        error = "не составной файл";
        return false;
    }
    const uint8_t *h = file.data();
    const uint16_t major = rd16(h + 26);
    const uint16_t shift = rd16(h + 30);
    // Accepts only byte order 0xFFFE, version 3 with 512-byte sectors or version 4 with 4096-byte
    // sectors, and a mini shift of 6 (64-byte mini sectors).
    if (rd16(h + 28) != 0xFFFE || !((major == 3 && shift == 9) || (major == 4 && shift == 12)) ||
        rd16(h + 32) != 6) {
        error = "неподдерживаемая версия составного файла";
        return false;
    }
    const size_t sectorSize = size_t(1) << shift;
    // Sector 0 starts after the header's sector, so the count is the remaining bytes rounded up; a
    // 5120-byte file with 512-byte sectors gives (5120 - 512 + 511) / 512 = 9.
    sectorCount_ = (file.size() - sectorSize + sectorSize - 1) / sectorSize;
    if (file.size() < sectorSize) {
        error = "усечённый составной файл";
        return false;
    }
    // Sector s starts at (s + 1) * sectorSize; null for any sector not wholly inside the file,
    // e.g. sector 8 of that 5120-byte file ends exactly at 5120 and is accepted.
    auto sector = [&](uint32_t s) -> const uint8_t * {
        const size_t off = (size_t(s) + 1) * sectorSize;
        return off + sectorSize <= file.size() ? file.data() + off : nullptr;
    };
    const uint32_t numFat = rd32(h + 44);
    const uint32_t firstDir = rd32(h + 48);
    cutoff_ = rd32(h + 56);
    const uint32_t firstMiniFat = rd32(h + 60);
    const uint32_t numMiniFat = rd32(h + 64);
    uint32_t difat = rd32(h + 68);
    const uint32_t numDifat = rd32(h + 72);
    // None of these counts may exceed the file's sectors, which bounds the loops and reservations
    // below.
    if (numFat > sectorCount_ || numDifat > sectorCount_ || numMiniFat > sectorCount_) {
        error = "повреждённый заголовок составного файла";
        return false;
    }
    // Sector numbers of the FAT: 109 in the header, the rest in DIFAT sectors.
    std::vector<uint32_t> fatSectors;
    for (uint32_t i = 0; i < 109 && fatSectors.size() < numFat; ++i)
        fatSectors.push_back(rd32(h + 76 + 4 * i));
    // Each DIFAT sector holds sectorSize / 4 - 1 FAT sector numbers (127 for 512-byte sectors);
    // its last slot names the next DIFAT sector.
    const size_t perDifat = sectorSize / 4 - 1;
    for (uint32_t k = 0; k < numDifat && fatSectors.size() < numFat; ++k) {
        // A marker value at or above kDifSect, or a sector outside the file, ends the walk as
        // damage.
        const uint8_t *p = difat < kDifSect ? sector(difat) : nullptr;
        if (!p) {
            error = "повреждённая таблица DIFAT";
            return false;
        }
        for (size_t i = 0; i < perDifat && fatSectors.size() < numFat; ++i)
            fatSectors.push_back(rd32(p + 4 * i));
        difat = rd32(p + 4 * perDifat);
    }
    if (fatSectors.size() < numFat) {
        error = "неполная таблица FAT";
        return false;
    }
    fat_.clear();
    fat_.reserve(numFat * (sectorSize / 4));
    for (uint32_t fs : fatSectors) {
        const uint8_t *p = sector(fs);
        if (!p) {
            error = "сектор FAT вне файла";
            return false;
        }
        for (size_t i = 0; i < sectorSize / 4; ++i)
            fat_.push_back(rd32(p + 4 * i));
    }
    // Entries past the file's last sector are dropped, so chain rejects any sector number the file
    // does not contain.
    if (fat_.size() > sectorCount_)
        fat_.resize(sectorCount_);

    // Directory.
    std::vector<uint32_t> dirChain;
    // No regular chain may be longer than the file has sectors.
    if (!chain(fat_, firstDir, sectorCount_, dirChain, error))
        return false;
    entries_.clear();
    for (uint32_t ds : dirChain) {
        const uint8_t *p = sector(ds);
        if (!p) {
            error = "сектор каталога вне файла";
            return false;
        }
        // Directory entries are 128 bytes each, four per 512-byte sector.
        for (size_t e = 0; e < sectorSize / 128; ++e) {
            const uint8_t *d = p + e * 128;
            Entry en;
            en.type = d[66];
            // The stored length counts bytes including the terminating zero, capped at the 64-byte
            // field; "Root Entry" stores 22 and yields 10 UTF-16 units, the loop stopping at the
            // zero unit.
            size_t nameLen = std::min<size_t>(rd16(d + 64), 64);
            std::u16string name;
            for (size_t i = 0; i + 1 < nameLen; i += 2) {
                char16_t c = char16_t(rd16(d + i));
                if (c == 0)
                    break;
                name += c;
            }
            en.name = toUtf8(name);
            en.start = rd32(d + 116);
            // Version 3 uses only the low 32 bits of the size; version 4 reads all 64.
            en.size = major == 3 ? rd32(d + 120) : rd64(d + 120);
            entries_.push_back(std::move(en));
        }
    }
    // Entry 0 must be the root; its start and size describe the mini stream loaded below.
    if (entries_.empty() || entries_[0].type != 5) {
        error = "нет корневого элемента каталога";
        return false;
    }
    // Mini FAT and mini stream (streams shorter than the cutoff live there).
    miniFat_.clear();
    miniStream_.clear();
    // Without a mini FAT, miniFat_ and miniStream_ stay empty.
    if (numMiniFat > 0 && firstMiniFat != kEndOfChain) {
        std::vector<uint32_t> mc;
        if (!chain(fat_, firstMiniFat, sectorCount_, mc, error))
            return false;
        for (uint32_t ms : mc) {
            const uint8_t *p = sector(ms);
            if (!p) {
                error = "сектор мини-FAT вне файла";
                return false;
            }
            for (size_t i = 0; i < sectorSize / 4; ++i)
                miniFat_.push_back(rd32(p + 4 * i));
        }
        const Entry &root = entries_[0];
        std::vector<uint32_t> rc;
        if (root.start != kEndOfChain && !chain(fat_, root.start, sectorCount_, rc, error))
            return false;
        // The root's size must fit in its chain; whole sectors are copied, so miniStream_ may run
        // past that size.
        if (root.size > rc.size() * sectorSize) {
            error = "повреждённый мини-поток";
            return false;
        }
        miniStream_.reserve(rc.size() * sectorSize);
        for (uint32_t s : rc) {
            const uint8_t *p = sector(s);
            if (!p) {
                error = "сектор мини-потока вне файла";
                return false;
            }
            miniStream_.insert(miniStream_.end(), p, p + sectorSize);
        }
    }
    return true;
}

// Lists type-2 entries in directory order, including streams inside storages, since the tree links
// are not followed.
std::vector<std::string> Reader::streamNames() const
{
    std::vector<std::string> names;
    for (const Entry &e : entries_)
        if (e.type == 2)
            names.push_back(e.name);
    return names;
}

// Returns the first stream entry whose folded name matches; storages and the root never match. The
// pointer lives until the next open clears entries_.
const Reader::Entry *Reader::stream(std::string_view name) const
{
    const std::string want = upper(name);
    for (const Entry &e : entries_)
        if (e.type == 2 && upper(e.name) == want)
            return &e;
    return nullptr;
}

// Fails when the chain holds fewer bytes than the entry's size; extra trailing sectors are
// allowed.
bool Reader::sectors(const Entry &e, size_t sectorSize, std::vector<uint32_t> &out, std::string &error) const
{
    if (!chain(fat_, e.start, sectorCount_, out, error))
        return false;
    if (e.size > uint64_t(out.size()) * sectorSize) {
        error = "поток короче своей длины";
        return false;
    }
    return true;
}

bool Reader::read(std::string_view name, std::vector<uint8_t> &out, std::string &error) const
{
    const Entry *found = stream(name);
    if (!found) {
        error = "нет потока " + std::string(name);
        return false;
    }
    out.clear();
    // The shift is read again from the header, which open already limited to 9 or 12.
    const uint16_t shift = rd16(file_.data() + 30);
    const size_t ss = size_t(1) << shift;
    // Streams under the cutoff live in 64-byte units of the mini stream, addressed through the
    // mini FAT.
    if (found->size < cutoff_) {
        const size_t miniCount = miniStream_.size() / 64;
        std::vector<uint32_t> c;
        // The limit follows the smaller of the mini FAT and the mini stream, so a cycling mini
        // chain fails inside chain.
        if (!chain(miniFat_, found->start, std::min(miniFat_.size(), miniCount) + 1, c, error))
            return false;
        if (found->size > c.size() * 64) {
            error = "поток короче своей длины";
            return false;
        }
        out.reserve(size_t(found->size));
        for (uint32_t m : c) {
            // Mini sector m covers bytes m * 64 to m * 64 + 63 of the mini stream; m = 3 needs at
            // least 256 bytes there.
            if ((size_t(m) + 1) * 64 > miniStream_.size()) {
                error = "мини-сектор вне мини-потока";
                return false;
            }
            // The last unit is cut to what the size still needs: a 100-byte stream takes 64 then
            // 36 bytes, and the loop stops once out reaches the size.
            const size_t take = std::min<size_t>(64, size_t(found->size) - out.size());
            out.insert(out.end(), miniStream_.begin() + ptrdiff_t(m) * 64,
                       miniStream_.begin() + ptrdiff_t(m) * 64 + ptrdiff_t(take));
            if (out.size() == found->size)
                break;
        }
        return true;
    }
    std::vector<uint32_t> c;
    if (!sectors(*found, ss, c, error))
        return false;
    out.reserve(size_t(found->size));
    for (uint32_t s : c) {
        const size_t off = (size_t(s) + 1) * ss;
        if (off + ss > file_.size()) {
            error = "сектор потока вне файла";
            return false;
        }
        // Same trimming for regular sectors: a 5000-byte stream in 512-byte sectors takes nine
        // full sectors and 392 bytes of the tenth.
        const size_t take = std::min<size_t>(ss, size_t(found->size) - out.size());
        out.insert(out.end(), file_.begin() + ptrdiff_t(off), file_.begin() + ptrdiff_t(off + take));
        if (out.size() == found->size)
            break;
    }
    return true;
}

bool Reader::view(std::string_view name, std::span<const uint8_t> &data, std::vector<uint8_t> &storage,
                  std::string &error) const
{
    storage.clear();
    data = {};
    const Entry *found = stream(name);
    // Only regular-sector streams are viewed in place; a missing name or a mini-stream stream
    // falls through to read, which reports the name or copies into storage.
    if (found && found->size >= cutoff_) {
        const size_t ss = size_t(1) << rd16(file_.data() + 30);
        std::vector<uint32_t> c;
        if (!sectors(*found, ss, c, error))
            return false;
        // need is the number of sectors the size covers. The view is direct only when those
        // sectors are consecutive: chain 7, 8, 9 for a 1500-byte stream with 512-byte sectors
        // gives offset (7 + 1) * 512 = 4096. A zero size always goes through read.
        const size_t need = size_t((found->size + ss - 1) / ss);
        bool contiguous = need > 0 && need <= c.size();
        for (size_t k = 1; k < need && contiguous; ++k)
            contiguous = c[k] == c[0] + k;
        const size_t off = contiguous ? (size_t(c[0]) + 1) * ss : 0;
        if (contiguous && off + need * ss <= file_.size()) {
            data = file_.subspan(off, size_t(found->size));
            return true;
        }
    }
    if (!read(name, storage, error))
        return false;
    data = storage;
    return true;
}

// Lays out the stream runs from sector 0, followed by the directory, FAT and DIFAT sectors in that
// order, without touching any stream bytes.
Frame frame(const std::vector<std::pair<std::string, size_t>> &streams)
{
    constexpr size_t S = 512;
    Frame f;
    // Sectors of each stream (padded to the mini-stream cutoff).
    std::vector<size_t> streamSectors, sizes;
    size_t dataSectors = 0;
    for (const auto &st : streams) {
        sizes.push_back(st.second);
        // Sizes below 4096 are padded to 4096, so no stream falls under the cutoff: 100 bytes take
        // 8 sectors, 10000 bytes take 20.
        size_t n = (std::max<size_t>(st.second, 4096) + S - 1) / S;
        streamSectors.push_back(n);
        // Stream data starts right after the header, so sector k is at (k + 1) * 512.
        f.offsets.push_back(uint64_t(dataSectors + 1) * S);
        dataSectors += n;
    }
    // One entry for the root plus one per stream, four to a sector, rounded up: three streams need
    // one sector, four need two.
    const size_t dirSectors = (streams.size() + 1 + 3) / 4;
    size_t fatSectors = 0, difatSectors = 0;
    // The FAT must also cover its own sectors and the DIFAT's, so the counts are recomputed until
    // they settle. For one 10000-byte stream, 21 sectors need one FAT sector, 22 still need one,
    // and the loop ends.
    for (;;) {
        const size_t total = dataSectors + dirSectors + fatSectors + difatSectors;
        const size_t needFat = (total + 127) / 128;
        const size_t needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const size_t total = dataSectors + dirSectors + fatSectors + difatSectors;
    f.header.assign(S, 0);
    f.tailOffset = uint64_t(dataSectors + 1) * S;
    // The tail holds every sector after the stream data; in that example tailOffset is 21 * 512 =
    // 10752 and the tail is two sectors.
    f.tail.assign((total - dataSectors) * S, 0);
    std::vector<uint32_t> fat(fatSectors * 128, kFree);
    // Sectors from the directory on are in the tail.
    auto sec = [&](size_t s) { return f.tail.data() + (s - dataSectors) * S; };

    // Stream data, each in one run of sectors.
    size_t next = 0;
    std::vector<uint32_t> starts;
    for (size_t i = 0; i < streams.size(); ++i) {
        starts.push_back(uint32_t(next));
        for (size_t k = 0; k < streamSectors[i]; ++k)
            fat[next + k] = k + 1 < streamSectors[i] ? uint32_t(next + k + 1) : kEndOfChain;
        next += streamSectors[i];
    }
    // Directory: the root and the streams as its children (a chain through
    // the right siblings, in the container's name order).
    const size_t dirStart = next;
    for (size_t k = 0; k < dirSectors; ++k)
        fat[dirStart + k] = k + 1 < dirSectors ? uint32_t(dirStart + k + 1) : kEndOfChain;
    next += dirSectors;
    std::vector<size_t> order(streams.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::vector<std::u16string> names;
    for (const auto &st : streams) {
        std::u16string n = toUtf16(st.first);
        // Names are cut to 31 UTF-16 units so the name and its zero fit the 64-byte field.
        if (n.size() > 31)
            n.resize(31);
        names.push_back(n);
    }
    auto key = [&](size_t i) {
        std::u16string u = names[i];
        for (char16_t &c : u)
            if (c >= u'a' && c <= u'z')
                c = char16_t(c - 32);
        return u;
    };
    // Sorts by UTF-16 length first, then by upper-cased name. Entries are linked as right siblings
    // in this order, and the root's child points at the first.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (names[a].size() != names[b].size())
            return names[a].size() < names[b].size();
        return key(a) < key(b);
    });
    // The root sits at index 0 and stream i at i + 1, so slots keep the input order while the
    // links follow the sorted order.
    auto entry = [&](size_t idx) { return sec(dirStart) + idx * 128; };
    auto putName = [&](uint8_t *d, const std::u16string &n) {
        for (size_t i = 0; i < n.size(); ++i)
            wr16(d + 2 * i, n[i]);
        // The length counts the terminating zero, already present in the zeroed tail.
        wr16(d + 64, uint16_t((n.size() + 1) * 2));
    };
    // Every slot, unused ones included, starts with all three link fields empty.
    for (size_t idx = 0; idx < dirSectors * 4; ++idx) {
        uint8_t *d = entry(idx);
        wr32(d + 68, kNoStream);
        wr32(d + 72, kNoStream);
        wr32(d + 76, kNoStream);
    }
    {
        uint8_t *root = entry(0);
        putName(root, u"Root Entry");
        // Type 5 marks the root, which open requires at entry 0; no mini stream exists, so its
        // start is end-of-chain and its size stays zero.
        root[66] = 5;
        root[67] = 1;
        wr32(root + 76, order.empty() ? kNoStream : uint32_t(order[0] + 1));
        wr32(root + 116, kEndOfChain);
    }
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        uint8_t *d = entry(i + 1);
        putName(d, names[i]);
        d[66] = 2;
        d[67] = 1;
        wr32(d + 72, k + 1 < order.size() ? uint32_t(order[k + 1] + 1) : kNoStream);
        wr32(d + 116, starts[i]);
        // The padded size is recorded, so a reader takes these streams from regular sectors, and
        // short ones come back with trailing zeros.
        wr32(d + 120, uint32_t(std::max<size_t>(sizes[i], 4096)));
    }
    // FAT and DIFAT sectors.
    const size_t fatStart = next;
    // FAT and DIFAT sectors carry their own marks in the FAT, which is then written out 128
    // entries a sector.
    for (size_t k = 0; k < fatSectors; ++k)
        fat[fatStart + k] = kFatSect;
    next += fatSectors;
    const size_t difatStart = next;
    for (size_t k = 0; k < difatSectors; ++k)
        fat[difatStart + k] = kDifSect;
    for (size_t k = 0; k < fatSectors; ++k)
        for (size_t i = 0; i < 128; ++i)
            wr32(sec(fatStart + k) + 4 * i, fat[k * 128 + i]);

    uint8_t *h = f.header.data();
    std::memcpy(h, kSignature, 8);
    // Version 3 with shift 9, byte order 0xFFFE and mini shift 6: the combination open accepts.
    wr16(h + 24, 0x003E);
    wr16(h + 26, 3);
    wr16(h + 28, 0xFFFE);
    wr16(h + 30, 9);
    wr16(h + 32, 6);
    wr32(h + 44, uint32_t(fatSectors));
    wr32(h + 48, uint32_t(dirStart));
    // Cutoff 4096 and no mini FAT: an end-of-chain start and a zero count.
    wr32(h + 56, 4096);
    wr32(h + 60, kEndOfChain);
    wr32(h + 64, 0);
    wr32(h + 68, difatSectors ? uint32_t(difatStart) : kEndOfChain);
    wr32(h + 72, uint32_t(difatSectors));
    // The first 109 FAT sector numbers go in the header, the rest in DIFAT sectors linked through
    // their last slot; with 110 FAT sectors, the 110th goes in slot 0 of the one DIFAT sector.
    for (size_t i = 0; i < 109; ++i)
        wr32(h + 76 + 4 * i, i < fatSectors ? uint32_t(fatStart + i) : kFree);
    for (size_t k = 0; k < difatSectors; ++k) {
        uint8_t *p = sec(difatStart + k);
        for (size_t i = 0; i < 127; ++i) {
            const size_t fi = 109 + k * 127 + i;
            wr32(p + 4 * i, fi < fatSectors ? uint32_t(fatStart + fi) : kFree);
        }
        wr32(p + 4 * 127, k + 1 < difatSectors ? uint32_t(difatStart + k + 1) : kEndOfChain);
    }
    return f;
}

// Builds the frame from names and sizes, then fills one buffer of tailOffset plus tail size bytes.
std::vector<uint8_t> write(std::vector<Stream> streams)
{
    std::vector<std::pair<std::string, size_t>> sizes;
    for (const Stream &st : streams)
        sizes.emplace_back(st.name, st.data.size());
    const Frame f = frame(sizes);
    const size_t total = size_t(f.tailOffset) + f.tail.size();
    std::vector<uint8_t> out;
    // A big first stream is taken over: the header goes in front of it and
    // the rest of the file after it, in the same buffer.
    const bool adopt = !streams.empty() && streams[0].data.size() >= 4096;
    // Inserting 512 bytes in front moves the first stream to offset 512, which is offsets[0]; the
    // resize adds zero padding and room for the tail, and the copy loop skips this stream.
    if (adopt) {
        out = std::move(streams[0].data);
        if (out.capacity() < total)
            out.reserve(total);
        out.insert(out.begin(), f.header.size(), 0);
        out.resize(total, 0);
    } else {
        out.assign(total, 0);
    }
    std::memcpy(out.data(), f.header.data(), f.header.size());
    // Empty streams are skipped; their padded sectors stay zero.
    for (size_t i = 0; i < streams.size(); ++i)
        if (!(adopt && i == 0) && !streams[i].data.empty())
            std::memcpy(out.data() + f.offsets[i], streams[i].data.data(), streams[i].data.size());
    std::memcpy(out.data() + f.tailOffset, f.tail.data(), f.tail.size());
    return out;
}

} // namespace grid::office::cfb
