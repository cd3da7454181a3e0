#pragma once
// 8-bit texts of the older binary workbooks (Excel 5.0 and 95) in the code
// page their CODEPAGE record names (Windows-1251 in most Russian files),
// decoded to UTF-8 through the C library's iconv. Bytes the code page does
// not define become U+FFFD; an unknown code page is read as Windows-1252.

#include <string>
#include <string_view>

namespace grid::office {

class CodePageDecoder {
public:
    explicit CodePageDecoder(int codePage = 1252);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder &) = delete;
    CodePageDecoder &operator=(const CodePageDecoder &) = delete;

    std::string decode(std::string_view bytes) const;
    int codePage() const { return codePage_; }

private:
    int codePage_;
    void *cd_;   // iconv_t, (void *)-1 when none could be opened
};

// The iconv name of a code page number of the CODEPAGE record, or nullptr.
const char *codePageName(int codePage);

} // namespace grid::office
