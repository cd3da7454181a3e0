// The component-stream side of the spreadsheet and its content holder: the
// workbook travels as "ControlData" without a holder and as the holder's
// "Data" with one.

#include "forms/ssForms.h"
#include "grid/io/ss7_members.h"
#include "streaming/text_writer.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

class Streams : public ::testing::Test {
protected:
    static void SetUpTestSuite() { grid::io::registerWorkbookFileMembers(); }
    void SetUp() override { ss::setEdition(ss::Edition::DataEditor); }
    void TearDown() override { ss::setEdition(ss::Edition::Designer); }
};

TEST_F(Streams, ControlDataCarriesTheWorkbookWithoutAHolder)
{
    ss::TSpreadSheetForms source;
    source.GetSheets()->SetCount(2);
    source.GetSheets()->GetSheet(1)->GetCell(2, 3)->SetAsString("в тексте");
    source.Forms()->AddForm(1)->Fields()->AddField(2, 3);
    const std::string text = streaming::writeComponentText(source.WriteDefinition());
    ASSERT_NE(text.find("ControlData = {"), std::string::npos);
    EXPECT_LT(text.find("ControlData"), text.find("Forms = <"));

    ss::TSpreadSheetForms target;
    target.LoadFromTextStream(text);
    EXPECT_EQ(target.GetSheets()->GetCount(), 2);
    EXPECT_EQ(target.Forms()->Form(0)->Fields()->Field(0)->Value().toString(), "в тексте");

    // With a holder the component is written without its control state.
    ss::TSpreadSheetData holder;
    source.SetDataLink(&holder);
    EXPECT_EQ(streaming::writeComponentText(source.WriteDefinition()).find("ControlData"), std::string::npos);
    source.SetDataLink(nullptr);
}

TEST_F(Streams, HolderDataPropertyAndStoringRules)
{
    ss::TSpreadSheet sheet;
    sheet.GetSheets()->GetSheet(0)->GetCell(0, 0)->SetAsString("x");
    ss::TSpreadSheetData holder;
    holder.SaveToDataHolder(&sheet);

    streaming::ObjectNode node;
    ss::WriteDataHolderProperties(holder, node);
    ASSERT_NE(node.find("Data"), nullptr);
    ss::TSpreadSheetData copy;
    EXPECT_TRUE(ss::ReadDataHolderProperty(copy, *node.find("Data")));
    EXPECT_EQ(*copy.Stream(), *holder.Stream());

    ss::TSpreadSheet other;
    copy.LoadFromDataHolder(&other);
    EXPECT_EQ(other.GetSheets()->GetSheet(0)->GetCell(0, 0)->GetAsString(), "x");

    // The data editor stores "Data" whenever the holder is not empty; the
    // designer not when the ancestor holds the same bytes.
    streaming::ObjectNode same;
    ss::WriteDataHolderProperties(holder, same, &copy);
    EXPECT_NE(same.find("Data"), nullptr);
    ss::setEdition(ss::Edition::Designer);
    streaming::ObjectNode designer;
    ss::WriteDataHolderProperties(holder, designer, &copy);
    EXPECT_EQ(designer.find("Data"), nullptr);
    streaming::ObjectNode empty;
    ss::WriteDataHolderProperties(ss::TSpreadSheetData(), empty);
    EXPECT_EQ(empty.find("Data"), nullptr);
}

TEST_F(Streams, PlainSpreadsheetReadsItsOwnPropertiesOnly)
{
    ss::TSpreadSheet sheet;
    sheet.setObjectName("Grid");
    ss::LoadFromTextStream(sheet, "object Other: TSpreadSheet\n  Left = 4\n  OnClick = GridClick\n"
                                  "  Data = SpreadSheetData1\nend");
    EXPECT_EQ(sheet.objectName(), "Grid");
    try {
        ss::LoadFromTextStream(sheet, "object Other: TSpreadSheet\n  Forms = <>\nend");
        FAIL();
    } catch (const ss::EReadError &e) {
        EXPECT_STREQ(e.what(), "Property Forms does not exist");
    }
    // SpreadSheetTitle belongs to the designer's copy only.
    EXPECT_THROW(ss::LoadFromTextStream(sheet, "object X: TSpreadSheet SpreadSheetTitle = 'T' end"), ss::EReadError);
    ss::setEdition(ss::Edition::Designer);
    ss::LoadFromTextStream(sheet, "object X: TSpreadSheet SpreadSheetTitle = #1054#1090#1095#1077#1090 end");
    EXPECT_EQ(sheet.SpreadSheetTitle, "Отчет");
}

TEST_F(Streams, SpreadsheetAndHolderTravelTogether)
{
    // A window's description with both components: the spreadsheet refers
    // to its holder by name and carries no state of its own; reading both
    // back links them again and gives the same workbook.
    QWidget owner;
    auto *sheet = new ss::TSpreadSheetForms(&owner);
    sheet->setObjectName("SpreadSheetForms");
    auto *holder = new ss::TSpreadSheetData(&owner);
    holder->setObjectName("SpreadSheetData1");
    sheet->GetSheets()->SetCount(2);
    sheet->GetSheets()->GetSheet(1)->GetCell(2, 3)->SetAsString("в держателе");
    holder->SaveToDataHolder(sheet);
    sheet->SetData(holder);
    const std::string text = streaming::writeComponentText(ss::WriteComponents(owner, "TfrmMain"));
    EXPECT_NE(text.find("Data = SpreadSheetData1"), std::string::npos) << text;
    EXPECT_EQ(text.find("ControlData"), std::string::npos) << text;
    EXPECT_NE(text.find("object SpreadSheetData1: TSpreadSheetData"), std::string::npos) << text;

    QWidget copy;
    auto *target = new ss::TSpreadSheetForms(&copy);
    target->setObjectName("SpreadSheetForms");
    ss::LoadComponentsFromText(copy, text);
    ASSERT_NE(target->Data(), nullptr);
    EXPECT_EQ(target->Data()->objectName(), "SpreadSheetData1");
    EXPECT_EQ(target->Data()->parent(), &copy);
    EXPECT_EQ(target->GetSheets()->GetCount(), 2);
    EXPECT_EQ(target->GetSheets()->GetSheet(1)->GetCell(2, 3)->GetAsString(), "в держателе");
    EXPECT_EQ(*target->Data()->Stream(), *holder->Stream());

    // A reference to a holder the description does not hold is refused.
    QWidget lone;
    auto *third = new ss::TSpreadSheet(&lone);
    third->setObjectName("Grid");
    EXPECT_THROW(ss::LoadComponentsFromText(lone, "object F: TForm\n  object Grid: TSpreadSheet\n"
                                                  "    Data = Missing\n  end\nend"),
                 ss::EReadError);
    EXPECT_EQ(third->Data(), nullptr);
    EXPECT_FALSE(third->IsLoading());
}

} // namespace
