/*
 * Turns text in Windows code pages into UTF-8 through iconv. codePageName maps a number to an
 * iconv encoding name. Each decoder opens one converter for its lifetime and resets it on every
 * decode call. Any byte that cannot be converted becomes U+FFFD.
 */
#include "grid/io/office/codepage.h"

#include <iconv.h>

#include <cerrno>

namespace grid::office {

// Returns null for numbers not listed, which openDecoder treats as CP1252; 32769 shares 1252's
// name and 32768 shares 10000's.
const char *codePageName(int codePage)
{
    switch (codePage) {
    case 367: return "ASCII";
    case 437: return "CP437";
    case 737: return "CP737";
    case 775: return "CP775";
    case 850: return "CP850";
    case 852: return "CP852";
    case 855: return "CP855";
    case 857: return "CP857";
    case 858: return "CP858";
    case 860: return "CP860";
    case 861: return "CP861";
    case 862: return "CP862";
    case 863: return "CP863";
    case 864: return "CP864";
    case 865: return "CP865";
    case 866: return "CP866";
    case 869: return "CP869";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "BIG5";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252:
    case 32769: return "CP1252";   // 0x8001, Windows 3.x "ANSI"
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 10000:
    case 32768: return "MACINTOSH";   // 0x8000, Apple Roman
    case 10007: return "MAC-CYRILLIC";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 28591: return "ISO-8859-1";
    case 28595: return "ISO-8859-5";
    default: return nullptr;
    }
}

namespace {

// Falls back to CP1252 when the number is unknown or iconv cannot open its encoding; if that also
// fails, the result is iconv's error value, which the destructor and decode check.
void *openDecoder(int codePage)
{
    const char *name = codePageName(codePage);
    iconv_t cd = iconv_open("UTF-8", name ? name : "CP1252");
    if (cd == iconv_t(-1) && name)
        cd = iconv_open("UTF-8", "CP1252");
    return cd;
}

} // namespace

CodePageDecoder::CodePageDecoder(int codePage) : codePage_(codePage), cd_(openDecoder(codePage)) {}

CodePageDecoder::~CodePageDecoder()
{
    if (cd_ != reinterpret_cast<void *>(-1))
        iconv_close(iconv_t(cd_));
}

std::string CodePageDecoder::decode(std::string_view bytes) const
{
    std::string out;
    // With no converter, ASCII bytes pass through and every other byte becomes the UTF-8 bytes of
    // U+FFFD.
    if (cd_ == reinterpret_cast<void *>(-1)) {
        for (char c : bytes)
            out += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : std::string("\xEF\xBF\xBD");
        return out;
    }
    iconv(iconv_t(cd_), nullptr, nullptr, nullptr, nullptr);   // a fresh shift state
    // Four output bytes per input byte plus slack.
    out.resize(bytes.size() * 4 + 16);
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = bytes.size();
    char *o = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        // Any return other than -1 means the remaining input is converted, so the loop ends.
        if (iconv(iconv_t(cd_), &in, &inLeft, &o, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG) {   // cannot happen with four bytes a byte, but stay safe
            const size_t used = size_t(o - out.data());
            out.resize(out.size() * 2);
            o = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // A byte the code page does not define, or a cut multi-byte sequence.
        if (outLeft < 3) {
            const size_t used = size_t(o - out.data());
            out.resize(out.size() + 16);
            o = out.data() + used;
            outLeft = out.size() - used;
        }
        *o++ = char(0xEF), *o++ = char(0xBF), *o++ = char(0xBD);
        outLeft -= 3;
        // Only the offending byte is skipped, and conversion resumes at the next one.
        ++in;
        --inLeft;
    }
    // Trims to the bytes actually written.
    out.resize(size_t(o - out.data()));
    return out;
}

} // namespace grid::office
