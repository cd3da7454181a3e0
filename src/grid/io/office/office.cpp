/*
 * Connects the grid's office features to file input and output and to the control's members.
 * Exports build the bytes or text in memory and write them through writeFileAtomic; the xls
 * export, however, writes through writeXlsFile. Every import entry point runs importFile, which
 * reads the file up to kMaxFileBytes, sniffs its kind, and streams the cells through a
 * WorkbookImport that replaces the target workbook only after a full read. The member handlers
 * unpack Variant arguments and are installed either for one control or as defaults for new
 * controls.
 */
#include "grid/io/office/office.h"

#include "grid/core/file_util.h"
#include "grid/core/grid_control.h"
#include "grid/core/workbook.h"
#include "grid/io/office/file_kind.h"
#include "grid/io/office/office_book.h"
#include "grid/io/office/xls.h"
#include "grid/io/office/xlsx.h"

namespace grid::office {

namespace {

// Stores the message only when the error pointer is not null. It returns false, so callers can
// return its result directly.
bool fail(std::string *error, const std::string &message)
{
    if (error)
        *error = message;
    return false;
}

bool writeBytes(const std::string &path, const std::vector<uint8_t> &bytes, std::string *error)
{
    return writeFileAtomic(path, bytes, error);
}

bool writeText(const std::string &path, const std::string &text, std::string *error)
{
    return writeFileAtomic(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(text.data()), text.size()),
                           error);
}

// Reads an Excel file of either format, told by its content (a workbook
// renamed from .xlsx to .xls still opens), and applies it only when the
// whole file was read. Errors are the user's messages, naming the file.
bool importFile(Workbook &wb, const std::string &path, std::string *error)
{
    std::vector<uint8_t> bytes;
    std::string err;
    // A failed read is reported as a damaged file, with the reader's error as the detail.
    if (!readFileCapped(path, kMaxFileBytes, bytes, &err))
        return fail(error, damagedMessage(path, err));
    // The content decides, not the extension, which is why importXls, importXlsx and importExcel
    // all lead here.
    const FileSniff sniff = sniffOfficeFile(bytes);
    // The cells go into a fresh workbook as they are read, a band of rows at
    // a time; it becomes the workbook's content when the whole file was read.
    Book book;
    WorkbookImport import;
    switch (sniff.kind) {
    case FileKind::Xls:
        if (!readXls(bytes, book, err, &import))
            return fail(error, err == kXlsEncrypted ? encryptedMessage(path) : damagedMessage(path, err));
        break;
    case FileKind::Xlsx:
        if (!readXlsx(bytes, book, err, &import))
            return fail(error, damagedMessage(path, err));
        break;
    // Every other kind fails with the message that sniffMessage builds from the sniff.
    default: return fail(error, sniffMessage(sniff, path));
    }
    // Swapping with an empty vector frees the file's bytes, so they are no longer held while
    // finish builds the target workbook.
    std::vector<uint8_t>().swap(bytes);
    import.finish(book, wb);
    return true;
}

} // namespace

ExcelKind excelKindFor(std::string_view path)
{
    // Paths shorter than five characters are Xls. For example, "a.XLSX" gives Xlsx, while
    // "book.xlsm" gives Xls.
    if (path.size() >= 5) {
        std::string ext(path.substr(path.size() - 5));
        for (char &c : ext)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".xlsx")
            return ExcelKind::Xlsx;
    }
    return ExcelKind::Xls;
}

bool exportXls(const Workbook &wb, const std::string &path, std::string *error)
{
    std::string err;
    // WorkbookCells resolves every look once and then streams the cells to the writer.
    const WorkbookCells cells(wb);
    // The xls writer writes to the path itself; the xlsx writer below fills a byte vector that
    // writeBytes then writes.
    if (!writeXlsFile(cells.book(), cells, path, err))
        return fail(error, err);
    return true;
}

bool importXls(Workbook &wb, const std::string &path, std::string *error)
{
    return importFile(wb, path, error);
}

bool exportXlsx(const Workbook &wb, const std::string &path, std::string *error)
{
    std::vector<uint8_t> bytes;
    std::string err;
    const WorkbookCells cells(wb);
    if (!writeXlsx(cells.book(), cells, bytes, err))
        return fail(error, err);
    return writeBytes(path, bytes, error);
}

bool importXlsx(Workbook &wb, const std::string &path, std::string *error)
{
    return importFile(wb, path, error);
}

bool exportExcel(const Workbook &wb, const std::string &path, std::string *error)
{
    return excelKindFor(path) == ExcelKind::Xlsx ? exportXlsx(wb, path, error) : exportXls(wb, path, error);
}

bool importExcel(Workbook &wb, const std::string &path, std::string *error)
{
    return importFile(wb, path, error);
}

bool exportHtml(const Workbook &wb, const std::string &path, std::string *error)
{
    return writeText(path, htmlDocument(wb), error);
}

bool exportXml(const Workbook &wb, const std::string &path, std::string_view rootName, std::string_view rowName,
               std::string *error)
{
    return writeText(path, xmlDocument(wb, rootName, rowName), error);
}

// --- grid members -------------------------------------------------------------------

namespace {

std::string argText(std::span<Variant> args, size_t i, MemberId id)
{
    // A missing argument throws DispatchError, naming it by its 1-based position.
    if (args.size() <= i)
        throw DispatchError(memberLabel(id) + ": argument " + std::to_string(i + 1) + " is missing");
    return args[i].toString();
}

// The second argument, when given, receives the message of a failed import
// ("Файл защищён паролем: …"), and is emptied by a successful one.
Variant importMember(GridControl &grid, DispatchCall::Kind, std::span<Variant> args)
{
    std::string error;
    const bool ok = importExcel(grid.workbook(), argText(args, 0, member::ImportExcel), &error);
    // The second argument is overwritten only when the caller passed it; it receives an empty
    // string on success.
    if (args.size() > 1)
        args[1] = Variant(ok ? std::string() : error);
    return Variant(ok);
}

Variant exportMember(GridControl &grid, DispatchCall::Kind, std::span<Variant> args)
{
    // Any error message from the export is dropped; the caller gets only the boolean.
    return Variant(exportExcel(grid.workbook(), argText(args, 0, member::ExportExcel)));
}

Variant htmlMember(GridControl &grid, DispatchCall::Kind, std::span<Variant> args)
{
    return Variant(exportHtml(grid.workbook(), argText(args, 0, member::ExportHtml)));
}

Variant xmlMember(GridControl &grid, DispatchCall::Kind, std::span<Variant> args)
{
    const std::string path = argText(args, 0, member::ExportXml);
    // The element names default to "Rows" and "Row"; names that are not valid XML names are
    // replaced again inside xmlDocument.
    const std::string root = args.size() > 1 ? args[1].toString() : std::string("Rows");
    const std::string row = args.size() > 2 ? args[2].toString() : std::string("Row");
    return Variant(exportXml(grid.workbook(), path, root, row));
}

} // namespace

void installOfficeMembers(GridControl &grid)
{
    grid.setHandler(member::ImportExcel, importMember);
    grid.setHandler(member::ExportExcel, exportMember);
    grid.setHandler(member::ExportHtml, htmlMember);
    grid.setHandler(member::ExportXml, xmlMember);
}

void registerOfficeMembers()
{
    GridControl::registerDefaultHandler(member::ImportExcel, importMember);
    GridControl::registerDefaultHandler(member::ExportExcel, exportMember);
    GridControl::registerDefaultHandler(member::ExportHtml, htmlMember);
    GridControl::registerDefaultHandler(member::ExportXml, xmlMember);
}

} // namespace grid::office
