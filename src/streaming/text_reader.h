#pragma once
// Reader of the component text format: the text description of one
// component (object, inherited or inline) with its properties, collections
// and nested objects, as form definition files hold it.
//
//   object SpreadSheetForms1: TSpreadSheetForms
//     Left = 8
//     Forms = <
//       item
//         Name = #1060#1086#1088#1084#1072' 1'
//         SheetIndex = 0
//       end>
//   end
//
// The reader never throws for bad input: it returns a ReadResult whose status
// says what happened. A syntax error reads "<what went wrong> on line <n>";
// line counts the line feeds before the offending token, from 1. Nothing
// after the outermost end is looked at.
//
// Characters: outside quotes only ASCII has a meaning. Inside quotes the bytes
// are Windows-1251, unless the text starts with a UTF-8 byte-order mark, in
// which case they are UTF-8. A string value (all its pieces joined by "+")
// that holds no character code (#n) of 128 or more is an 8-bit string: its
// codes are bytes and the whole is decoded from Windows-1251. A string value
// with such a code is a wide string: every code is a Unicode code point (a
// UTF-16 surrogate pair written as two codes counts as one character) and
// every quoted byte is the code point of the same number.

#include "streaming/property_tree.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace streaming {

struct ReadOptions {
    size_t maxInputBytes = size_t(256) << 20; // whole text
    int maxDepth = 64;          // objects, lists, collections and items nested in each other
    size_t maxNodes = 1000000;  // objects, properties, items and values together
};

enum class ReadStatus {
    Ok,
    SyntaxError,   // the text does not follow the format
    LimitExceeded, // deeper, larger or longer than ReadOptions allow
    IoError,       // readComponentTextFile could not read the file
};

struct ReadResult {
    ReadStatus status = ReadStatus::Ok;
    int line = 0;        // line of the error; 0 when it has none
    std::string message; // empty when Ok
    ObjectNode root;     // the outermost object when Ok

    bool ok() const { return status == ReadStatus::Ok; }
    explicit operator bool() const { return ok(); }
};

ReadResult readComponentText(std::string_view text, const ReadOptions &options = {});

// Reads a whole file (opened read-only) and parses it. A file larger than
// options.maxInputBytes is refused before it is read.
ReadResult readComponentTextFile(const std::string &path, const ReadOptions &options = {});

// "<what> on line <n>", the form of every syntax error.
std::string lineMessage(std::string_view what, int line);

} // namespace streaming
