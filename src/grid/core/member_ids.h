#pragma once
// The dispatch ids of the grid control's members, named once. Every id that a
// caller may use is listed here and in the member table (member_ids.cpp),
// which also says what kind of member it is, where its value lives and what
// its default is. GridControl builds its dispatch table from that table.

#include "grid/core/dispatch.h"

#include <optional>
#include <span>
#include <string>

namespace grid {

namespace member {
// --- addressing and control state --------------------------------------------
inline constexpr MemberId ActiveCol = 2;           // active cell's column (1-based)
inline constexpr MemberId ActiveRow = 3;           // active cell's row (1-based)
inline constexpr MemberId BlockMode = 12;          // cell members act on the block 22/102..23/103
inline constexpr MemberId Modified = 19;           // workbook changed since load/save/reset
inline constexpr MemberId Col = 22;                // addressed column, -1 all columns
inline constexpr MemberId Col2 = 23;               // second corner column
inline constexpr MemberId Redraw = 98;             // painting on (false suspends)
inline constexpr MemberId Row = 102;               // addressed row, -1 all rows
inline constexpr MemberId Row2 = 103;              // second corner row
inline constexpr MemberId SheetCount = 381;        // number of sheets
inline constexpr MemberId ActiveSheet = 382;       // displayed sheet (1-based)
inline constexpr MemberId AddressedSheet = 405;    // sheet the other members act on (1-based)
inline constexpr MemberId WindowHandle = -515;     // window of the on-screen grid (widget)
inline constexpr MemberId PageCount = 284;         // pages of the printout (printing)

// --- cell content ---------------------------------------------------------------
inline constexpr MemberId Text = -517;             // text as displayed and typed
inline constexpr MemberId Value = 195;             // stored value (text form)
inline constexpr MemberId Formula = 54;            // formula text
inline constexpr MemberId Picture = 178;           // picture of a cell
inline constexpr MemberId ListIndex = 145;         // current choice of a drop-down list, -1 none
inline constexpr MemberId Note = 318;              // cell note
inline constexpr MemberId UserTag = 374;           // user tag (cells, columns, rows, sheets)

// --- per-cell settings (inherited cell <- row <- column <- sheet) ----------------
inline constexpr MemberId CellType = 18;           // cell type code
inline constexpr MemberId Locked = 64;             // locked against editing under protection
inline constexpr MemberId BackColor = -501;        // background colour
inline constexpr MemberId ForeColor = -513;        // text colour
inline constexpr MemberId FontBold = 207;
inline constexpr MemberId FontItalic = 208;
inline constexpr MemberId FontName = 209;
inline constexpr MemberId FontSize = 210;          // points
inline constexpr MemberId FontStrikeOut = 211;
inline constexpr MemberId FontUnderline = 212;
inline constexpr MemberId WordWrap = 158;          // word wrap; multi-line text of edit cells
inline constexpr MemberId HAlign = 168;            // 0 left, 1 right, 2 centre
inline constexpr MemberId VAlign = 280;            // 0 top, 1 bottom, 2 centre
inline constexpr MemberId OwnerDrawKind = 173;     // 1 diagonal down, 2 diagonal up
inline constexpr MemberId StyleCode = 365;         // style code; decimal places of number cells
inline constexpr MemberId ShowEllipsis = 330;      // ellipsis for cut text
inline constexpr MemberId Orientation = 373;       // text orientation 0..5
// edit field
inline constexpr MemberId EditMaxLength = 275;     // maximum text length, 0 no limit (also lists)
inline constexpr MemberId EditCharCase = 155;      // 0 lower, 1 as typed, 2 upper
inline constexpr MemberId EditCharSet = 156;       // allowed characters 0..4
inline constexpr MemberId EditPassword = 159;      // password input
// static text
inline constexpr MemberId TextShowPrefix = 182;
inline constexpr MemberId TextRaised = 183;
inline constexpr MemberId TextLowered = 184;
// masked field
inline constexpr MemberId MaskDefaultText = 174;
inline constexpr MemberId Mask = 175;
// number
inline constexpr MemberId NumberMin = 360;
inline constexpr MemberId NumberMax = 361;
inline constexpr MemberId NumberDecimalSep = 362;
inline constexpr MemberId NumberThousandSep = 363;
inline constexpr MemberId NumberLeadingZero = 364;
inline constexpr MemberId NumberNegFormat = 366;
inline constexpr MemberId NumberShowThousandSep = 367;
// percent
inline constexpr MemberId PercentMin = 368;
inline constexpr MemberId PercentMax = 369;
inline constexpr MemberId PercentDecimalSep = 370;
inline constexpr MemberId PercentDecPlaces = 371;
inline constexpr MemberId PercentNegFormat = 372;
inline constexpr MemberId PercentLeadingZero = 380;
// currency
inline constexpr MemberId CurrencyMin = 349;
inline constexpr MemberId CurrencyMax = 350;
inline constexpr MemberId CurrencyThousandSep = 352;
inline constexpr MemberId CurrencySymbol = 353;
inline constexpr MemberId CurrencyLeadingZero = 354;
inline constexpr MemberId CurrencyDecPlaces = 355;
inline constexpr MemberId CurrencyNegFormat = 356;
inline constexpr MemberId CurrencyPosFormat = 357;
inline constexpr MemberId CurrencyShowThousandSep = 358;
inline constexpr MemberId CurrencyShowSymbol = 359;
// scientific
inline constexpr MemberId ScientificMin = 399;
inline constexpr MemberId ScientificMax = 400;
inline constexpr MemberId ScientificDecimalSep = 401;
inline constexpr MemberId ScientificDecPlaces = 402;
// date ("mmddyyyy" texts)
inline constexpr MemberId DateCentury = 150;       // four-digit year
inline constexpr MemberId DateFormat = 151;        // 99 system, 0 DDMONYY, 1 DDMMYY, 2 MMDDYY, 3 YYMMDD
inline constexpr MemberId DateMax = 152;
inline constexpr MemberId DateMin = 153;
inline constexpr MemberId DateSeparator = 154;     // character code, 0 system
// time ("hhnnss" texts)
inline constexpr MemberId TimeFormat = 186;        // 2 system, 0 12-hour, 1 24-hour
inline constexpr MemberId TimeMax = 187;
inline constexpr MemberId TimeMin = 188;
inline constexpr MemberId TimeShowSeconds = 189;
inline constexpr MemberId TimeSeparator = 190;     // character code, 0 system
// drop-down list
inline constexpr MemberId ComboEditable = 146;
inline constexpr MemberId ComboItems = 148;        // items separated by tabs
inline constexpr MemberId ComboDropDownCount = 274;
inline constexpr MemberId ComboWidth = 276;
inline constexpr MemberId ComboAutoSearch = 345;
// button
inline constexpr MemberId ButtonColor = 132;
inline constexpr MemberId ButtonText = 138;
inline constexpr MemberId ButtonTextColor = 139;
// check box
inline constexpr MemberId CheckBoxText = 142;
inline constexpr MemberId CheckBoxAlign = 143;     // 0 caption left, 1 right
inline constexpr MemberId CheckBoxType = 272;      // 0 two states, 1 three states
// picture cell
inline constexpr MemberId PictureKeepAspect = 177;
inline constexpr MemberId PictureStretch = 179;

// --- columns and rows of the addressed sheet -------------------------------------
inline constexpr MemberId ColHidden = 25;
inline constexpr MemberId ColPageBreak = 26;
inline constexpr MemberId RowHidden = 105;
inline constexpr MemberId RowPageBreak = 106;
inline constexpr MemberId ColWidth = 217;          // indexed by column; -2 the addressed one
inline constexpr MemberId BestWidth = 218;         // indexed by column, read only
inline constexpr MemberId BestHeight = 219;        // indexed by row, read only
inline constexpr MemberId RowHeight = 220;         // indexed by row; -2 the addressed one

// --- sheet settings (of the addressed sheet) -------------------------------------
inline constexpr MemberId FrozenCols = 27;
inline constexpr MemberId ColumnMarker = 31;       // marked column (1-based, 0 none)
inline constexpr MemberId RowMarker = 34;          // marked row (1-based, 0 none)
inline constexpr MemberId GridLines1 = 57;
inline constexpr MemberId GridLines2 = 58;
inline constexpr MemberId LockedColor = 65;        // colour of locked cells, -1 none
inline constexpr MemberId MaxCol = 67;
inline constexpr MemberId MaxRow = 68;
inline constexpr MemberId OperationMode = 76;      // 0 normal, 1 view only, 2..5 list modes
inline constexpr MemberId RestrictCols = 99;
inline constexpr MemberId RestrictRows = 100;
inline constexpr MemberId FrozenRows = 107;
inline constexpr MemberId ShowSpinButtons = 180;
inline constexpr MemberId RowHeaderCols = 340;
inline constexpr MemberId RowHeaderLabelCol = 341;
inline constexpr MemberId ColHeaderRows = 342;
inline constexpr MemberId ColHeaderLabelRow = 343;
inline constexpr MemberId ColHeaderContent = 376;  // 0 nothing, 1 numbers, 2 letters
inline constexpr MemberId ColHeadersVisible = 377;
inline constexpr MemberId RowHeaderContent = 378;
inline constexpr MemberId RowHeadersVisible = 379;
inline constexpr MemberId SheetName = 385;
inline constexpr MemberId AllowColMove = 397;
inline constexpr MemberId AllowRowMove = 398;
inline constexpr MemberId SheetVisible = 407;
inline constexpr MemberId SheetCounter = 489;      // changes made to the sheet, read only
// print settings (of the addressed sheet)
inline constexpr MemberId PrintBorder = 79;
inline constexpr MemberId PrintColHeaders = 80;
inline constexpr MemberId PrintColor = 81;
inline constexpr MemberId PrintFooter = 82;
inline constexpr MemberId PrintGrid = 83;
inline constexpr MemberId PrintHeader = 84;
inline constexpr MemberId PrintMarginBottom = 86;  // twips
inline constexpr MemberId PrintMarginLeft = 87;
inline constexpr MemberId PrintMarginRight = 88;
inline constexpr MemberId PrintMarginTop = 89;
inline constexpr MemberId PrintRowHeaders = 92;
inline constexpr MemberId PrintShadow = 93;
inline constexpr MemberId PrintType = 94;          // kind of the next printout (the preview sets 2)
inline constexpr MemberId PrintOrientation = 214;  // 0 default, 1 portrait, 2 landscape
inline constexpr MemberId PrintPageOrder = 283;    // 0 auto, 1 down then across, 2 across then down
inline constexpr MemberId PrintScale = 388;        // scale factor, 1 = 100 %
inline constexpr MemberId PrintScaleMode = 392;    // 0 none, 1 auto, 2 percent, 3 fit
inline constexpr MemberId PrintPagesWide = 393;
inline constexpr MemberId PrintPagesTall = 394;
inline constexpr MemberId PrintCenterHoriz = 395;
inline constexpr MemberId PrintCenterVert = 396;

// --- workbook-wide settings ------------------------------------------------------
inline constexpr MemberId CellOverflow = 4;
inline constexpr MemberId AllowDragDrop = 5;
inline constexpr MemberId ViewFlag6 = 6;           // stored view switch (set by both programs)
inline constexpr MemberId AutoRecalc = 9;
inline constexpr MemberId ButtonDrawMode = 13;     // 0 always, 1 current cell, 2 column, 4 row
inline constexpr MemberId EnterAction = 46;
inline constexpr MemberId EditCommandsOff = 47;    // clipboard and structure commands disabled
inline constexpr MemberId AutoEdit = 48;
inline constexpr MemberId EditReplace = 49;
inline constexpr MemberId GrayAreaColor = 55;
inline constexpr MemberId ViewFlag59 = 59;         // stored view switch (set by the designer)
inline constexpr MemberId ViewFlag96 = 96;         // stored view switch (set by both programs)
inline constexpr MemberId Protect = 97;
inline constexpr MemberId ScrollBarsAsNeeded = 108;
inline constexpr MemberId ScrollBars = 110;        // 0 none, 1 horizontal, 2 vertical, 3 both
inline constexpr MemberId TextTips = 277;
inline constexpr MemberId ScrollBarTrack = 279;
inline constexpr MemberId NoteIndicator = 321;
inline constexpr MemberId AllowEditOverflow = 375;
inline constexpr MemberId TabFont = 384;           // font of the sheet tabs
inline constexpr MemberId SheetTabs = 386;         // 0 as needed, 1 always, 2 never

// --- methods ---------------------------------------------------------------------
inline constexpr MemberId ColumnName = 234;        // (number) -> letters
inline constexpr MemberId HitTest = 238;           // (&col, &row, x twips, y twips) -> bool (widget)
inline constexpr MemberId CellPosition = 239;      // (col, row, &left, &top, &width, &height) twips (widget)
inline constexpr MemberId GetColumnData = 241;     // (col) -> value
inline constexpr MemberId NextName = 242;          // (name) -> next name, "" after the last
inline constexpr MemberId NameValue = 243;         // (name) -> value
inline constexpr MemberId QuerySheetCounter = 246; // () -> changes made to the addressed sheet
inline constexpr MemberId GetRowData = 251;        // (row) -> value
inline constexpr MemberId Load = 256;              // (file) -> bool
inline constexpr MemberId Save = 260;              // (file, bool) -> bool
inline constexpr MemberId SetColumnData = 262;     // (col, value)
inline constexpr MemberId SetName = 263;           // (name, value) -> bool; "" removes
inline constexpr MemberId SetSheetParameter = 265; // (value): stored with the addressed sheet
inline constexpr MemberId SetRowData = 268;        // (row, value)
inline constexpr MemberId GetRowColors = 294;      // (&oddBack, &oddFore, &evenBack, &evenFore) -> bool
inline constexpr MemberId SetRowColors = 295;      // (oddBack, oddFore, evenBack, evenFore) -> bool
inline constexpr MemberId GetFloat = 296;          // (col, row, &double) -> bool
inline constexpr MemberId SetFloat = 297;          // (col, row, double) -> bool
inline constexpr MemberId GetInteger = 298;        // (col, row, &int) -> bool
inline constexpr MemberId SetInteger = 299;        // (col, row, int) -> bool
inline constexpr MemberId GetTextTip = 301;        // (&name, &size, &bold, &italic, &back, &fore) -> bool
inline constexpr MemberId SetTextTip = 302;        // (name, size, bold, italic, back, fore) -> bool
inline constexpr MemberId ExportHtml = 303;        // (file, bool, string) -> bool (file formats)
inline constexpr MemberId RecalcCell = 314;        // (col, row)
inline constexpr MemberId ExportXml = 324;         // (file, "Rows", "Row", 0, string) -> bool (file formats)
inline constexpr MemberId Print = 462;             // ([withDialog]) (printing)
inline constexpr MemberId ApplyToBlock = 463;      // (c1, r1, c2, r2): addresses that block
inline constexpr MemberId ClearBlock = 464;        // (c1, r1, c2, r2, contentsOnly)
inline constexpr MemberId SheetCommand = 465;      // () (routed to a registered handler)
inline constexpr MemberId Copy = 466;              // clipboard (widget)
inline constexpr MemberId Cut = 467;               // clipboard (widget)
inline constexpr MemberId Paste = 468;             // clipboard (widget)
inline constexpr MemberId MoveBlock = 469;         // (c1, r1, c2, r2, destCol, destRow)
inline constexpr MemberId DeleteCols = 470;        // (col, count)
inline constexpr MemberId DeleteRows = 471;        // (row, count)
inline constexpr MemberId GetBorder = 473;         // (col, row, side, &color, &style) -> bool
inline constexpr MemberId GetSelection = 474;      // (index, &c1, &r1, &c2, &r2) -> bool
inline constexpr MemberId InsertCols = 475;        // (col, count)
inline constexpr MemberId InsertRows = 476;        // (row, count)
inline constexpr MemberId Recalc = 478;            // ()
inline constexpr MemberId ClearAll = 479;          // ()
inline constexpr MemberId SetBorder = 481;         // (c1, r1, c2, r2, side, color, style)
inline constexpr MemberId SelectBlock = 482;       // (c1, r1, c2, r2)
inline constexpr MemberId AddMerge = 490;          // (col, row, cols, rows) -> bool
inline constexpr MemberId QueryMerge = 491;        // (col, row, &col1, &row1, &cols, &rows) -> int
inline constexpr MemberId RemoveMerge = 492;       // (col1, row1) -> bool
inline constexpr MemberId ImportExcel = 508;       // (file, string) -> bool (file formats)
inline constexpr MemberId ExportExcel = 509;       // (file, string) -> bool (file formats)
inline constexpr MemberId InsertSheets = 510;      // (index, count) -> bool
inline constexpr MemberId DeleteSheets = 511;      // (index, count) -> bool
inline constexpr MemberId MoveSheets = 512;        // (index, count, newIndex) -> bool
inline constexpr MemberId ApplyToSheet = 513;      // (sheet) -> bool: addresses that whole sheet
inline constexpr MemberId SavePicture = 517;       // (picture, file, kind) -> bool

// --- our own additions: the undo history (ids 9001..9004, outside the
// control's published range) --------------------------------------------------
inline constexpr MemberId Undo = 9001;             // () -> bool: takes back the newest step
inline constexpr MemberId Redo = 9002;             // () -> bool: repeats the step last taken back
inline constexpr MemberId CanUndo = 9003;          // read only: a step can be taken back
inline constexpr MemberId CanRedo = 9004;          // read only: a step can be repeated
} // namespace member

// Keys of cell settings that have no dispatch id of their own (borders pass
// through methods 473/481, the text tip through 301/302). They live in the
// same settings maps as the members and travel in the workbook file like them.
namespace key {
inline constexpr MemberId BorderLeftStyle = 100001;
inline constexpr MemberId BorderLeftColor = 100002;
inline constexpr MemberId BorderRightStyle = 100003;
inline constexpr MemberId BorderRightColor = 100004;
inline constexpr MemberId BorderTopStyle = 100005;
inline constexpr MemberId BorderTopColor = 100006;
inline constexpr MemberId BorderBottomStyle = 100007;
inline constexpr MemberId BorderBottomColor = 100008;
inline constexpr MemberId TextTipFontName = 100101;
inline constexpr MemberId TextTipFontSize = 100102;
inline constexpr MemberId TextTipBold = 100103;
inline constexpr MemberId TextTipItalic = 100104;
inline constexpr MemberId TextTipBackColor = 100105;
inline constexpr MemberId TextTipForeColor = 100106;
inline constexpr MemberId RowColorOddBack = 100201;
inline constexpr MemberId RowColorOddFore = 100202;
inline constexpr MemberId RowColorEvenBack = 100203;
inline constexpr MemberId RowColorEvenFore = 100204;
inline constexpr MemberId SheetParameter = 100205;
} // namespace key

// What a member is and where its value lives.
enum class MemberKind : uint8_t { Property, Method };
enum class MemberScope : uint8_t {
    Control,     // addressing, workbook structure, content: handled one by one
    Cell,        // per-cell setting, inherited cell <- row <- column <- sheet
    Sheet,       // setting of the addressed sheet
    Workbook,    // workbook-wide setting
    External,    // served by a registered handler (widget, printing, file formats)
};
enum class ValueType : uint8_t { None, Bool, Int, Double, String, Color, Font, Picture, Any };

struct MemberInfo {
    MemberId id;
    const char *name;
    MemberKind kind;
    MemberScope scope;
    ValueType type;
    double defNumber;        // default of Bool/Int/Double/Color settings
    const char *defText;     // default of String settings
    const char *owner;       // External: what has to be installed to serve it
};

// The table of every member, sorted by id.
std::span<const MemberInfo> memberTable();
// Null when the id is not a member of the grid.
const MemberInfo *findMember(MemberId id);
// "Text (-517)" style label, or "unknown member 1234".
std::string memberLabel(MemberId id);
// The default value of a stored setting (Cell, Sheet or Workbook scope), typed.
Variant memberDefault(const MemberInfo &info);
// Converts a value to the member's type (a Bool member stores a bool, ...).
Variant coerceToMemberType(const MemberInfo &info, const Variant &value);

// Settings whose values are the codes of an enumeration (print orientation,
// page order, scaling mode, how printing starts): the grid refuses a value
// outside [lo, hi] and keeps the setting, since the printout would silently
// treat it as some other code. Empty for every other member.
struct EnumerationRange {
    int lo, hi;
};
std::optional<EnumerationRange> enumerationRange(MemberId id);

} // namespace grid
