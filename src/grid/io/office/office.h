#pragma once
// The grid's office file members: Excel import (508) and export (509) in
// .xls (BIFF8) or .xlsx (chosen by the file's extension, ".xlsx" for Office
// Open XML, anything else BIFF8), HTML export (303) and XML export (324).
// Exports are atomic (a sibling temporary file renamed over the target);
// imports read the file into a fresh workbook first and touch the target
// workbook only when the file was read without error.

#include <string>
#include <string_view>

namespace grid {
class Workbook;
class GridControl;
}

namespace grid::office {

enum class ExcelKind { Xls, Xlsx };
// .xlsx (any letter case) -> Xlsx, everything else Xls.
ExcelKind excelKindFor(std::string_view path);

// Imports read .xls and .xlsx alike, told by the file's content. A failed
// import leaves the workbook as it was and gives a message for the user
// that names the file and what it is: "Файл защищён паролем: …",
// "Формат файла не поддерживается (книга Excel 4.0): …", "Файл не является
// книгой Excel (документ Word): …", "Ошибка чтения файла: … (what is wrong)".
bool exportExcel(const Workbook &wb, const std::string &path, std::string *error = nullptr);
bool importExcel(Workbook &wb, const std::string &path, std::string *error = nullptr);
bool exportXls(const Workbook &wb, const std::string &path, std::string *error = nullptr);
bool importXls(Workbook &wb, const std::string &path, std::string *error = nullptr);
bool exportXlsx(const Workbook &wb, const std::string &path, std::string *error = nullptr);
bool importXlsx(Workbook &wb, const std::string &path, std::string *error = nullptr);

// One standalone page, a table per sheet.
std::string htmlDocument(const Workbook &wb);
bool exportHtml(const Workbook &wb, const std::string &path, std::string *error = nullptr);
// The cells of each sheet under `rootName`, one `rowName` element per row in
// use. Element names that are not valid XML names are replaced by "Rows"/"Row".
std::string xmlDocument(const Workbook &wb, std::string_view rootName, std::string_view rowName);
bool exportXml(const Workbook &wb, const std::string &path, std::string_view rootName, std::string_view rowName,
               std::string *error = nullptr);

// Serve members 508, 509, 303 and 324 for one control, or for every control
// created afterwards. The import (508) returns false on failure and, when
// its second argument is passed, puts the message there.
void installOfficeMembers(GridControl &grid);
void registerOfficeMembers();

} // namespace grid::office
