#pragma once
// Messages and shared constants of the spreadsheet object model.

#include "grid/core/cell_types.h"

#include <stdexcept>
#include <string>

namespace ss {

// The two programs carry slightly different copies of the object model: the
// data editor refuses bad numeric reads loudly and lacks a few designer-only
// operations. The program chooses its edition once at start.
enum class Edition { DataEditor, Designer };
Edition currentEdition();
void setEdition(Edition edition);

// Error raised by the object model; the message is shown to the user as is.
class ESpreadSheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised when a text does not hold the date or time a conversion expects.
class EConvertError : public ESpreadSheetError {
public:
    using ESpreadSheetError::ESpreadSheetError;
};

// Raised by an operation that the running edition does not have.
class ENotSupported : public ESpreadSheetError {
public:
    using ESpreadSheetError::ESpreadSheetError;
};

inline constexpr const char *SReadFileError = "Ошибка чтения файла: ";
inline constexpr const char *SWriteFileError = "Ошибка записи в файл: ";
inline constexpr const char *SInvalidDataSource = "Параметр Source должен иметь тип TSpreadSheetData";
inline constexpr const char *SInvalidCellFloat = "Неверные координаты ячейки %d,%d или неверный тип ячейки";
inline constexpr const char *SInvalidCellInteger = "Неверные координаты ячейки";
inline constexpr const char *SInvalidFloatValue = "Неверное вещественное значение";
inline constexpr const char *SInvalidIntegerValue = "Неверное целое значение";
inline constexpr const char *SNoFloatValue = "Ячейка не содержит вещественного значения";
inline constexpr const char *SNoIntegerValue = "Ячейка не содержит целого значения";
inline constexpr const char *SInvalidDate = "'%s' не является правильной датой";
inline constexpr const char *SInvalidTime = "'%s' не является правильным временем";
inline constexpr const char *SInvalidDateTime = "'%s' не является правильной датой и временем";
inline constexpr const char *SNotInThisEdition = "Операция %s недоступна в этой программе";

// Cell type codes of the grid (CellType::Date, ...) and border positions of
// ICellFormat::SetBorder / GetBorder (BorderPos::Left, ...: 1, 2, 4, 8 and 16
// for the outline).
namespace CellType = grid::celltype;
namespace BorderPos = grid::border;

// printf-style formatting of the messages above.
std::string formatMessage(const char *pattern, int a, int b);
std::string formatMessage(const char *pattern, const std::string &s);

} // namespace ss
