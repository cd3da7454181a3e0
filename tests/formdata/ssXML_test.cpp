// Form data files over the form model and the real engine.

#include "formdata/ssXML.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

using grid::Variant;

namespace {

// Runs f and returns the text of the exception it throws, or "(no error)", so a call that should
// fail but does not shows up as a plain string mismatch in EXPECT_EQ.
std::string messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "(no error)";
}

std::string readAll(const QString &path)
{
    // Binary mode keeps line ends and UTF-8 bytes exactly as written, so the whole saved document
    // can be compared byte for byte.
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const QString &path, const std::string &text)
{
    // Binary mode here too, so the bytes land in the file unchanged.
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << text;
}

// Two forms: "Форма 1" on sheet 0 with a number and a drop-down field, and
// "Итог" on sheet 1 with a read-only, invisible field.
class FormData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The edition is switched before the forms are built and switched back to Designer in
        // TearDown, so each test starts from the same edition.
        ss::setEdition(ss::Edition::DataEditor);
        build(sheet);
    }
    void TearDown() override { ss::setEdition(ss::Edition::Designer); }

    // Static, so a second, freshly built spreadsheet can get the same forms and fields before a
    // saved file is read into it; the forms get the default names "Форма 1", "Поле 1" and "Поле 2"
    // except where renamed.
    static void build(ss::TSpreadSheetForms &s)
    {
        s.GetSheets()->SetCount(2);
        ss::TssForm *f1 = s.Forms()->AddForm(0);
        f1->Fields()->AddField(1, 1);
        f1->Fields()->AddField(1, 2);
        // Cell (1, 2) on sheet 0 belongs to the second field of the first form, so that field's
        // value goes through a drop-down list cell.
        s.GetSheets()->GetSheet(0)->GetCell(1, 2)->GetFormat()->SetCellType(ss::CellType::ComboBox);
        ss::TssForm *f2 = s.Forms()->AddForm(1);
        f2->SetName("Итог");
        ss::TssFormField *hidden = f2->Fields()->AddField(0, 0);
        hidden->SetName("Всего строк");
        hidden->SetReadOnly(true);
        hidden->SetVisible(false);
    }

    ss::TssFormField *field(ss::TSpreadSheetForms &s, int form, int index)
    {
        return s.Forms()->Form(form)->Fields()->Field(index);
    }

    ss::TSpreadSheetForms sheet;
    QTemporaryDir dir;
};

TEST_F(FormData, SaveAndLoadRoundTrip)
{
    // The "&" must come out as "&amp;" in the file and back as "&" after reading.
    sheet.Params() = {"Период=2024", "Отдел=Север & Юг"};
    sheet.Forms()->Form(0)->SetParams({"Лист=1"});
    field(sheet, 0, 0)->SetValue(Variant(12.0));
    field(sheet, 0, 0)->SetParams({"Единица=руб."});
    field(sheet, 0, 1)->SetValue(Variant("Москва"));
    field(sheet, 1, 0)->SetValue(Variant("скрытое"));

    const QString path = dir.filePath("data.ssd");
    ss::SaveFormData(&sheet, path);
    const std::string text = readAll(path);
    // Blanks in names become underscores ("Форма 1" gives <Форма_1>), each "Name=Value" line is
    // split into Name and Value attributes, a field's parameters follow its value text inside its
    // element, 12.0 is written as "12", and the invisible read-only field is still saved.
    EXPECT_EQ(text, "<?xml version=\"1.0\"?><Forms><Parameters>"
                    "<Parameter Name=\"Период\" Value=\"2024\"/>"
                    "<Parameter Name=\"Отдел\" Value=\"Север &amp; Юг\"/></Parameters>"
                    "<Форма_1><Parameters><Parameter Name=\"Лист\" Value=\"1\"/></Parameters>"
                    "<Поле_1>12<Parameters><Parameter Name=\"Единица\" Value=\"руб.\"/></Parameters></Поле_1>"
                    "<Поле_2>Москва</Поле_2></Форма_1>"
                    "<Итог><Всего_строк>скрытое</Всего_строк></Итог></Forms>");

    ss::TSpreadSheetForms other;
    build(other);
    ss::LoadFormData(&other, path);
    // Read back into a separate spreadsheet, every value and parameter list must come out equal to
    // what was saved.
    EXPECT_EQ(other.Params(), sheet.Params());
    EXPECT_EQ(other.Forms()->Form(0)->Params(), ss::TStrings{"Лист=1"});
    EXPECT_EQ(field(other, 0, 0)->Value().toDouble(), 12.0);
    EXPECT_EQ(field(other, 0, 0)->Params(), ss::TStrings{"Единица=руб."});
    EXPECT_EQ(field(other, 0, 1)->Value().toString(), "Москва");
    EXPECT_EQ(field(other, 1, 0)->Value().toString(), "скрытое");
}

TEST_F(FormData, ReadingReplacesOnlyWhatTheFileMentions)
{
    sheet.Params() = {"old=1"};
    sheet.Forms()->Form(0)->SetParams({"old=2"});
    sheet.Forms()->Form(1)->SetParams({"kept=3"});
    field(sheet, 0, 0)->SetValue(Variant("старое"));
    field(sheet, 0, 1)->SetParams({"old=4"});
    field(sheet, 1, 0)->SetValue(Variant("не трогать"));
    // The unknown form element is skipped without an error; only "Форма 1" and its "Поле 2" are
    // named in the document.
    ss::TXMLFormData(&sheet).LoadFromString("<Forms><Чужая_форма><X>1</X></Чужая_форма>"
                                            "<Форма_1><Поле_2>Омск</Поле_2></Форма_1></Forms>");
    // The top-level parameters and the mentioned form's parameters are emptied because the
    // document has no Parameters element for them; the unmentioned form "Итог" keeps its own.
    EXPECT_TRUE(sheet.Params().empty());
    EXPECT_TRUE(sheet.Forms()->Form(0)->Params().empty());
    EXPECT_EQ(sheet.Forms()->Form(1)->Params(), ss::TStrings{"kept=3"});
    EXPECT_EQ(field(sheet, 0, 0)->Value().toString(), "старое");   // not cleared first
    EXPECT_EQ(field(sheet, 0, 1)->Value().toString(), "Омск");
    // A mentioned field loses its parameters when its element carries none.
    EXPECT_TRUE(field(sheet, 0, 1)->Params().empty());
    EXPECT_EQ(field(sheet, 1, 0)->Value().toString(), "не трогать");
}

TEST_F(FormData, UnknownFieldStopsTheLoadAfterEarlierValues)
{
    const std::string msg = messageOf([&] {
        // The second element names no field of "Форма 1": the load stops there, after "Поле 1"
        // took its value and before "Поле 2" is reached.
        ss::TXMLFormData(&sheet).LoadFromString(
            "<Forms><Форма_1><Поле_1>1</Поле_1><Итог_1>2</Итог_1><Поле_2>Омск</Поле_2></Форма_1></Forms>");
    });
    // The element name is turned back into a field name with a blank before the lookup, so the
    // message shows "Итог 1".
    EXPECT_EQ(msg, "Поле \"Итог 1\" не найдено");
    EXPECT_EQ(field(sheet, 0, 0)->Value().toString(), "1");
    EXPECT_EQ(field(sheet, 0, 1)->Value().toString(), "");
}

TEST_F(FormData, UnderscoreNamesDoNotSurvive)
{
    // A name that really holds an underscore is saved under that element name, but on reading the
    // underscore becomes a blank and "Итог 1" matches no form, so the form is skipped.
    sheet.Forms()->Form(1)->SetName("Итог_1");
    field(sheet, 1, 0)->SetValue(Variant("x"));
    const std::string text = ss::TXMLFormData(&sheet).SaveToString();
    EXPECT_NE(text.find("<Итог_1>"), std::string::npos);
    field(sheet, 1, 0)->ClearValue();
    ss::TXMLFormData(&sheet).LoadFromString(text);   // looked up as "Итог 1": skipped
    EXPECT_EQ(field(sheet, 1, 0)->Value().toString(), "");
}

TEST_F(FormData, MalformedFileChangesNothing)
{
    sheet.Params() = {"keep=1"};
    field(sheet, 0, 0)->SetValue(Variant("было"));
    const QString path = dir.filePath("bad.ssd");
    // The closing </Forms> is missing: the whole document is parsed before anything is applied, so
    // neither the parameters nor the field value change.
    writeAll(path, "<Forms><Parameters/><Форма_1><Поле_1>стало</Поле_1></Форма_1>");
    const std::string msg = messageOf([&] { ss::LoadFormData(&sheet, path); });
    EXPECT_EQ(msg.rfind("Ошибка в файле данных: ", 0), 0u) << msg;
    EXPECT_EQ(sheet.Params(), ss::TStrings{"keep=1"});
    EXPECT_EQ(field(sheet, 0, 0)->Value().toString(), "было");

    const QString missing = dir.filePath("missing.ssd");
    EXPECT_EQ(messageOf([&] { ss::LoadFormData(&sheet, missing); })
                  .rfind("Cannot open file \"" + missing.toStdString() + "\". ", 0),
              0u);
}

TEST_F(FormData, FailedSaveKeepsThePreviousFile)
{
    const QString path = dir.filePath("data.ssd");
    writeAll(path, "previous");
    // The blank becomes an underscore and "1_строка" starts with a digit, which XML does not allow
    // for an element name, so the save fails before the old file is touched.
    field(sheet, 0, 0)->SetName("1 строка");
    EXPECT_EQ(messageOf([&] { ss::SaveFormData(&sheet, path); }), "Недопустимое имя элемента XML: \"1_строка\"");
    EXPECT_EQ(readAll(path), "previous");

    field(sheet, 0, 0)->SetName("Поле 1");
    const QString noDir = dir.filePath("no/such/dir/data.ssd");
    // A missing directory is reported with the path in the message and leaves no file behind.
    EXPECT_EQ(messageOf([&] { ss::SaveFormData(&sheet, noDir); }).rfind("Cannot create file \"" + noDir.toStdString() + "\". ", 0), 0u);
    ss::SaveFormData(&sheet, path);
    EXPECT_EQ(readAll(path).rfind("<?xml version=\"1.0\"?><Forms>", 0), 0u);
    // After a successful save the directory holds only the target file, so the temporary file
    // written first was moved or removed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"data.ssd"});   // no temporary left
}

TEST_F(FormData, BlankAndUnderscoreTwinsMeetOnReading)
{
    ss::TssFormField *twin = sheet.Forms()->Form(0)->Fields()->AddField(5, 5);
    // Saving writes both fields as <Поле_1>; reading turns each element back into "Поле 1", so the
    // first field gets "a" and then "b" while the twin stays empty.
    twin->SetName("Поле_1");   // "Поле 1" and "Поле_1" share an element name
    field(sheet, 0, 0)->SetValue(Variant("a"));
    twin->SetValue(Variant("b"));
    const std::string text = ss::TXMLFormData(&sheet).SaveToString();
    field(sheet, 0, 0)->ClearValue();
    twin->ClearValue();
    ss::TXMLFormData(&sheet).LoadFromString(text);
    EXPECT_EQ(field(sheet, 0, 0)->Value().toString(), "b");   // both went to "Поле 1"
    EXPECT_EQ(twin->Value().toString(), "");
}

TEST_F(FormData, StreamsCarryTheSameDocument)
{
    field(sheet, 0, 0)->SetValue(Variant("7"));
    std::stringstream stream;
    ss::TXMLFormData(&sheet).SaveToStream(stream);
    // The stream and the string hold the same document byte for byte.
    EXPECT_EQ(stream.str(), ss::TXMLFormData(&sheet).SaveToString());
    // Values are emptied so that the "7" read back can only come from the stream; the stream was
    // only written, so reading starts at its beginning.
    sheet.Forms()->ClearData();
    ss::TXMLFormData(&sheet).LoadFromStream(stream);
    EXPECT_EQ(field(sheet, 0, 0)->Value().toString(), "7");
}

TEST_F(FormData, EveryCharacterSurvivesTheFileAndOtherXmlReaders)
{
    // Through the cells and a file: every control character and characters
    // beyond the basic plane, in values and in parameters. The file must be
    // XML that another reader accepts.
    std::string all;
    // Codes 1 to 31 are every control character apart from zero; XML 1.0 cannot carry most of them
    // as literal characters.
    for (int c = 1; c < 32; ++c)
        all += char(c);
    // A lone "\r" and "\r\n" are here because XML readers turn both into "\n" unless they are
    // written escaped; the last value holds characters outside the basic plane.
    const std::string values[] = {"a" + all + "b", "строка 1\r\nстрока 2\rконец", "\U0001F600\U00020000"};
    // A parameter name made of an emoji and a value that is nothing but a line break both have to
    // survive.
    sheet.Params() = {"Все=" + all, "\U0001F600=\r\n"};
    field(sheet, 0, 0)->SetParams({"p\t1=v\n2"});
    field(sheet, 0, 0)->SetValue(Variant(values[0]));
    field(sheet, 1, 0)->SetValue(Variant(values[1]));
    sheet.Forms()->Form(0)->SetParams({"Эмодзи=" + values[2]});
    const QString path = dir.filePath("chars.ssd");
    ss::SaveFormData(&sheet, path);

    ss::TSpreadSheetForms other;
    build(other);
    ss::LoadFormData(&other, path);
    EXPECT_EQ(other.Params(), sheet.Params());
    EXPECT_EQ(field(other, 0, 0)->Value().toString(), values[0]);
    EXPECT_EQ(field(other, 0, 0)->Params(), field(sheet, 0, 0)->Params());
    EXPECT_EQ(field(other, 1, 0)->Value().toString(), values[1]);
    EXPECT_EQ(other.Forms()->Form(0)->Params(), sheet.Forms()->Form(0)->Params());

    const char *python = "/usr/bin/python3";
    if (!QFile::exists(python))
        GTEST_SKIP() << "no Python to check the file with another XML reader";
    // The path is quoted for the shell and stderr is joined to stdout so the parser's complaint
    // appears in the test log; a result of 0 means the file parsed without an exception.
    const std::string command = std::string(python) + " -c \"import sys, xml.dom.minidom as m; m.parse(sys.argv[1])\" '" +
                                path.toStdString() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readAll(path);
}

} // namespace
