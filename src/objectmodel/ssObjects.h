#pragma once
// The object model over the grid control: sheets, columns, rows, cells, blocks
// and their formats. Wrappers hold nothing but coordinates; every operation
// addresses the control and reads or writes it at once. Coordinates here are
// 0-based; the control counts from 1.
//
// Wrappers are handed out as shared pointers and made anew on every request.
// A formatted object and its format share one control block, so a format keeps
// its owner alive and the other way round.

#include "objectmodel/ssConsts.h"
#include "objectmodel/ssGrid.h"

#include <memory>
#include <string>
#include <vector>

namespace ss {

using TDateTime = double;   // days since 30 December 1899, time as the fraction
using TColor = uint32_t;

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRect &) const = default;
};

struct TPoint {
    int X = 0, Y = 0;
    bool operator==(const TPoint &) const = default;
};

// The font object that GetFont fills and SetFont reads.
struct TFont {
    std::string Name;
    int Size = 10;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    TColor Color = 0;
    bool operator==(const TFont &) const = default;
};

class ICellFormat;
class ISheet;
class ISheetColumn;
class ISheetRow;
class ICell;
class ICellRange;

using ICellFormatPtr = std::shared_ptr<ICellFormat>;
using ISheetPtr = std::shared_ptr<ISheet>;
using ISheetColumnPtr = std::shared_ptr<ISheetColumn>;
using ISheetRowPtr = std::shared_ptr<ISheetRow>;
using ICellPtr = std::shared_ptr<ICell>;
using ICellRangePtr = std::shared_ptr<ICellRange>;

class ICellFormat {
public:
    virtual ~ICellFormat() = default;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void GetBorder(uint8_t position, TColor &color, uint8_t &style) = 0;
    virtual uint8_t GetCellType() = 0;
    virtual TColor GetBackColor() = 0;
    virtual void GetFont(TFont &font) = 0;
    virtual uint8_t GetHAlign() = 0;
    virtual uint8_t GetVAlign() = 0;
    virtual bool GetWordWrap() = 0;
    virtual void SetBorder(uint8_t position, TColor color, uint8_t style) = 0;
    virtual void SetCellType(uint8_t value) = 0;
    virtual void SetBackColor(TColor value) = 0;
    virtual void SetFont(const TFont &font) = 0;
    virtual void SetHAlign(uint8_t value) = 0;
    virtual void SetVAlign(uint8_t value) = 0;
    virtual void SetWordWrap(bool value) = 0;
    virtual int32_t GetOwnerDrawKind() = 0;
    virtual void SetOwnerDrawKind(int32_t value) = 0;
    virtual int16_t GetStyleCode() = 0;              // designer only
    virtual void SetStyleCode(int16_t value) = 0;    // designer only
};

class ISheets {
public:
    virtual ~ISheets() = default;
    virtual void AddSheets(int16_t count) = 0;
    virtual bool DeleteSheets(int index, int count) = 0;
    virtual int16_t GetCount() = 0;
    virtual ISheetPtr GetSheet(int index) = 0;
    virtual bool InsertSheets(int index, int count) = 0;
    virtual void SetCount(int16_t value) = 0;
};
using ISheetsPtr = std::shared_ptr<ISheets>;

class ISheet {
public:
    virtual ~ISheet() = default;
    virtual void ApplyToBlock(int col1, int row1, int col2, int row2) = 0;
    virtual void BeginUpdate() = 0;
    virtual bool ApplyToSheet() = 0;
    virtual void DeleteColumns(int col, int count) = 0;
    virtual void DeleteRows(int row, int count) = 0;
    virtual void EndUpdate() = 0;
    virtual ICellPtr GetCell(int col, int row) = 0;
    virtual int32_t GetColCount() = 0;
    virtual ISheetColumnPtr GetColumn(int index) = 0;
    virtual ICellFormatPtr GetFormat() = 0;
    virtual int32_t GetFrozenCols() = 0;
    virtual int32_t GetFrozenRows() = 0;
    virtual int32_t GetIndex() = 0;
    virtual bool GetLocked() = 0;
    virtual std::string GetName() = 0;
    virtual ICellRangePtr GetRange(int col1, int row1, int col2, int row2) = 0;
    virtual int32_t GetRowCount() = 0;
    virtual ISheetRowPtr GetRow(int index) = 0;
    virtual ICellRangePtr GetSelection() = 0;
    virtual ICellRangePtr GetSelections(int index) = 0;
    virtual int32_t GetSheetCounter() = 0;
    virtual int32_t QuerySheetCounter() = 0;
    virtual std::string GetUserTag() = 0;
    virtual bool GetVisible() = 0;
    virtual void InsertColumns(int col, int count) = 0;
    virtual void InsertRows(int row, int count) = 0;
    virtual void SelectAll() = 0;
    virtual void SelectCell(int col, int row) = 0;
    virtual void SelectRange(int col1, int row1, int col2, int row2) = 0;
    virtual void SetColCount(int32_t value) = 0;
    virtual void SetFrozenCols(int32_t value) = 0;
    virtual void SetFrozenRows(int32_t value) = 0;
    virtual bool SetIndex(int newIndex) = 0;
    virtual void SetLocked(bool value) = 0;
    virtual void SetName(const std::string &text) = 0;
    virtual void SetRowCount(int32_t value) = 0;
    virtual void SetSheetParameter(int32_t value) = 0;
    virtual void SetUserTag(const std::string &text) = 0;
    virtual void SetVisible(bool value) = 0;
    virtual bool GetColHeadersVisible() = 0;
    virtual void SetColHeadersVisible(bool value) = 0;
    virtual bool GetRowHeadersVisible() = 0;
    virtual void SetRowHeadersVisible(bool value) = 0;
    virtual void InvokeSheetCommand() = 0;
    virtual void CellAtPoint(int x, int y, int &col, int &row) = 0;
    virtual int32_t GetColumnMarker() = 0;
    virtual int32_t GetRowMarker() = 0;
    virtual bool GetGridLines2() = 0;
    virtual void SetGridLines2(bool value) = 0;
    virtual bool GetGridLines1() = 0;
    virtual void SetGridLines1(bool value) = 0;
    virtual void Delete() = 0;
    virtual bool GetViewOnly() = 0;               // designer only
    virtual void SetViewOnly(bool value) = 0;     // designer only
    // Shared operations of every formatted object.
    virtual std::string GetFormula() = 0;
    virtual void SetFormula(const std::string &text) = 0;
    virtual void Select() = 0;
};

// Columns and rows share the operations; GetSize/SetSize are the width of a
// column and the height of a row.
class ISheetColumnRow {
public:
    virtual ~ISheetColumnRow() = default;
    virtual ICellFormatPtr GetFormat() = 0;
    virtual int32_t GetIndex() = 0;
    virtual bool GetLocked() = 0;
    virtual int32_t GetSheetIndex() = 0;
    virtual std::string GetUserTag() = 0;
    virtual void Select() = 0;
    virtual void SetLocked(bool value) = 0;
    virtual void SetUserTag(const std::string &text) = 0;
    virtual bool GetHidden() = 0;
    virtual void SetHidden(bool value) = 0;
};

class ISheetColumn : public ISheetColumnRow {
public:
    virtual grid::Variant GetColumnData() = 0;
    virtual void SetColumnData(const grid::Variant &value) = 0;
    virtual int32_t GetWidth() = 0;
    virtual void SetWidth(int32_t value) = 0;
    virtual int32_t GetBestWidth() = 0;
};

class ISheetRow : public ISheetColumnRow {
public:
    virtual grid::Variant GetRowData() = 0;
    virtual void SetRowData(const grid::Variant &value) = 0;
    virtual int32_t GetHeight() = 0;
    virtual void SetHeight(int32_t value) = 0;
    virtual int32_t GetBestHeight() = 0;
};

class ICell {
public:
    virtual ~ICell() = default;
    virtual void BeginUpdate() = 0;
    virtual void Clear() = 0;
    virtual bool GetAsBoolean() = 0;
    virtual TDateTime GetAsDateTime() = 0;
    virtual double GetAsFloat() = 0;
    virtual int32_t GetAsInteger() = 0;
    virtual std::string GetAsString() = 0;
    virtual int32_t GetCol() = 0;
    virtual ICellFormatPtr GetFormat() = 0;
    virtual std::string GetFormula() = 0;
    virtual int32_t GetHeight() = 0;
    virtual bool GetLocked() = 0;
    virtual ICellRangePtr GetRange() = 0;
    virtual int32_t GetRow() = 0;
    virtual int32_t GetSheetIndex() = 0;
    virtual std::string GetUserTag() = 0;
    virtual grid::Variant GetValue() = 0;
    virtual int32_t GetWidth() = 0;
    virtual void Select() = 0;
    virtual void SetAsBoolean(bool value) = 0;
    virtual void SetAsDateTime(TDateTime value) = 0;
    virtual void SetAsFloat(double value) = 0;
    virtual void SetAsInteger(int32_t value) = 0;
    virtual void SetAsString(const std::string &text) = 0;
    virtual void SetFormula(const std::string &text) = 0;
    virtual void SetHeight(int32_t value) = 0;
    virtual void SetLocked(bool value) = 0;
    virtual void SetUserTag(const std::string &text) = 0;
    virtual void SetValue(const grid::Variant &value) = 0;
    virtual void SetWidth(int32_t value) = 0;
    virtual grid::Picture GetPicture() = 0;
    virtual void SetPicture(const grid::Picture &picture) = 0;
    virtual void GetScreenRect(TPoint &topLeft, TPoint &bottomRight) = 0;   // designer only
    virtual ICellPtr GetRightCell(int count) = 0;                           // designer only
    virtual ICellPtr GetLeftCell(int count) = 0;                            // designer only
    virtual ICellPtr GetUpperCell(int count) = 0;                           // designer only
    virtual ICellPtr GetLowerCell(int count) = 0;                           // designer only
};

class ICellRange {
public:
    virtual ~ICellRange() = default;
    virtual void BeginUpdate() = 0;
    virtual void Clear(bool contentsOnly) = 0;
    virtual TRect GetRect() = 0;
    virtual ICellPtr GetCell(int col, int row) = 0;
    virtual int32_t GetLeft() = 0;
    virtual int32_t GetColsCount() = 0;
    virtual ICellFormatPtr GetFormat() = 0;
    virtual std::string GetFormula() = 0;
    virtual bool GetLocked() = 0;
    virtual bool GetMerged() = 0;
    virtual int32_t GetTop() = 0;
    virtual int32_t GetRowsCount() = 0;
    virtual int32_t GetSheetIndex() = 0;
    virtual std::string GetUserTag() = 0;
    virtual void Select() = 0;
    virtual void SetFormula(const std::string &text) = 0;
    virtual void SetLocked(bool value) = 0;
    virtual void SetMerged(bool value) = 0;
    virtual void SetUserTag(const std::string &text) = 0;
    virtual ICellRangePtr GetRowBlock(int index) = 0;
    virtual ICellRangePtr GetColumnBlock(int index) = 0;
    virtual IGridControl *GetSpreadSheet() = 0;
    virtual TRect GetMergedArea() = 0;
    virtual void TransferTo(int destCol, int destRow) = 0;
};

// The sheet collection of a grid control: the entry to the object model.
ISheetsPtr CreateSheets(IGridControl &control);

// Text forms that date and time cells keep in their stored value.
TDateTime DateFromControl(const std::string &text);   // "mmddyyyy"
TDateTime TimeFromControl(const std::string &text);   // "hhnnss"
std::string DateToControl(TDateTime value);
std::string TimeToControl(TDateTime value);

// The short date and time forms used for every other cell type
// ("dd.mm.yyyy", "hh:nn:ss", together "dd.mm.yyyy hh:nn:ss").
std::string DateTimeToSystemText(TDateTime value);
TDateTime DateTimeFromSystemText(const std::string &text);
TDateTime EncodeDate(int year, int month, int day);      // EConvertError when invalid
void DecodeDate(TDateTime value, int &year, int &month, int &day);

// Rounds half to the even neighbour, as the object model does for sizes.
int32_t RoundToEven(double value);

} // namespace ss
