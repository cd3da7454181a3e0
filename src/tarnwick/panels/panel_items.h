#pragma once
// The items of the panels' list rows, in the order of the grid's values
// (item i stands for value i unless a row's table maps them). Each list is
// defined once in panel_items.cpp; a row table names it here.

#include "tarnwick/panels/inspector_rows.h"

namespace tarnwick::items {

// cells
extern const ItemList Orientation;
extern const ItemList CharCase;
extern const ItemList CharSet;
extern const ItemList LeadingZero;
extern const ItemList NumberNegFormat;
extern const ItemList PercentNegFormat;
extern const ItemList CurrencyPosFormat;
extern const ItemList CurrencyNegFormat;
extern const ItemList DateFormat;
extern const ItemList YearFormat;
extern const ItemList TimeFormat;
extern const ItemList AutoSearch;
extern const ItemList CheckBoxAlign;
extern const ItemList CheckBoxType;
// sheets
extern const ItemList OperationMode;
extern const ItemList HeaderContent;
// workbook
extern const ItemList ButtonDrawMode;
extern const ItemList TextTips;
extern const ItemList EnterAction;
extern const ItemList SheetTabs;
extern const ItemList ScrollBars;
extern const ItemList ScrollBarTrack;
// print settings
extern const ItemList PrintOrientation;
extern const ItemList PageOrder;
extern const ItemList ScaleMode;

} // namespace tarnwick::items
