#pragma once
// Private to the workbook's source files: the column and row operations that
// workbook.cpp and workbook_structure.cpp share, with access to the
// workbook's insides (the workbook names StructureOps its friend).

#include "grid/core/workbook.h"

namespace grid {

struct StructureOps {
    // Inserts (insert) or deletes `count` columns (columns) or rows at `at`,
    // recorded in the history and told to the calculator and the listeners.
    static bool changeSpan(Workbook &wb, int s, bool columns, int at, int count, bool insert);
    // The same change of the sheet alone.
    static void rawChangeSpan(Workbook &wb, int s, bool columns, int at, int count, bool insert);
    // Hides (hidden) or shows the columns (columns) or rows i1..i2.
    static void setLinesHidden(Workbook &wb, int s, bool columns, int i1, int i2, bool hidden);
};

} // namespace grid
