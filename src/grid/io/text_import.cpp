/*
 * Turns tab-separated text into a workbook. loadTabText rejects bytes with stray control
 * characters via looksLikeText, drops a UTF-8 byte order mark, and falls back to cp1251ToUtf8 when
 * the rest is not valid UTF-8. It then builds every cell in a fresh workbook inside one
 * Workbook::Batch and hands that workbook to the target only after all lines fit the row and
 * column limits.
 */
#include "grid/io/text_import.h"

#include "charset/utf8.h"
#include "charset/windows1251.h"

#include "grid/core/cell_format.h"

namespace grid::io {

namespace {

// A result whose ok flag is left unset, carrying a message and an offset into the decoded text.
LoadResult failure(std::string message, size_t offset = 0)
{
    LoadResult r;
    r.message = std::move(message);
    r.offset = offset;
    return r;
}

} // namespace

bool validUtf8(std::string_view s)
{
    return charset::isValidUtf8(s);
}

std::string cp1251ToUtf8(std::string_view bytes)
{
    std::string out;
    // Cyrillic letters take two UTF-8 bytes each, so twice the input is a starting size; the
    // string still grows if more is needed.
    out.reserve(bytes.size() * 2);
    // The one unassigned byte (0x98) is no character of a text file: it
    // reads as the replacement character.
    for (char ch : bytes) {
        const auto c = static_cast<uint8_t>(ch);
        charset::appendUtf8(out, c == 0x98 ? U'\uFFFD' : charset::windows1251ToUnicode(c));
    }
    return out;
}

bool looksLikeText(std::span<const uint8_t> bytes)
{
    // Every byte from 0x20 up passes, including all bytes above 0x7F, so UTF-8 and Windows-1251
    // text are both accepted; an empty input passes too.
    for (uint8_t b : bytes)
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f')
            return false;
    return true;
}

LoadResult loadTabText(std::span<const uint8_t> bytes, Workbook &target)
{
    if (!looksLikeText(bytes))
        return failure("not text");
    std::string_view raw(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    if (raw.substr(0, 3) == "\xEF\xBB\xBF")
        raw.remove_prefix(3);
    // Valid UTF-8 is copied unchanged; otherwise every byte is converted, so a file is never read
    // partly one way and partly the other.
    std::string text = validUtf8(raw) ? std::string(raw) : cp1251ToUtf8(raw);

    // Cells go into a separate workbook, so a failure part way through returns without touching
    // target.
    Workbook fresh;
    Calculator *calc = target.calculator();
    std::string stored, error;
    int maxCol = 0, row = 0;
    {
        Workbook::Batch batch(fresh);
        size_t pos = 0;
        while (pos < text.size()) {
            size_t nl = text.find('\n', pos);
            std::string_view line(text.data() + pos, (nl == std::string::npos ? text.size() : nl) - pos);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            // Checked before the line is parsed. The offset is a position in the decoded text,
            // which differs from the input bytes after a dropped mark or a conversion.
            if (row >= kMaxRows)
                return failure("too many lines", pos);
            int col = 0;
            size_t start = 0;
            // Using <= lets an empty line, or the empty field after a trailing tab, still count as
            // one field: "a\t" gives the fields "a" and "", which makes maxCol 2 although the
            // second cell stays empty.
            while (start <= line.size()) {
                size_t tab = line.find('\t', start);
                std::string_view field = line.substr(start, (tab == std::string_view::npos ? line.size() : tab) - start);
                if (col >= kMaxColumns)
                    return failure("too many fields in line " + std::to_string(row + 1), pos);
                // A lone "=" is not a formula; it falls through to the number test and ends up as
                // text. Without a calculator, a formula is stored exactly as written.
                if (field.size() > 1 && field[0] == '=') {
                    // A formula in the form the calculator keeps; one it
                    // refuses stays as the text it was.
                    stored = std::string(field);
                    if (!calc || calc->normalize(0, field, stored, error))
                        fresh.setFormula(0, Rect::cell(col, row), stored);
                    else
                        fresh.setValue(0, col, row, CellValue::ofText(field));
                } else if (const std::optional<double> number = numericText(field)) {
                    fresh.setValue(0, col, row, CellValue::ofNumber(*number));
                } else if (!field.empty()) {
                    fresh.setValue(0, col, row, CellValue::ofText(field));
                }
                maxCol = std::max(maxCol, col + 1);
                ++col;
                if (tab == std::string_view::npos)
                    break;
                start = tab + 1;
            }
            // A final line feed ends the loop without adding a row: "a\nb\n" gives two rows,
            // because pos then equals the text size.
            ++row;
            if (nl == std::string::npos)
                break;
            pos = nl + 1;
        }
        // The counts only grow past the fresh workbook's own, so the sheet keeps at least its
        // default size even for a small or empty file.
        fresh.setColCount(0, std::max(fresh.sheet(0).colCount(), maxCol));
        fresh.setRowCount(0, std::max(fresh.sheet(0).rowCount(), row));
    }
    target.replaceContent(std::move(fresh));
    LoadResult ok;
    ok.ok = true;
    return ok;
}

} // namespace grid::io
