#include "grid/io/text_import.h"

#include "grid/core/cell_format.h"

namespace grid::io {

namespace {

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
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + n >= s.size())
            return false;
        for (size_t k = 1; k <= n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // overlong forms, surrogates and values beyond Unicode
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

std::string cp1251ToUtf8(std::string_view bytes)
{
    // Code points of 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F.
    static const uint16_t high[64] = {
        0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
        0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
        0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
        0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
        0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        uint32_t cp = c < 0x80 ? c : (c < 0xC0 ? high[c - 0x80] : 0x0410u + (c - 0xC0u));
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

bool looksLikeText(std::span<const uint8_t> bytes)
{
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
    std::string text = validUtf8(raw) ? std::string(raw) : cp1251ToUtf8(raw);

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
            if (row >= kMaxRows)
                return failure("too many lines", pos);
            int col = 0;
            size_t start = 0;
            while (start <= line.size()) {
                size_t tab = line.find('\t', start);
                std::string_view field = line.substr(start, (tab == std::string_view::npos ? line.size() : tab) - start);
                if (col >= kMaxColumns)
                    return failure("too many fields in line " + std::to_string(row + 1), pos);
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
            ++row;
            if (nl == std::string::npos)
                break;
            pos = nl + 1;
        }
        fresh.setColCount(0, std::max(fresh.sheet(0).colCount(), maxCol));
        fresh.setRowCount(0, std::max(fresh.sheet(0).rowCount(), row));
    }
    target.replaceContent(std::move(fresh));
    LoadResult ok;
    ok.ok = true;
    return ok;
}

} // namespace grid::io
