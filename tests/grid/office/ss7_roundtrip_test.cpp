// The workbook file and the office formats together: ss7 -> xls -> ss7 and
// ss7 -> xlsx -> ss7 keep everything the office formats carry.

#include "office_fixture.h"

#include "grid/io/office/office.h"
#include "grid/io/ss7_file.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace grid;
using namespace office_test;
namespace fs = std::filesystem;

TEST(OfficeSs7, RoundTripThroughTheOfficeFormats)
{
    // The process id in the directory name keeps concurrent test runs from sharing files.
    const fs::path dir = fs::temp_directory_path() / ("office_ss7_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Workbook original;
    fillSample(original);
    // This adds a formula cell at column 7, row 0 on top of the sample, with its cached result set
    // beside it so the trip also carries formulas and stored results.
    original.setCellExtrasRaw(0, 7, 0, CellExtras{"=SUM(B1:C1)*2", {}, {}, {}, -1});
    original.setFormulaResult(0, 7, 0, CellValue::ofNumber((0.1 + 1.0 / 3) * 2));
    const std::string first = (dir / "first.ss7").string();
    ASSERT_TRUE(io::saveSs7File(original, first));
    // Each format starts again from the same first.ss7 in fresh workbooks, so a loss in one route
    // cannot hide or cause one in the other.
    for (const char *ext : {"xls", "xlsx"}) {
        Workbook loaded;
        ASSERT_TRUE(io::loadWorkbookFile(first, loaded).ok);
        const std::string office = (dir / (std::string("mid.") + ext)).string();
        ASSERT_TRUE(office::exportExcel(loaded, office));
        Workbook imported;
        ASSERT_TRUE(office::importExcel(imported, office));
        const std::string second = (dir / (std::string("second_") + ext + ".ss7")).string();
        ASSERT_TRUE(io::saveSs7File(imported, second));
        Workbook back;
        ASSERT_TRUE(io::loadWorkbookFile(second, back).ok);
        // An empty difference means the workbook came back unchanged; the extension names the
        // failing route.
        EXPECT_EQ(difference(original, back), "") << ext;
    }
    fs::remove_all(dir);
}
