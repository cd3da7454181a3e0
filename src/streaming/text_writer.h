#pragma once
// Writer of the component text format. What it writes reads back, through
// readComponentText, into a tree equal to the one written (line numbers
// aside). The text stays 7-bit: every character outside printable ASCII is
// written as a character code (#1060), and a character beyond the 16-bit range
// as its two UTF-16 surrogate codes, so that any reader of the format takes
// the file.

#include "streaming/property_tree.h"

#include <stdexcept>
#include <string>

namespace streaming {

struct WriteOptions {
    std::string lineBreak = "\n";
    int indentWidth = 2;             // blanks per nesting level
    size_t binaryLineChars = 64;     // hexadecimal digits per line of binary data
    size_t stringLineChars = 80;     // written characters of a long string per line; it goes on after " +"
};

// Raised for a tree that cannot be written so that it reads back the same:
// a name or path that is not an identifier, a property named like a keyword,
// the identifier True or False, a set element that is neither an identifier
// nor a plain decimal integer, a non-finite number, a string that is not
// valid UTF-8; and, by saveComponentTextFile, for a file that cannot be saved.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string writeComponentText(const ObjectNode &root, const WriteOptions &options = {});

// Writes the text into a temporary file beside `path`, flushes it to disk and
// renames it over `path`, so the old file stays whole when anything fails.
void saveComponentTextFile(const std::string &path, const ObjectNode &root,
                           const WriteOptions &options = {});

} // namespace streaming
