// The forms-aware spreadsheet over the real engine: reading and writing the
// form definition, field values, data-entry mode, field positions after
// structural changes, highlighting, clearing.

#include "forms/ssForms.h"
#include "grid/core/grid_control.h"
#include "grid/core/member_ids.h"
#include "streaming/text_encoding.h"
#include "streaming/text_writer.h"

#include <QAccessible>
#include <QTemporaryDir>

#include <fstream>

#include <gtest/gtest.h>

namespace m = grid::member;
using grid::DispatchCall;
using grid::Variant;

namespace {

std::string messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "(no error)";
}

std::string cp1251(std::string_view utf8)
{
    // Turns UTF-8 test text into Windows-1251 bytes; the expectation fails if some character has
    // no code in that page.
    std::string out;
    EXPECT_TRUE(streaming::encodeWindows1251(utf8, out));
    return out;
}

class Component : public ::testing::Test {
protected:
    void SetUp() override
    {
        ss::setEdition(ss::Edition::DataEditor);
        // Four sheets, so forms can sit on indices 0 to 3.
        sheets->SetCount(4);
    }
    void TearDown() override { ss::setEdition(ss::Edition::Designer); }

    // Collects every dispatch call made to the engine while f runs; the observer is cleared
    // afterwards so later calls are not recorded into a vector that no longer exists.
    std::vector<DispatchCall> record(const std::function<void()> &f)
    {
        std::vector<DispatchCall> calls;
        sheet.engine().setObserver([&](const DispatchCall &c) { calls.push_back(c); });
        f();
        sheet.engine().setObserver({});
        return calls;
    }

    ss::TSpreadSheetForms sheet;
    ss::ISheetsPtr sheets = sheet.GetSheets();
};

// A definition as users keep them: Windows-1251 bytes in quotes, #codes,
// placement properties of the component.
const char *kDefinition = R"(object SpreadSheetForms1: TSpreadSheetForms
  Left = 0
  Top = 37
  Width = 792
  Height = 620
  Align = alClient
  TabOrder = 1
  Forms = <
    item
      Name = 'Баланс'
      Params.Strings = (
        'Период=1 квартал')
      SheetIndex = 1
      FieldColor = clRed
      Fields = <
        item
          Name = #1057#1091#1084#1084#1072
          Column = 2
          Row = 4
          Description.Strings = (
            'Итог за период')
          ReadOnly = True
        end
        item
          Row = 5
          Column = 3
          Name = 'Дата'
          Visible = False
          Required = TRUE
          Params.Strings = (
            'Формат=дата')
        end>
    end
    item
      Name = 'Титул'
      SheetIndex = 0
    end>
end
)";

TEST_F(Component, ReadsADefinitionInWindows1251)
{
    sheet.setObjectName("Keep");
    // The definition's properties come in varied orders (Row before Column), booleans in any case
    // ("TRUE"), and one name as #character codes.
    sheet.LoadFromTextStream(cp1251(kDefinition));
    EXPECT_EQ(sheet.objectName(), "Keep");   // the name in the text is not used
    ss::TssForms *forms = sheet.Forms();
    ASSERT_EQ(forms->Count(), 2);
    ss::TssForm *f = forms->Form(0);
    EXPECT_EQ(f->Name(), "Баланс");
    EXPECT_EQ(f->Params(), ss::TStrings{"Период=1 квартал"});
    EXPECT_EQ(f->SheetIndex(), 1);
    // clRed is read as 0x0000FF.
    EXPECT_EQ(f->FieldColor(), 0x0000FFu);
    ASSERT_EQ(f->Fields()->Count(), 2);
    ss::TssFormField *sum = f->Fields()->Field(0);
    EXPECT_EQ(sum->Name(), "Сумма");
    EXPECT_EQ(sum->Column(), 2);
    EXPECT_EQ(sum->Row(), 4);
    EXPECT_EQ(sum->Description(), ss::TStrings{"Итог за период"});
    EXPECT_TRUE(sum->ReadOnly());
    // Properties missing from the text keep their defaults: Required false, Visible true.
    EXPECT_FALSE(sum->Required());
    EXPECT_TRUE(sum->Visible());
    EXPECT_EQ(sum->Form(), f);
    ss::TssFormField *date = f->Fields()->Field(1);
    EXPECT_EQ(date->Name(), "Дата");
    EXPECT_EQ(date->Column(), 3);
    EXPECT_EQ(date->Row(), 5);
    EXPECT_FALSE(date->Visible());
    EXPECT_TRUE(date->Required());
    EXPECT_EQ(date->Params(), ss::TStrings{"Формат=дата"});
    EXPECT_EQ(forms->Form(1)->Name(), "Титул");
    EXPECT_EQ(forms->Form(1)->FieldColor(), ss::DefaultFieldColor);
}

TEST_F(Component, WriterAndReaderRoundTrip)
{
    sheet.LoadFromTextStream(cp1251(kDefinition));
    // With a data holder linked, the written definition carries no ControlData, as checked below.
    ss::TSpreadSheetData holder;   // the workbook travels in the holder, not in the text
    sheet.SetDataLink(&holder);
    streaming::ObjectNode node = sheet.WriteDefinition();
    const std::string text = streaming::writeComponentText(node);
    // 7-bit text: names are written as character codes.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 128; }));
    EXPECT_NE(text.find("#1041#1072#1083#1072#1085#1089"), std::string::npos) << text;   // Баланс
    EXPECT_EQ(text.find("ControlData"), std::string::npos) << "a spreadsheet with a holder has no control state";

    ss::TSpreadSheetForms other;
    other.SetDataLink(&holder);
    other.LoadFromTextStream(text);
    // Reading the written text and writing it again must give an equal node tree.
    EXPECT_EQ(other.WriteDefinition(), node);
    ASSERT_EQ(other.Forms()->Count(), 2);
    EXPECT_EQ(other.Forms()->Form(0)->Fields()->Field(1)->Params(), ss::TStrings{"Формат=дата"});
    EXPECT_EQ(other.Forms()->Form(0)->FieldColor(), 0x0000FFu);
}

TEST_F(Component, DefaultsAreNotWritten)
{
    ss::TssForm *form = sheet.Forms()->AddForm(0);
    form->Fields()->AddField(1, 2);
    ss::TSpreadSheetData holder;
    sheet.SetDataLink(&holder);
    const std::string text = streaming::writeComponentText(sheet.WriteDefinition());
    // Properties at their defaults are left out of the text.
    for (const char *absent : {"FieldColor", "ReadOnly", "Required", "Visible", "Params", "Description"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
    // SheetIndex, Column and Row are written even when they are zero or small.
    for (const char *present : {"SheetIndex = 0", "Column = 1", "Row = 2"})
        EXPECT_NE(text.find(present), std::string::npos) << present << "\n" << text;
}

TEST_F(Component, AssistiveTechnologyReadsAFieldsNameWithItsCell)
{
    ss::TssForm *form = sheet.Forms()->AddForm(0);
    form->Fields()->AddField(1, 2)->SetName("ИНН");
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&sheet);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    // cellAt takes the row first: the field at column 1, row 2 is cellAt(2, 1), and its
    // description is the field name.
    QAccessibleInterface *field = table->tableInterface()->cellAt(2, 1);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(QAccessible::Description), QStringLiteral("ИНН"));
    EXPECT_EQ(table->tableInterface()->cellAt(2, 2)->text(QAccessible::Description), QString());
    // A field on another sheet is not this sheet's.
    sheet.workbook().insertSheets(1, 1);
    sheet.workbook().setActiveSheet(1);
    table = QAccessible::queryAccessibleInterface(&sheet);
    EXPECT_EQ(table->tableInterface()->cellAt(2, 1)->text(QAccessible::Description), QString());
}

struct BadDefinition {
    const char *name;
    std::string text;
    std::string message;
    // Number of forms still in the collection after the error.
    int formsLeft;   // forms read before the error stay
};

TEST_F(Component, ErrorsStopTheReading)
{
    const std::vector<BadDefinition> cases = {
        {"syntax error names the line", "object X: TSpreadSheetForms\n  Forms = <\n    item\n      Name = 'A\n", "", 0},
        {"unknown component property", "object X: TSpreadSheetForms\n  Caption = 'x'\nend", "Property Caption does not exist", 0},
        {"unknown form property",
         "object X: TSpreadSheetForms Forms = <item Name = 'A' end item Name = 'B' Colour = 1 end> end",
         "Property Colour does not exist", 2},
        {"unknown field property",
         "object X: TSpreadSheetForms Forms = <item Fields = <item Cell = 1 end> end> end",
         "Property Cell does not exist", 1},
        // A new item's name is empty, so an empty name only fails after another one.
        {"empty name", "object X: TSpreadSheetForms Forms = <item Name = '' Name = 'A' Name = '' end> end",
         "Имя не может быть пустым", 1},
        {"repeated form name",
         "object X: TSpreadSheetForms Forms = <item Name = 'A' end item Name = 'A' end> end",
         "Объект с именем \"A\" уже существует", 2},
        {"second form on a non-zero sheet",
         "object X: TSpreadSheetForms Forms = <item SheetIndex = 2 end item SheetIndex = 2 end> end",
         "На данном листе уже находится форма", 2},
        {"value of the wrong form",
         "object X: TSpreadSheetForms Forms = <item SheetIndex = 'один' end> end", "Invalid property value", 1},
        {"integer out of range",
         "object X: TSpreadSheetForms Forms = <item SheetIndex = 99999999999 end> end", "Invalid property value", 1},
    };
    for (const auto &c : cases) {
        ss::TSpreadSheetForms s;
        s.setObjectName("Mine");
        const std::string msg = messageOf([&] { s.LoadFromTextStream(c.text); });
        if (c.message.empty())
            EXPECT_NE(msg.find("on line 4"), std::string::npos) << c.name << ": " << msg;
        else
            EXPECT_EQ(msg, c.message) << c.name;
        // HasForms is checked first so a failed read with no forms counts as 0.
        EXPECT_EQ(s.HasForms() ? s.Forms()->Count() : 0, c.formsLeft) << c.name;
        // The object name is never taken from the text, even when reading fails.
        EXPECT_EQ(s.objectName(), "Mine") << c.name;
    }
}

TEST_F(Component, FormsListRules)
{
    // Two forms on sheet 0 are accepted, since sheet 0 is not checked for a second form while
    // reading.
    sheet.LoadFromTextStream("object X: TSpreadSheetForms Forms = <item Name = 'A' SheetIndex = 0 end "
                             "item Name = 'B' SheetIndex = 0 end> end");
    ASSERT_EQ(sheet.Forms()->Count(), 2);   // sheet 0 is never checked while reading
    // An empty list leaves the forms in place; a non-empty one replaces them.
    sheet.LoadFromTextStream("object X: TSpreadSheetForms Forms = <> end");
    EXPECT_EQ(sheet.Forms()->Count(), 2);
    sheet.LoadFromTextStream("object X: TSpreadSheetForms Forms = <item Name = 'C' end> end");
    ASSERT_EQ(sheet.Forms()->Count(), 1);
    EXPECT_EQ(sheet.Forms()->Form(0)->Name(), "C");
}

TEST_F(Component, LoadFromTextFileKeepsTheHolderAndReportsMissingFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Form.txt");
    {
        std::ofstream out(path.toStdString(), std::ios::binary);
        out << cp1251(kDefinition);
    }
    ss::TSpreadSheetData holder;
    sheet.SetDataLink(&holder);
    // Loading from a file keeps the linked data holder in place.
    sheet.LoadFromTextFile(path);
    EXPECT_EQ(sheet.Data(), &holder);
    EXPECT_EQ(sheet.Forms()->Count(), 2);
    sheet.SetDataLink(nullptr);
    const std::string msg = messageOf([&] { sheet.LoadFromTextFile(dir.filePath("none.txt")); });
    // A missing file is reported with its path at the start of the message.
    EXPECT_EQ(msg.rfind("Cannot open file \"" + dir.filePath("none.txt").toStdString() + "\".", 0), 0u) << msg;
}

TEST_F(Component, FieldValuesGoThroughTheCell)
{
    ss::TssForm *form = sheet.Forms()->AddForm(1);
    ss::TssFormField *num = form->Fields()->AddField(0, 0);
    ss::TssFormField *list = form->Fields()->AddField(1, 0);
    auto listCell = sheets->GetSheet(1)->GetCell(1, 0);
    // Field "list" sits on a drop-down list cell, so its value goes in as the cell's chosen text.
    listCell->GetFormat()->SetCellType(ss::CellType::ComboBox);
    num->SetValue(Variant(12.5));
    EXPECT_EQ(sheets->GetSheet(1)->GetCell(0, 0)->GetValue().toDouble(), 12.5);
    EXPECT_EQ(num->Value().toDouble(), 12.5);
    list->SetValue(Variant("Москва"));
    EXPECT_EQ(listCell->GetAsString(), "Москва");
    EXPECT_EQ(list->Value().toString(), "Москва");
    // The value read back from a list field is a string, not a number.
    EXPECT_EQ(list->Value().type(), Variant::Type::String);

    ss::TssFormField *hidden = form->Fields()->AddField(2, 0);
    hidden->SetValue(Variant("скрыто"));
    num->SetReadOnly(true);
    hidden->SetVisible(false);
    sheet.Forms()->ClearData();   // whatever ReadOnly and Visible say
    EXPECT_EQ(num->Value().toString(), "");
    EXPECT_EQ(hidden->Value().toString(), "");
    // A drop-down list field loses its chosen text too, although clearing a
    // list cell through the object model keeps it.
    EXPECT_EQ(list->Value().toString(), "");
    list->SetValue(Variant("Омск"));
    listCell->Clear();
    EXPECT_EQ(listCell->GetAsString(), "Омск");
}

TEST_F(Component, EmptyRequiredFieldsInFormOrder)
{
    // Required and visible fields whose value is empty or blanks, form by
    // form; a value of any kind counts as filled.
    ss::TssForm *second = sheet.Forms()->AddForm(2);
    // "second" is added first, so it comes first in the collection and its fields lead the
    // expected list.
    ss::TssForm *first = sheet.Forms()->AddForm(1);
    struct Case {
        ss::TssForm *form;
        bool required, visible;
        Variant value;
        bool listed;
    };
    const std::vector<Case> cases = {
        {second, true, true, Variant(), true},
        {second, true, true, Variant(" \t"), true},
        {second, true, true, Variant(0.0), false},
        {second, true, false, Variant(), false},
        {second, false, true, Variant(), false},
        {first, true, true, Variant("x"), false},
        {first, true, true, Variant(""), true},
    };
    std::vector<ss::TssFormField *> expected;
    int row = 0;
    for (const Case &c : cases) {
        ss::TssFormField *f = c.form->Fields()->AddField(0, row++);
        f->SetRequired(c.required);
        f->SetVisible(c.visible);
        f->SetValue(c.value);
        if (c.listed)
            expected.push_back(f);
    }
    EXPECT_EQ(sheet.Forms()->EmptyRequiredFields(), expected);
}

TEST_F(Component, DataEntryModeUnlocksExactlyTheEditableFields)
{
    ss::TssForm *form = sheet.Forms()->AddForm(2);
    auto s2 = sheets->GetSheet(2);
    ss::TssFormField *editable = form->Fields()->AddField(1, 1);
    ss::TssFormField *withValue = form->Fields()->AddField(1, 2);
    ss::TssFormField *readOnly = form->Fields()->AddField(1, 3);
    ss::TssFormField *hidden = form->Fields()->AddField(1, 4);
    ss::TssFormField *formula = form->Fields()->AddField(1, 5);
    s2->GetCell(1, 2)->SetAsString("значение");
    readOnly->SetReadOnly(true);
    hidden->SetVisible(false);
    // A formula cell counts as not editable, so its field stays locked.
    s2->GetCell(1, 5)->SetFormula("B2+1");
    // A cell unlocked on a sheet without a form is locked again by data-entry mode.
    sheets->GetSheet(0)->GetCell(0, 0)->SetLocked(false);

    const auto calls = record([&] { sheet.SetDataEntryMode(true); });
    EXPECT_TRUE(sheet.DataEntryMode());
    EXPECT_FALSE(s2->GetCell(editable->Column(), editable->Row())->GetLocked());
    EXPECT_FALSE(s2->GetCell(withValue->Column(), withValue->Row())->GetLocked());
    EXPECT_TRUE(s2->GetCell(1, 3)->GetLocked());
    EXPECT_TRUE(s2->GetCell(1, 4)->GetLocked());
    EXPECT_TRUE(s2->GetCell(formula->Column(), formula->Row())->GetLocked());
    EXPECT_TRUE(s2->GetCell(5, 5)->GetLocked());
    EXPECT_TRUE(sheets->GetSheet(0)->GetCell(0, 0)->GetLocked());   // a sheet without a form
    // Headings are hidden only on the sheet that carries a form.
    EXPECT_FALSE(s2->GetColHeadersVisible());
    EXPECT_FALSE(s2->GetRowHeadersVisible());
    EXPECT_TRUE(sheets->GetSheet(0)->GetColHeadersVisible());

    // Grid lines are switched off right after the headings, on the addressed sheet.
    std::vector<std::pair<grid::MemberId, int64_t>> writes;
    // Keeps, in call order, only the property writes this test cares about, each with its last
    // argument.
    for (const auto &c : calls)
        if (c.kind == DispatchCall::Kind::Set &&
            (c.id == m::GridLines1 || c.id == m::GridLines2 || c.id == m::ViewFlag6 || c.id == m::EnterAction ||
             c.id == m::AutoEdit || c.id == m::EditReplace || c.id == m::ViewFlag96 || c.id == m::AllowDragDrop ||
             c.id == m::Protect || c.id == m::SheetTabs || c.id == m::ActiveSheet))
            writes.push_back({c.id, c.args.back().toInt()});
    const std::vector<std::pair<grid::MemberId, int64_t>> expected = {
        // One form on sheet 2: the search starts from the form count (1), so
        // the displayed sheet is not written.
        {m::GridLines1, 0}, {m::GridLines2, 0}, {m::ViewFlag6, 0},
        {m::EnterAction, 5}, {m::AutoEdit, 1}, {m::EditReplace, 1}, {m::ViewFlag96, 1},
        {m::AllowDragDrop, 0}, {m::Protect, 1}, {m::SheetTabs, 0}};
    EXPECT_EQ(writes, expected);
    int addressed = 0;
    // The last AddressedSheet write before the first GridLines1 write must carry 3, so the grid
    // lines go to the sheet chosen just before.
    for (const auto &c : calls) {
        if (c.kind == DispatchCall::Kind::Set && c.id == m::AddressedSheet)
            addressed = int(c.args.back().toInt());
        if (c.kind == DispatchCall::Kind::Set && c.id == m::GridLines1) {
            EXPECT_EQ(addressed, 3);
            break;
        }
    }

    // A second true does nothing, even after the forms changed.
    form->Fields()->AddField(7, 7);
    // A second switch to true makes no engine calls at all.
    EXPECT_TRUE(record([&] { sheet.SetDataEntryMode(true); }).empty());
    sheet.SetDataEntryMode(false);
    EXPECT_FALSE(sheet.DataEntryMode());
    // Switching back to false keeps the protection and locks in place.
    EXPECT_TRUE(sheet.getProperty(m::Protect).toBool());   // nothing is undone
}

TEST_F(Component, DataEntryWithoutFormsLocksEverything)
{
    // Without forms, even a cell that was explicitly unlocked gets locked on every sheet.
    sheets->GetSheet(3)->GetCell(2, 2)->SetLocked(false);
    sheet.SetDataEntryMode(true);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(sheets->GetSheet(i)->GetCell(2, 2)->GetLocked()) << i;
    EXPECT_TRUE(sheet.getProperty(m::Protect).toBool());
}

TEST_F(Component, DisplayedSheetFollowsTheForms)
{
    struct Case {
        std::vector<int> formSheets;
        int expected;
    };
    // With the shown sheet starting at 0, forms on sheets 2 and 1 make sheet 1 shown, while a
    // single form on sheet 3, or forms on sheets 0 and 3, leave sheet 0.
    for (const Case &c : {Case{{2, 1}, 1}, Case{{3}, 0}, Case{{0, 3}, 0}}) {
        ss::TSpreadSheetForms s;
        s.GetSheets()->SetCount(4);
        s.SetActiveSheetIndex(0);
        for (int i : c.formSheets)
            s.Forms()->AddForm(i);
        s.SetDataEntryMode(true);
        EXPECT_EQ(s.GetActiveSheetIndex(), c.expected) << c.formSheets.size();
    }
}

TEST_F(Component, InsertAndDeleteMoveOrFreeFields)
{
    ss::TssForm *form = sheet.Forms()->AddForm(1);
    auto *f = form->Fields();
    f->AddField(2, 2)->SetName("A");   // at the first inserted column
    f->AddField(1, 5)->SetName("B");   // before it
    f->AddField(4, 1)->SetName("C");
    // On sheet 1, three columns are inserted at column 2 and two rows at row 5: A at (2, 2) moves
    // to (5, 2), B at (1, 5) moves to (1, 7) and C at (4, 1) to (7, 1).
    sheet.InsertCells(1, 2, 3, 5, 2);
    auto pos = [&](const char *n) {
        // A freed field is gone from the collection, so Find returns null and pos gives (-1, -1).
        auto *x = static_cast<ss::TssFormField *>(f->Find(n));
        return x ? std::make_pair(x->Column(), x->Row()) : std::make_pair(-1, -1);
    };
    EXPECT_EQ(pos("A"), std::make_pair(5, 2));
    EXPECT_EQ(pos("B"), std::make_pair(1, 7));
    EXPECT_EQ(pos("C"), std::make_pair(7, 1));

    // Columns 5..6 go: A is freed, C moves left; rows untouched with count 0.
    sheet.DeleteCells(1, 5, 2, 0, 0);
    EXPECT_EQ(pos("A"), std::make_pair(-1, -1));
    EXPECT_EQ(pos("B"), std::make_pair(1, 7));
    EXPECT_EQ(pos("C"), std::make_pair(5, 1));
    // Row 7 goes: B is freed.
    sheet.DeleteCells(1, 0, 0, 7, 1);
    EXPECT_EQ(f->Count(), 1);
    EXPECT_EQ(pos("C"), std::make_pair(5, 1));

    // A sheet without a form: only the workbook changes.
    sheets->GetSheet(0)->GetCell(3, 0)->SetAsString("x");
    // One column is inserted at column 0 of sheet 0, so "x" moves from column 3 to 4, while the
    // form on sheet 1 keeps C where it was.
    sheet.InsertCells(0, 0, 1, 0, 0);
    EXPECT_EQ(sheets->GetSheet(0)->GetCell(4, 0)->GetAsString(), "x");
    EXPECT_EQ(pos("C"), std::make_pair(5, 1));
}

TEST_F(Component, HighlightingKeepsTheCellColour)
{
    ss::TssForm *form = sheet.Forms()->AddForm(0);
    ss::TssFormField *field = form->Fields()->AddField(0, 0);
    auto format = sheets->GetSheet(0)->GetCell(0, 0)->GetFormat();
    format->SetBackColor(0x123456);
    // Highlighting stores the cell's own colour in the field and paints the cell with the default
    // field colour.
    form->HighlightFields();
    EXPECT_TRUE(field->Highlighted());
    EXPECT_EQ(format->GetBackColor(), ss::DefaultFieldColor);
    EXPECT_EQ(field->SavedColor(), 0x123456u);
    form->SetFieldColor(0x00FF00);   // the form's own flag stays false: no effect on the cells
    EXPECT_EQ(format->GetBackColor(), ss::DefaultFieldColor);
    // Freeing a highlighted field puts the stored colour back into the cell.
    delete field;                    // a highlighted field gives its colour back
    EXPECT_EQ(format->GetBackColor(), 0x123456u);
}

TEST_F(Component, ClearContentDropsFormsAndParameters)
{
    sheet.Forms()->AddForm(0);
    sheet.Params() = {"a=1"};
    sheets->GetSheet(0)->GetCell(0, 0)->SetAsString("x");
    // Clears the cells, the forms and the parameter list together.
    sheet.ClearContent();
    EXPECT_EQ(sheet.Forms()->Count(), 0);
    EXPECT_TRUE(sheet.Params().empty());
    EXPECT_EQ(sheet.GetSheets()->GetSheet(0)->GetCell(0, 0)->GetAsString(), "");
}

TEST_F(Component, PreviewIsTheDataEditorsHook)
{
    // Without a handler, ShowPreview throws with the SNoPreview text.
    EXPECT_EQ(messageOf([&] { sheet.ShowPreview(); }), ss::SNoPreview);
    ss::TSpreadSheetForms *shown = nullptr;
    ss::TSpreadSheetForms::PreviewHandler() = [&](ss::TSpreadSheetForms *s) { shown = s; };
    sheet.ShowPreview();
    EXPECT_EQ(shown, &sheet);
    // The handler is shared by all spreadsheets, so it is cleared again before other tests run.
    ss::TSpreadSheetForms::PreviewHandler() = nullptr;
}

} // namespace
