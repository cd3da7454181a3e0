#pragma once
// The spreadsheet component of both programs (the grid control plus the root
// of the object model), the content holder that keeps a workbook as the bytes
// of a workbook file, and the free routines over any grid control.

#include "grid/calc/workbook_calculator.h"
#include "grid/widget/TGridControl.h"
#include "objectmodel/ssGrid.h"
#include "objectmodel/ssObjects.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ss {

class TSpreadSheet;

class TSpreadSheetData : public QObject {
    Q_OBJECT
public:
    using Bytes = std::vector<uint8_t>;
    using TLoadDataEvent = std::function<void(TSpreadSheetData *sender, TSpreadSheet *spreadSheet)>;

    explicit TSpreadSheetData(QObject *owner = nullptr);
    ~TSpreadSheetData() override;

    bool IsEmpty() const { return !FStream || FStream->empty(); }
    const Bytes *Stream() const { return FStream ? &*FStream : nullptr; }

    // Copies the content of another holder; anything else is refused.
    void Assign(const QObject *source);

    virtual void LoadFromDataHolder(TSpreadSheet *target);
    virtual void SaveToDataHolder(TSpreadSheet *target);

    // The binary property "Data" of a component stream: reading replaces the
    // held bytes, writing gives them (nothing when empty).
    void ReadData(const Bytes &bytes);
    // Whether "Data" is stored, given the ancestor's holder (or none).
    bool DataStored(const TSpreadSheetData *ancestor) const;

    TLoadDataEvent OnLoadData;   // fired by the designer's copy

private:
    std::optional<Bytes> FStream;
};

class TSpreadSheet : public grid::widget::TGridControl, public IGridControl {
    Q_OBJECT
public:
    explicit TSpreadSheet(QWidget *parent = nullptr);
    ~TSpreadSheet() override;

    TSpreadSheetData *Data() const { return FData; }
    void SetData(TSpreadSheetData *value);
    // Changes the holder link without loading or clearing anything (the text
    // loader detaches and restores the holder around a read).
    void SetDataLink(TSpreadSheetData *value);

    // Called when reading from a component stream has finished.
    virtual void Loaded();
    // Marks the component as being read from a component stream.
    void SetLoading(bool loading) { FLoading = loading; }
    bool IsLoading() const { return FLoading; }

    // Copies the workbook of another spreadsheet through a content holder.
    void Assign(const QObject *source);

    virtual void ClearContent();
    virtual void InsertCells(int sheet, int col, int colCount, int row, int rowCount);
    virtual void DeleteCells(int sheet, int col, int colCount, int row, int rowCount);

    ISheetsPtr GetSheets() const { return FSheets; }

    QString SpreadSheetTitle;   // stored with the designer's component, not used otherwise

    // Whether the control state ("ControlData") is written to a component
    // stream: only when no holder carries the content.
    bool ControlDataStored() const { return FData == nullptr; }

    // Data editor conveniences over the free routines.
    int GetActiveSheetIndex();
    void SetActiveSheetIndex(int index);
    void SetModified(bool value);
    void LoadWorkbookFile(const QString &fileName);

    // IGridControl
    grid::Variant getProperty(grid::MemberId id, std::span<const grid::Variant> index = {}) override;
    void setProperty(grid::MemberId id, const grid::Variant &value,
                     std::span<const grid::Variant> index = {}) override;
    grid::Variant invoke(grid::MemberId id, std::span<grid::Variant> args = {}) override;
    int pixelsPerInchX() const override;
    int pixelsPerInchY() const override;
    std::pair<int, int> clientToScreen(int x, int y) const override;
    void handleNeeded() override;

private:
    void holderRemoved();

    QPointer<TSpreadSheetData> FData;
    QMetaObject::Connection FDataRemoval;
    // The formula engine of the workbook; goes before the workbook does.
    std::unique_ptr<grid::calc::InstalledCalculator> FCalculator;
    ISheetsPtr FSheets;
    bool FLoading = false;
};

// Free routines over any grid control (sheet numbers 0-based).
void LoadWorkbookFile(IGridControl &grid, const QString &fileName);
void SaveWorkbookFile(IGridControl &grid, const QString &fileName);
int GetActiveSheetIndex(IGridControl &grid);
void SetActiveSheetIndex(IGridControl &grid, int index);
ISheetPtr GetActiveSheet(IGridControl &grid);
ICellPtr GetActiveCell(IGridControl &grid);
bool GetModified(IGridControl &grid);
void SetModified(IGridControl &grid, bool value);
// Nested suspension of painting; the counter lives with the grid.
void BeginGridUpdate(IGridControl &grid);
void EndGridUpdate(IGridControl &grid);
std::string GetCustomName(IGridControl &grid, const std::string &name);
std::vector<std::string> GetCustomNames(IGridControl &grid);
void SetCustomName(IGridControl &grid, const std::string &name, const std::string &value);
void ClearCustomNames(IGridControl &grid, const std::vector<std::string> *names = nullptr);
// The text tip font; BackColor is returned separately.
void GetTextTipFont(IGridControl &grid, TFont &font, TColor &backColor);
void SetTextTipFont(IGridControl &grid, const TFont &font, TColor backColor);

} // namespace ss
