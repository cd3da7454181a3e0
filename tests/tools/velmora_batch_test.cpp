// velmora-batch run as a program on the example report form: every command,
// its output and its errors.

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Result of one run of the program: code is the exit status when the process exited normally and
// otherwise -1 (also the default), while out and err hold everything it wrote to stdout and
// stderr.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

std::string readFile(const fs::path &p)
{
    // Binary mode keeps CR/LF bytes as written, which the export test needs when it searches for
    // "\r\n"; a file that cannot be opened yields an empty string rather than an error.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path &p, const std::string &text)
{
    // Replaces any existing file and writes the bytes verbatim, so test data keeps exactly the
    // newlines and UTF-8 bytes given in the literal.
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Makes one single-quoted word for the /bin/sh that std::system runs: each embedded quote becomes
// '\'' (close, escaped quote, reopen), e.g. it's becomes 'it'\''s', and spaces, $ and tabs stay
// literal.
std::string quote(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Each test runs the program as a separate process inside its own temporary folder, which holds
// the captured streams and any files the test writes.
class Batch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id plus the test name keep concurrent test processes and the different tests
        // from sharing a folder.
        dir = fs::temp_directory_path() /
              ("velmora-batch-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    // Deletes the folder with every capture and written file, so no test sees files left by
    // another.
    void TearDown() override { fs::remove_all(dir); }

    // args is spliced in unquoted, so callers must quote each path themselves with quote();
    // program defaults to the built binary but can name another executable, as the forms
    // comparison test does.
    Outcome run(const std::string &args, const std::string &program = VELMORA_BATCH)
    {
        // Both streams go to fixed files in the test folder, so every run overwrites the previous
        // capture and the result must be read back before the next run.
        const fs::path out = dir / "stdout", err = dir / "stderr";
        // As on a machine without a desktop login: no runtime folder named.
        const std::string cmd = "env -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen " + quote(program) + " " + args + " >" +
                                quote(out.string()) + " 2>" + quote(err.string());
        Outcome r;
        // std::system returns a wait status; a run ended by a signal maps to -1, which no test
        // expects, so a crash fails the assertions.
        const int status = std::system(cmd.c_str());
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readFile(out);
        r.err = readFile(err);
        return r;
    }

    // Copies the example form (definition and workbook) under a new name.
    fs::path copyExample(const std::string &base)
    {
        // copy_file throws when the target already exists, so each base name may be used only once
        // per test.
        fs::copy_file(fs::path(EXAMPLES_DIR) / "report.txt", dir / (base + ".txt"));
        fs::copy_file(fs::path(EXAMPLES_DIR) / "report.ss7", dir / (base + ".ss7"));
        // Returns the definition's path; the workbook sits beside it with the same base name and
        // the .ss7 extension.
        return dir / (base + ".txt");
    }

    // Already quoted shell words, ready to concatenate into an args string.
    const std::string form = quote(std::string(EXAMPLES_DIR) + "/report.txt");
    const std::string data = quote(std::string(EXAMPLES_DIR) + "/report.ssd");
    fs::path dir;
};

// Expected output of fields with the example data: sheet, field and value joined by tabs, one line
// per field, in the same order as check lists them; numbers keep a decimal comma and the date
// field shows its stored digits.
const char *kFields =
    "Титульный лист\tОрганизация\tООО \"Северный ветер\"\n"
    "Титульный лист\tИНН\t7701234567\n"
    "Титульный лист\tДата составления\t04152024\n"
    "Титульный лист\tОтчетный период\tI квартал\n"
    "Титульный лист\tКод формы\t0606010\n"
    "Титульный лист\tВерсия\t1.2\n"
    "Численность и оплата\tЧисленность\t42\n"
    "Численность и оплата\tФонд оплаты\t2350000,5\n"
    "Численность и оплата\tПремии\t180000\n"
    "Численность и оплата\tИтого выплат\t2530000,5\n"
    "Численность и оплата\tСредняя выплата\t60238,1071428571\n"
    "Численность и оплата\tПроверено\t1\n";

// check prints the form lines and then the field lines, tab-separated; stderr must stay empty even
// though run unsets XDG_RUNTIME_DIR.
TEST_F(Batch, CheckListsFormsAndFields)
{
    const Outcome r = run("check " + form);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");   // not even a warning of the toolkit
    EXPECT_EQ(r.out, "form\tТитульный лист\t0\tТитул\n"
                     "form\tЧисленность и оплата\t1\tЧисленность\n"
                     "field\tТитульный лист\tОрганизация\tB3\t0\t1\t1\t1\n"
                     "field\tТитульный лист\tИНН\tB4\t0\t1\t1\t1\n"
                     "field\tТитульный лист\tДата составления\tB5\t0\t1\t0\t0\n"
                     "field\tТитульный лист\tОтчетный период\tB6\t0\t1\t1\t8\n"
                     "field\tТитульный лист\tКод формы\tB7\t1\t1\t0\t1\n"
                     "field\tТитульный лист\tВерсия\tD1\t0\t0\t0\t1\n"
                     "field\tЧисленность и оплата\tЧисленность\tB2\t0\t1\t1\t13\n"
                     "field\tЧисленность и оплата\tФонд оплаты\tB3\t0\t1\t0\t12\n"
                     "field\tЧисленность и оплата\tПремии\tB4\t0\t1\t0\t12\n"
                     "field\tЧисленность и оплата\tИтого выплат\tB5\t1\t1\t0\t12\n"
                     "field\tЧисленность и оплата\tСредняя выплата\tB6\t0\t1\t0\t12\n"
                     "field\tЧисленность и оплата\tПроверено\tB7\t0\t1\t0\t10\n");
}

// With --data, check prints one "missing" line per required field left empty and exits with 2, a
// code separate from the 1 used for errors.
TEST_F(Batch, CheckWithDataListsEmptyRequiredFields)
{
    // The example data file fills every required field.
    Outcome r = run("check " + form + " --data " + data);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");

    const fs::path partial = dir / "partial.ssd";
    // Element names carry underscores where the form and field names have spaces; the organisation
    // holds only blanks, yet it is still reported as missing, as are the fields the file omits.
    writeFile(partial, "<?xml version=\"1.0\"?><Forms><Титульный_лист><ИНН>7701234567</ИНН>"
                       "<Организация>   </Организация></Титульный_лист></Forms>");
    r = run("check " + form + " --data " + quote(partial.string()));
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "missing\tТитульный лист\tОрганизация\tB3\n"
                     "missing\tТитульный лист\tОтчетный период\tB6\n"
                     "missing\tЧисленность и оплата\tЧисленность\tB2\n");
}

TEST_F(Batch, FieldsAreClearedThenFilledFromDataFiles)
{
    Outcome r = run("fields " + form);
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        // Every value is empty after loading; the totals keep their formulas.
        if (line.find("Итого выплат") == std::string::npos && line.find("Средняя выплата") == std::string::npos) {
            EXPECT_EQ(line.back(), '\t') << line;
        }
    }
    // Twelve matches the number of field lines that check prints for this form.
    EXPECT_EQ(count, 12);

    r = run("fields " + form + " --data " + data);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, kFields);

    // A later data file overrides what it mentions; escaping of tab, line feed, backslash.
    const fs::path extra = dir / "extra.ssd";
    // &#10; is an XML character reference for a line feed; together with the literal tab and
    // backslash, it must come out as \t, \n and \\, so that a value can never break the one-line,
    // tab-separated format.
    writeFile(extra, "<Forms><Титульный_лист><Организация>A\tB&#10;C\\D</Организация></Титульный_лист></Forms>");
    r = run("fields " + form + " --data " + data + " --data " + quote(extra.string()));
    ASSERT_EQ(r.code, 0) << r.err;
    // Организация is the first field listed, so the first output line shows whether the later file
    // overrode the value.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Титульный лист\tОрганизация\tA\\tB\\nC\\\\D");
}

TEST_F(Batch, FillWritesTheDataFile)
{
    const fs::path out = dir / "out.ssd";
    Outcome r = run("fill " + form + " " + data + " -o " + quote(out.string()));
    ASSERT_EQ(r.code, 0) << r.err;
    // Writing the example data back unchanged must reproduce the example file byte for byte.
    EXPECT_EQ(readFile(out), readFile(fs::path(EXAMPLES_DIR) / "report.ssd"));

    // An unknown field stops with the model's message; the old output stays.
    const fs::path bad = dir / "bad.ssd";
    writeFile(bad, "<Forms><Титульный_лист><Нет_такого>1</Нет_такого></Титульный_лист></Forms>");
    // The error message names the field with spaces in place of underscores, and the unchanged
    // output shows that fill writes nothing when it fails.
    r = run("fill " + form + " " + quote(bad.string()) + " -o " + quote(out.string()));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Поле \"Нет такого\" не найдено"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(out), readFile(fs::path(EXAMPLES_DIR) / "report.ssd"));
}

TEST_F(Batch, CellsOfWorkbookAndForm)
{
    Outcome r = run("cells " + quote(std::string(EXAMPLES_DIR) + "/report.ss7") + " --sheet 2");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "2\tA1\tПорядок заполнения\n"
                     "2\tA2\tЗаполняются только выделенные ячейки листов «Титул» и «Численность».\n"
                     "2\tA3\tИтоговые строки вычисляются сами.\n");

    r = run("cells " + form + " --data " + data + " --sheet 0");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("0\tB3\tООО \"Северный ветер\"\n"), std::string::npos) << r.out;
    // The date that fields shows as its stored digits appears here in its displayed form.
    EXPECT_NE(r.out.find("0\tB5\t15.04.2024\n"), std::string::npos) << r.out;   // date cell, displayed
    // A1 before D1 before A3 shows that cells runs along each row before moving to the next.
    EXPECT_LT(r.out.find("0\tA1\t"), r.out.find("0\tD1\t"));                  // row-major
    EXPECT_LT(r.out.find("0\tD1\t"), r.out.find("0\tA3\t"));

    // Sheet 9 does not exist in the form's workbook, which is an error with exit code 1.
    r = run("cells " + form + " --sheet 9");
    EXPECT_EQ(r.code, 1);
}

TEST_F(Batch, ConvertAndExport)
{
    const fs::path ss7 = dir / "copy.ss7", txt = dir / "sheet.txt";
    // The converted copy is compared through its cell listing, not its bytes, and the listing must
    // be non-empty, so that two empty outputs cannot pass.
    Outcome r = run("convert " + quote(std::string(EXAMPLES_DIR) + "/report.ss7") + " " + quote(ss7.string()));
    ASSERT_EQ(r.code, 0) << r.err;
    const Outcome a = run("cells " + quote(std::string(EXAMPLES_DIR) + "/report.ss7"));
    const Outcome b = run("cells " + quote(ss7.string()));
    EXPECT_EQ(a.out, b.out);
    EXPECT_FALSE(a.out.empty());

    r = run("export " + form + " --data " + data + " -o " + quote(txt.string()) + " --sheet 1");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string text = readFile(txt);
    // The text export ends its lines with CRLF, so the header row runs up to the first "\r\n".
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "Показатель\tЗначение");
    EXPECT_NE(text.find("Среднесписочная численность, чел.\t42"), std::string::npos) << text;

    // Every office format and PDF; the Excel files read back with the same cells.
    for (const char *ext : {"xls", "xlsx", "htm", "xml", "pdf"}) {
        const fs::path out = dir / (std::string("out.") + ext);
        r = run("export " + form + " --data " + data + " -o " + quote(out.string()) + " --sheet 1");
        ASSERT_EQ(r.code, 0) << ext << ": " << r.err;
        ASSERT_TRUE(fs::exists(out)) << ext;
        // More than 100 bytes is a loose guard against an empty or truncated file in each format.
        EXPECT_GT(fs::file_size(out), 100u) << ext;
    }
    for (const char *ext : {"xls", "xlsx"}) {
        const fs::path book = dir / (std::string("out.") + ext);
        const Outcome back = run("cells " + quote(book.string()) + " --sheet 1");
        ASSERT_EQ(back.code, 0) << back.err;
        EXPECT_NE(back.out.find("Среднесписочная численность, чел."), std::string::npos) << back.out;
        // Numbers read back show two decimals with a comma. The total B5 is 2350000,5 + 180000 =
        // 2530000,5; matching the leading "2" and the trailing "000,50" leaves the thousands
        // separator unchecked.
        EXPECT_NE(back.out.find("\tB2\t42,00\n"), std::string::npos) << back.out;
        EXPECT_NE(back.out.find("\tB5\t2"), std::string::npos) << back.out;   // the formula total
        EXPECT_NE(back.out.find("000,50"), std::string::npos) << back.out;
    }
    // rfind with position 0 only matches at the start, so the file must begin with the PDF header.
    EXPECT_EQ(readFile(dir / "out.pdf").rfind("%PDF", 0), 0u);
    r = run("export " + form + " -o " + quote((dir / "out.doc").string()));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("unsupported format"), std::string::npos) << r.err;
}

// The program converts between the Excel formats without the forms
// libraries; what it writes and says is what the forms program (to which it
// hands every other command) writes and says for the same command line.
TEST_F(Batch, ExcelConversionsAreThoseOfTheFormsProgram)
{
    // The forms program is expected beside the batch binary under a fixed name.
    const std::string forms = (fs::path(VELMORA_BATCH).parent_path() / "velmora-batch-forms").string();
    const std::string example = quote(std::string(EXAMPLES_DIR) + "/report.ss7");
    const fs::path xlsx = dir / "report.xlsx", xls = dir / "report.xls", notBook = dir / "form.xls";
    ASSERT_EQ(run("convert " + example + " " + quote(xlsx.string())).code, 0);
    ASSERT_EQ(run("convert " + example + " " + quote(xls.string())).code, 0);
    fs::copy_file(fs::path(EXAMPLES_DIR) / "report.txt", notBook);
    const struct {
        fs::path in;
        std::string out;   // under the test's folder
        bool ok;
    } cases[] = {
        {xlsx, "a.xls", true},   {xls, "b.xlsx", true},    {xls, "c.XLS", true},       {xlsx, "d.Xlsx", true},
        {notBook, "e.xlsx", false},   // not a workbook: its message
        {dir / "missing.xlsx", "f.xls", false},
        {xlsx, "no-such-folder/g.xls", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.filename().string() + " -> " + c.out);
        // Separate output names let both programs' results coexist for the byte comparison.
        const fs::path ours = dir / c.out, theirs = dir / ("forms-" + c.out);
        const Outcome a = run("convert " + quote(c.in.string()) + " " + quote(ours.string()));
        const Outcome b = run("convert " + quote(c.in.string()) + " " + quote(theirs.string()), forms);
        EXPECT_EQ(a.code, c.ok ? 0 : 1) << a.err;
        EXPECT_EQ(a.code, b.code);
        EXPECT_EQ(a.out, b.out);
        // The messages name the output file, whose name differs here.
        std::string theirErr = b.err;
        // Removes each six-character "forms-" prefix, e.g. ".../forms-e.xlsx" becomes
        // ".../e.xlsx", so that the two error texts can be compared exactly.
        for (size_t at = theirErr.find("forms-"); at != std::string::npos; at = theirErr.find("forms-"))
            theirErr.erase(at, 6);
        EXPECT_EQ(a.err, theirErr);
        if (c.ok) {
            ASSERT_TRUE(fs::exists(ours));
            EXPECT_EQ(readFile(ours), readFile(theirs));
        }
    }
}

TEST_F(Batch, FormRewritesTheDefinition)
{
    const fs::path copy = copyExample("rewritten");
    const fs::path out = dir / "rewritten2.txt";
    // The rewritten definition needs its workbook beside it under its own base name before check
    // can load it.
    fs::copy_file(dir / "rewritten.ss7", dir / "rewritten2.ss7");
    Outcome r = run("form " + quote(copy.string()) + " -o " + quote(out.string()));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string text = readFile(out);
    // The cast to uint8_t makes UTF-8 bytes, which are negative as plain char, compare as 128 and
    // above, so any non-ASCII byte fails.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 128; }));
    EXPECT_EQ(text.rfind("object SpreadSheetForms: TSpreadSheetForms\n  Left = 0\n", 0), 0u) << text;
    EXPECT_EQ(text.find("ControlData"), std::string::npos);
    // Equal check listings show that the rewrite kept every form and field with its cell and
    // columns.
    EXPECT_EQ(run("check " + quote(out.string())).out, run("check " + form).out);
}

TEST_F(Batch, GeneratorRebuildsTheExampleWorkbook)
{
    const fs::path made = dir / "made.ss7";
    // The generator is run directly rather than through run, so its streams are not captured; only
    // its exit status is checked before the cell listings are compared.
    ASSERT_EQ(std::system(("QT_QPA_PLATFORM=offscreen " + quote(MAKE_EXAMPLE) + " " + quote(made.string())).c_str()), 0);
    const Outcome a = run("cells " + quote(std::string(EXAMPLES_DIR) + "/report.ss7"));
    const Outcome b = run("cells " + quote(made.string()));
    ASSERT_EQ(b.code, 0) << b.err;
    EXPECT_EQ(a.out, b.out);
}

TEST_F(Batch, ErrorsGoToStderrWithExitCodeOne)
{
    struct Case {
        std::string name, definition, expected;
        bool withWorkbook;
    };
    const std::vector<Case> cases = {
        {"syntax", "object X: TSpreadSheetForms\n  Forms = <\n    item\n      Name = 'A\n", "on line 4", true},
        {"unknown property", "object X: TSpreadSheetForms\n  Colour = 1\nend\n", "Property Colour does not exist", true},
        {"no workbook", "object X: TSpreadSheetForms\nend\n", "Ошибка чтения файла: ", false},
    };
    for (const auto &c : cases) {
        const fs::path def = dir / (c.name + ".txt");
        writeFile(def, c.definition);
        // Without a workbook beside the definition, check must fail with the file-read message.
        if (c.withWorkbook)
            fs::copy_file(fs::path(EXAMPLES_DIR) / "report.ss7", dir / (c.name + ".ss7"));
        const Outcome r = run("check " + quote(def.string()));
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.name << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.name;
    }
    Outcome r = run("check " + quote((dir / "missing.txt").string()));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Cannot open file"), std::string::npos) << r.err;

    const fs::path broken = dir / "broken.ssd";
    writeFile(broken, "<Forms><Титульный_лист>");
    r = run("fields " + form + " --data " + quote(broken.string()));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Ошибка в файле данных: "), std::string::npos) << r.err;

    // An empty command line, an unknown command and fill without -o all count as errors.
    EXPECT_EQ(run("").code, 1);
    EXPECT_EQ(run("frobnicate x").code, 1);
    EXPECT_EQ(run("fill " + form).code, 1);   // no -o
}

} // namespace
