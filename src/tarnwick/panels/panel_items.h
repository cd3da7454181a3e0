/*
 * Takes each list row's items straight from the grid's own enumeration tables in grid::enums, so a
 * caption exists only once, next to its values. Each entry is an inline constexpr view of one
 * table's captions. The values spans give the grid value for each item index of the lists whose
 * order differs from value order. The panels' row tables take these through .items and .values.
 */
#pragma once
// The items of the panels' list rows: the captions of the grid's
// enumeration tables (grid/core/member_enums.h), in list order. A row whose
// items are not in value order takes the table's values too.

#include "grid/core/member_enums.h"
#include "tarnwick/panels/inspector_rows.h"

namespace tarnwick::items {

// cells
inline constexpr ItemList Orientation = grid::enums::Orientation.captions;
// Every caption list below is the captions member of the grid table with the same name, and keeps
// that table's order.
inline constexpr ItemList CharCase = grid::enums::CharCase.captions;
inline constexpr ItemList CharSet = grid::enums::CharSet.captions;
inline constexpr ItemList LeadingZero = grid::enums::LeadingZero.captions;
inline constexpr ItemList NumberNegFormat = grid::enums::NumberNegFormat.captions;
inline constexpr ItemList PercentNegFormat = grid::enums::PercentNegFormat.captions;
inline constexpr ItemList CurrencyPosFormat = grid::enums::CurrencyPosFormat.captions;
inline constexpr ItemList CurrencyNegFormat = grid::enums::CurrencyNegFormat.captions;
inline constexpr ItemList DateFormat = grid::enums::DateFormat.captions;
inline constexpr ItemList YearFormat = grid::enums::YearFormat.captions;
inline constexpr ItemList TimeFormat = grid::enums::TimeFormat.captions;
inline constexpr ItemList AutoSearch = grid::enums::AutoSearch.captions;
inline constexpr ItemList CheckBoxAlign = grid::enums::CheckBoxAlign.captions;
inline constexpr ItemList CheckBoxType = grid::enums::CheckBoxType.captions;
// These feed the .values of the cell panel's date and time format rows; a row with .values uses
// them to map each item to its grid value.
inline constexpr std::span<const int> DateFormatValues = grid::enums::DateFormat.values;   // system's first
inline constexpr std::span<const int> TimeFormatValues = grid::enums::TimeFormat.values;   // system's first
// sheets
inline constexpr ItemList OperationMode = grid::enums::OperationMode.captions;
inline constexpr ItemList HeaderContent = grid::enums::HeaderContent.captions;
// workbook
inline constexpr ItemList ButtonDrawMode = grid::enums::ButtonDrawMode.captions;
// This feeds the .values of the workbook panel's irowShowButtonMode row, so that item 3 writes
// value 4.
inline constexpr std::span<const int> ButtonDrawModeValues = grid::enums::ButtonDrawMode.values;   // 0, 1, 2, 4
inline constexpr ItemList TextTips = grid::enums::TextTips.captions;
inline constexpr ItemList EnterAction = grid::enums::EnterAction.captions;
inline constexpr ItemList SheetTabs = grid::enums::SheetTabs.captions;
inline constexpr ItemList ScrollBars = grid::enums::ScrollBars.captions;
inline constexpr ItemList ScrollBarTrack = grid::enums::ScrollBarTrack.captions;
// print settings
inline constexpr ItemList PrintOrientation = grid::enums::PrintOrientation.captions;
inline constexpr ItemList PageOrder = grid::enums::PageOrder.captions;
inline constexpr ItemList ScaleMode = grid::enums::ScaleMode.captions;

} // namespace tarnwick::items
