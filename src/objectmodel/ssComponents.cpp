/*
 * Keeps a workbook as the bytes of a workbook file and moves it between those bytes and a grid
 * through a temporary file, because the grid's Load and Save members take only file names.
 * TSpreadSheetData holds the bytes. SaveToDataHolder has the grid save to a fresh temporary file
 * and reads that file in; LoadFromDataHolder writes the bytes out and has the grid load them.
 * TSpreadSheet follows its holder through a QPointer and the holder's destroyed signal, and while
 * FLoading is set it waits for Loaded() before pulling content. The free routines turn 0-based
 * sheet numbers into the control's 1-based ones and turn a false Load or Save result into
 * ESpreadSheetError.
 */
#include "objectmodel/ssComponents.h"

#include "grid/core/member_ids.h"
#include "grid/io/office/office.h"
#include "grid/io/ss7_members.h"
#include "grid/print/print_members.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QWidget>

#include <cmath>

namespace ss {

namespace m = grid::member;
using grid::Variant;
using grid::VariantList;

namespace {

bool designer() { return currentEdition() == Edition::Designer; }

// Creates an empty file with the "ssd" prefix in the temporary folder,
// exclusively (never an existing file or a planted link), and gives its name.
QString newTempFileName()
{
    // QTemporaryFile replaces the XXXXXX run with a unique part when open() creates the file, so
    // two calls never return the same name.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/ssdXXXXXX.tmp"));
    // The file must outlive this object: callers reopen it by name, fill or read it, and delete it
    // themselves.
    file.setAutoRemove(false);
    if (!file.open())
        throw ESpreadSheetError(std::string(SWriteFileError) + QDir::tempPath().toStdString());
    return file.fileName();
}

} // namespace

// ---------------------------------------------------------------------------
// TSpreadSheetData

TSpreadSheetData::TSpreadSheetData(QObject *owner) : QObject(owner) {}
TSpreadSheetData::~TSpreadSheetData() = default;

void TSpreadSheetData::Assign(const QObject *source)
{
    // qobject_cast yields null both for a null source and for an object of another class, so both
    // are refused with the same message.
    auto holder = qobject_cast<const TSpreadSheetData *>(source);
    if (!holder)
        throw ESpreadSheetError(SInvalidDataSource);
    // Assigning a holder to itself would otherwise copy its bytes onto themselves; returning early
    // leaves them as they are.
    if (holder == this)
        return;
    // A source with no stream and a source with zero bytes both leave this holder with no stream,
    // so IsEmpty() reports the same for both.
    if (holder->IsEmpty())
        FStream.reset();
    else
        FStream = *holder->FStream;
}

void TSpreadSheetData::ReadData(const Bytes &bytes) { FStream = bytes; }

// Outside the designer, or with no ancestor, the bytes are stored whenever there are any. In the
// designer with an ancestor they are stored only when they differ from it: both empty gives false,
// equal bytes give false, and one empty against one non-empty gives true.
bool TSpreadSheetData::DataStored(const TSpreadSheetData *ancestor) const
{
    if (!designer() || !ancestor)
        return !IsEmpty();
    if (IsEmpty() && ancestor->IsEmpty())
        return false;
    if (!IsEmpty() && !ancestor->IsEmpty() && *FStream == *ancestor->FStream)
        return false;
    return true;
}

void TSpreadSheetData::LoadFromDataHolder(TSpreadSheet *target)
{
    if (IsEmpty()) {
        target->ClearContent();
    } else {
        // The bytes go through a new temporary file because the grid loads only from a named file;
        // a failed open, a short write or a failed flush throws with that file's name.
        const QString name = newTempFileName();
        {
            QFile file(name);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                file.write(reinterpret_cast<const char *>(FStream->data()), qint64(FStream->size())) !=
                    qint64(FStream->size()) ||
                !file.flush())
                throw ESpreadSheetError(std::string(SWriteFileError) + name.toStdString());
        }
        ss::LoadWorkbookFile(*target, name);   // on failure the error passes on, the file stays
        // This is reached only after a successful load, so the file is deleted only then.
        QFile::remove(name);
    }
    // The callback runs after either branch, so it also sees a target that has just been cleared.
    if (designer() && OnLoadData)
        OnLoadData(this, target);
}

void TSpreadSheetData::SaveToDataHolder(TSpreadSheet *target)
{
    const QString name = newTempFileName();
    ss::SaveWorkbookFile(*target, name);   // on failure the file is left behind
    // The destructor of this guard runs on every exit, including the throw below. In the designer
    // it always deletes the file; in the data editor it deletes the file only once `copied` is
    // set.
    struct Remove {
        QString name;
        bool always;
        bool copied = false;
        ~Remove()
        {
            if (always || copied)
                QFile::remove(name);
        }
    } remove{name, designer()};
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw ESpreadSheetError(std::string(SReadFileError) + name.toStdString());
    const QByteArray bytes = file.readAll();
    file.close();
    // FStream is replaced only after the whole file has been read; if the open fails, the bytes
    // held before stay.
    FStream = Bytes(bytes.begin(), bytes.end());
    remove.copied = true;
}

// ---------------------------------------------------------------------------
// TSpreadSheet

TSpreadSheet::TSpreadSheet(QWidget *parent) : grid::widget::TGridControl(parent)
{
    resize(400, 300);
    // The calculator is built on the engine's workbook before the member sets are installed. The
    // destructor releases it explicitly so that it goes before the workbook does.
    FCalculator = std::make_unique<grid::calc::InstalledCalculator>(engine().workbook());
    grid::io::installWorkbookFileMembers(engine());
    grid::office::installOfficeMembers(engine());
    grid::print::installPrintMembers(engine(), printOwnerDraw());
    FSheets = CreateSheets(*this);
}

TSpreadSheet::~TSpreadSheet()
{
    // Dropping the connection first means a holder destroyed later in the teardown can no longer
    // reach holderRemoved and ClearContent on a spreadsheet whose members are already gone.
    if (FDataRemoval)
        disconnect(FDataRemoval);
    // The sheets wrapper, then the calculator, are released in this order and before the base
    // class destroys the grid.
    FSheets.reset();
    FCalculator.reset();
}

void TSpreadSheet::SetData(TSpreadSheetData *value)
{
    // Setting the same holder again neither reloads nor clears the content.
    if (value == FData)
        return;
    // The old holder's destroyed connection is dropped, so destroying that holder later no longer
    // clears this sheet.
    if (FDataRemoval)
        disconnect(FDataRemoval);
    FData = value;
    if (!value) {
        ClearContent();
        return;
    }
    FDataRemoval = connect(value, &QObject::destroyed, this, [this] { holderRemoved(); });
    // While the component is being read from a stream, loading waits; Loaded() pulls the content
    // once reading ends.
    if (!FLoading)
        value->LoadFromDataHolder(this);
}

void TSpreadSheet::SetDataLink(TSpreadSheetData *value)
{
    if (value == FData)
        return;
    if (FDataRemoval)
        disconnect(FDataRemoval);
    // The handle is emptied even when the new value is null, so no stale connection is left for a
    // later disconnect.
    FDataRemoval = {};
    FData = value;
    if (value)
        FDataRemoval = connect(value, &QObject::destroyed, this, [this] { holderRemoved(); });
}

void TSpreadSheet::holderRemoved()
{
    FData = nullptr;
    FDataRemoval = {};
    ClearContent();
}

// FLoading is cleared first, so that reads done while loading the holder's content see a finished
// component. The sheet is then marked unmodified because the loaded state is the starting point.
void TSpreadSheet::Loaded()
{
    FLoading = false;
    if (FData)
        FData->LoadFromDataHolder(this);
    ss::SetModified(*this, false);
}

void TSpreadSheet::Assign(const QObject *source)
{
    auto other = qobject_cast<const TSpreadSheet *>(source);
    if (!other) {
        // The error text names the source's class, or "nil" when the source is null.
        const char *from = source ? source->metaObject()->className() : "nil";
        throw ESpreadSheetError(std::string("Cannot assign a ") + from + " to a TSpreadSheet");
    }
    // SaveToDataHolder takes a non-const grid because saving goes through the grid's dispatch.
    auto *from = const_cast<TSpreadSheet *>(other);
    // With a holder of its own, that holder ends up carrying the other sheet's bytes. Otherwise a
    // temporary holder, destroyed at the end of this scope, carries them.
    if (FData) {
        FData->SaveToDataHolder(from);
        FData->LoadFromDataHolder(this);
        return;
    }
    TSpreadSheetData temporary(this);
    temporary.SaveToDataHolder(from);
    temporary.LoadFromDataHolder(this);
}

void TSpreadSheet::ClearContent() { call(m::ClearAll, {}); }

// Columns are inserted before rows, on the 0-based sheet. A count of zero or less leaves that
// dimension alone.
void TSpreadSheet::InsertCells(int sheet, int col, int colCount, int row, int rowCount)
{
    auto s = FSheets->GetSheet(sheet);
    s->InsertColumns(col, colCount);
    s->InsertRows(row, rowCount);
}

void TSpreadSheet::DeleteCells(int sheet, int col, int colCount, int row, int rowCount)
{
    auto s = FSheets->GetSheet(sheet);
    s->DeleteColumns(col, colCount);
    s->DeleteRows(row, rowCount);
}

int TSpreadSheet::GetActiveSheetIndex() { return ss::GetActiveSheetIndex(*this); }
void TSpreadSheet::SetActiveSheetIndex(int index) { ss::SetActiveSheetIndex(*this, index); }
void TSpreadSheet::SetModified(bool value) { ss::SetModified(*this, value); }
void TSpreadSheet::LoadWorkbookFile(const QString &fileName) { ss::LoadWorkbookFile(*this, fileName); }

Variant TSpreadSheet::getProperty(grid::MemberId id, std::span<const Variant> index)
{
    return dispatch().getProperty(id, index);
}

void TSpreadSheet::setProperty(grid::MemberId id, const Variant &value, std::span<const Variant> index)
{
    dispatch().setProperty(id, value, index);
}

Variant TSpreadSheet::invoke(grid::MemberId id, std::span<Variant> args)
{
    return dispatch().invoke(id, args);
}

int TSpreadSheet::pixelsPerInchX() const { return logicalDpiX(); }
int TSpreadSheet::pixelsPerInchY() const { return logicalDpiY(); }

std::pair<int, int> TSpreadSheet::clientToScreen(int x, int y) const
{
    const QPoint p = viewport()->mapToGlobal(QPoint(x, y));
    return {p.x(), p.y()};
}

// winId() forces the native window to exist; LoadWorkbookFile calls this before asking the grid to
// load.
void TSpreadSheet::handleNeeded() { (void)winId(); }

// ---------------------------------------------------------------------------
// Free routines

void LoadWorkbookFile(IGridControl &grid, const QString &fileName)
{
    grid.handleNeeded();
    // The control reports success as a boolean; false becomes an ESpreadSheetError carrying the
    // file name.
    if (!grid.call(m::Load, {fileName.toStdString()}).toBool())
        throw ESpreadSheetError(std::string(SReadFileError) + fileName.toStdString());
}

void SaveWorkbookFile(IGridControl &grid, const QString &fileName)
{
    if (!grid.call(m::Save, {fileName.toStdString(), false}).toBool())
        throw ESpreadSheetError(std::string(SWriteFileError) + fileName.toStdString());
}

// The control counts sheets from 1: ActiveSheet 1 gives index 0.
int GetActiveSheetIndex(IGridControl &grid) { return int(grid.getProperty(m::ActiveSheet).toInt()) - 1; }

void SetActiveSheetIndex(IGridControl &grid, int index)
{
    // The property is written only when the sheet actually changes, so choosing the current sheet
    // again does nothing.
    if (GetActiveSheetIndex(grid) != index)
        grid.setProperty(m::ActiveSheet, index + 1);
}

ISheetPtr GetActiveSheet(IGridControl &grid)
{
    return CreateSheets(grid)->GetSheet(GetActiveSheetIndex(grid));
}

ICellPtr GetActiveCell(IGridControl &grid)
{
    // The active sheet is made the addressed one first, so ActiveCol and ActiveRow are read from
    // it. All three 1-based values are turned into 0-based ones.
    const int sheet = int(grid.getProperty(m::ActiveSheet).toInt());
    grid.setProperty(m::AddressedSheet, sheet);
    const int col = int(grid.getProperty(m::ActiveCol).toInt());
    const int row = int(grid.getProperty(m::ActiveRow).toInt());
    return CreateSheets(grid)->GetSheet(sheet - 1)->GetCell(col - 1, row - 1);
}

bool GetModified(IGridControl &grid) { return grid.getProperty(m::Modified).toBool(); }
void SetModified(IGridControl &grid, bool value) { grid.setProperty(m::Modified, value); }

void BeginGridUpdate(IGridControl &grid)
{
    // Only the outermost call turns Redraw off. With Begin, Begin, End, End, painting stops at the
    // first Begin and resumes at the last End.
    if (grid.paintSuspendCount++ == 0)
        grid.setProperty(m::Redraw, false);
}

void EndGridUpdate(IGridControl &grid)
{
    // An End with no matching Begin finds the counter at 0 and changes nothing.
    if (grid.paintSuspendCount > 0 && --grid.paintSuspendCount == 0)
        grid.setProperty(m::Redraw, true);
}

std::string GetCustomName(IGridControl &grid, const std::string &name)
{
    return grid.call(m::NameValue, {name}).toString();
}

std::vector<std::string> GetCustomNames(IGridControl &grid)
{
    std::vector<std::string> names;
    std::string name;
    // The control answers the name after the given one; an empty name ends the
    // list. A repeated name would loop forever, so the walk stops on it.
    for (;;) {
        name = grid.call(m::NextName, {name}).toString();
        if (name.empty())
            break;
        if (std::find(names.begin(), names.end(), name) != names.end())
            break;
        names.push_back(name);
    }
    return names;
}

void SetCustomName(IGridControl &grid, const std::string &name, const std::string &value)
{
    grid.call(m::SetName, {name, value});
}

void ClearCustomNames(IGridControl &grid, const std::vector<std::string> *names)
{
    // With no list given, every name the control reports is cleared. Each name is cleared by
    // setting it to an empty value.
    const std::vector<std::string> all = names ? *names : GetCustomNames(grid);
    for (const auto &name : all)
        SetCustomName(grid, name, "");
}

void GetTextTipFont(IGridControl &grid, TFont &font, TColor &backColor)
{
    // The entries are typed placeholders that the control fills by reference: name, size, bold,
    // italic, back colour and fore colour, in that order.
    VariantList args{std::string(), 0.0, false, false, 0, 0};
    grid.invoke(m::GetTextTip, args);
    font.Name = args[0].toString();
    // The size is taken as an absolute value.
    font.Size = int(std::abs(args[1].toInt()));
    font.Bold = args[2].toBool();
    font.Italic = args[3].toBool();
    backColor = TColor(args[4].toInt());
    font.Color = TColor(args[5].toInt());
}

void SetTextTipFont(IGridControl &grid, const TFont &font, TColor backColor)
{
    // The argument order matches what GetTextTipFont reads back: name, size, bold, italic, back
    // colour, fore colour.
    grid.call(m::SetTextTip,
              {font.Name, font.Size, font.Bold, font.Italic, int64_t(backColor), int64_t(font.Color)});
}

} // namespace ss
