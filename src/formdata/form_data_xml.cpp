#include "formdata/form_data_xml.h"

#include "streaming/text_encoding.h"

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>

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

void writeParameters(pugi::xml_node parent, const Lines &lines)
{
    if (lines.empty())
        return;
    pugi::xml_node list = parent.append_child(kParameters);
    for (const std::string &line : lines) {
        std::string name, value;
        splitParameter(line, name, value);
        pugi::xml_node p = list.append_child(kParameter);
        p.append_attribute(kName).set_value(name.c_str());
        p.append_attribute(kValue).set_value(value.c_str());
    }
}

pugi::xml_node appendNamed(pugi::xml_node parent, const std::string &name)
{
    const std::string encoded = EncodeNodeName(name);
    if (!isXmlElementName(encoded))
        throw FormDataError("Недопустимое имя элемента XML: \"" + encoded + "\"");
    return parent.append_child(encoded.c_str());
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
        lines.push_back(joinParameter(p.attribute(kName).value(), p.attribute(kValue).value()));
    }
    return lines;
}

bool allBlank(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// The text directly inside an element. Whitespace-only text beside child
// elements is layout, not a value.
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
        text += piece;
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

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), size); }
};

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
    pugi::xml_document xml;
    pugi::xml_node decl = xml.append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    pugi::xml_node root = xml.append_child(kRoot);
    writeParameters(root, doc.params);
    for (const FormOut &form : doc.forms) {
        pugi::xml_node f = appendNamed(root, form.name);
        writeParameters(f, form.params);
        for (const FieldOut &field : form.fields) {
            pugi::xml_node e = appendNamed(f, field.name);
            if (!field.value.empty())
                e.append_child(pugi::node_pcdata).set_value(field.value.c_str());
            writeParameters(e, field.params);
        }
    }
    StringWriter writer;
    xml.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return std::move(writer.out);
}

DocumentIn parse(std::string_view bytes, const ParseOptions &options)
{
    if (bytes.size() > options.maxInputBytes)
        throw FormDataError("Файл данных слишком велик");
    pugi::xml_document xml;
    // Whitespace-only text is kept so that a value of blanks survives; the
    // walk below drops it where it is only layout. No DTD is read: a
    // document type declaration is skipped, and entity references other
    // than the five predefined ones and character references stay as text.
    const unsigned flags = (pugi::parse_default | pugi::parse_ws_pcdata) & ~pugi::parse_doctype;
    const pugi::xml_parse_result r = xml.load_buffer(bytes.data(), bytes.size(), flags, pugi::encoding_auto);
    if (!r) {
        int line = 0, column = 0;
        lineAndColumn(bytes, size_t(r.offset), line, column);
        std::ostringstream msg;
        msg << "Ошибка в файле данных: " << r.description() << " (строка " << line << ", позиция " << column
            << ")";
        throw FormDataError(msg.str());
    }
    pugi::xml_node root = xml.document_element();
    if (!root)
        throw FormDataError("Ошибка в файле данных: нет корневого элемента");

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
