#pragma once
// The grid's clipboard formats. A copied block goes out twice: as
// tab-separated displayed texts for other programs, and in our own format
// (JSON under kNativeMime) that keeps values, formulas and the cells' full
// settings between our grids. Both readers treat their input as untrusted:
// sizes are capped and anything malformed is refused with a message.
//
// Needs only Qt Core (strings and JSON), so the readers build into their
// fuzz target and are tested without a display; the widget puts the bytes
// on the system clipboard and takes them off it.

#include "grid/core/workbook.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace grid::clip {

inline constexpr const char *kNativeMime = "application/x-velmora-grid-cells";
// Largest block that goes through the clipboard, in cells and in bytes.
inline constexpr long long kMaxCells = 1'000'000;
inline constexpr qsizetype kMaxBytes = 64 * 1024 * 1024;

struct ClipCell {
    int dc = 0, dr = 0;              // offset from the block's corner
    ValueKind kind = ValueKind::Empty;
    double number = 0;
    std::string text;                // text and error values
    CellValue value() const
    {
        return kind == ValueKind::Text || kind == ValueKind::Error ? CellValue{kind, 0, text}
                                                                   : CellValue{kind, number, {}};
    }
    std::string formula;
    StyleEntries style;              // the cell's effective settings
};

struct ClipBlock {
    int cols = 0, rows = 0;
    int originCol = -1, originRow = -1;   // where it was copied from; -1: unknown
    std::vector<ClipCell> cells;     // cells with a value, formula or settings
    std::vector<Rect> merges;        // relative to the corner
};

// The displayed texts and the full cells of a block (whole columns and rows
// narrowed to the part in use, Sheet::usedPart).
QString toTsv(const Workbook &wb, int s, const Rect &block);
ClipBlock capture(const Workbook &wb, int s, const Rect &block);
QByteArray toNative(const ClipBlock &b);
std::optional<ClipBlock> fromNative(const QByteArray &bytes, std::string *error);

// Splits text from another program into rows of fields: tabs separate
// fields, CR LF, LF or CR end rows, a field in double quotes may hold tabs,
// line breaks and doubled quotes. A trailing line break ends the last row.
// Empty when the text is larger than the caps.
std::vector<QStringList> parseTsv(const QString &text, std::string *error = nullptr);

} // namespace grid::clip
