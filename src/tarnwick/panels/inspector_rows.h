#pragma once
// How a panel declares the rows of its property inspector: one table entry
// per row, in the order the rows appear, with its caption, editor kind, list
// items, the grid member it shows and the conversion between the row's value
// and the member's value. The inspector builds its rows from the table; the
// panel reads and writes the members through the same entries.

#include "grid/core/dispatch.h"

#include <climits>
#include <span>

namespace tarnwick {

enum class EditorKind {
    Category,   // a collapsible group of rows
    Check,      // check box, toggled by a click or Space
    List,       // drop-down of fixed items (optionally accepting typed text)
    Spin,       // whole number with up and down steps
    Text,       // one line of text
    Memo,       // several lines in a drop-down editor
    Calc,       // a number of up to 13 significant digits
    Date,       // masked date with a calendar, "today" and "clear"
    Time,       // hours, minutes, seconds
    Color,      // a colour number, from a list of colours or a colour dialog
    Buttons,    // read-only text with buttons
};

// The buttons a row can carry; a button's index is its position in the row's
// list.
enum class RowButton { Ellipsis, Open, Save, Clear };

struct Conversion;   // sdUtility.h

using ItemList = std::span<const char *const>;

struct RowSpec {
    const char *name = "";              // irow... for editor rows, cat... for categories
    const char *parent = nullptr;       // name of the category holding the row; null at the top
    const char *caption = "";
    EditorKind kind = EditorKind::Text;
    ItemList items = {};                // list rows: the items, in order
    grid::MemberId member = 0;          // the grid member shown; 0 when the panel handles the row
    const Conversion *conv = nullptr;   // row value <-> member value
    std::span<const int> values = {};   // list rows: the member value of each item (default: position)
    int tag = 0;
    bool collapsed = false;             // categories: start collapsed
    bool acceptsText = false;           // list rows: any typed text is accepted too
    int minimum = 0;                    // spin rows: range
    int maximum = SHRT_MAX;
    int step = 1;                       // spin rows: arrow keys and buttons
    int largeStep = 10;                 // spin rows: Page Up and Page Down
    int maxLength = 0;                  // text rows: at most this many characters; 0 no limit
    std::span<const RowButton> buttons = {};
    const char *fixedText = nullptr;    // read-only rows: the text they always show
};

} // namespace tarnwick
