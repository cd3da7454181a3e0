/*
 * Turns a grid control's flat dispatch members into an object model of sheets, ranges, cells,
 * columns, rows and cell formats, and converts dates and times to and from the text forms the
 * control uses. Each wrapper keeps only 0-based coordinates and a raw pointer to the control.
 * Before each access it addresses itself in the control by setting AddressedSheet, Col and Row,
 * and for blocks Col2, Row2 and BlockMode, using 1-based numbers; then it reads or writes one
 * member. Because that addressing is state shared inside the control, every operation addresses
 * anew, and most format and text accesses switch BlockMode off afterwards. Operations reserved to
 * the designer throw ENotSupported in the data editor.
 */
#include "objectmodel/ssObjects.h"

#include "grid/core/cell_type_traits.h"
#include "grid/core/member_ids.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ss {

namespace m = grid::member;
using grid::Variant;
using grid::VariantList;

namespace {

// The designer edition is in effect until setEdition chooses another one.
Edition g_edition = Edition::Designer;

bool designer() { return currentEdition() == Edition::Designer; }

// The message names the refused operation through the %s of SNotInThisEdition.
void requireDesigner(const char *operation)
{
    if (!designer())
        throw ENotSupported(formatMessage(SNotInThisEdition, std::string(operation)));
}

} // namespace

Edition currentEdition() { return g_edition; }
void setEdition(Edition edition) { g_edition = edition; }

// Both integers fill the pattern's two %d. The 256-byte buffer cuts longer output at 255
// characters.
std::string formatMessage(const char *pattern, int a, int b)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, a, b);
    return buf;
}

// Each "%s" is replaced by the text of s. Any other '%' is copied as it is, and the inserted text
// is never scanned again, so a '%' inside s stays literal.
std::string formatMessage(const char *pattern, const std::string &s)
{
    std::string out;
    for (const char *p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += s;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

int32_t RoundToEven(double value)
{
    // With the default mode, halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5
    // gives -2.
    return static_cast<int32_t>(std::nearbyint(value));   // default rounding mode: half to even
}

// ---------------------------------------------------------------------------
// Dates and times

TDateTime EncodeDate(int year, int month, int day)
{
    using namespace std::chrono;
    const year_month_day ymd{std::chrono::year(year), std::chrono::month(unsigned(month)),
                             std::chrono::day(unsigned(day))};
    // ok() rejects impossible days and months, such as 30 February or month 13. Years outside
    // 1..9999 are refused as well, and the message shows the numbers as given.
    if (year < 1 || year > 9999 || !ymd.ok())
        throw EConvertError(formatMessage(SInvalidDate, std::to_string(year) + "-" +
                                                            std::to_string(month) + "-" +
                                                            std::to_string(day)));
    // The serial is a day count from 30 December 1899: 31 December 1899 is 1 and 1 January 1900 is
    // 2.
    const auto epoch = sys_days{std::chrono::year(1899) / December / 30};
    return double((sys_days{ymd} - epoch).count());
}

void DecodeDate(TDateTime value, int &year, int &month, int &day)
{
    using namespace std::chrono;
    const auto epoch = sys_days{std::chrono::year(1899) / December / 30};
    // floor takes the day that holds the moment even for negative serials: -0.25 gives day -1,
    // which is 29 December 1899.
    const year_month_day ymd{epoch + days{static_cast<long>(std::floor(value))}};
    year = int(ymd.year());
    month = int(unsigned(ymd.month()));
    day = int(unsigned(ymd.day()));
}

namespace {

// Parses exactly `len` decimal digits at `pos`; false when any is not a digit.
bool digits(const std::string &text, size_t pos, size_t len, int &out)
{
    // The range is checked before any character is read. On a non-digit, `out` keeps the partial
    // value, so callers rely only on the result.
    if (pos + len > text.size())
        return false;
    out = 0;
    for (size_t i = pos; i < pos + len; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

// Milliseconds of the day part of a date-time, truncated.
long long msOfDay(TDateTime value)
{
    // Only the fraction counts, taken as an absolute value. The 1e-3 nudge keeps a product such as
    // 43199999.9999 from dropping to the millisecond below, and the clamp stops a fraction close
    // to 1 from reaching 24:00. For example, 0.5 gives 43200000.
    double frac = std::fabs(value - std::trunc(value));
    long long ms = static_cast<long long>(std::floor(frac * 86400000.0 + 1e-3));
    if (ms >= 86400000)
        ms = 86399999;
    return ms;
}

std::string twoDigits(int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

TDateTime encodeTime(int h, int n, int s, const std::string &text, const char *message)
{
    // Each part is checked against its clock range, and the error quotes the whole source text.
    // The result is a fraction of a day: 12:00:00 gives 0.5.
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59)
        throw EConvertError(formatMessage(message, text));
    return (h * 3600 + n * 60 + s) / 86400.0;
}

} // namespace

TDateTime DateFromControl(const std::string &text)
{
    int mm, dd, yyyy;
    // The control's date text is eight digits, month-day-year: "03152024" gives month 3, day 15
    // and year 2024.
    if (text.size() != 8 || !digits(text, 0, 2, mm) || !digits(text, 2, 2, dd) ||
        !digits(text, 4, 4, yyyy))
        throw EConvertError(formatMessage(SInvalidDate, text));
    try {
        return EncodeDate(yyyy, mm, dd);
    } catch (const EConvertError &) {
        // The error raised by EncodeDate is replaced, so the message quotes the control's text
        // rather than the numbers taken from it.
        throw EConvertError(formatMessage(SInvalidDate, text));
    }
}

TDateTime TimeFromControl(const std::string &text)
{
    int h, n, s;
    // The time text is six digits, hours-minutes-seconds: "133005" gives 13:30:05, which is
    // 48605/86400 of a day.
    if (text.size() != 6 || !digits(text, 0, 2, h) || !digits(text, 2, 2, n) ||
        !digits(text, 4, 2, s))
        throw EConvertError(formatMessage(SInvalidTime, text));
    return encodeTime(h, n, s, text, SInvalidTime);
}

std::string DateToControl(TDateTime value)
{
    int y, mo, d;
    DecodeDate(value, y, mo, d);
    char buf[32];
    // Written in the same month-day-year order that DateFromControl reads.
    std::snprintf(buf, sizeof buf, "%02d%02d%04d", mo, d, y);
    return buf;
}

std::string TimeToControl(TDateTime value)
{
    const long long secs = msOfDay(value) / 1000;   // milliseconds are dropped
    // 0.75 gives 64800 seconds, which becomes "180000".
    return twoDigits(int(secs / 3600)) + twoDigits(int(secs / 60 % 60)) + twoDigits(int(secs % 60));
}

std::string DateTimeToSystemText(TDateTime value)
{
    int y, mo, d;
    DecodeDate(value, y, mo, d);
    char buf[64];
    const long long secs = msOfDay(value) / 1000;
    // A moment at exactly midnight is written as the date alone, for example "05.03.2024"; any
    // other time adds " hh:mm:ss".
    if (secs == 0) {
        std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, mo, y);
    } else {
        std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", d, mo, y, int(secs / 3600),
                      int(secs / 60 % 60), int(secs % 60));
    }
    return buf;
}

TDateTime DateTimeFromSystemText(const std::string &text)
{
    // Accepted: "d.m.yyyy", "d.m.yyyy h:n[:s]", "h:n[:s]".
    int d = 0, mo = 0, y = 0, h = 0, n = 0, s = 0;
    char tail = 0;
    TDateTime date = 0;
    const char *p = text.c_str();
    // Leading spaces are skipped by hand, because %d would skip them but the %n offsets are
    // counted from p.
    while (*p == ' ')
        ++p;
    int used = 0;
    // A bare time such as "8:15" matches only the first %d here (scanf returns 1), so p stays
    // where it was and the time branch reads the whole text. A parsed date moves p past itself.
    if (std::sscanf(p, "%d.%d.%d%n", &d, &mo, &y, &used) == 3) {
        // Two-digit years pivot at 50: 24 becomes 2024 and 75 becomes 1975.
        if (y < 100)
            y += y < 50 ? 2000 : 1900;
        try {
            date = EncodeDate(y, mo, d);
        } catch (const EConvertError &) {
            throw EConvertError(formatMessage(SInvalidDateTime, text));
        }
        p += used;
        while (*p == ' ')
            ++p;
        // A date with nothing after it is returned at midnight; anything left must be a time.
        if (!*p)
            return date;
    }
    used = 0;
    if (std::sscanf(p, "%d:%d%n", &h, &n, &used) >= 2) {
        p += used;
        // Seconds are optional, but a colon after the minutes must be followed by a number.
        if (*p == ':') {
            int more = 0;
            if (std::sscanf(p, ":%d%n", &s, &more) != 1)
                throw EConvertError(formatMessage(SInvalidDateTime, text));
            p += more;
        }
        while (*p == ' ')
            ++p;
        // Any non-space character left after the time makes the whole text invalid.
        if (std::sscanf(p, "%c", &tail) == 1)
            throw EConvertError(formatMessage(SInvalidDateTime, text));
        // For "5.3.24 13:30" this returns the serial of 5 March 2024 plus 0.5625. A time alone is
        // added to serial 0.
        return date + encodeTime(h, n, s, text, SInvalidDateTime);
    }
    // This is reached when neither a date followed by a time nor a time alone matches.
    throw EConvertError(formatMessage(SInvalidDateTime, text));
}

// ---------------------------------------------------------------------------
// Wrapper classes

class TFormattedSpreadSheetObject;

// Each getter and setter addresses its owner in the control, touches one member and then switches
// BlockMode off again, so a later single-cell access is not taken as a block. BeginUpdate and
// EndUpdate do nothing.
class TCellFormat final : public ICellFormat {
public:
    TCellFormat(IGridControl *control, TFormattedSpreadSheetObject *owner)
        : FControl(control), FOwner(owner) {}

    void BeginUpdate() override {}
    void EndUpdate() override {}
    void GetBorder(uint8_t position, TColor &color, uint8_t &style) override;
    uint8_t GetCellType() override { return uint8_t(readInt(m::CellType)); }
    TColor GetBackColor() override { return TColor(readInt(m::BackColor)); }
    void GetFont(TFont &font) override;
    uint8_t GetHAlign() override { return uint8_t(readInt(m::HAlign)); }
    uint8_t GetVAlign() override { return uint8_t(readInt(m::VAlign)); }
    bool GetWordWrap() override;
    void SetBorder(uint8_t position, TColor color, uint8_t style) override;
    void SetCellType(uint8_t value) override { write(m::CellType, int(value)); }
    void SetBackColor(TColor value) override { write(m::BackColor, int64_t(value)); }
    void SetFont(const TFont &font) override;
    void SetHAlign(uint8_t value) override { write(m::HAlign, int(value)); }
    void SetVAlign(uint8_t value) override { write(m::VAlign, int(value)); }
    void SetWordWrap(bool value) override { write(m::WordWrap, value); }
    int32_t GetOwnerDrawKind() override { return int32_t(readInt(m::OwnerDrawKind)); }
    void SetOwnerDrawKind(int32_t value) override { write(m::OwnerDrawKind, value); }
    int16_t GetStyleCode() override;
    void SetStyleCode(int16_t value) override;

private:
    int64_t readInt(grid::MemberId id);
    void write(grid::MemberId id, const Variant &value);
    void reset() { FControl->setProperty(m::BlockMode, false); }

    IGridControl *FControl;
    // The format is a member of the object it describes, so this back pointer lives exactly as
    // long as the format.
    TFormattedSpreadSheetObject *FOwner;
};

// The common base of cells, ranges, columns, rows and sheets. A subclass supplies how it addresses
// itself in the control (AddressInControl) and the 0-based rectangle it covers (GetRect); the
// shared members and the format build on those two.
class TFormattedSpreadSheetObject : public std::enable_shared_from_this<TFormattedSpreadSheetObject> {
public:
    explicit TFormattedSpreadSheetObject(IGridControl *control)
        : FControl(control), FFormat(control, this) {}
    virtual ~TFormattedSpreadSheetObject() = default;

    virtual void AddressInControl() = 0;
    virtual TRect GetRect() = 0;

    // This is the aliasing constructor: the pointer goes to the member format, but ownership is
    // shared with the whole object, so a format handle keeps its owner alive. shared_from_this
    // needs the object to be held by a shared_ptr; every wrapper here is made with make_shared.
    ICellFormatPtr formatPtr() { return ICellFormatPtr(shared_from_this(), &FFormat); }

    bool sharedGetLocked()
    {
        AddressInControl();
        return FControl->getProperty(m::Locked).toBool();
    }
    void sharedSetLocked(bool value)
    {
        AddressInControl();
        FControl->setProperty(m::Locked, value);
        resetBlockMode();
    }
    std::string sharedGetFormula()
    {
        AddressInControl();
        std::string text = FControl->getProperty(m::Formula).toString();
        resetBlockMode();
        return text;
    }
    void sharedSetFormula(const std::string &text)
    {
        AddressInControl();
        FControl->setProperty(m::Formula, text);
        resetBlockMode();
    }
    std::string sharedGetUserTag()
    {
        AddressInControl();
        std::string text = FControl->getProperty(m::UserTag).toString();
        resetBlockMode();
        return text;
    }
    void sharedSetUserTag(const std::string &text)
    {
        AddressInControl();
        FControl->setProperty(m::UserTag, text);
        resetBlockMode();
    }
    void sharedSelect()
    {
        // The rectangle is taken before addressing, because GetRect of a column, row or sheet
        // reads sheet counts and so addresses the whole sheet itself. The corners are then passed
        // 1-based.
        const TRect r = GetRect();
        AddressInControl();
        FControl->call(m::SelectBlock, {r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1});
    }

protected:
    // Switching BlockMode off after a text or lock access keeps a block addressed by a range from
    // being applied to the next single-cell access.
    void resetBlockMode() { FControl->setProperty(m::BlockMode, false); }
    // Sheets are numbered from 1 in the control: index 0 addresses sheet 1.
    void addressSheet(int sheetIndex) { FControl->setProperty(m::AddressedSheet, sheetIndex + 1); }

    IGridControl *FControl;
    TCellFormat FFormat;
};

int64_t TCellFormat::readInt(grid::MemberId id)
{
    // readInt, write and GetWordWrap all follow the same pattern: address the owner, touch one
    // member, then reset.
    FOwner->AddressInControl();
    const int64_t v = FControl->getProperty(id).toInt();
    reset();
    return v;
}

void TCellFormat::write(grid::MemberId id, const Variant &value)
{
    FOwner->AddressInControl();
    FControl->setProperty(id, value);
    reset();
}

bool TCellFormat::GetWordWrap()
{
    FOwner->AddressInControl();
    const bool v = FControl->getProperty(m::WordWrap).toBool();
    reset();
    return v;
}

void TCellFormat::GetBorder(uint8_t position, TColor &color, uint8_t &style)
{
    // Only the top-left cell of the owner is queried. The control fills the colour and style at
    // positions 3 and 4. A range whose top-left corner is (2,4) is asked about at (3,5).
    const TRect r = FOwner->GetRect();
    VariantList args{r.Left + 1, r.Top + 1, int(position), 0, 0};
    FControl->invoke(m::GetBorder, args);
    color = TColor(args[3].toInt());
    style = uint8_t(args[4].toInt());
}

void TCellFormat::SetBorder(uint8_t position, TColor color, uint8_t style)
{
    const TRect r = FOwner->GetRect();
    // Unlike GetBorder, the whole rectangle is given, 1-based, so one call sets the border over
    // the block.
    FControl->call(m::SetBorder, {r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1, int(position),
                                  int64_t(color), int(style)});
}

void TCellFormat::GetFont(TFont &font)
{
    FOwner->AddressInControl();
    font.Name = FControl->getProperty(m::FontName).toString();
    font.Italic = FControl->getProperty(m::FontItalic).toBool();
    font.Bold = FControl->getProperty(m::FontBold).toBool();
    font.Underline = FControl->getProperty(m::FontUnderline).toBool();
    font.StrikeOut = FControl->getProperty(m::FontStrikeOut).toBool();
    // The size goes through float and is rounded half to even, so 10.5 gives 10 and 11.5 gives 12.
    font.Size = RoundToEven(float(FControl->getProperty(m::FontSize).toDouble()));
    font.Color = TColor(FControl->getProperty(m::ForeColor).toInt());
    reset();
}

void TCellFormat::SetFont(const TFont &font)
{
    FOwner->AddressInControl();
    FControl->setProperty(m::FontName, font.Name);
    // The integer size is sent as a double that has passed through float, the same precision
    // GetFont reads back.
    FControl->setProperty(m::FontSize, double(float(font.Size)));
    FControl->setProperty(m::FontBold, font.Bold);
    FControl->setProperty(m::FontItalic, font.Italic);
    FControl->setProperty(m::FontUnderline, font.Underline);
    FControl->setProperty(m::FontStrikeOut, font.StrikeOut);
    FControl->setProperty(m::ForeColor, int64_t(font.Color));
    reset();
}

int16_t TCellFormat::GetStyleCode()
{
    // Only in the designer; unlike the other accessors, neither style-code accessor switches
    // BlockMode off afterwards.
    requireDesigner("GetStyleCode");
    FOwner->AddressInControl();
    return int16_t(FControl->getProperty(m::StyleCode).toInt());
}

void TCellFormat::SetStyleCode(int16_t value)
{
    requireDesigner("SetStyleCode");
    FOwner->AddressInControl();
    FControl->setProperty(m::StyleCode, int(value));
}

namespace {

// Each call builds a new TSheets over the same control; the wrappers carry no state beyond the
// pointer.
ISheetsPtr sheetsOf(IGridControl *control) { return CreateSheets(*control); }

class TSheet;
class TCell;
class TCellRange;

class TSheets final : public ISheets {
public:
    explicit TSheets(IGridControl *control) : FControl(control) {}
    // Adds sheets by raising the control's SheetCount by `count`.
    void AddSheets(int16_t count) override { SetCount(int16_t(GetCount() + count)); }
    bool DeleteSheets(int index, int count) override
    {
        // The first index becomes 1-based; the count is passed unchanged, and the control's
        // boolean answer is returned.
        return FControl->call(m::DeleteSheets, {index + 1, count}).toBool();
    }
    int16_t GetCount() override { return int16_t(FControl->getProperty(m::SheetCount).toInt()); }
    ISheetPtr GetSheet(int index) override;
    bool InsertSheets(int index, int count) override
    {
        return FControl->call(m::InsertSheets, {index + 1, count}).toBool();
    }
    void SetCount(int16_t value) override { FControl->setProperty(m::SheetCount, int(value)); }

private:
    IGridControl *FControl;
};

class TCellRange final : public TFormattedSpreadSheetObject, public ICellRange {
public:
    TCellRange(IGridControl *control, int sheet, int left, int top, int right, int bottom)
        : TFormattedSpreadSheetObject(control), FLeft(left), FTop(top), FRight(right),
          FBottom(bottom), FSheetIndex(sheet) {}

    // A range addresses itself as a block: both corners are set, 1-based, and BlockMode is
    // switched on, so the following member access covers the whole block.
    void AddressInControl() override
    {
        addressSheet(FSheetIndex);
        FControl->setProperty(m::Col, FLeft + 1);
        FControl->setProperty(m::Row, FTop + 1);
        FControl->setProperty(m::Col2, FRight + 1);
        FControl->setProperty(m::Row2, FBottom + 1);
        FControl->setProperty(m::BlockMode, true);
    }
    TRect GetRect() override { return {FLeft, FTop, FRight, FBottom}; }

    void BeginUpdate() override {}
    void Clear(bool contentsOnly) override
    {
        FControl->call(m::ClearBlock, {FLeft + 1, FTop + 1, FRight + 1, FBottom + 1, contentsOnly});
    }
    ICellPtr GetCell(int col, int row) override;
    int32_t GetLeft() override { return FLeft; }
    int32_t GetColsCount() override { return FRight - FLeft + 1; }
    ICellFormatPtr GetFormat() override { return formatPtr(); }
    std::string GetFormula() override { return sharedGetFormula(); }
    bool GetLocked() override { return sharedGetLocked(); }
    // The block is merged when it lies inside the merged area found at its first cell. An area at
    // 1-based (2,3) spanning 3 by 2 covers 0-based columns 1..3 and rows 2..3, so a block from
    // (1,2) to (2,2) gives true.
    bool GetMerged() override
    {
        int c, r, nc, nr;
        if (!queryMerge(c, r, nc, nr))
            return false;
        return c - 1 <= FLeft && r - 1 <= FTop && FLeft + GetColsCount() <= c - 1 + nc &&
               FTop + GetRowsCount() <= r - 1 + nr;
    }
    int32_t GetTop() override { return FTop; }
    int32_t GetRowsCount() override { return FBottom - FTop + 1; }
    int32_t GetSheetIndex() override { return FSheetIndex; }
    std::string GetUserTag() override { return sharedGetUserTag(); }
    void Select() override { sharedSelect(); }
    void SetFormula(const std::string &text) override { sharedSetFormula(text); }
    void SetLocked(bool value) override { sharedSetLocked(value); }
    void SetMerged(bool value) override
    {
        // Merging passes the 1-based origin and the column and row counts: columns 1..3 become
        // origin 2 with 3 columns.
        if (value) {
            addressSheet(FSheetIndex);
            FControl->call(m::AddMerge, {FLeft + 1, FTop + 1, FRight - FLeft + 1, FBottom - FTop + 1});
            return;
        }
        int c, r, nc, nr;
        // Unmerging removes the merged area found at the block's first cell, identified by the
        // origin the control reports; if there is none, nothing happens.
        if (queryMerge(c, r, nc, nr))
            FControl->call(m::RemoveMerge, {c, r});
    }
    void SetUserTag(const std::string &text) override { sharedSetUserTag(text); }
    // The index counts from the block's top row; row 0 is the block's first row, with the same
    // columns.
    ICellRangePtr GetRowBlock(int index) override
    {
        return std::make_shared<TCellRange>(FControl, FSheetIndex, FLeft, FTop + index, FRight, FTop + index);
    }
    ICellRangePtr GetColumnBlock(int index) override
    {
        return std::make_shared<TCellRange>(FControl, FSheetIndex, FLeft + index, FTop, FLeft + index, FBottom);
    }
    IGridControl *GetSpreadSheet() override { return FControl; }
    TRect GetMergedArea() override
    {
        int c, r, nc, nr;
        // With no merged area the result is {0,0,-1,-1}, whose right and bottom lie before its
        // left and top.
        if (!queryMerge(c, r, nc, nr))
            return {0, 0, -1, -1};
        // Converted back to 0-based corners: origin (2,3) with 3 by 2 gives {1,2,3,3}.
        return {c - 1, r - 1, c - 1 + nc - 1, r - 1 + nr - 1};
    }
    void TransferTo(int destCol, int destRow) override
    {
        // The destination is the 0-based top-left cell, sent 1-based along with the source block.
        FControl->call(m::MoveBlock, {FLeft + 1, FTop + 1, FRight + 1, FBottom + 1, destCol + 1, destRow + 1});
    }

private:
    // Asks the control for the merged area at the block's first cell.
    bool queryMerge(int &col, int &row, int &cols, int &rows)
    {
        addressSheet(FSheetIndex);
        // Positions 2 to 5 are filled by the control with the merged area's 1-based origin and its
        // column and row counts. A non-zero result means an area was found.
        VariantList args{FLeft + 1, FTop + 1, 0, 0, 0, 0};
        const bool found = FControl->invoke(m::QueryMerge, args).toInt() != 0;
        col = int(args[2].toInt());
        row = int(args[3].toInt());
        cols = int(args[4].toInt());
        rows = int(args[5].toInt());
        return found;
    }

    int FLeft, FTop, FRight, FBottom, FSheetIndex;
};

class TCell final : public TFormattedSpreadSheetObject, public ICell {
public:
    TCell(IGridControl *control, int sheet, int col, int row)
        : TFormattedSpreadSheetObject(control), FCol(col), FRow(row), FSheetIndex(sheet) {}

    // A single cell is addressed with BlockMode off, so a block left addressed by a range does not
    // widen the access.
    void AddressInControl() override
    {
        addressSheet(FSheetIndex);
        FControl->setProperty(m::Col, FCol + 1);
        FControl->setProperty(m::Row, FRow + 1);
        FControl->setProperty(m::BlockMode, false);
    }
    TRect GetRect() override { return {FCol, FRow, FCol, FRow}; }

    void BeginUpdate() override {}
    void Clear() override
    {
        // A combo box cell is cleared by setting its list index to -1 instead of clearing its
        // content.
        if (FFormat.GetCellType() == CellType::ComboBox) {
            AddressInControl();
            FControl->setProperty(m::ListIndex, -1);
            return;
        }
        // A one-cell block is cleared with contentsOnly true, so the cell keeps its format.
        FControl->call(m::ClearBlock, {FCol + 1, FRow + 1, FCol + 1, FRow + 1, true});
    }
    bool GetAsBoolean() override
    {
        const int type = FFormat.GetCellType();
        AddressInControl();
        const std::string text = FControl->getProperty(m::Text).toString();
        // The cell type decides whether true is stored as "True" or as "1"; any other text reads
        // as false.
        return text == (grid::cellTypeTraits(type).wordBooleans ? "True" : "1");
    }
    TDateTime GetAsDateTime() override
    {
        // The type is read first; that read addresses the cell and resets BlockMode, so the cell
        // is addressed again before the value is read. Date and Time cells use the control's fixed
        // digit forms, and every other type uses the short system text. A text that does not parse
        // raises EConvertError.
        const int type = FFormat.GetCellType();
        AddressInControl();
        const std::string value = FControl->getProperty(m::Value).toString();
        if (type == CellType::Date)
            return DateFromControl(value);
        if (type == CellType::Time)
            return TimeFromControl(value);
        return DateTimeFromSystemText(value);
    }
    double GetAsFloat() override
    {
        addressSheet(FSheetIndex);
        VariantList args{FCol + 1, FRow + 1, 0.0};
        // The control fills position 2 and reports whether the cell holds a number. When it does
        // not, the data editor raises an error and the designer returns 0.
        if (!FControl->invoke(m::GetFloat, args).toBool()) {
            if (!designer())
                throw ESpreadSheetError(SNoFloatValue);
            return 0;
        }
        return args[2].toDouble();
    }
    int32_t GetAsInteger() override
    {
        addressSheet(FSheetIndex);
        VariantList args{FCol + 1, FRow + 1, 0};
        if (!FControl->invoke(m::GetInteger, args).toBool()) {
            if (!designer())
                throw ESpreadSheetError(SNoIntegerValue);
            return 0;
        }
        return int32_t(args[2].toInt());
    }
    std::string GetAsString() override
    {
        AddressInControl();
        return FControl->getProperty(m::Text).toString();
    }
    int32_t GetCol() override { return FCol; }
    ICellFormatPtr GetFormat() override { return formatPtr(); }
    std::string GetFormula() override { return sharedGetFormula(); }
    int32_t GetHeight() override
    {
        addressSheet(FSheetIndex);
        const Variant index[] = {FRow + 1};
        // The row height comes from the 1-based row number and is rounded half to even.
        return RoundToEven(FControl->getProperty(m::RowHeight, index).toDouble());
    }
    bool GetLocked() override { return sharedGetLocked(); }
    ICellRangePtr GetRange() override
    {
        return std::make_shared<TCellRange>(FControl, FSheetIndex, FCol, FRow, FCol, FRow);
    }
    int32_t GetRow() override { return FRow; }
    int32_t GetSheetIndex() override { return FSheetIndex; }
    std::string GetUserTag() override { return sharedGetUserTag(); }
    Variant GetValue() override
    {
        AddressInControl();
        return Variant(FControl->getProperty(m::Value).toString());
    }
    int32_t GetWidth() override
    {
        addressSheet(FSheetIndex);
        const Variant index[] = {FCol + 1};
        return RoundToEven(FControl->getProperty(m::ColWidth, index).toDouble());
    }
    void Select() override { sharedSelect(); }
    void SetAsBoolean(bool value) override
    {
        const int type = FFormat.GetCellType();
        AddressInControl();
        // Written in the same form GetAsBoolean compares against for this cell type.
        const char *text = grid::cellTypeTraits(type).wordBooleans ? (value ? "True" : "False") : (value ? "1" : "0");
        FControl->setProperty(m::Text, text);
    }
    void SetAsDateTime(TDateTime value) override
    {
        const int type = FFormat.GetCellType();
        AddressInControl();
        // The text form follows the cell type, so GetAsDateTime reads the same value back.
        std::string text = type == CellType::Date   ? DateToControl(value)
                           : type == CellType::Time ? TimeToControl(value)
                                                    : DateTimeToSystemText(value);
        FControl->setProperty(m::Value, text);
    }
    void SetAsFloat(double value) override
    {
        addressSheet(FSheetIndex);
        if (!FControl->call(m::SetFloat, {FCol + 1, FRow + 1, value}).toBool()) {
            // In the designer the message carries the 0-based column and row; in the data editor
            // it is the plain invalid-value text.
            if (designer())
                throw ESpreadSheetError(formatMessage(SInvalidCellFloat, FCol, FRow));
            throw ESpreadSheetError(SInvalidFloatValue);
        }
    }
    void SetAsInteger(int32_t value) override
    {
        addressSheet(FSheetIndex);
        if (!FControl->call(m::SetInteger, {FCol + 1, FRow + 1, value}).toBool())
            throw ESpreadSheetError(designer() ? SInvalidCellInteger : SInvalidIntegerValue);
    }
    void SetAsString(const std::string &text) override
    {
        AddressInControl();
        FControl->setProperty(m::Text, text);
    }
    void SetFormula(const std::string &text) override { sharedSetFormula(text); }
    void SetHeight(int32_t value) override
    {
        addressSheet(FSheetIndex);
        const Variant index[] = {FRow + 1};
        FControl->setProperty(m::RowHeight, double(value), index);
    }
    void SetLocked(bool value) override { sharedSetLocked(value); }
    void SetUserTag(const std::string &text) override { sharedSetUserTag(text); }
    void SetValue(const Variant &value) override
    {
        AddressInControl();
        // The stored value is always text; variantText decides its form.
        FControl->setProperty(m::Value, variantText(value));
    }
    void SetWidth(int32_t value) override
    {
        addressSheet(FSheetIndex);
        const Variant index[] = {FCol + 1};
        FControl->setProperty(m::ColWidth, double(value), index);
    }
    grid::Picture GetPicture() override
    {
        AddressInControl();
        return FControl->getProperty(m::Picture).toPicture();
    }
    void SetPicture(const grid::Picture &picture) override
    {
        AddressInControl();
        FControl->setProperty(m::Picture, picture);
    }
    void GetScreenRect(TPoint &topLeft, TPoint &bottomRight) override
    {
        requireDesigner("GetScreenRect");
        addressSheet(FSheetIndex);
        VariantList args{FCol + 1, FRow + 1, 0, 0, 0, 0};
        FControl->invoke(m::CellPosition, args);
        const long long left = args[2].toInt(), top = args[3].toInt();
        const long long width = args[4].toInt(), height = args[5].toInt();
        const long long px = FControl->pixelsPerInchX(), py = FControl->pixelsPerInchY();
        // Cell positions come in twips, 1440 per inch. At 96 pixels per inch, a cell at left 1440
        // and top 720 with width 1440 and height 288 gives (96,48) to (191,67). The bottom-right
        // corner is the last twip inside the cell.
        auto tl = FControl->clientToScreen(int(left * px / 1440), int(top * py / 1440));
        auto br = FControl->clientToScreen(int((left + width - 1) * px / 1440),
                                           int((top + height - 1) * py / 1440));
        topLeft = {tl.first, tl.second};
        bottomRight = {br.first, br.second};
    }
    // Left and up negate the count: GetLeftCell(2) from column 5 gives column 3.
    ICellPtr GetRightCell(int count) override { return neighbour("GetRightCell", count, 0); }
    ICellPtr GetLeftCell(int count) override { return neighbour("GetLeftCell", -count, 0); }
    ICellPtr GetUpperCell(int count) override { return neighbour("GetUpperCell", 0, -count); }
    ICellPtr GetLowerCell(int count) override { return neighbour("GetLowerCell", 0, count); }

private:
    // The text form of a variant as the stored value takes it: numbers in the
    // shortest form that reads back exactly, dates in the short system form.
    static std::string variantText(const Variant &value)
    {
        if (value.type() == Variant::Type::Date)
            return DateTimeToSystemText(value.toDate().serial);
        // Booleans are written as the words "True" and "False" whatever the cell type.
        if (value.type() == Variant::Type::Bool)
            return value.toBool() ? "True" : "False";
        return value.toString();
    }

    ICellPtr neighbour(const char *operation, int dc, int dr)
    {
        requireDesigner(operation);
        // The neighbour is a new wrapper on the same sheet, offset by dc columns and dr rows.
        return std::make_shared<TCell>(FControl, FSheetIndex, FCol + dc, FRow + dr);
    }

    int FCol, FRow, FSheetIndex;
};

ICellPtr TCellRange::GetCell(int col, int row)
{
    // The coordinates count from the range's top-left cell.
    return std::make_shared<TCell>(FControl, FSheetIndex, FLeft + col, FTop + row);
}

class TSheetColumnRowBase : public TFormattedSpreadSheetObject {
public:
    TSheetColumnRowBase(IGridControl *control, int sheet, int index)
        : TFormattedSpreadSheetObject(control), FIndex(index), FSheetIndex(sheet) {}

protected:
    // These read sheet counts through a sheet wrapper, which addresses the whole sheet. Callers
    // that need the column or row addressed must address it afterwards.
    int rowCountOfSheet() { return sheetsOf(FControl)->GetSheet(FSheetIndex)->GetRowCount(); }
    int colCountOfSheet() { return sheetsOf(FControl)->GetSheet(FSheetIndex)->GetColCount(); }
    int32_t readSize(grid::MemberId id)
    {
        AddressInControl();
        // The size is read with the fixed index -2 after the column or row has been addressed,
        // then rounded half to even.
        const Variant index[] = {-2};
        return RoundToEven(FControl->getProperty(id, index).toDouble());
    }
    void writeSize(grid::MemberId id, int32_t value)
    {
        AddressInControl();
        const Variant index[] = {-2};
        FControl->setProperty(id, double(value), index);
    }
    int32_t readBest(grid::MemberId id)
    {
        addressSheet(FSheetIndex);
        // Unlike readSize, the best size is asked for by the 1-based column or row number, with
        // only the sheet addressed.
        const Variant index[] = {FIndex + 1};
        return RoundToEven(FControl->getProperty(id, index).toDouble());
    }
    bool readFlag(grid::MemberId id)
    {
        AddressInControl();
        return FControl->getProperty(id).toBool();
    }
    void writeFlag(grid::MemberId id, bool value)
    {
        AddressInControl();
        FControl->setProperty(id, value);
    }
    Variant getData(grid::MemberId id)
    {
        addressSheet(FSheetIndex);
        // Column and row data are fetched by the 1-based index passed as an argument; only the
        // sheet needs to be addressed.
        return FControl->call(id, {FIndex + 1});
    }
    void setData(grid::MemberId id, const Variant &value)
    {
        addressSheet(FSheetIndex);
        FControl->call(id, {FIndex + 1, value});
    }

    int FIndex, FSheetIndex;
};

// The operations that columns and rows share, once for both interfaces.
template <typename Interface>
class TSheetColumnRow : public TSheetColumnRowBase, public Interface {
public:
    using TSheetColumnRowBase::TSheetColumnRowBase;
    // This template defines the members that ISheetColumn and ISheetRow have in common once, over
    // TSheetColumnRowBase.
    ICellFormatPtr GetFormat() override { return formatPtr(); }
    int32_t GetIndex() override { return FIndex; }
    bool GetLocked() override { return sharedGetLocked(); }
    int32_t GetSheetIndex() override { return FSheetIndex; }
    std::string GetUserTag() override { return sharedGetUserTag(); }
    void Select() override { sharedSelect(); }
    void SetLocked(bool value) override { sharedSetLocked(value); }
    void SetUserTag(const std::string &text) override { sharedSetUserTag(text); }
};

class TSheetColumn final : public TSheetColumnRow<ISheetColumn> {
public:
    using TSheetColumnRow::TSheetColumnRow;
    void AddressInControl() override
    {
        addressSheet(FSheetIndex);
        // A column is addressed as its 1-based column with row -1.
        FControl->setProperty(m::Col, FIndex + 1);
        FControl->setProperty(m::Row, -1);
        // Left on by a block read before, block mode would stretch the
        // column to the block's second corner.
        resetBlockMode();
    }
    // A column spans every row of its sheet, 0 to the row count minus 1.
    TRect GetRect() override { return {FIndex, 0, FIndex, rowCountOfSheet() - 1}; }

    bool GetHidden() override { return readFlag(m::ColHidden); }
    void SetHidden(bool value) override { writeFlag(m::ColHidden, value); }
    Variant GetColumnData() override { return getData(m::GetColumnData); }
    void SetColumnData(const Variant &value) override { setData(m::SetColumnData, value); }
    int32_t GetWidth() override { return readSize(m::ColWidth); }
    void SetWidth(int32_t value) override { writeSize(m::ColWidth, value); }
    int32_t GetBestWidth() override { return readBest(m::BestWidth); }
};

class TSheetRow final : public TSheetColumnRow<ISheetRow> {
public:
    using TSheetColumnRow::TSheetColumnRow;
    void AddressInControl() override
    {
        addressSheet(FSheetIndex);
        // A row is addressed as its 1-based row with column -1, and BlockMode is switched off for
        // the same reason as with a column.
        FControl->setProperty(m::Row, FIndex + 1);
        FControl->setProperty(m::Col, -1);
        resetBlockMode();
    }
    // A row spans every column of its sheet, 0 to the column count minus 1.
    TRect GetRect() override { return {0, FIndex, colCountOfSheet() - 1, FIndex}; }

    bool GetHidden() override { return readFlag(m::RowHidden); }
    void SetHidden(bool value) override { writeFlag(m::RowHidden, value); }
    Variant GetRowData() override { return getData(m::GetRowData); }
    void SetRowData(const Variant &value) override { setData(m::SetRowData, value); }
    int32_t GetHeight() override { return readSize(m::RowHeight); }
    void SetHeight(int32_t value) override { writeSize(m::RowHeight, value); }
    int32_t GetBestHeight() override { return readBest(m::BestHeight); }
};

class TSheet final : public TFormattedSpreadSheetObject, public ISheet {
public:
    TSheet(IGridControl *control, int index) : TFormattedSpreadSheetObject(control), FIndex(index) {}

    void AddressInControl() override
    {
        // The sheet is addressed with both Col and Row at -1.
        addressSheet(FIndex);
        FControl->setProperty(m::Col, -1);
        FControl->setProperty(m::Row, -1);
    }
    TRect GetRect() override
    {
        // The rectangle covers the whole used size, taken from MaxCol and MaxRow of a fresh
        // wrapper for the same index.
        auto sheet = sheetsOf(FControl)->GetSheet(FIndex);
        return {0, 0, sheet->GetColCount() - 1, sheet->GetRowCount() - 1};
    }

    void ApplyToBlock(int col1, int row1, int col2, int row2) override
    {
        AddressInControl();
        // The sheet is addressed first; the block's corners are passed 1-based.
        FControl->call(m::ApplyToBlock, {col1 + 1, row1 + 1, col2 + 1, row2 + 1});
    }
    void BeginUpdate() override {}
    // Only the 1-based sheet number is passed; nothing is addressed.
    bool ApplyToSheet() override { return FControl->call(m::ApplyToSheet, {FIndex + 1}).toBool(); }
    void DeleteColumns(int col, int count) override
    {
        if (count <= 0)
            return;
        AddressInControl();
        // The column count is read before the delete and then set to that value minus `count`: 10
        // columns less 3 leaves MaxCol at 7. A count of zero or less does nothing.
        const int32_t before = readInt(m::MaxCol);
        FControl->call(m::DeleteCols, {col + 1, count});
        FControl->setProperty(m::MaxCol, before - count);
    }
    void DeleteRows(int row, int count) override
    {
        if (count <= 0)
            return;
        AddressInControl();
        const int32_t before = readInt(m::MaxRow);
        FControl->call(m::DeleteRows, {row + 1, count});
        FControl->setProperty(m::MaxRow, before - count);
    }
    void EndUpdate() override {}
    ICellPtr GetCell(int col, int row) override { return std::make_shared<TCell>(FControl, FIndex, col, row); }
    int32_t GetColCount() override { return addressedInt(m::MaxCol); }
    ISheetColumnPtr GetColumn(int index) override
    {
        return std::make_shared<TSheetColumn>(FControl, FIndex, index);
    }
    ICellFormatPtr GetFormat() override { return formatPtr(); }
    int32_t GetFrozenCols() override { return addressedInt(m::FrozenCols); }
    int32_t GetFrozenRows() override { return addressedInt(m::FrozenRows); }
    int32_t GetIndex() override { return FIndex; }
    bool GetLocked() override { return sharedGetLocked(); }
    std::string GetName() override
    {
        AddressInControl();
        return FControl->getProperty(m::SheetName).toString();
    }
    ICellRangePtr GetRange(int col1, int row1, int col2, int row2) override
    {
        return std::make_shared<TCellRange>(FControl, FIndex, col1, row1, col2, row2);
    }
    int32_t GetRowCount() override { return addressedInt(m::MaxRow); }
    ISheetRowPtr GetRow(int index) override { return std::make_shared<TSheetRow>(FControl, FIndex, index); }
    ICellRangePtr GetSelection() override { return GetSelections(0); }
    ICellRangePtr GetSelections(int index) override
    {
        AddressInControl();
        VariantList args{index, 0, 0, 0, 0};
        FControl->invoke(m::GetSelection, args);
        return std::make_shared<TCellRange>(FControl, FIndex, int(args[1].toInt()) - 1,
                                            int(args[2].toInt()) - 1, int(args[3].toInt()) - 1,
                                            int(args[4].toInt()) - 1);
    }
    int32_t GetSheetCounter() override { return addressedInt(m::SheetCounter); }
    // Unlike GetSheetCounter, which reads a property, this asks the control through a call on the
    // addressed sheet.
    int32_t QuerySheetCounter() override
    {
        AddressInControl();
        return int32_t(FControl->call(m::QuerySheetCounter, {}).toInt());
    }
    std::string GetUserTag() override { return sharedGetUserTag(); }
    bool GetVisible() override { return addressedBool(m::SheetVisible); }
    void InsertColumns(int col, int count) override
    {
        if (count <= 0)
            return;
        AddressInControl();
        // The column count is raised first, so the insert runs on a sheet already widened by
        // `count`: 10 columns plus 2 gives MaxCol 12 before InsertCols.
        FControl->setProperty(m::MaxCol, readInt(m::MaxCol) + count);
        FControl->call(m::InsertCols, {col + 1, count});
    }
    void InsertRows(int row, int count) override
    {
        if (count <= 0)
            return;
        AddressInControl();
        FControl->setProperty(m::MaxRow, readInt(m::MaxRow) + count);
        FControl->call(m::InsertRows, {row + 1, count});
    }
    void SelectAll() override
    {
        // The counts are read before addressing, because each read addresses the sheet itself.
        // They are already the 1-based last column and row, so the block runs from (1,1) to
        // (cols,rows).
        const int cols = GetColCount(), rows = GetRowCount();
        AddressInControl();
        FControl->call(m::SelectBlock, {1, 1, cols, rows});
    }
    void SelectCell(int col, int row) override
    {
        AddressInControl();
        FControl->call(m::SelectBlock, {col + 1, row + 1, col + 1, row + 1});
    }
    void SelectRange(int col1, int row1, int col2, int row2) override
    {
        AddressInControl();
        FControl->call(m::SelectBlock, {col1 + 1, row1 + 1, col2 + 1, row2 + 1});
    }
    void SetColCount(int32_t value) override { addressedSet(m::MaxCol, value); }
    void SetFrozenCols(int32_t value) override { addressedSet(m::FrozenCols, value); }
    void SetFrozenRows(int32_t value) override { addressedSet(m::FrozenRows, value); }
    bool SetIndex(int newIndex) override
    {
        // One sheet is moved from its 1-based place to the new one. The wrapper takes the new
        // index whatever the control answers, and that answer is returned.
        const bool ok = FControl->call(m::MoveSheets, {FIndex + 1, 1, newIndex + 1}).toBool();
        FIndex = newIndex;
        return ok;
    }
    void SetLocked(bool value) override { sharedSetLocked(value); }
    void SetName(const std::string &text) override { addressedSet(m::SheetName, text); }
    void SetRowCount(int32_t value) override { addressedSet(m::MaxRow, value); }
    void SetSheetParameter(int32_t value) override
    {
        AddressInControl();
        FControl->call(m::SetSheetParameter, {value});
    }
    void SetUserTag(const std::string &text) override { sharedSetUserTag(text); }
    void SetVisible(bool value) override { addressedSet(m::SheetVisible, value); }
    bool GetColHeadersVisible() override { return addressedBool(m::ColHeadersVisible); }
    void SetColHeadersVisible(bool value) override { addressedSet(m::ColHeadersVisible, value); }
    bool GetRowHeadersVisible() override { return addressedBool(m::RowHeadersVisible); }
    void SetRowHeadersVisible(bool value) override { addressedSet(m::RowHeadersVisible, value); }
    void InvokeSheetCommand() override
    {
        AddressInControl();
        FControl->call(m::SheetCommand, {});
    }
    void CellAtPoint(int x, int y, int &col, int &row) override
    {
        // Only the designer addresses the sheet before the hit test. Pixels become twips first:
        // x=48 at 96 pixels per inch gives 720.
        if (designer())
            addressSheet(FIndex);
        const long long tx = (long long)x * 1440 / FControl->pixelsPerInchX();
        const long long ty = (long long)y * 1440 / FControl->pixelsPerInchY();
        VariantList args{0, 0, tx, ty};
        FControl->invoke(m::HitTest, args);
        // The control fills positions 0 and 1 with the 1-based column and row; a result of 0
        // becomes -1.
        col = int(args[0].toInt()) - 1;
        row = int(args[1].toInt()) - 1;
    }
    // The markers are 1-based in the control; a marker of 0 reads as -1.
    int32_t GetColumnMarker() override { return addressedInt(m::ColumnMarker) - 1; }
    int32_t GetRowMarker() override { return addressedInt(m::RowMarker) - 1; }
    bool GetGridLines2() override { return addressedBool(m::GridLines2); }
    void SetGridLines2(bool value) override { addressedSet(m::GridLines2, value); }
    bool GetGridLines1() override { return addressedBool(m::GridLines1); }
    void SetGridLines1(bool value) override { addressedSet(m::GridLines1, value); }
    // The sheet is deleted through a new sheets wrapper on the same control, by this wrapper's
    // 0-based index.
    void Delete() override { sheetsOf(FControl)->DeleteSheets(FIndex, 1); }
    bool GetViewOnly() override
    {
        requireDesigner("GetViewOnly");
        // The sheet counts as view-only when OperationMode is 1; setting it writes 1 or 0.
        return addressedInt(m::OperationMode) == 1;
    }
    void SetViewOnly(bool value) override
    {
        requireDesigner("SetViewOnly");
        addressedSet(m::OperationMode, value ? 1 : 0);
    }
    std::string GetFormula() override { return sharedGetFormula(); }
    void SetFormula(const std::string &text) override { sharedSetFormula(text); }
    void Select() override { sharedSelect(); }

private:
    // Addresses nothing itself; the callers address the sheet first.
    int32_t readInt(grid::MemberId id) { return int32_t(FControl->getProperty(id).toInt()); }
    int32_t addressedInt(grid::MemberId id)
    {
        AddressInControl();
        return readInt(id);
    }
    bool addressedBool(grid::MemberId id)
    {
        AddressInControl();
        return FControl->getProperty(id).toBool();
    }
    void addressedSet(grid::MemberId id, const Variant &value)
    {
        AddressInControl();
        FControl->setProperty(id, value);
    }

    int FIndex;
};

// Each call makes a new wrapper holding only the control pointer and the index; two wrappers for
// the same index are independent objects.
ISheetPtr TSheets::GetSheet(int index) { return std::make_shared<TSheet>(FControl, index); }

} // namespace

// The wrapper keeps a raw pointer to the control, so the control must outlive every wrapper
// reached through it.
ISheetsPtr CreateSheets(IGridControl &control) { return std::make_shared<TSheets>(&control); }

} // namespace ss
