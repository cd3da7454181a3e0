// Named form objects: names and their checks, forms on sheets, fields on
// cells, collection assignment, the class factory.

#include "forms/ssForms.h"

#include <gtest/gtest.h>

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

class Model : public ::testing::Test {
protected:
    void SetUp() override { ss::setEdition(ss::Edition::DataEditor); }
    void TearDown() override { ss::setEdition(ss::Edition::Designer); }
    ss::TSpreadSheetForms sheet;
    ss::TssForms *forms = sheet.Forms();
};

TEST_F(Model, UniqueNamesTakeTheLowestFreeNumber)
{
    ss::TssForm *f1 = forms->AddForm(0);
    ss::TssForm *f2 = forms->AddForm(1);
    EXPECT_EQ(f1->Name(), "Форма 1");
    EXPECT_EQ(f2->Name(), "Форма 2");
    EXPECT_EQ(f2->SheetIndex(), 1);

    ss::TssFormField *a = f1->Fields()->AddField(0, 0);
    ss::TssFormField *b = f1->Fields()->AddField(1, 0);
    EXPECT_EQ(a->Name(), "Поле 1");
    EXPECT_EQ(b->Name(), "Поле 2");
    EXPECT_EQ(a->Form(), f1);
    delete a;   // freeing an item removes it from its collection
    ASSERT_EQ(f1->Fields()->Count(), 1);
    EXPECT_EQ(f1->Fields()->AddField(2, 0)->Name(), "Поле 1");
    // Names are per collection: the second form numbers its fields anew.
    EXPECT_EQ(f2->Fields()->AddField(0, 0)->Name(), "Поле 1");
    EXPECT_EQ(f1->GetDisplayName(), "Форма 1");
}

TEST_F(Model, NameChecks)
{
    ss::TssForm *form = forms->AddForm(0);
    ss::TssFormField *a = form->Fields()->AddField(0, 0);
    ss::TssFormField *b = form->Fields()->AddField(0, 1);

    EXPECT_EQ(messageOf([&] { a->SetName(""); }), "Имя не может быть пустым");
    EXPECT_THROW(a->SetName(""), ss::EInvalidName);
    EXPECT_EQ(messageOf([&] { b->SetName("Поле 1"); }), "Объект с именем \"Поле 1\" уже существует");
    EXPECT_THROW(b->SetName("Поле 1"), ss::EInvalidName);
    EXPECT_EQ(b->Name(), "Поле 2");   // a refused name leaves the old one

    b->SetName("поле 1");            // case matters
    EXPECT_EQ(b->Name(), "поле 1");
    a->SetName("Поле 1");            // its own name again: no check at all
    EXPECT_EQ(form->Fields()->Find("поле 1"), b);
    EXPECT_EQ(form->Fields()->Find("ПОЛЕ 1"), nullptr);

    // An unnamed item may be renamed to its own empty name.
    ss::TssFormTables *tables = form->Tables();
    auto *table = static_cast<ss::TssFormTable *>(tables->Add());
    EXPECT_NO_THROW(table->SetName(""));
    EXPECT_EQ(table->GetDisplayName(), "TssFormTable");
}

TEST_F(Model, OneFormPerSheetOneFieldPerCell)
{
    ss::TssForm *f1 = forms->AddForm(2);
    ss::TssForm *f2 = forms->AddForm(0);
    EXPECT_EQ(messageOf([&] { forms->AddForm(2); }), "На данном листе уже находится форма");
    EXPECT_EQ(messageOf([&] { f2->SetSheetIndex(2); }), "На данном листе уже находится форма");
    EXPECT_EQ(f2->SheetIndex(), 0);
    f1->SetSheetIndex(2);            // unchanged value: accepted
    f1->SetSheetIndex(5);
    EXPECT_EQ(forms->FindFormBySheet(5), f1);
    EXPECT_EQ(forms->FindFormBySheet(2), nullptr);
    EXPECT_EQ(forms->FindForm("Форма 2"), f2);

    ss::TssFormField *field = f1->Fields()->AddField(3, 4);
    EXPECT_THROW(f1->Fields()->AddField(3, 4), ss::EInvalidPosition);
    EXPECT_EQ(messageOf([&] { f1->Fields()->AddField(3, 4); }), "На данной ячейке уже находится поле");
    // Column, Row and SetPosition never check: two fields may share a cell.
    ss::TssFormField *other = f1->Fields()->AddField(0, 0);
    other->SetPosition(3, 4);
    EXPECT_EQ(f1->FindField(3, 4), field);
    EXPECT_EQ(f1->FieldByName("Поле 2"), other);
    EXPECT_EQ(messageOf([&] { f1->FieldByName("Нет такого"); }), "Поле \"Нет такого\" не найдено");
}

TEST_F(Model, AssignCopiesFormsAndFields)
{
    ss::TssForm *src = forms->AddForm(1);
    src->SetName("Отчет");
    src->SetParams({"Период=2024"});
    src->SetFieldColor(0x0000FF);
    ss::TssFormField *f = src->Fields()->AddField(2, 3);
    f->SetName("Сумма");
    f->SetParams({"a=1"});
    f->SetDescription({"не копируется"});
    f->SetReadOnly(true);
    f->SetRequired(true);
    f->SetVisible(false);

    ss::TSpreadSheetForms target;
    target.Forms()->AddForm(7);   // replaced by the assignment
    target.Forms()->Assign(*forms);
    ASSERT_EQ(target.Forms()->Count(), 1);
    ss::TssForm *copy = target.Forms()->Form(0);
    EXPECT_EQ(copy->Name(), "Отчет");
    EXPECT_EQ(copy->SheetIndex(), 1);
    EXPECT_EQ(copy->Params(), ss::TStrings{"Период=2024"});
    EXPECT_EQ(copy->FieldColor(), ss::DefaultFieldColor);   // colour is not copied
    EXPECT_EQ(copy->SpreadSheet(), &target);
    ASSERT_EQ(copy->Fields()->Count(), 1);
    ss::TssFormField *g = copy->Fields()->Field(0);
    EXPECT_EQ(g->Name(), "Сумма");
    EXPECT_EQ(g->Column(), 2);
    EXPECT_EQ(g->Row(), 3);
    EXPECT_EQ(g->Params(), ss::TStrings{"a=1"});
    EXPECT_TRUE(g->Description().empty());
    EXPECT_TRUE(g->ReadOnly());
    EXPECT_TRUE(g->Required());
    EXPECT_FALSE(g->Visible());
    EXPECT_EQ(g->Form(), copy);

    // Items and collections of unrelated classes refuse each other.
    EXPECT_THROW(target.Forms()->Assign(*src->Fields()), ss::ESpreadSheetError);
    auto *table = static_cast<ss::TssFormTable *>(src->Tables()->Add());
    table->SetName("Т");
    g->Assign(*table);   // named to named: only the name
    EXPECT_EQ(g->Name(), "Т");
}

TEST_F(Model, AssignStopsAtASecondFormOnOneSheet)
{
    // Two forms on sheet 0 can only come from a definition (0 is never checked).
    sheet.LoadFromTextStream("object X: TSpreadSheetForms\n"
                             "  Forms = <item Name = 'A' SheetIndex = 0 end\n"
                             "           item Name = 'B' SheetIndex = 0 end>\n"
                             "end\n");
    ASSERT_EQ(forms->Count(), 2);
    ss::TSpreadSheetForms target;
    EXPECT_EQ(messageOf([&] { target.Forms()->Assign(*forms); }), "На данном листе уже находится форма");
    ASSERT_EQ(target.Forms()->Count(), 1);
    EXPECT_EQ(target.Forms()->Form(0)->Name(), "A");
}

// A descendant that substitutes its own field class through the factory.
class MyField : public ss::TssFormField {
public:
    using TssFormField::TssFormField;
    const char *ClassName() const override { return "MyField"; }
};

class MyForms : public ss::TSpreadSheetForms {
public:
    ss::TFormObjectClass GetFormObjectClass(int kind) const override
    {
        if ((kind & 0x7F) == ss::fokField)
            return {"MyField", {}, [](ss::TCollection *c) -> ss::TCollectionItem * { return new MyField(c); }};
        return TSpreadSheetForms::GetFormObjectClass(kind);
    }
};

TEST(Factory, DescendantClassesAreUsedEverywhere)
{
    MyForms sheet;
    ss::TssFormField *f = sheet.Forms()->AddForm(0)->Fields()->AddField(1, 1);
    EXPECT_STREQ(f->ClassName(), "MyField");
    sheet.LoadFromTextStream("object X: TSpreadSheetForms Forms = <item Fields = <item Name = 'x' end> end> end");
    EXPECT_STREQ(sheet.Forms()->Form(0)->Fields()->Field(0)->ClassName(), "MyField");
    // Only the low 7 bits of the kind count.
    EXPECT_STREQ(sheet.GetFormObjectClass(0x80 | ss::fokForm).ClassName, "TssForm");
    EXPECT_EQ(sheet.GetFormObjectClass(9).ClassName, nullptr);
}

} // namespace
