#pragma once
// The XML side of a form data file, without Qt and without the form model:
// the document as plain data, its exact serialisation, and a parser that
// checks the whole text before anyone applies it.
//
//   <?xml version="1.0"?><Forms><Parameters><Parameter Name="Period" Value="1"/>
//   </Parameters><Форма_1><Поле_1>12</Поле_1><Поле_2/></Форма_1></Forms>
//
// (written on one line: no whitespace between elements). Element names of
// forms and fields carry the name with every blank written as "_".
//
// Every value survives a save and a read exactly. A carriage return is
// written as "&#13;" (a parser turns a raw one into a line feed); in
// attribute values tab, line feed and carriage return are written as "&#9;",
// "&#10;" and "&#13;" (a parser turns raw ones into blanks). The other
// control characters, U+0001 to U+001F, cannot be carried by XML 1.0 at all:
// each is written as the private-use character U+E000 plus its code and read
// back as the control character. A value of blanks only in a field with
// parameters is written as character references, so that it is not taken
// for layout.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace formdata {

using Lines = std::vector<std::string>;   // parameter lines "name=value"

// What the writer is given: the values and parameter lists of a component.
struct FieldOut {
    std::string name;   // the field's name (blanks, not yet encoded)
    std::string value;  // the value as text
    Lines params;
};

struct FormOut {
    std::string name;
    Lines params;
    std::vector<FieldOut> fields;
};

struct DocumentOut {
    Lines params;
    std::vector<FormOut> forms;
};

// What the parser found, in document order, names already decoded.
struct FieldIn {
    std::string name;
    std::string text;   // the text directly inside the element
    Lines params;
};

struct FormIn {
    std::string name;   // any child element of the root
    Lines params;
    std::vector<FieldIn> fields;   // its child elements except "Parameters"
};

struct DocumentIn {
    Lines params;
    std::vector<FormIn> children;
};

// Raised by the writer for a name that is no valid XML element name after
// encoding, and by the parser for text that is not well-formed XML.
class FormDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every blank becomes "_" / every "_" becomes a blank.
std::string EncodeNodeName(std::string_view name);
std::string DecodeNodeName(std::string_view name);

// True for a valid XML 1.0 element name without a namespace colon.
bool isXmlElementName(std::string_view utf8);

// The whole document: declaration with version only, no whitespace between
// elements, UTF-8 without byte-order mark.
std::string serialize(const DocumentOut &doc);

struct ParseOptions {
    size_t maxInputBytes = size_t(64) << 20;
};

// Parses and walks the whole text; throws FormDataError with the problem and
// its position (line and column) for text that is not well-formed XML: a
// syntax error, anything but blanks, comments and processing instructions
// beside the one root element, a declaration that does not open the text, a
// reference to an entity other than the five predefined ones (no DTD is
// read), a character XML does not allow, or bytes that are not UTF-8.
DocumentIn parse(std::string_view bytes, const ParseOptions &options = {});

// "Name=Value" from a "Parameter" element's two attributes, and back: the
// name is the part of a line before its first "=", the value the rest (a
// line without "=" is all name).
std::string joinParameter(std::string_view name, std::string_view value);
void splitParameter(std::string_view line, std::string &name, std::string &value);

} // namespace formdata
