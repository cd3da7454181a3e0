#pragma once
// What a component class accepts from a text description: the property paths
// it stores (with the value forms each takes), its collection properties with
// the description of their items, and the properties it accepts and drops.
// The loader of a component asks it about every property, in file order, and
// stops at the first one the class lacks with "Property <name> does not
// exist", as the component streaming system does.
//
//   auto field = std::make_shared<ClassSchema>("TssFormField");
//   field->property("Name", kindBit(ValueKind::String))
//         .property("Column", kindBit(ValueKind::Integer));
//   ClassSchema forms("TSpreadSheetForms");
//   forms.collection("Forms", formItems).ignorePlacementProperties();
//   if (auto err = forms.validate(result.root)) throw ...(err->message);
//
// Paths and names compare without regard to ASCII letter case.

#include "streaming/property_tree.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace streaming {

class ClassSchema;

enum class PropertyUse : uint8_t {
    Unknown, // the class has no such property
    Stored,  // the class reads it
    Ignored, // accepted and dropped
};

struct PropertyRule {
    PropertyUse use = PropertyUse::Unknown;
    ValueKinds kinds = kAnyValueKind;   // value forms a stored property takes
    const ClassSchema *items = nullptr; // item description of a collection property
};

struct SchemaError {
    int line = 0;         // line of the property in the text (0 when built in code)
    std::string path;     // the property path as written
    std::string message;  // "Property <path> does not exist" or "Invalid property value"
};

class ClassSchema {
public:
    explicit ClassSchema(std::string className = {}) : className_(std::move(className)) {}

    const std::string &className() const { return className_; }

    // A property the class stores, taking values of the given forms.
    ClassSchema &property(std::string_view path, ValueKinds kinds = kAnyValueKind);
    // A collection property whose items the given description checks.
    ClassSchema &collection(std::string_view path, std::shared_ptr<const ClassSchema> items);
    // A property accepted and dropped. A path ending in ".*" covers every
    // path below it ("Font.*" takes Font.Name, Font.Style, ...).
    ClassSchema &ignore(std::string_view path);
    // Accepts and drops the placement and appearance properties that every
    // visual control stores (placementProperties()).
    ClassSchema &ignorePlacementProperties();
    // Accepts and drops event bindings: a one-part path "On" + capital
    // letter whose value is an identifier (the handler's name).
    ClassSchema &ignoreEventProperties();

    // What the class does with a path. A stored or collection property
    // declared here wins over an ignored one of the same path.
    PropertyRule rule(std::string_view path) const;

    // Checks one property: unknown, or a value of a form the property does
    // not take. Collection items are not looked into.
    std::optional<SchemaError> check(const Property &p) const;

    // Checks properties in order, descending into the items of collection
    // properties, and returns the first error. Nested objects are not
    // checked: a component ignores what it has no use for.
    std::optional<SchemaError> validate(const std::vector<Property> &props) const;
    std::optional<SchemaError> validate(const ObjectNode &node) const { return validate(node.properties); }

private:
    struct Entry {
        PropertyRule rule;
        std::shared_ptr<const ClassSchema> items; // keeps rule.items alive
    };
    std::string className_;
    std::map<std::string, Entry> entries_; // key: path in lower case
    std::vector<std::string> ignoredPrefixes_; // lower case, each ending in "."
    bool ignoreEvents_ = false;
};

// The properties every visual control stores for its placement and look,
// which a component loaded from a form text may carry: Left, Top, Width,
// Height, Align, Anchors, TabOrder, TabStop, Visible, Enabled, Hint,
// ShowHint, Tag and their like. Entries ending in ".*" cover sub-properties.
const std::vector<std::string_view> &placementProperties();

// "Property <name> does not exist".
std::string unknownPropertyMessage(std::string_view name);

// "Invalid property value".
std::string invalidPropertyValueMessage();

} // namespace streaming
