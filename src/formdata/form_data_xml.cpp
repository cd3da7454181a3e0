#include "formdata/form_data_xml.h"

#include "streaming/text_encoding.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <utility>

namespace formdata {

namespace {

constexpr const char *kRoot = "Forms";
constexpr const char *kParameters = "Parameters";
constexpr const char *kParameter = "Parameter";
constexpr const char *kName = "Name";
constexpr const char *kValue = "Value";

bool nameStartChar(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool nameChar(char32_t c)
{
    return nameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Control characters other than tab, line feed and carriage return cannot be
// carried by XML 1.0 at all, not even as character references. They travel
// as the private-use character U+E000 plus their code.
constexpr char32_t kControlBase = 0xE000;

bool carriedAsPrivateUse(char32_t c) { return c >= 1 && c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// A character XML 1.0 allows in a document.
bool xmlChar(char32_t c)
{
    return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Appends a value escaped for element text or for an attribute value in
// double quotes. A parser normalises raw carriage returns (and, in
// attributes, tabs and line feeds too) away, so those are written as
// character references.
void appendEscaped(std::string &out, std::string_view s, bool attribute)
{
    for (char ch : s) {
        const auto c = uint8_t(ch);
        switch (ch) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += attribute ? ">" : "&gt;"; continue;
        case '"': out += attribute ? "&quot;" : "\""; continue;
        case '\r': out += "&#13;"; continue;
        case '\t': out += attribute ? "&#9;" : "\t"; continue;
        case '\n': out += attribute ? "&#10;" : "\n"; continue;
        default: break;
        }
        if (carriedAsPrivateUse(c))
            streaming::appendUtf8(out, kControlBase + c);
        else
            out += ch;
    }
}

// A value of blanks only would be taken for layout beside the field's
// "Parameters" element: written as character references it stays a value.
void appendBlankValueAsReferences(std::string &out, std::string_view s)
{
    for (char ch : s)
        out += "&#" + std::to_string(int(uint8_t(ch))) + ";";
}

bool allBlank(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

void openElement(std::string &out, const std::string &name) { out += '<' + name + '>'; }
void closeElement(std::string &out, const std::string &name) { out += "</" + name + '>'; }

void writeParameters(std::string &out, const Lines &lines)
{
    if (lines.empty())
        return;
    openElement(out, kParameters);
    for (const std::string &line : lines) {
        std::string name, value;
        splitParameter(line, name, value);
        out += '<';
        out += kParameter;
        out += ' ';
        out += kName;
        out += "=\"";
        appendEscaped(out, name, true);
        out += "\" ";
        out += kValue;
        out += "=\"";
        appendEscaped(out, value, true);
        out += "\"/>";
    }
    closeElement(out, kParameters);
}

std::string encodedElementName(const std::string &name)
{
    std::string encoded = EncodeNodeName(name);
    if (!isXmlElementName(encoded))
        throw FormDataError("Недопустимое имя элемента XML: \"" + encoded + "\"");
    return encoded;
}

// Decodes the text of a text node or an attribute value as the parser left
// it (without reference expansion): the five predefined entities and
// character references are expanded, and characters that XML does not allow
// are refused. Gives false with the offset and the problem for text that is
// not well-formed. `references` false (CDATA) takes "&" literally.
bool decodeText(std::string_view raw, bool references, std::string &out, size_t &badAt, std::string &problem)
{
    out.clear();
    out.reserve(raw.size());
    size_t pos = 0;
    auto put = [&](char32_t c) {
        if (c > kControlBase && carriedAsPrivateUse(c - kControlBase))
            out += char(c - kControlBase);
        else
            streaming::appendUtf8(out, c);
    };
    while (pos < raw.size()) {
        if (references && raw[pos] == '&') {
            const size_t semi = raw.find(';', pos);
            const std::string_view ref =
                raw.substr(pos + 1, semi == std::string_view::npos ? std::string_view::npos : semi - pos - 1);
            badAt = pos;
            if (semi == std::string_view::npos || ref.empty() || ref.size() > 32) {
                problem = "символ & без ссылки";
                return false;
            }
            static constexpr std::pair<std::string_view, char> kPredefined[] = {
                {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
            bool known = false;
            for (const auto &[name, c] : kPredefined)
                if (ref == name) {
                    out += c;
                    known = true;
                }
            if (!known && ref[0] == '#') {
                const bool hex = ref.size() > 1 && ref[1] == 'x';
                const std::string_view digits = ref.substr(hex ? 2 : 1);
                uint32_t code = 0;
                bool ok = !digits.empty() && digits.size() <= 8;
                for (char d : digits) {
                    int v = -1;
                    if (d >= '0' && d <= '9')
                        v = d - '0';
                    else if (hex && d >= 'a' && d <= 'f')
                        v = d - 'a' + 10;
                    else if (hex && d >= 'A' && d <= 'F')
                        v = d - 'A' + 10;
                    ok = ok && v >= 0;
                    code = code * (hex ? 16 : 10) + uint32_t(std::max(v, 0));
                }
                // References to control characters are not XML, but files of
                // earlier versions carry them: they are read as the character.
                if (!ok || !(xmlChar(code) || carriedAsPrivateUse(code))) {
                    problem = "неверная ссылка на символ &" + std::string(ref) + ";";
                    return false;
                }
                if (carriedAsPrivateUse(code))
                    out += char(code);
                else
                    put(code);
                known = true;
            }
            if (!known) {
                problem = "ссылка на неизвестную сущность &" + std::string(ref) + ";";
                return false;
            }
            pos = semi + 1;
            continue;
        }
        char32_t c = 0;
        const size_t at = pos;
        if (!streaming::nextUtf8(raw, pos, c)) {
            badAt = at;
            problem = "недопустимая последовательность байтов UTF-8";
            return false;
        }
        if (!xmlChar(c)) {
            badAt = at;
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
            problem = std::string("недопустимый символ ") + code;
            return false;
        }
        put(c);
    }
    return true;
}

std::string decoded(std::string_view raw, bool references = true)
{
    std::string out, problem;
    size_t at = 0;
    decodeText(raw, references, out, at, problem);   // checked by validate()
    return out;
}

// The first child element named "Parameters", read as lines; empty without one.
Lines readParameters(pugi::xml_node element)
{
    Lines lines;
    pugi::xml_node list = element.child(kParameters);
    if (!list)
        return lines;
    for (pugi::xml_node p = list.first_child(); p; p = p.next_sibling()) {
        if (p.type() != pugi::node_element)
            continue;
        lines.push_back(joinParameter(decoded(p.attribute(kName).value()), decoded(p.attribute(kValue).value())));
    }
    return lines;
}

// The text directly inside an element. Whitespace-only text beside child
// elements is layout, not a value (a value of blanks is written with
// character references, which are not blank as written).
std::string directText(pugi::xml_node element)
{
    bool hasElements = false;
    for (pugi::xml_node n = element.first_child(); n; n = n.next_sibling())
        hasElements |= n.type() == pugi::node_element;
    std::string text;
    for (pugi::xml_node n = element.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_pcdata && n.type() != pugi::node_cdata)
            continue;
        std::string_view piece = n.value();
        if (hasElements && n.type() == pugi::node_pcdata && allBlank(piece))
            continue;
        text += decoded(piece, n.type() == pugi::node_pcdata);
    }
    return text;
}

void lineAndColumn(std::string_view bytes, size_t offset, int &line, int &column)
{
    line = 1;
    column = 1;
    offset = std::min(offset, bytes.size());
    for (size_t i = 0; i < offset; ++i) {
        if (bytes[i] == '\n') {
            ++line;
            column = 1;
        } else if ((uint8_t(bytes[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
}

[[noreturn]] void malformed(std::string_view bytes, size_t offset, const std::string &what)
{
    int line = 0, column = 0;
    lineAndColumn(bytes, offset, line, column);
    std::ostringstream msg;
    msg << "Ошибка в файле данных: " << what << " (строка " << line << ", позиция " << column << ")";
    throw FormDataError(msg.str());
}

// What the parser lets through but XML does not allow: anything but blanks
// around the one root element, a declaration that does not open the
// document, undeclared entities, and characters outside XML's set.
void validate(const pugi::xml_document &xml, std::string_view bytes)
{
    int elements = 0;
    bool first = true;
    for (pugi::xml_node n = xml.first_child(); n; n = n.next_sibling(), first = false) {
        const size_t at = size_t(std::max<ptrdiff_t>(n.offset_debug(), 0));
        switch (n.type()) {
        case pugi::node_declaration: {
            // The declaration's name starts two bytes in ("<?"), after a
            // byte-order mark when there is one.
            const bool bom = bytes.substr(0, 3) == "\xEF\xBB\xBF";
            if (!first || at != (bom ? 5u : 2u))
                malformed(bytes, at, "объявление XML не в начале документа");
            break;
        }
        case pugi::node_element:
            if (++elements > 1)
                malformed(bytes, at, "второй корневой элемент <" + std::string(n.name()) + ">");
            break;
        case pugi::node_pcdata:
        case pugi::node_cdata:
            if (n.type() == pugi::node_cdata || !allBlank(n.value()))
                malformed(bytes, at, "текст вне корневого элемента");
            break;
        default:
            break;
        }
    }
    if (elements == 0)
        malformed(bytes, bytes.size(), "нет корневого элемента");

    // Every text and attribute value, walked without recursion.
    std::string scratch, problem;
    size_t badAt = 0;
    pugi::xml_node n = xml.document_element();
    const pugi::xml_node root = n;
    while (n) {
        const size_t at = size_t(std::max<ptrdiff_t>(n.offset_debug(), 0));
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            if (!decodeText(n.value(), n.type() == pugi::node_pcdata, scratch, badAt, problem))
                malformed(bytes, at + badAt, problem);
        } else if (n.type() == pugi::node_element) {
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
                if (!decodeText(a.value(), true, scratch, badAt, problem))
                    malformed(bytes, at, problem + " в атрибуте " + a.name());
        }
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && n != root && !n.next_sibling())
            n = n.parent();
        n = n == root ? pugi::xml_node() : n.next_sibling();
    }
}
} // namespace

std::string EncodeNodeName(std::string_view name)
{
    std::string s(name);
    std::replace(s.begin(), s.end(), ' ', '_');
    return s;
}

std::string DecodeNodeName(std::string_view name)
{
    std::string s(name);
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}

bool isXmlElementName(std::string_view utf8)
{
    if (utf8.empty())
        return false;
    size_t pos = 0;
    bool first = true;
    while (pos < utf8.size()) {
        char32_t c = 0;
        if (!streaming::nextUtf8(utf8, pos, c))
            return false;
        if (first ? !nameStartChar(c) : !nameChar(c))
            return false;
        first = false;
    }
    return true;
}

std::string joinParameter(std::string_view name, std::string_view value)
{
    std::string line(name);
    line += '=';
    line += value;
    return line;
}

void splitParameter(std::string_view line, std::string &name, std::string &value)
{
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        name.assign(line);
        value.clear();
    } else {
        name.assign(line.substr(0, eq));
        value.assign(line.substr(eq + 1));
    }
}

std::string serialize(const DocumentOut &doc)
{
    std::string out = "<?xml version=\"1.0\"?>";
    const bool emptyRoot = doc.params.empty() && doc.forms.empty();
    out += emptyRoot ? std::string("<") + kRoot + "/>" : std::string("<") + kRoot + ">";
    if (emptyRoot)
        return out;
    writeParameters(out, doc.params);
    for (const FormOut &form : doc.forms) {
        const std::string formName = encodedElementName(form.name);
        if (form.params.empty() && form.fields.empty()) {
            out += '<' + formName + "/>";
            continue;
        }
        openElement(out, formName);
        writeParameters(out, form.params);
        for (const FieldOut &field : form.fields) {
            const std::string fieldName = encodedElementName(field.name);
            if (field.value.empty() && field.params.empty()) {
                out += '<' + fieldName + "/>";
                continue;
            }
            openElement(out, fieldName);
            if (!field.params.empty() && allBlank(field.value))
                appendBlankValueAsReferences(out, field.value);
            else
                appendEscaped(out, field.value, false);
            writeParameters(out, field.params);
            closeElement(out, fieldName);
        }
        closeElement(out, formName);
    }
    closeElement(out, kRoot);
    return out;
}

DocumentIn parse(std::string_view bytes, const ParseOptions &options)
{
    if (bytes.size() > options.maxInputBytes)
        throw FormDataError("Файл данных слишком велик");
    pugi::xml_document xml;
    // The parser is asked to expand nothing and to keep what lies outside
    // the root element, so that validate() can hold the text to what XML
    // allows. Whitespace-only text is kept so that a value of blanks
    // survives; the walk below drops it where it is only layout. No DTD is
    // read: a document type declaration is skipped, so a reference to an
    // entity it declares is refused as unknown.
    const unsigned flags = pugi::parse_cdata | pugi::parse_eol | pugi::parse_wconv_attribute | pugi::parse_ws_pcdata |
                           pugi::parse_fragment | pugi::parse_declaration;
    const pugi::xml_parse_result r = xml.load_buffer(bytes.data(), bytes.size(), flags, pugi::encoding_auto);
    if (!r)
        malformed(bytes, size_t(std::max<ptrdiff_t>(r.offset, 0)), r.description());
    validate(xml, bytes);
    pugi::xml_node root = xml.document_element();

    DocumentIn doc;
    doc.params = readParameters(root);
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        FormIn form;
        form.name = DecodeNodeName(child.name());
        form.params = readParameters(child);
        for (pugi::xml_node f = child.first_child(); f; f = f.next_sibling()) {
            if (f.type() != pugi::node_element || std::string_view(f.name()) == kParameters)
                continue;
            form.fields.push_back({DecodeNodeName(f.name()), directText(f), readParameters(f)});
        }
        doc.children.push_back(std::move(form));
    }
    return doc;
}

} // namespace formdata
