#pragma once
// A cell's text read as a number by the cell's type: the stored forms of date
// and time cells, typed numbers of the number types (a percent cell's as a
// fraction); `lenient` reads any other type's text as a typed number too,
// otherwise by the numeric-text rule. Workbook::numberAt applies it to a
// cell; an export that has the cell's text and type at hand calls it directly.

#include "grid/core/cell_format.h"

#include <optional>
#include <string_view>

namespace grid {

std::optional<double> textAsNumber(int type, std::string_view text, const NumberLocale &locale, bool lenient);

} // namespace grid
