#pragma once
// The generic property tree of a component text description: an object with
// its name, class, ordered properties and nested objects. The reader builds
// it, the writer prints it and the form model walks it. Every text in the
// tree is UTF-8; binary values are plain bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace streaming {

class Value;
struct Property;

enum class ValueKind : uint8_t {
    Identifier, // enumeration value or reference (anything but True/False)
    Integer,    // 64-bit signed
    Float,      // double, with the suffix it was written with
    String,     // UTF-8
    Boolean,    // True / False
    List,       // ( values )
    Collection, // < item ... end >
    Set,        // [ a, b ]
    Binary,     // { hex }
};

// One bit per kind, so a class description can name the forms a property takes.
using ValueKinds = uint16_t;
constexpr ValueKinds kindBit(ValueKind k) { return ValueKinds(1u << unsigned(k)); }
constexpr ValueKinds kAnyValueKind = 0x1FF;

// The letter after a floating number: C currency (kept rounded to four
// decimals), D date-time (a day count), S single precision (kept rounded to
// float). None is a plain double.
enum class FloatSuffix : uint8_t { None, Currency, Date, Single };

// One item of a collection value: an optional [index] and its properties.
struct CollectionItem {
    std::optional<int64_t> index;
    std::vector<Property> properties;
    int line = 0; // line of the keyword item; 0 for items built in code

    // First property with this path (letter case ignored), or null.
    const Property *find(std::string_view path) const;
};

class Value {
public:
    // An integer 0 by default.
    Value() = default;

    static Value identifier(std::string name);
    static Value integer(int64_t v);
    // Currency values are rounded to four decimals and single values to
    // float precision here, exactly as the reader stores them.
    static Value floating(double v, FloatSuffix suffix = FloatSuffix::None);
    static Value string(std::string utf8);
    static Value boolean(bool v);
    static Value list(std::vector<Value> values);
    static Value collection(std::vector<CollectionItem> items);
    // Set elements are identifiers or decimal integers, as written.
    static Value set(std::vector<std::string> elements);
    static Value binary(std::vector<uint8_t> bytes);

    ValueKind kind() const { return kind_; }
    bool is(ValueKind k) const { return kind_ == k; }

    // Accessors; each throws std::bad_variant_access for another kind
    // (asText serves both identifiers and strings).
    const std::string &asText() const { return std::get<std::string>(data_); }
    int64_t asInteger() const { return std::get<int64_t>(data_); }
    double asFloat() const { return std::get<double>(data_); }
    FloatSuffix floatSuffix() const { return suffix_; }
    bool asBoolean() const { return std::get<bool>(data_); }
    const std::vector<Value> &asList() const { return std::get<std::vector<Value>>(data_); }
    const std::vector<CollectionItem> &asCollection() const
    {
        return std::get<std::vector<CollectionItem>>(data_);
    }
    const std::vector<std::string> &asSet() const
    {
        return std::get<std::vector<std::string>>(data_);
    }
    const std::vector<uint8_t> &asBinary() const
    {
        return std::get<std::vector<uint8_t>>(data_);
    }

    // The lines of a string list property such as Params.Strings: the texts
    // when this is a list of strings only, otherwise nothing.
    std::optional<std::vector<std::string>> stringList() const;

    // Structural equality; line numbers are not compared.
    friend bool operator==(const Value &a, const Value &b);

private:
    ValueKind kind_ = ValueKind::Integer;
    FloatSuffix suffix_ = FloatSuffix::None;
    std::variant<int64_t, double, bool, std::string, std::vector<Value>,
                 std::vector<CollectionItem>, std::vector<std::string>, std::vector<uint8_t>>
        data_; // starts as the integer 0
};

struct Property {
    std::string path; // identifiers joined by ".", e.g. "Params.Strings"
    Value value;
    int line = 0;     // line of the path; 0 for properties built in code
};

enum class ObjectKind : uint8_t { Object, Inherited, Inline };

struct ObjectNode {
    ObjectKind kind = ObjectKind::Object;
    std::string name;      // empty when the text gives the class alone
    std::string className;
    std::optional<int64_t> index;
    std::vector<Property> properties; // in file order
    std::vector<ObjectNode> children; // nested objects, in file order
    int line = 0;

    const Property *find(std::string_view path) const;
    // Appends a property and returns it.
    Property &add(std::string path, Value value);
};

bool operator==(const CollectionItem &a, const CollectionItem &b);
bool operator==(const Property &a, const Property &b);
bool operator==(const ObjectNode &a, const ObjectNode &b);

// ASCII letter case is ignored, as for the format's identifiers.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// True for an identifier of the format: a letter or "_", then letters,
// digits and "_" (ASCII only).
bool isIdentifier(std::string_view s);

// True for identifiers joined by ".".
bool isPropertyPath(std::string_view s);

const char *valueKindName(ValueKind k);

} // namespace streaming
