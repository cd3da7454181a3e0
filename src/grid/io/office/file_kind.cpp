/*
 * Identifies a file handed to the Excel import from its bytes alone, and builds the user messages
 * for anything the import does not read. sniffOfficeFile tries the checks in a fixed order. A
 * compound-file signature goes to compoundFile, which opens the container and classifies it by its
 * stream names. A zip signature is split by an OpenDocument mimetype near the start. Otherwise the
 * first little-endian record header is tried as a BIFF, older Excel, Lotus or Quattro stream, and
 * last come text markers in the first 512 bytes. sniffMessage turns the resulting FileSniff into
 * text and returns an empty string for the two kinds that are read.
 */
#include "grid/io/office/file_kind.h"

#include "grid/io/office/cfb.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace grid::office {

namespace {

// Little-endian 16-bit read; every caller first checks that both bytes exist.
uint16_t u16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }

// A view of at most the first n bytes, so the substr and find calls below stay inside a short
// file.
std::string_view head(std::span<const uint8_t> file, size_t n)
{
    return {reinterpret_cast<const char *>(file.data()), std::min(n, file.size())};
}

// A case-insensitive search that compares through unsigned char, so bytes of UTF-8 text never
// reach tolower as negative values.
bool containsNoCase(std::string_view hay, std::string_view needle)
{
    auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != hay.end();
}

FileSniff make(FileKind kind, std::string what = {}) { return {kind, std::move(what)}; }

FileSniff compoundFile(std::span<const uint8_t> file)
{
    cfb::Reader container;
    std::string error;
    if (!container.open(file, error))
        return make(FileKind::Xls);   // a damaged container: the reader tells what is wrong
    // The flags gather over all streams, so the order of the streams does not matter; only the
    // order of the checks below decides.
    bool workbook = false, word = false, powerpoint = false, quattro = false, encrypted = false;
    for (const std::string &name : container.streamNames()) {
        // Names are compared in lower case, so "Workbook", "WORKBOOK" and the older "Book" all
        // count as a workbook stream.
        std::string lower;
        for (char c : name)
            lower += char(std::tolower(static_cast<unsigned char>(c)));
        workbook = workbook || lower == "workbook" || lower == "book";
        encrypted = encrypted || lower == "encryptedpackage" || lower == "encryptioninfo";
        word = word || lower == "worddocument";
        powerpoint = powerpoint || lower == "powerpoint document";
        quattro = quattro || lower == "nativecontent_main" || lower == "perfectoffice_main";
    }
    // A workbook stream wins over the encryption streams: such a file goes to the xls reader, and
    // importFile turns that reader's kXlsEncrypted into the password message.
    if (workbook)
        return make(FileKind::Xls);
    if (encrypted)
        return make(FileKind::Encrypted);
    if (quattro)
        return make(FileKind::Unsupported, "книга Quattro Pro");
    if (word)
        return make(FileKind::NotWorkbook, "документ Word");
    if (powerpoint)
        return make(FileKind::NotWorkbook, "презентация PowerPoint");
    return make(FileKind::NotWorkbook, "составной документ без книги");
}

bool looksLikeText(std::span<const uint8_t> file)
{
    // Only the first 4096 bytes are looked at. A NUL byte, or any control byte other than tab, CR,
    // LF or form feed, marks the file as binary.
    const size_t n = std::min<size_t>(file.size(), 4096);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = file[i];
        if (c == 0 || (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != 0x0C))
            return false;
    }
    return true;
}

} // namespace

FileSniff sniffOfficeFile(std::span<const uint8_t> file)
{
    // An empty file fails here, before any signature check can read bytes that are not there.
    if (file.empty())
        return make(FileKind::NotWorkbook, "файл пуст");
    if (cfb::hasSignature(file))
        return compoundFile(file);
    // The remaining checks look only at the first 512 bytes.
    const std::string_view start = head(file, 512);
    if (start.substr(0, 4) == std::string_view("PK\x03\x04", 4)) {
        // The spreadsheet mimetype is tested before the general OpenDocument one because the
        // longer string contains the shorter. Any other zip is passed on as Xlsx, and the reader
        // decides whether it holds a workbook.
        if (start.find("mimetypeapplication/vnd.oasis.opendocument.spreadsheet") != std::string_view::npos)
            return make(FileKind::Unsupported, "книга OpenDocument");
        if (start.find("mimetypeapplication/vnd.oasis.opendocument") != std::string_view::npos)
            return make(FileKind::NotWorkbook, "документ OpenDocument");
        return make(FileKind::Xlsx);
    }
    if (file.size() >= 4) {
        // The type and length words of the first record, read as if the file were a bare record
        // stream.
        const uint16_t type = u16(file.data()), len = u16(file.data() + 2);
        // A bare record stream: its first record is the stream's BOF.
        if (type == 0x0809 && len >= 8 && file.size() >= 4u + len) {
            // Only the two version words accepted here make the stream an Xls; a BOF with any
            // other version falls through to the later checks.
            const uint16_t version = u16(file.data() + 4);
            if (version == 0x0500 || version == 0x0600)
                return make(FileKind::Xls);
        }
        // Older Excel BOF opcodes are accepted only with their exact record lengths. For example,
        // opcode 0x0209 with length 6 gives "книга Excel 3.0".
        if ((type == 0x0009 && len == 4) || ((type == 0x0209 || type == 0x0409) && len == 6)) {
            const char *version = type == 0x0009 ? "2.x" : type == 0x0209 ? "3.0" : "4.0";
            return make(FileKind::Unsupported, std::string("книга Excel ") + version);
        }
        // Lotus 1-2-3 and Quattro Pro files start with their own BOF record
        // (opcode 0) holding a version number.
        if (type == 0 && (len == 2 || len == 26) && file.size() >= 6) {
            // The version word follows the 4-byte header. The 0x1001..0x1007 range counts as
            // Quattro Pro only when the record length is 2.
            const uint16_t version = u16(file.data() + 4);
            if (version == 0x5120 || version == 0x5121 || (version >= 0x1001 && version <= 0x1007 && len == 2))
                return make(FileKind::Unsupported, "таблица Quattro Pro");
            if (version == 0x0404 || version == 0x0405 || version == 0x0406 || (version >= 0x1000 && version <= 0x1006))
                return make(FileKind::Unsupported, "таблица Lotus 1-2-3");
        }
    }
    if (start.substr(0, 5) == "%PDF-")
        return make(FileKind::NotWorkbook, "документ PDF");
    if (start.substr(0, 5) == "{\\rtf")
        return make(FileKind::NotWorkbook, "документ RTF");
    // The XML 2003 namespace is checked before the HTML markers because such a file can also
    // contain "<table" in any case, which would otherwise classify it as a page.
    if (containsNoCase(start, "urn:schemas-microsoft-com:office:spreadsheet"))
        return make(FileKind::Unsupported, "таблица XML 2003");
    if (containsNoCase(start, "<html") || containsNoCase(start, "<!doctype html") || containsNoCase(start, "<table"))
        return make(FileKind::NotWorkbook, "страница HTML");
    // Text is the last guess before "unknown format", so any earlier marker takes precedence.
    if (looksLikeText(file))
        return make(FileKind::NotWorkbook, "текстовый файл");
    return make(FileKind::NotWorkbook, "неизвестный формат");
}

std::string encryptedMessage(const std::string &path)
{
    return "Файл защищён паролем: " + path;
}

// Returns an empty string for Xls and Xlsx, which have no message of their own.
std::string sniffMessage(const FileSniff &sniff, const std::string &path)
{
    switch (sniff.kind) {
    case FileKind::Encrypted: return encryptedMessage(path);
    case FileKind::Unsupported: return "Формат файла не поддерживается (" + sniff.what + "): " + path;
    case FileKind::NotWorkbook: return "Файл не является книгой Excel (" + sniff.what + "): " + path;
    default: return {};
    }
}

std::string damagedMessage(const std::string &path, const std::string &detail)
{
    // The detail is added in parentheses only when it is not empty.
    return "Ошибка чтения файла: " + path + (detail.empty() ? std::string() : " (" + detail + ")");
}

} // namespace grid::office
