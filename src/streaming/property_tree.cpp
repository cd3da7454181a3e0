/*
 * Implements the property tree's value factories, equality operators and lookups, plus the ASCII
 * identifier and path checks the format relies on. Each Value factory sets the kind tag and stores
 * one payload in the variant, so the kind, not the variant's active type, tells an identifier from
 * a string; floating values are normalised here by their suffix. Lookups on objects and collection
 * items share one linear, case-insensitive search that returns the first match, while the
 * operator== overloads compare paths exactly and leave line numbers out.
 */
#include "streaming/property_tree.h"

#include <cmath>

namespace streaming {

namespace {

// ASCII only; '_' counts as a letter so identifiers may start with it, and no byte of a UTF-8
// sequence ever matches.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Folds only A to Z; every other byte, non-ASCII included, comes back unchanged, so case is
// ignored for ASCII alone.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }

// Scans in stored order, so with paths that differ only in letter case the earliest one wins.
template <class Props>
const Property *findIn(const Props &props, std::string_view path)
{
    for (const Property &p : props)
        if (equalsIgnoreCase(p.path, path))
            return &p;
    return nullptr;
}

} // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    // Differing lengths can never match, since folding keeps each byte one byte.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

bool isIdentifier(std::string_view s)
{
    // The empty string fails here, and so does a leading digit, e.g. "1A".
    if (s.empty() || !isLetter(s[0]))
        return false;
    for (char c : s)
        if (!isLetter(c) && !isDigit(c))
            return false;
    return true;
}

bool isPropertyPath(std::string_view s)
{
    // Each piece between dots must be an identifier: "Font.Name" passes, while "", ".A", "A." and
    // "A..B" fail on an empty piece.
    size_t start = 0;
    while (true) {
        size_t dot = s.find('.', start);
        // When no dot remains, npos as the length takes the rest of the string.
        if (!isIdentifier(s.substr(start, dot == std::string_view::npos ? dot : dot - start)))
            return false;
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

const char *valueKindName(ValueKind k)
{
    switch (k) {
    case ValueKind::Identifier: return "identifier";
    case ValueKind::Integer: return "integer";
    case ValueKind::Float: return "floating number";
    case ValueKind::String: return "string";
    case ValueKind::Boolean: return "boolean";
    case ValueKind::List: return "list";
    case ValueKind::Collection: return "collection";
    case ValueKind::Set: return "set";
    case ValueKind::Binary: return "binary data";
    }
    // Reached only for a value outside the enumerators, since every case returns.
    return "?";
}

Value Value::identifier(std::string name)
{
    Value v;
    v.kind_ = ValueKind::Identifier;
    v.data_ = std::move(name);
    return v;
}

Value Value::integer(int64_t i)
{
    Value v;
    v.kind_ = ValueKind::Integer;
    v.data_ = i;
    return v;
}

// For example 1.23456 with Currency becomes 1.2346, as 12345.6 rounds to 12346; Date and None
// values are stored unchanged.
Value Value::floating(double d, FloatSuffix suffix)
{
    // Rounding is exact (and so stable when repeated) while the scaled value
    // stays well inside the 53-bit mantissa; larger amounts keep their bits.
    if (suffix == FloatSuffix::Currency && std::fabs(d) < 1e11)
        d = std::round(d * 10000.0) / 10000.0;
    else if (suffix == FloatSuffix::Single)
        d = double(float(d));
    Value v;
    v.kind_ = ValueKind::Float;
    v.suffix_ = suffix;
    v.data_ = d;
    return v;
}

Value Value::string(std::string utf8)
{
    Value v;
    v.kind_ = ValueKind::String;
    v.data_ = std::move(utf8);
    return v;
}

Value Value::boolean(bool b)
{
    Value v;
    v.kind_ = ValueKind::Boolean;
    v.data_ = b;
    return v;
}

Value Value::list(std::vector<Value> values)
{
    Value v;
    v.kind_ = ValueKind::List;
    v.data_ = std::move(values);
    return v;
}

Value Value::collection(std::vector<CollectionItem> items)
{
    Value v;
    v.kind_ = ValueKind::Collection;
    v.data_ = std::move(items);
    return v;
}

Value Value::set(std::vector<std::string> elements)
{
    Value v;
    v.kind_ = ValueKind::Set;
    v.data_ = std::move(elements);
    return v;
}

Value Value::binary(std::vector<uint8_t> bytes)
{
    Value v;
    v.kind_ = ValueKind::Binary;
    v.data_ = std::move(bytes);
    return v;
}

std::optional<std::vector<std::string>> Value::stringList() const
{
    // An empty list gives an empty vector rather than nullopt; a single non-string element, even
    // an identifier, makes the whole result nullopt.
    if (kind_ != ValueKind::List)
        return std::nullopt;
    std::vector<std::string> lines;
    for (const Value &v : asList()) {
        if (v.kind_ != ValueKind::String)
            return std::nullopt;
        lines.push_back(v.asText());
    }
    return lines;
}

bool operator==(const Value &a, const Value &b)
{
    // The suffix takes part, so the same number written plain and written with a D suffix are
    // unequal.
    return a.kind_ == b.kind_ && a.suffix_ == b.suffix_ && a.data_ == b.data_;
}

bool operator==(const CollectionItem &a, const CollectionItem &b)
{
    return a.index == b.index && a.properties == b.properties;
}

bool operator==(const Property &a, const Property &b)
{
    // Paths compare case-sensitively here, unlike find, and line is left out.
    return a.path == b.path && a.value == b.value;
}

bool operator==(const ObjectNode &a, const ObjectNode &b)
{
    // Property order and child order both matter, because vectors compare element by element.
    return a.kind == b.kind && a.name == b.name && a.className == b.className
        && a.index == b.index && a.properties == b.properties && a.children == b.children;
}

const Property *CollectionItem::find(std::string_view path) const
{
    return findIn(properties, path);
}

const Property *ObjectNode::find(std::string_view path) const
{
    return findIn(properties, path);
}

Property &ObjectNode::add(std::string path, Value value)
{
    properties.push_back(Property{std::move(path), std::move(value), 0});
    return properties.back();
}

} // namespace streaming
