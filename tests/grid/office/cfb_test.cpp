#include "grid/io/office/cfb.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace grid::office;

namespace {

std::vector<uint8_t> pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 31 + seed + (i >> 9));
    return v;
}

} // namespace

// Streams of every size class come back byte for byte; the big one needs
// more FAT sectors than the header lists, so it goes through DIFAT sectors.
TEST(Cfb, WritesAndReadsStreams)
{
    const std::vector<cfb::Stream> streams = {{"Workbook", pattern(9 * 1024 * 1024, 1)},
                                              {"Small", pattern(10, 2)},
                                              {"Exact", pattern(4096, 3)},
                                              {"Пусто", {}}};
    const std::vector<uint8_t> file = cfb::write(streams);
    cfb::Reader r;
    std::string error;
    ASSERT_TRUE(r.open(file, error)) << error;
    EXPECT_EQ(r.streamNames().size(), 4u);
    for (const auto &s : streams) {
        std::vector<uint8_t> out;
        ASSERT_TRUE(r.read(s.name, out, error)) << s.name << ": " << error;
        // Short streams are padded to the container's minimum.
        ASSERT_GE(out.size(), s.data.size());
        EXPECT_TRUE(std::equal(s.data.begin(), s.data.end(), out.begin())) << s.name;
    }
    std::vector<uint8_t> out;
    EXPECT_TRUE(r.read("WORKBOOK", out, error));
    EXPECT_FALSE(r.read("Book", out, error));
}

// Damage in the header, the FAT or the directory gives an error, never a
// crash or an endless chain.
TEST(Cfb, DamagedContainersFail)
{
    const std::vector<uint8_t> good = cfb::write({{"Workbook", pattern(20000, 7)}});
    struct Case {
        const char *name;
        size_t offset;
        uint32_t value;
    };
    // Sector layout of `good`: data 0..39, directory 40, FAT 41.
    const size_t fat = 512 * 42;
    const Case cases[] = {
        {"FAT sector beyond the file", 76, 5000},
        {"directory beyond the file", 48, 0x7FFFFFF},
        {"cycle in the stream chain", fat + 4 * 10, 3},
        {"chain into the FAT sector itself", fat + 4 * 39, 41},
        {"stream longer than its chain", 512 * 41 + 128 + 120, 100000},
        {"huge FAT count", 44, 0xFFFFFFF0},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data() + c.offset, &c.value, 4);
        cfb::Reader r;
        std::string error;
        std::vector<uint8_t> out;
        const bool ok = r.open(bad, error) && r.read("Workbook", out, error);
        EXPECT_FALSE(ok) << c.name;
    }
    cfb::Reader r;
    std::string error;
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 1000);
    std::vector<uint8_t> out;
    EXPECT_FALSE(r.open(truncated, error) && r.read("Workbook", out, error));
}
