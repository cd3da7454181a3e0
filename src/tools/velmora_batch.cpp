// velmora-batch: the data editor's work without a display. Loads report
// forms, fills them from form data files, prints field values and cells,
// writes data files, workbooks and definitions. Exit code 0 on success, 1
// with the message on stderr; `check --data` gives 2 when required fields
// are empty.

#include "formdata/ssXML.h"
#include "tools/batch_args.h"
#include "forms/ssForms.h"
#include "grid/core/file_util.h"
#include "tools/huge_pages.h"
#include "grid/core/grid_control.h"
#include "grid/core/member_ids.h"
#include "grid/io/ss7_members.h"
#include "grid/print/page_painter.h"
#include "streaming/text_reader.h"
#include "streaming/text_writer.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace m = grid::member;
using tools::Args;
using tools::parseArgs;
using tools::UsageError;
using tools::lowerExtension;

// Printed to standard error when no command is given and after every usage error; options in
// brackets may be left out, and those followed by "..." may repeat.
const char *kUsage =
    "Формат вызова:\n"
    "  velmora-batch check FORM.txt [--data D.ssd]...\n"
    "  velmora-batch fields FORM.txt [--data D.ssd]...\n"
    "  velmora-batch cells FILE [--data D.ssd]... [--sheet N]\n"
    "  velmora-batch fill FORM.txt [D.ssd]... -o OUT.ssd\n"
    "  velmora-batch convert IN OUT [--sheet N]\n"
    "  velmora-batch export FORM.txt [--data D.ssd]... -o OUT [--sheet N]\n"
    "  velmora-batch form FORM.txt -o OUT.txt\n";

// fwrite is used instead of a C-string call, so a value holding a NUL byte is printed whole; every
// output record ends with a single line feed.
void out(const std::string &line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

// Tab, line feed, carriage return and backslash as \t, \n, \r and \\.
std::string escape(std::string_view s)
{
    std::string r;
    r.reserve(s.size());
    for (char c : s) {
        // Only these four characters are rewritten, which keeps each record on one line with tab
        // as its only separator; a backslash is doubled so that an escaped tab and a literal
        // backslash followed by t cannot be confused.
        switch (c) {
        case '\t': r += "\\t"; break;
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        case '\\': r += "\\\\"; break;
        default: r += c;
        }
    }
    return r;
}

// Turns a zero-based column and row into an A1-style reference in bijective base 26: column 25
// gives Z, and column 26 gives c=27, which yields A and then c=1, another A, so (26, 0) becomes
// "AA1".
std::string cellReference(int col, int row)
{
    std::string letters;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

// The workbook beside a definition: the extension after the last dot of the
// file name replaced by .ss7, or .ss7 appended.
QString workbookOf(const std::string &definition)
{
    const QString path = QString::fromStdString(definition);
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Only the file name part is searched for the dot, so a dot in a folder name is ignored:
    // "forms.v2/a.txt" gives "forms.v2/a.ss7", and "dir/report" gives "dir/report.ss7".
    const int dot = name.lastIndexOf('.');
    const QString base = dot < 0 ? name : name.left(dot);
    const QString dir = path.left(path.size() - name.size());
    return dir + base + ".ss7";
}

// A text file that holds a component description rather than tab-separated cells.
bool isDefinitionText(const std::string &path)
{
    // Only the first 256 bytes are read; a file that cannot be opened counts as no definition,
    // which sends cmdCells to the workbook loader.
    std::vector<uint8_t> head;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    head.resize(256);
    head.resize(std::fread(head.data(), 1, head.size(), f));
    std::fclose(f);
    std::string s(head.begin(), head.end());
    // A UTF-8 byte order mark is dropped before the first word is looked for.
    if (s.rfind("\xEF\xBB\xBF", 0) == 0)
        s.erase(0, 3);
    size_t i = 0;
    // Skips control characters and spaces (bytes 1 to 32); a NUL byte stops the skip, and the word
    // then comes out empty.
    while (i < s.size() && uint8_t(s[i]) >= 1 && uint8_t(s[i]) <= 32)
        ++i;
    std::string word;
    while (i < s.size() && std::isalpha(uint8_t(s[i])))
        word += char(std::tolower(uint8_t(s[i++])));
    // The word is compared in lower case, so "Object" matches, while a longer word such as
    // "objects" does not.
    return word == "object" || word == "inherited" || word == "inline";
}

// Loads a form as the data editor does: definition, workbook beside it,
// clearing of the fields, data-entry mode.
void loadForm(ss::TSpreadSheetForms &sheet, const std::string &definition)
{
    sheet.LoadFromTextFile(QString::fromStdString(definition));
    sheet.LoadWorkbookFile(workbookOf(definition));
    // Clearing comes after the workbook load, so values stored in the workbook's field cells are
    // removed and only data files fill the fields.
    sheet.Forms()->ClearData();
    sheet.SetDataEntryMode(true);
}

// Files are loaded one after another in the given order; an empty list leaves the cleared form
// unchanged.
void loadData(ss::TSpreadSheetForms &sheet, const std::vector<std::string> &files)
{
    for (const auto &file : files)
        ss::LoadFormData(&sheet, QString::fromStdString(file));
}

// Runs the grid's Recalc member so formulas reflect the loaded data before anything is printed or
// written; cmdFill saves without it.
void recalc(ss::TSpreadSheetForms &sheet) { sheet.call(m::Recalc, {}); }

// The positional count must match exactly; with output set, -o is also required, while otherwise a
// given -o is accepted and ignored.
void requireArgs(const Args &a, size_t positional, bool output)
{
    if (a.positional.size() != positional || (output && !a.output))
        throw UsageError("Неверные параметры команды");
}

// Tab-separated displayed texts of one sheet's used range.
std::string tabText(const grid::Workbook &wb, int s)
{
    const grid::Sheet &sheet = wb.sheet(s);
    const grid::Rect used = sheet.usedRange();
    std::string text;
    // An empty used range gives an empty string, so a .txt export of a blank sheet is an empty
    // file.
    if (used.empty())
        return text;
    for (int r = used.row1; r <= used.row2; ++r) {
        for (int c = used.col1; c <= used.col2; ++c) {
            if (c > used.col1)
                text += '\t';
            std::string cell = wb.displayText(s, c, r);
            // Tabs and line breaks inside a cell become spaces, so they cannot split a cell or a
            // row; each row ends with CR LF.
            for (char &ch : cell)
                if (ch == '\t' || ch == '\n' || ch == '\r')
                    ch = ' ';
            text += cell;
        }
        text += "\r\n";
    }
    return text;
}

void writeWorkbook(ss::TSpreadSheetForms &sheet, const std::string &path, std::optional<int> sheetIndex)
{
    // The writer is chosen by lower-cased extension; .txt defaults to sheet 0 and .pdf to the
    // active sheet, and the other formats do not use sheetIndex.
    const std::string ext = lowerExtension(path);
    if (ext == "ss7") {
        ss::SaveWorkbookFile(sheet, QString::fromStdString(path));
        return;
    }
    if (ext == "txt") {
        const grid::Workbook &wb = sheet.engine().workbook();
        const int s = sheetIndex.value_or(0);
        if (!wb.validSheet(s))
            throw ss::ESpreadSheetError("Нет листа с номером " + std::to_string(s));
        const std::string text = tabText(wb, s);
        std::string error;
        // The error text from writeFileAtomic is added in parentheses after the path.
        if (!grid::writeFileAtomic(path, {reinterpret_cast<const uint8_t *>(text.data()), text.size()}, &error))
            throw ss::ESpreadSheetError(std::string(ss::SWriteFileError) + path + " (" + error + ")");
        return;
    }
    // Builds the error for an export member that returns false; such a member gives no message of
    // its own here.
    auto refused = [&] { return ss::ESpreadSheetError(std::string(ss::SWriteFileError) + path); };
    if (ext == "xls" || ext == "xlsx") {
        if (!sheet.call(m::ExportExcel, {path, std::string()}).toBool())
            throw refused();
        return;
    }
    if (ext == "htm" || ext == "html") {
        if (!sheet.call(m::ExportHtml, {path, false, std::string()}).toBool())
            throw refused();
        return;
    }
    if (ext == "xml") {
        if (!sheet.call(m::ExportXml, {path, "Rows", "Row", 0, std::string()}).toBool())
            throw refused();
        return;
    }
    if (ext == "pdf") {
        const grid::Workbook &wb = sheet.engine().workbook();
        const int s = sheetIndex.value_or(sheet.GetActiveSheetIndex());
        if (!wb.validSheet(s))
            throw ss::ESpreadSheetError("Нет листа с номером " + std::to_string(s));
        QString error;
        if (!grid::print::writePdf(wb, s, QString::fromStdString(path), &error))
            throw ss::ESpreadSheetError(error.toStdString());
        return;
    }
    throw ss::ESpreadSheetError("Неизвестный формат файла (unsupported format): " + path);
}

void loadWorkbook(ss::TSpreadSheetForms &sheet, const std::string &path)
{
    const std::string ext = lowerExtension(path);
    // .txt goes to the same loader as .ss7; cmdCells sends a .txt file here only when it is not a
    // definition.
    if (ext == "ss7" || ext == "txt") {
        sheet.LoadWorkbookFile(QString::fromStdString(path));
        return;
    }
    if (ext == "xls" || ext == "xlsx") {
        // The arguments sit in a named array so that args[1] can be read after invoke; an empty
        // message falls back to the generic read error and the path.
        grid::Variant args[] = {path, std::string()};
        if (!sheet.invoke(m::ImportExcel, args).toBool()) {
            // The import names what the file is (password-protected, of a
            // version we do not read, no workbook at all).
            const std::string message = args[1].toString();
            throw ss::ESpreadSheetError(message.empty() ? std::string(ss::SReadFileError) + path : message);
        }
        return;
    }
    throw ss::ESpreadSheetError("Неизвестный формат файла (unsupported format): " + path);
}

// The required fields that the data files leave empty, one line each:
// "missing", the form, the field and its cell. Exit code 2 when there is one.
int checkRequired(ss::TSpreadSheetForms &sheet)
{
    // Each line holds the form, the field and its A1 reference, with names escaped; the result 2
    // becomes the process exit code through cmdCheck and main.
    const std::vector<ss::TssFormField *> empty = sheet.Forms()->EmptyRequiredFields();
    for (ss::TssFormField *f : empty)
        out("missing\t" + escape(f->Form()->Name()) + "\t" + escape(f->Name()) + "\t" +
            cellReference(f->Column(), f->Row()));
    return empty.empty() ? 0 : 2;
}

int cmdCheck(const Args &a)
{
    requireArgs(a, 1, false);
    ss::TSpreadSheetForms sheet;
    loadForm(sheet, a.positional[0]);
    // With data files the command recalculates and reports the empty required fields; without them
    // it describes the form, first one "form" line per form with its sheet index and sheet name,
    // then one "field" line per field.
    if (!a.data.empty()) {
        loadData(sheet, a.data);
        recalc(sheet);
        return checkRequired(sheet);
    }
    ss::TssForms *forms = sheet.Forms();
    for (int i = 0; i < forms->Count(); ++i) {
        ss::TssForm *form = forms->Form(i);
        out("form\t" + escape(form->Name()) + "\t" + std::to_string(form->SheetIndex()) + "\t" +
            escape(form->Sheet()->GetName()));
    }
    for (int i = 0; i < forms->Count(); ++i) {
        ss::TssForm *form = forms->Form(i);
        for (int j = 0; j < form->Fields()->Count(); ++j) {
            ss::TssFormField *f = form->Fields()->Field(j);
            // The three flags print as 1 or 0 in the order read-only, visible, required; the last
            // column is the numeric cell type from the field cell's format.
            out("field\t" + escape(form->Name()) + "\t" + escape(f->Name()) + "\t" +
                cellReference(f->Column(), f->Row()) + "\t" + (f->ReadOnly() ? "1" : "0") + "\t" +
                (f->Visible() ? "1" : "0") + "\t" + (f->Required() ? "1" : "0") + "\t" +
                std::to_string(f->Cell()->GetFormat()->GetCellType()));
        }
    }
    return 0;
}

int cmdFields(const Args &a)
{
    requireArgs(a, 1, false);
    ss::TSpreadSheetForms sheet;
    loadForm(sheet, a.positional[0]);
    loadData(sheet, a.data);
    recalc(sheet);
    ss::TssForms *forms = sheet.Forms();
    // Prints every field of every form after recalculation, so computed fields show their current
    // values; without data files they show the cleared form.
    for (int i = 0; i < forms->Count(); ++i) {
        ss::TssForm *form = forms->Form(i);
        for (int j = 0; j < form->Fields()->Count(); ++j) {
            ss::TssFormField *f = form->Fields()->Field(j);
            out(escape(form->Name()) + "\t" + escape(f->Name()) + "\t" + escape(f->Value().toString()));
        }
    }
    return 0;
}

int cmdCells(const Args &a)
{
    requireArgs(a, 1, false);
    ss::TSpreadSheetForms sheet;
    const std::string &file = a.positional[0];
    // A .txt file counts as a form only when its first word says so; any other .txt is read as
    // tab-separated cells, and data files are refused for it.
    if (lowerExtension(file) == "txt" && isDefinitionText(file)) {
        loadForm(sheet, file);
        loadData(sheet, a.data);
    } else {
        if (!a.data.empty())
            throw UsageError("Файлы данных применяются только к форме");
        loadWorkbook(sheet, file);
    }
    recalc(sheet);
    const grid::Workbook &wb = sheet.engine().workbook();
    // The sheet number is checked before any output, so a bad number prints nothing but the error.
    if (a.sheet && !wb.validSheet(*a.sheet))
        throw ss::ESpreadSheetError("Нет листа с номером " + std::to_string(*a.sheet));
    for (int s = 0; s < wb.sheetCount(); ++s) {
        if (a.sheet && s != *a.sheet)
            continue;
        // Walks every stored cell of the sheet; cells whose displayed text is empty are skipped,
        // so only visible content is listed as sheet index, reference and escaped text.
        wb.sheet(s).forEachCell(grid::Rect::wholeSheet(), [&](int c, int r, const auto &) {
            const std::string text = wb.displayText(s, c, r);
            if (!text.empty())
                out(std::to_string(s) + "\t" + cellReference(c, r) + "\t" + escape(text));
        });
    }
    return 0;
}

int cmdFill(const Args &a)
{
    // Checked here instead of by requireArgs, because any number of data files may follow the
    // form.
    if (a.positional.empty() || !a.output)
        throw UsageError("Неверные параметры команды");
    ss::TSpreadSheetForms sheet;
    loadForm(sheet, a.positional[0]);
    // Data files given as positional arguments come first, then those given with --data, and they
    // are loaded in that order.
    std::vector<std::string> data(a.positional.begin() + 1, a.positional.end());
    data.insert(data.end(), a.data.begin(), a.data.end());
    loadData(sheet, data);
    // The data is saved without a recalculation.
    ss::SaveFormData(&sheet, QString::fromStdString(*a.output));
    return 0;
}

int cmdConvert(const Args &a)
{
    // Exactly IN and OUT are required; the output comes from the second argument, not from -o.
    requireArgs(a, 2, false);
    ss::TSpreadSheetForms sheet;
    loadWorkbook(sheet, a.positional[0]);
    recalc(sheet);
    writeWorkbook(sheet, a.positional[1], a.sheet);
    return 0;
}

int cmdExport(const Args &a)
{
    // Like fields, but the recalculated workbook is written to the -o file, its format chosen by
    // extension.
    requireArgs(a, 1, true);
    ss::TSpreadSheetForms sheet;
    loadForm(sheet, a.positional[0]);
    loadData(sheet, a.data);
    recalc(sheet);
    writeWorkbook(sheet, *a.output, a.sheet);
    return 0;
}

int cmdForm(const Args &a)
{
    requireArgs(a, 1, true);
    const std::string &file = a.positional[0];
    // The grid's state travels in the rewritten text only when the original
    // carried it: without one, a holder link keeps it out.
    const streaming::ReadResult original = streaming::readComponentTextFile(file);
    // A file that cannot be read as component text is reported with the reader's message before
    // the form is loaded.
    if (!original)
        throw ss::EReadError(original.message);
    ss::TSpreadSheetForms sheet;
    ss::TSpreadSheetData holder;
    sheet.LoadFromTextFile(QString::fromStdString(file));
    // The root object keeps the name it had in the original file.
    sheet.setObjectName(QString::fromStdString(original.root.name));
    if (!original.root.find("ControlData"))
        sheet.SetDataLink(&holder);
    streaming::ObjectNode node = sheet.WriteDefinition();
    // The root's kind is copied from the original, so an inherited or inline root stays one.
    node.kind = original.root.kind;
    // Placement properties are kept as the user's file had them.
    std::vector<streaming::Property> placement;
    // Properties the definition schema marks Ignored are copied from the original and put before
    // the generated properties.
    for (const auto &p : original.root.properties)
        if (ss::FormDefinitionSchema().rule(p.path).use == streaming::PropertyUse::Ignored)
            placement.push_back(p);
    node.properties.insert(node.properties.begin(), placement.begin(), placement.end());
    // Write errors become ESpreadSheetError, so main prints them with exit code 1.
    try {
        streaming::saveComponentTextFile(*a.output, node);
    } catch (const streaming::WriteError &e) {
        throw ss::ESpreadSheetError(e.what());
    }
    return 0;
}

// Qt looks up the user's runtime folder while it starts and warns on
// standard error when the environment names none, as on a machine without a
// desktop login. Standard error is for the tool's own messages, so such a
// run gets a private folder (mode 0700, removed at the end).
class PrivateRuntimeFolder {
public:
    // Does nothing when XDG_RUNTIME_DIR is already set; mkdtemp fills the XXXXXX pattern and makes
    // the folder with mode 0700. If either step fails, the variable stays unset and path_ stays
    // empty, so the destructor removes nothing.
    PrivateRuntimeFolder()
    {
        if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            return;
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "velmora-batch-XXXXXX").string();
        if (ec || !::mkdtemp(pattern.data()))
            return;
        path_ = pattern;
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(path_));
    }
    ~PrivateRuntimeFolder()
    {
        if (path_.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // Copying is forbidden, so only one object removes the folder.
    PrivateRuntimeFolder(const PrivateRuntimeFolder &) = delete;
    PrivateRuntimeFolder &operator=(const PrivateRuntimeFolder &) = delete;

private:
    std::string path_;
};

} // namespace

int main(int argc, char **argv)
{
    tools::useHugePages();
    // The offscreen platform is used unless the caller has chosen one, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built before QApplication so Qt finds the variable as it starts; declared earlier, it is
    // destroyed after the application object.
    const PrivateRuntimeFolder runtimeFolder;
    QApplication app(argc, argv);
    ss::setEdition(ss::Edition::DataEditor);
    // Registered before any command loads or writes a workbook.
    grid::io::registerWorkbookFileMembers();

    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const std::string command = argv[1];
    try {
        // Option parsing starts after the command name, at index 2.
        const Args args = parseArgs(argc, argv, 2);
        if (command == "check")
            return cmdCheck(args);
        if (command == "fields")
            return cmdFields(args);
        if (command == "cells")
            return cmdCells(args);
        if (command == "fill")
            return cmdFill(args);
        if (command == "convert")
            return cmdConvert(args);
        if (command == "export")
            return cmdExport(args);
        if (command == "form")
            return cmdForm(args);
        throw UsageError("Неизвестная команда: " + command);
    } catch (const UsageError &e) {
        std::fprintf(stderr, "%s\n%s", e.what(), kUsage);
        return 1;
    } catch (const std::exception &e) {
        // stdout is flushed first, so lines already printed come out before the error message when
        // both go to one place.
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
