#include "grid/io/office/office.h"

#include "grid/core/file_util.h"
#include "grid/core/grid_control.h"
#include "grid/core/workbook.h"
#include "grid/io/office/office_book.h"
#include "grid/io/office/xls.h"
#include "grid/io/office/xlsx.h"

namespace grid::office {

namespace {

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

template <class Reader>
bool importWith(Workbook &wb, const std::string &path, std::string *error, Reader read)
{
    std::vector<uint8_t> bytes;
    std::string err;
    if (!readFileCapped(path, kMaxFileBytes, bytes, &err))
        return fail(error, err);
    Book book;
    if (!read(std::span<const uint8_t>(bytes), book, err))
        return fail(error, path + ": " + err);
    applyBook(wb, book);
    return true;
}

} // namespace

ExcelKind excelKindFor(std::string_view path)
{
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
    std::vector<uint8_t> bytes;
    std::string err;
    if (!writeXls(bookFromWorkbook(wb), bytes, err))
        return fail(error, err);
    return writeBytes(path, bytes, error);
}

bool importXls(Workbook &wb, const std::string &path, std::string *error)
{
    return importWith(wb, path, error, readXls);
}

bool exportXlsx(const Workbook &wb, const std::string &path, std::string *error)
{
    std::vector<uint8_t> bytes;
    std::string err;
    if (!writeXlsx(bookFromWorkbook(wb), bytes, err))
        return fail(error, err);
    return writeBytes(path, bytes, error);
}

bool importXlsx(Workbook &wb, const std::string &path, std::string *error)
{
    return importWith(wb, path, error, readXlsx);
}

bool exportExcel(const Workbook &wb, const std::string &path, std::string *error)
{
    return excelKindFor(path) == ExcelKind::Xlsx ? exportXlsx(wb, path, error) : exportXls(wb, path, error);
}

bool importExcel(Workbook &wb, const std::string &path, std::string *error)
{
    return excelKindFor(path) == ExcelKind::Xlsx ? importXlsx(wb, path, error) : importXls(wb, path, error);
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
    if (args.size() <= i)
        throw DispatchError(memberLabel(id) + ": argument " + std::to_string(i + 1) + " is missing");
    return args[i].toString();
}

Variant importMember(GridControl &grid, DispatchCall::Kind, std::span<Variant> args)
{
    return Variant(importExcel(grid.workbook(), argText(args, 0, member::ImportExcel)));
}

Variant exportMember(GridControl &grid, DispatchCall::Kind, std::span<Variant> args)
{
    return Variant(exportExcel(grid.workbook(), argText(args, 0, member::ExportExcel)));
}

Variant htmlMember(GridControl &grid, DispatchCall::Kind, std::span<Variant> args)
{
    return Variant(exportHtml(grid.workbook(), argText(args, 0, member::ExportHtml)));
}

Variant xmlMember(GridControl &grid, DispatchCall::Kind, std::span<Variant> args)
{
    const std::string path = argText(args, 0, member::ExportXml);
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
