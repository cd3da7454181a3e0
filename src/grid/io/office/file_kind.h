#pragma once
// What a file handed to the Excel import is, told by its content rather than
// its name: a binary workbook (BIFF5 to BIFF8, in a compound file or as a
// bare record stream), an Office Open XML package, a password-protected
// workbook, a workbook of a version we do not read (Excel 2.x to 4.0,
// Quattro Pro, Lotus 1-2-3, OpenDocument), or something that is no workbook
// at all (a document, a page, a text). The import reads the first two kinds
// and names the others in its message.

#include <cstdint>
#include <span>
#include <string>

namespace grid::office {

enum class FileKind {
    Xls,          // a compound file with a workbook stream, or a bare BIFF5/BIFF8 stream
    Xlsx,         // a zip package (the reader decides whether it holds a workbook)
    Encrypted,    // a password-protected workbook (an encrypted package)
    Unsupported,  // a workbook of a version or program we do not read
    NotWorkbook,  // no workbook at all
};

struct FileSniff {
    FileKind kind = FileKind::NotWorkbook;
    std::string what;   // Russian, for Unsupported and NotWorkbook: "книга Excel 4.0", "документ Word"
};

FileSniff sniffOfficeFile(std::span<const uint8_t> file);

// Russian messages for the user, each naming the file.
std::string encryptedMessage(const std::string &path);
std::string sniffMessage(const FileSniff &sniff, const std::string &path);
std::string damagedMessage(const std::string &path, const std::string &detail);

} // namespace grid::office
