/*
 * Holds the static description of every member of the grid control and answers lookups on it. Each
 * entry gives the id, name, kind, scope, value type, a numeric or text default, and, for external
 * members, what serves them. kMembers is written in groups, not by id, and sortedMembers copies it
 * on first use into a static array sorted by id. memberTable and findMember both read that copy,
 * findMember by binary search. memberLabel, memberDefault and coerceToMemberType work from a
 * member's entry, and enumerationRange gives integer bounds for a few print members outside the
 * table.
 */
#include "grid/core/member_ids.h"

#include <algorithm>
#include <array>

namespace grid {

namespace {

using K = MemberKind;
using S = MemberScope;
using T = ValueType;

// This is the BackColor default. Color members keep their default in the numeric slot, and
// memberDefault returns it as an int64, here 16777215.
constexpr uint32_t kWhite = 0x00FFFFFF;
// Each Number, Percent and Currency Min defaults to -kNumLimit and each Max to +kNumLimit, while
// the Scientific pair uses plus or minus 1e300 instead. The 14-digit value is below 2^53, so a
// double holds it exactly.
constexpr double kNumLimit = 99999999999999.0;

// Every member of the grid control: id, name, kind, where its value lives,
// value type, default (number / text) and, for routed members, what serves
// them. Sorted by id at start-up.
constexpr MemberInfo kMembers[] = {
    // addressing and control state
    {member::ActiveCol, "ActiveCol", K::Property, S::Control, T::Int, 0, nullptr, nullptr},
    {member::ActiveRow, "ActiveRow", K::Property, S::Control, T::Int, 0, nullptr, nullptr},
    {member::BlockMode, "BlockMode", K::Property, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::Modified, "Modified", K::Property, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::Col, "Col", K::Property, S::Control, T::Int, 0, nullptr, nullptr},
    {member::Col2, "Col2", K::Property, S::Control, T::Int, 0, nullptr, nullptr},
    {member::Redraw, "Redraw", K::Property, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::Row, "Row", K::Property, S::Control, T::Int, 0, nullptr, nullptr},
    {member::Row2, "Row2", K::Property, S::Control, T::Int, 0, nullptr, nullptr},
    {member::SheetCount, "SheetCount", K::Property, S::Control, T::Int, 0, nullptr, nullptr},
    {member::ActiveSheet, "ActiveSheet", K::Property, S::Control, T::Int, 0, nullptr, nullptr},
    {member::AddressedSheet, "AddressedSheet", K::Property, S::Control, T::Int, 0, nullptr, nullptr},
    {member::WindowHandle, "WindowHandle", K::Property, S::External, T::Int, 0, nullptr, "the on-screen grid (widget)"},
    {member::PageCount, "PageCount", K::Property, S::External, T::Int, 0, nullptr, "the printing library"},

    // cell content
    {member::Text, "Text", K::Property, S::Control, T::String, 0, nullptr, nullptr},
    {member::Value, "Value", K::Property, S::Control, T::String, 0, nullptr, nullptr},
    {member::Formula, "Formula", K::Property, S::Control, T::String, 0, nullptr, nullptr},
    {member::Picture, "Picture", K::Property, S::Control, T::Picture, 0, nullptr, nullptr},
    {member::ListIndex, "ListIndex", K::Property, S::Control, T::Int, -1, nullptr, nullptr},
    {member::Note, "Note", K::Property, S::Control, T::String, 0, nullptr, nullptr},
    {member::UserTag, "UserTag", K::Property, S::Control, T::String, 0, nullptr, nullptr},

    // per-cell settings
    {member::CellType, "CellType", K::Property, S::Cell, T::Int, 1, nullptr, nullptr},
    {member::Locked, "Locked", K::Property, S::Cell, T::Bool, 0, nullptr, nullptr},
    {member::BackColor, "BackColor", K::Property, S::Cell, T::Color, kWhite, nullptr, nullptr},
    {member::ForeColor, "ForeColor", K::Property, S::Cell, T::Color, 0, nullptr, nullptr},
    {member::FontBold, "FontBold", K::Property, S::Cell, T::Bool, 0, nullptr, nullptr},
    {member::FontItalic, "FontItalic", K::Property, S::Cell, T::Bool, 0, nullptr, nullptr},
    {member::FontName, "FontName", K::Property, S::Cell, T::String, 0, "Arial", nullptr},
    {member::FontSize, "FontSize", K::Property, S::Cell, T::Double, 10, nullptr, nullptr},
    {member::FontStrikeOut, "FontStrikeOut", K::Property, S::Cell, T::Bool, 0, nullptr, nullptr},
    {member::FontUnderline, "FontUnderline", K::Property, S::Cell, T::Bool, 0, nullptr, nullptr},
    {member::WordWrap, "WordWrap", K::Property, S::Cell, T::Bool, 0, nullptr, nullptr},
    {member::HAlign, "HAlign", K::Property, S::Cell, T::Int, 0, nullptr, nullptr},
    {member::VAlign, "VAlign", K::Property, S::Cell, T::Int, 0, nullptr, nullptr},
    {member::OwnerDrawKind, "OwnerDrawKind", K::Property, S::Cell, T::Int, 0, nullptr, nullptr},
    {member::StyleCode, "StyleCode", K::Property, S::Cell, T::Int, 2, nullptr, nullptr},
    {member::ShowEllipsis, "ShowEllipsis", K::Property, S::Cell, T::Bool, 0, nullptr, nullptr},
    {member::Orientation, "Orientation", K::Property, S::Cell, T::Int, 0, nullptr, nullptr},
    {member::EditMaxLength, "EditMaxLength", K::Property, S::Cell, T::Int, 0, nullptr, nullptr},
    {member::EditCharCase, "EditCharCase", K::Property, S::Cell, T::Int, 1, nullptr, nullptr},
    {member::EditCharSet, "EditCharSet", K::Property, S::Cell, T::Int, 0, nullptr, nullptr},
    {member::EditPassword, "EditPassword", K::Property, S::Cell, T::Bool, 0, nullptr, nullptr},
    {member::TextShowPrefix, "TextShowPrefix", K::Property, S::Cell, T::Bool, 0, nullptr, nullptr},
    {member::TextRaised, "TextRaised", K::Property, S::Cell, T::Bool, 0, nullptr, nullptr},
    {member::TextLowered, "TextLowered", K::Property, S::Cell, T::Bool, 0, nullptr, nullptr},
    {member::MaskDefaultText, "MaskDefaultText", K::Property, S::Cell, T::String, 0, "", nullptr},
    {member::Mask, "Mask", K::Property, S::Cell, T::String, 0, "", nullptr},
    {member::NumberMin, "NumberMin", K::Property, S::Cell, T::Double, -kNumLimit, nullptr, nullptr},
    {member::NumberMax, "NumberMax", K::Property, S::Cell, T::Double, kNumLimit, nullptr, nullptr},
    {member::NumberDecimalSep, "NumberDecimalSep", K::Property, S::Cell, T::String, 0, "", nullptr},
    {member::NumberThousandSep, "NumberThousandSep", K::Property, S::Cell, T::String, 0, "", nullptr},
    {member::NumberLeadingZero, "NumberLeadingZero", K::Property, S::Cell, T::Int, 0, nullptr, nullptr},
    {member::NumberNegFormat, "NumberNegFormat", K::Property, S::Cell, T::Int, 0, nullptr, nullptr},
    {member::NumberShowThousandSep, "NumberShowThousandSep", K::Property, S::Cell, T::Bool, 0, nullptr, nullptr},
    {member::PercentMin, "PercentMin", K::Property, S::Cell, T::Double, -kNumLimit, nullptr, nullptr},
    {member::PercentMax, "PercentMax", K::Property, S::Cell, T::Double, kNumLimit, nullptr, nullptr},
    {member::PercentDecimalSep, "PercentDecimalSep", K::Property, S::Cell, T::String, 0, "", nullptr},
    {member::PercentDecPlaces, "PercentDecPlaces", K::Property, S::Cell, T::Int, 2, nullptr, nullptr},
    {member::PercentNegFormat, "PercentNegFormat", K::Property, S::Cell, T::Int, 0, nullptr, nullptr},
    {member::PercentLeadingZero, "PercentLeadingZero", K::Property, S::Cell, T::Int, 0, nullptr, nullptr},
    {member::CurrencyMin, "CurrencyMin", K::Property, S::Cell, T::Double, -kNumLimit, nullptr, nullptr},
    {member::CurrencyMax, "CurrencyMax", K::Property, S::Cell, T::Double, kNumLimit, nullptr, nullptr},
    {member::CurrencyThousandSep, "CurrencyThousandSep", K::Property, S::Cell, T::String, 0, "", nullptr},
    {member::CurrencySymbol, "CurrencySymbol", K::Property, S::Cell, T::String, 0, "", nullptr},
    {member::CurrencyLeadingZero, "CurrencyLeadingZero", K::Property, S::Cell, T::Int, 0, nullptr, nullptr},
    {member::CurrencyDecPlaces, "CurrencyDecPlaces", K::Property, S::Cell, T::Int, 2, nullptr, nullptr},
    {member::CurrencyNegFormat, "CurrencyNegFormat", K::Property, S::Cell, T::Int, 0, nullptr, nullptr},
    {member::CurrencyPosFormat, "CurrencyPosFormat", K::Property, S::Cell, T::Int, 0, nullptr, nullptr},
    {member::CurrencyShowThousandSep, "CurrencyShowThousandSep", K::Property, S::Cell, T::Bool, 1, nullptr, nullptr},
    {member::CurrencyShowSymbol, "CurrencyShowSymbol", K::Property, S::Cell, T::Bool, 1, nullptr, nullptr},
    {member::ScientificMin, "ScientificMin", K::Property, S::Cell, T::Double, -1e300, nullptr, nullptr},
    {member::ScientificMax, "ScientificMax", K::Property, S::Cell, T::Double, 1e300, nullptr, nullptr},
    {member::ScientificDecimalSep, "ScientificDecimalSep", K::Property, S::Cell, T::String, 0, "", nullptr},
    {member::ScientificDecPlaces, "ScientificDecPlaces", K::Property, S::Cell, T::Int, 2, nullptr, nullptr},
    {member::DateCentury, "DateCentury", K::Property, S::Cell, T::Bool, 1, nullptr, nullptr},
    {member::DateFormat, "DateFormat", K::Property, S::Cell, T::Int, 99, nullptr, nullptr},
    {member::DateMax, "DateMax", K::Property, S::Cell, T::String, 0, "12312099", nullptr},
    {member::DateMin, "DateMin", K::Property, S::Cell, T::String, 0, "01011900", nullptr},
    {member::DateSeparator, "DateSeparator", K::Property, S::Cell, T::Int, 0, nullptr, nullptr},
    {member::TimeFormat, "TimeFormat", K::Property, S::Cell, T::Int, 2, nullptr, nullptr},
    {member::TimeMax, "TimeMax", K::Property, S::Cell, T::String, 0, "235959", nullptr},
    {member::TimeMin, "TimeMin", K::Property, S::Cell, T::String, 0, "000000", nullptr},
    {member::TimeShowSeconds, "TimeShowSeconds", K::Property, S::Cell, T::Bool, 1, nullptr, nullptr},
    {member::TimeSeparator, "TimeSeparator", K::Property, S::Cell, T::Int, 0, nullptr, nullptr},
    {member::ComboEditable, "ComboEditable", K::Property, S::Cell, T::Bool, 0, nullptr, nullptr},
    {member::ComboItems, "ComboItems", K::Property, S::Cell, T::String, 0, "", nullptr},
    {member::ComboDropDownCount, "ComboDropDownCount", K::Property, S::Cell, T::Int, 8, nullptr, nullptr},
    {member::ComboWidth, "ComboWidth", K::Property, S::Cell, T::Int, 0, nullptr, nullptr},
    {member::ComboAutoSearch, "ComboAutoSearch", K::Property, S::Cell, T::Int, 0, nullptr, nullptr},
    {member::ButtonColor, "ButtonColor", K::Property, S::Cell, T::Color, 0x00C0C0C0, nullptr, nullptr},
    {member::ButtonText, "ButtonText", K::Property, S::Cell, T::String, 0, "", nullptr},
    {member::ButtonTextColor, "ButtonTextColor", K::Property, S::Cell, T::Color, 0, nullptr, nullptr},
    {member::CheckBoxText, "CheckBoxText", K::Property, S::Cell, T::String, 0, "", nullptr},
    {member::CheckBoxAlign, "CheckBoxAlign", K::Property, S::Cell, T::Int, 1, nullptr, nullptr},
    {member::CheckBoxType, "CheckBoxType", K::Property, S::Cell, T::Int, 0, nullptr, nullptr},
    {member::PictureKeepAspect, "PictureKeepAspect", K::Property, S::Cell, T::Bool, 1, nullptr, nullptr},
    {member::PictureStretch, "PictureStretch", K::Property, S::Cell, T::Bool, 0, nullptr, nullptr},

    // columns and rows
    {member::ColHidden, "ColHidden", K::Property, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::ColPageBreak, "ColPageBreak", K::Property, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::RowHidden, "RowHidden", K::Property, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::RowPageBreak, "RowPageBreak", K::Property, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::ColWidth, "ColWidth", K::Property, S::Control, T::Double, 0, nullptr, nullptr},
    {member::BestWidth, "BestWidth", K::Property, S::Control, T::Double, 0, nullptr, nullptr},
    {member::BestHeight, "BestHeight", K::Property, S::Control, T::Double, 0, nullptr, nullptr},
    {member::RowHeight, "RowHeight", K::Property, S::Control, T::Double, 0, nullptr, nullptr},

    // sheet settings
    {member::FrozenCols, "FrozenCols", K::Property, S::Sheet, T::Int, 0, nullptr, nullptr},
    {member::ColumnMarker, "ColumnMarker", K::Property, S::Sheet, T::Int, 0, nullptr, nullptr},
    {member::RowMarker, "RowMarker", K::Property, S::Sheet, T::Int, 0, nullptr, nullptr},
    {member::GridLines1, "GridLines1", K::Property, S::Sheet, T::Bool, 1, nullptr, nullptr},
    {member::GridLines2, "GridLines2", K::Property, S::Sheet, T::Bool, 1, nullptr, nullptr},
    {member::LockedColor, "LockedColor", K::Property, S::Sheet, T::Color, -1, nullptr, nullptr},
    {member::MaxCol, "MaxCol", K::Property, S::Control, T::Int, 0, nullptr, nullptr},
    {member::MaxRow, "MaxRow", K::Property, S::Control, T::Int, 0, nullptr, nullptr},
    {member::OperationMode, "OperationMode", K::Property, S::Sheet, T::Int, 0, nullptr, nullptr},
    {member::RestrictCols, "RestrictCols", K::Property, S::Sheet, T::Bool, 0, nullptr, nullptr},
    {member::RestrictRows, "RestrictRows", K::Property, S::Sheet, T::Bool, 0, nullptr, nullptr},
    {member::FrozenRows, "FrozenRows", K::Property, S::Sheet, T::Int, 0, nullptr, nullptr},
    {member::ShowSpinButtons, "ShowSpinButtons", K::Property, S::Sheet, T::Bool, 0, nullptr, nullptr},
    {member::RowHeaderCols, "RowHeaderCols", K::Property, S::Sheet, T::Int, 1, nullptr, nullptr},
    {member::RowHeaderLabelCol, "RowHeaderLabelCol", K::Property, S::Sheet, T::Int, 1, nullptr, nullptr},
    {member::ColHeaderRows, "ColHeaderRows", K::Property, S::Sheet, T::Int, 1, nullptr, nullptr},
    {member::ColHeaderLabelRow, "ColHeaderLabelRow", K::Property, S::Sheet, T::Int, 1, nullptr, nullptr},
    {member::ColHeaderContent, "ColHeaderContent", K::Property, S::Sheet, T::Int, 2, nullptr, nullptr},
    {member::ColHeadersVisible, "ColHeadersVisible", K::Property, S::Sheet, T::Bool, 1, nullptr, nullptr},
    {member::RowHeaderContent, "RowHeaderContent", K::Property, S::Sheet, T::Int, 1, nullptr, nullptr},
    {member::RowHeadersVisible, "RowHeadersVisible", K::Property, S::Sheet, T::Bool, 1, nullptr, nullptr},
    {member::SheetName, "SheetName", K::Property, S::Control, T::String, 0, nullptr, nullptr},
    {member::AllowColMove, "AllowColMove", K::Property, S::Sheet, T::Bool, 0, nullptr, nullptr},
    {member::AllowRowMove, "AllowRowMove", K::Property, S::Sheet, T::Bool, 0, nullptr, nullptr},
    {member::SheetVisible, "SheetVisible", K::Property, S::Sheet, T::Bool, 1, nullptr, nullptr},
    {member::SheetCounter, "SheetCounter", K::Property, S::Control, T::Int, 0, nullptr, nullptr},
    {member::PrintBorder, "PrintBorder", K::Property, S::Sheet, T::Bool, 0, nullptr, nullptr},
    {member::PrintColHeaders, "PrintColHeaders", K::Property, S::Sheet, T::Bool, 0, nullptr, nullptr},
    {member::PrintColor, "PrintColor", K::Property, S::Sheet, T::Bool, 1, nullptr, nullptr},
    {member::PrintFooter, "PrintFooter", K::Property, S::Sheet, T::String, 0, "", nullptr},
    {member::PrintGrid, "PrintGrid", K::Property, S::Sheet, T::Bool, 0, nullptr, nullptr},
    {member::PrintHeader, "PrintHeader", K::Property, S::Sheet, T::String, 0, "", nullptr},
    {member::PrintMarginBottom, "PrintMarginBottom", K::Property, S::Sheet, T::Int, 1134, nullptr, nullptr},
    {member::PrintMarginLeft, "PrintMarginLeft", K::Property, S::Sheet, T::Int, 1134, nullptr, nullptr},
    {member::PrintMarginRight, "PrintMarginRight", K::Property, S::Sheet, T::Int, 1134, nullptr, nullptr},
    {member::PrintMarginTop, "PrintMarginTop", K::Property, S::Sheet, T::Int, 1134, nullptr, nullptr},
    {member::PrintRowHeaders, "PrintRowHeaders", K::Property, S::Sheet, T::Bool, 0, nullptr, nullptr},
    {member::PrintShadow, "PrintShadow", K::Property, S::Sheet, T::Bool, 0, nullptr, nullptr},
    {member::PrintType, "PrintType", K::Property, S::Sheet, T::Int, 0, nullptr, nullptr},
    {member::PrintOrientation, "PrintOrientation", K::Property, S::Sheet, T::Int, 0, nullptr, nullptr},
    {member::PrintPageOrder, "PrintPageOrder", K::Property, S::Sheet, T::Int, 0, nullptr, nullptr},
    {member::PrintScale, "PrintScale", K::Property, S::Sheet, T::Double, 1, nullptr, nullptr},
    {member::PrintScaleMode, "PrintScaleMode", K::Property, S::Sheet, T::Int, 0, nullptr, nullptr},
    {member::PrintPagesWide, "PrintPagesWide", K::Property, S::Sheet, T::Int, 1, nullptr, nullptr},
    {member::PrintPagesTall, "PrintPagesTall", K::Property, S::Sheet, T::Int, 1, nullptr, nullptr},
    {member::PrintCenterHoriz, "PrintCenterHoriz", K::Property, S::Sheet, T::Bool, 0, nullptr, nullptr},
    {member::PrintCenterVert, "PrintCenterVert", K::Property, S::Sheet, T::Bool, 0, nullptr, nullptr},

    // workbook-wide settings
    {member::CellOverflow, "CellOverflow", K::Property, S::Workbook, T::Bool, 1, nullptr, nullptr},
    {member::AllowDragDrop, "AllowDragDrop", K::Property, S::Workbook, T::Bool, 0, nullptr, nullptr},
    {member::ViewFlag6, "ViewFlag6", K::Property, S::Workbook, T::Bool, 1, nullptr, nullptr},
    {member::AutoRecalc, "AutoRecalc", K::Property, S::Workbook, T::Bool, 1, nullptr, nullptr},
    {member::ButtonDrawMode, "ButtonDrawMode", K::Property, S::Workbook, T::Int, 0, nullptr, nullptr},
    {member::EnterAction, "EnterAction", K::Property, S::Workbook, T::Int, 2, nullptr, nullptr},
    {member::EditCommandsOff, "EditCommandsOff", K::Property, S::Workbook, T::Bool, 0, nullptr, nullptr},
    {member::AutoEdit, "AutoEdit", K::Property, S::Workbook, T::Bool, 0, nullptr, nullptr},
    {member::EditReplace, "EditReplace", K::Property, S::Workbook, T::Bool, 0, nullptr, nullptr},
    {member::GrayAreaColor, "GrayAreaColor", K::Property, S::Workbook, T::Color, 0x00808080, nullptr, nullptr},
    {member::ViewFlag59, "ViewFlag59", K::Property, S::Workbook, T::Bool, 1, nullptr, nullptr},
    {member::ViewFlag96, "ViewFlag96", K::Property, S::Workbook, T::Bool, 0, nullptr, nullptr},
    {member::Protect, "Protect", K::Property, S::Workbook, T::Bool, 0, nullptr, nullptr},
    {member::ScrollBarsAsNeeded, "ScrollBarsAsNeeded", K::Property, S::Workbook, T::Bool, 1, nullptr, nullptr},
    {member::ScrollBars, "ScrollBars", K::Property, S::Workbook, T::Int, 3, nullptr, nullptr},
    {member::TextTips, "TextTips", K::Property, S::Workbook, T::Int, 0, nullptr, nullptr},
    {member::ScrollBarTrack, "ScrollBarTrack", K::Property, S::Workbook, T::Int, 0, nullptr, nullptr},
    {member::NoteIndicator, "NoteIndicator", K::Property, S::Workbook, T::Int, 0, nullptr, nullptr},
    {member::AllowEditOverflow, "AllowEditOverflow", K::Property, S::Workbook, T::Bool, 0, nullptr, nullptr},
    {member::TabFont, "TabFont", K::Property, S::Workbook, T::Font, 0, nullptr, nullptr},
    {member::SheetTabs, "SheetTabs", K::Property, S::Workbook, T::Int, 0, nullptr, nullptr},

    // methods
    {member::ColumnName, "ColumnName", K::Method, S::Control, T::String, 0, nullptr, nullptr},
    {member::HitTest, "HitTest", K::Method, S::External, T::Bool, 0, nullptr, "the on-screen grid (widget)"},
    {member::CellPosition, "CellPosition", K::Method, S::External, T::Bool, 0, nullptr, "the on-screen grid (widget)"},
    {member::GetColumnData, "GetColumnData", K::Method, S::Control, T::Any, 0, nullptr, nullptr},
    {member::NextName, "NextName", K::Method, S::Control, T::String, 0, nullptr, nullptr},
    {member::NameValue, "NameValue", K::Method, S::Control, T::String, 0, nullptr, nullptr},
    {member::QuerySheetCounter, "QuerySheetCounter", K::Method, S::Control, T::Int, 0, nullptr, nullptr},
    {member::GetRowData, "GetRowData", K::Method, S::Control, T::Any, 0, nullptr, nullptr},
    {member::Load, "Load", K::Method, S::External, T::Bool, 0, nullptr, "the workbook file library (grid_io)"},
    {member::Save, "Save", K::Method, S::External, T::Bool, 0, nullptr, "the workbook file library (grid_io)"},
    {member::SetColumnData, "SetColumnData", K::Method, S::Control, T::None, 0, nullptr, nullptr},
    {member::SetName, "SetName", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::SetSheetParameter, "SetSheetParameter", K::Method, S::Control, T::None, 0, nullptr, nullptr},
    {member::SetRowData, "SetRowData", K::Method, S::Control, T::None, 0, nullptr, nullptr},
    {member::GetRowColors, "GetRowColors", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::SetRowColors, "SetRowColors", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::GetFloat, "GetFloat", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::SetFloat, "SetFloat", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::GetInteger, "GetInteger", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::SetInteger, "SetInteger", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::GetTextTip, "GetTextTip", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::SetTextTip, "SetTextTip", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::ExportHtml, "ExportHtml", K::Method, S::External, T::Bool, 0, nullptr, "the HTML export (grid_io)"},
    {member::RecalcCell, "RecalcCell", K::Method, S::Control, T::None, 0, nullptr, nullptr},
    {member::ExportXml, "ExportXml", K::Method, S::External, T::Bool, 0, nullptr, "the XML export (grid_io)"},
    {member::Print, "Print", K::Method, S::External, T::Bool, 0, nullptr, "the printing library"},
    {member::ApplyToBlock, "ApplyToBlock", K::Method, S::Control, T::None, 0, nullptr, nullptr},
    {member::ClearBlock, "ClearBlock", K::Method, S::Control, T::None, 0, nullptr, nullptr},
    {member::SheetCommand, "SheetCommand", K::Method, S::External, T::None, 0, nullptr, "a sheet command handler"},
    {member::Copy, "Copy", K::Method, S::External, T::None, 0, nullptr, "the on-screen grid's clipboard (widget)"},
    {member::Cut, "Cut", K::Method, S::External, T::None, 0, nullptr, "the on-screen grid's clipboard (widget)"},
    {member::Paste, "Paste", K::Method, S::External, T::None, 0, nullptr, "the on-screen grid's clipboard (widget)"},
    {member::MoveBlock, "MoveBlock", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::DeleteCols, "DeleteCols", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::DeleteRows, "DeleteRows", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::GetBorder, "GetBorder", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::GetSelection, "GetSelection", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::InsertCols, "InsertCols", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::InsertRows, "InsertRows", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::Recalc, "Recalc", K::Method, S::Control, T::None, 0, nullptr, nullptr},
    {member::ClearAll, "ClearAll", K::Method, S::Control, T::None, 0, nullptr, nullptr},
    {member::SetBorder, "SetBorder", K::Method, S::Control, T::None, 0, nullptr, nullptr},
    {member::SelectBlock, "SelectBlock", K::Method, S::Control, T::None, 0, nullptr, nullptr},
    {member::AddMerge, "AddMerge", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::QueryMerge, "QueryMerge", K::Method, S::Control, T::Int, 0, nullptr, nullptr},
    {member::RemoveMerge, "RemoveMerge", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::ImportExcel, "ImportExcel", K::Method, S::External, T::Bool, 0, nullptr, "the Excel import (grid_io)"},
    {member::ExportExcel, "ExportExcel", K::Method, S::External, T::Bool, 0, nullptr, "the Excel export (grid_io)"},
    {member::InsertSheets, "InsertSheets", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::DeleteSheets, "DeleteSheets", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::MoveSheets, "MoveSheets", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::ApplyToSheet, "ApplyToSheet", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::SavePicture, "SavePicture", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},

    // the undo history
    {member::Undo, "Undo", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::Redo, "Redo", K::Method, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::CanUndo, "CanUndo", K::Property, S::Control, T::Bool, 0, nullptr, nullptr},
    {member::CanRedo, "CanRedo", K::Property, S::Control, T::Bool, 0, nullptr, nullptr},
};

// Builds, once, the copy of kMembers that all lookups read, ordered by ascending id; kMembers
// itself keeps its grouped order.
const std::array<MemberInfo, std::size(kMembers)> &sortedMembers()
{
    // A function-local static is initialised on the first call only. The language makes concurrent
    // first callers wait for that single initialisation, so the copy and sort run once per
    // process.
    static const auto table = [] {
        // std::size(kMembers) fixes the length at compile time, so adding an entry to kMembers
        // needs no change here.
        std::array<MemberInfo, std::size(kMembers)> t;
        // The copy is needed because kMembers is constexpr and cannot be sorted in place.
        std::copy(std::begin(kMembers), std::end(kMembers), t.begin());
        // findMember's binary search relies on this ascending order. std::sort is not stable, so
        // for two entries with equal ids their relative order, and which one findMember returns,
        // is unspecified.
        std::sort(t.begin(), t.end(), [](const MemberInfo &a, const MemberInfo &b) { return a.id < b.id; });
        return t;
    }();
    // The reference is to static storage, so spans and MemberInfo pointers taken from it remain
    // valid until the program ends.
    return table;
}

} // namespace

// The span covers every entry in ascending id order, not in the grouped order that kMembers is
// written in.
std::span<const MemberInfo> memberTable()
{
    // The static array converts to a span over its own storage; nothing is copied per call.
    return sortedMembers();
}

// Returns a pointer into the static sorted table, or null when no entry has this id.
const MemberInfo *findMember(MemberId id)
{
    // This call also triggers the one-time sort if no lookup has run yet.
    const auto &t = sortedMembers();
    // lower_bound yields the first entry whose id is not less than the one sought. That entry is
    // either the match, the next larger id, or end when the id exceeds every id in the table.
    auto it = std::lower_bound(t.begin(), t.end(), id, [](const MemberInfo &m, MemberId i) { return m.id < i; });
    // Both checks are needed: end cannot be dereferenced, and a larger id at the found position
    // means the id is absent.
    return it != t.end() && it->id == id ? &*it : nullptr;
}

// Formats a member for messages as its table name, a space, and its numeric id in parentheses.
std::string memberLabel(MemberId id)
{
    if (const MemberInfo *m = findMember(id))
        return std::string(m->name) + " (" + std::to_string(id) + ")";
    // An id missing from the table still yields text, "unknown member " followed by the number, so
    // the result is never empty.
    return "unknown member " + std::to_string(id);
}

// Builds a member's default from its numeric or text slot, chosen by its value type. Each case
// reads at most one slot.
Variant memberDefault(const MemberInfo &info)
{
    // The value type, not the member id, picks the branch, so all members of one type are handled
    // alike.
    switch (info.type) {
    // Any nonzero number is true: GridLines1 (1) gives true, and Locked (0) gives false.
    case ValueType::Bool: return Variant(info.defNumber != 0);
    case ValueType::Int:
    // The double is truncated to int64. For example, ListIndex gives -1, LockedColor -1,
    // PrintMarginTop 1134, ComboDropDownCount 8 and BackColor 16777215.
    case ValueType::Color: return Variant(int64_t(info.defNumber));
    // The number is used as is: FontSize gives 10.0, PrintScale 1.0, and NumberMax the positive
    // kNumLimit.
    case ValueType::Double: return Variant(info.defNumber);
    // The text slot is copied, so FontName gives "Arial". A null slot becomes an empty string,
    // which is how Text, Value and SheetName start.
    case ValueType::String: return Variant(std::string(info.defText ? info.defText : ""));
    // Fonts ignore both slots and start from a default FontSpec; TabFont is the one such member in
    // the table.
    case ValueType::Font: return Variant(FontSpec{});
    // Picture, Any and None members reach this branch and get a default-constructed Variant.
    // Picture, GetColumnData and SetColumnData take this branch.
    default: return {};
    }
}

// Converts a value to the type the member declares, so a caller can store it without checking its
// kind first. The conversion works from the entry's type alone and applies no range or enumeration
// check.
Variant coerceToMemberType(const MemberInfo &info, const Variant &value)
{
    // A null value is returned unchanged before any conversion, so null is never turned into
    // false, 0 or "" here.
    if (value.isNull())
        return value;
    // This switch has the same type branches as memberDefault, plus Picture.
    switch (info.type) {
    case ValueType::Bool: return Variant(value.toBool());
    case ValueType::Int:
    // Color shares the integer conversion with Int, just as memberDefault gives both an int64.
    case ValueType::Color: return Variant(value.toInt());
    case ValueType::Double: return Variant(value.toDouble());
    case ValueType::String: return Variant(value.toString());
    case ValueType::Font: return Variant(value.toFont());
    // Picture members are converted with toPicture here, although memberDefault gives them a
    // default-constructed Variant.
    case ValueType::Picture: return Variant(value.toPicture());
    // Any and None members return the value exactly as passed, so GetRowData or SetRowData
    // arguments keep their own kind.
    default: return value;
    }
}

// Gives bounds for just four print members. Every other id gets nullopt, including those with
// caption lists in member_enums.h such as HAlign, so a caller wanting their limits must use those
// lists.
std::optional<EnumerationRange> enumerationRange(MemberId id)
{
    // The bounds are keyed by id rather than stored in the member table, so a new bounded member
    // needs a case here.
    switch (id) {
    case member::PrintType:
    case member::PrintOrientation:
    // PrintOrientation and PrintPageOrder have three captions each in member_enums.h, which lines
    // up with the pair {0, 2}. PrintType gets the same pair but has no caption list, since
    // enumerationOf returns null for it.
    case member::PrintPageOrder: return EnumerationRange{0, 2};
    // PrintScaleMode's list has four captions, which lines up with {0, 3}.
    case member::PrintScaleMode: return EnumerationRange{0, 3};
    default: return std::nullopt;
    }
}

} // namespace grid
