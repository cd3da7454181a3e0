/*
 * Implements the case-insensitive ClassSchema lookup: declared paths live in a map keyed by
 * lower-case path, ignored subtrees in a list of lower-case prefixes, and event bindings behind
 * one flag. rule resolves a path by exact entry first, then by prefix, else Unknown. check turns
 * that rule and the value's kind into an error or nothing, and validate repeats check in order
 * while descending into collection items through the item schemas the entries keep alive.
 */
#include "streaming/class_schema.h"

namespace streaming {

namespace {

// Only ASCII A to Z are folded, so other letters compare exactly.
std::string lowerCase(std::string_view s)
{
    std::string r(s);
    for (char &c : r)
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    return r;
}

bool isEventName(std::string_view path)
{
    // Unlike other paths this test is case-sensitive: OnClick matches, while Onclick, On and
    // OnClick.X do not.
    return path.size() > 2 && path[0] == 'O' && path[1] == 'n' && path[2] >= 'A' && path[2] <= 'Z'
        && path.find('.') == std::string_view::npos;
}

} // namespace

const std::vector<std::string_view> &placementProperties()
{
    // Built once on first call and shared by every schema.
    static const std::vector<std::string_view> names = {
        // position and size
        "Left", "Top", "Width", "Height", "ClientWidth", "ClientHeight",
        "ExplicitLeft", "ExplicitTop", "ExplicitWidth", "ExplicitHeight", "DesignSize",
        "Align", "AlignWithMargins", "Anchors", "Constraints.*", "Margins.*", "Padding.*",
        // focus, state and help
        "TabOrder", "TabStop", "Visible", "Enabled", "Tag",
        "Hint", "ShowHint", "ParentShowHint", "CustomHint",
        "HelpContext", "HelpKeyword", "HelpType",
        // pointer, dragging and popup menu
        "Cursor", "DragCursor", "DragKind", "DragMode", "PopupMenu", "Touch.*",
        // look of the control itself
        "Color", "ParentColor", "Font.*", "ParentFont", "Ctl3D", "ParentCtl3D",
        "BiDiMode", "ParentBiDiMode", "DoubleBuffered", "ParentDoubleBuffered",
        "StyleElements", "StyleName",
    };
    return names;
}

std::string unknownPropertyMessage(std::string_view name)
{
    return "Property " + std::string(name) + " does not exist";
}

std::string invalidPropertyValueMessage() { return "Invalid property value"; }

ClassSchema &ClassSchema::property(std::string_view path, ValueKinds kinds)
{
    // Redeclaring a path replaces its rule, turning an ignored entry into a stored one and
    // dropping any earlier item schema.
    Entry &e = entries_[lowerCase(path)];
    e.rule = PropertyRule{PropertyUse::Stored, kinds, nullptr};
    e.items.reset();
    return *this;
}

ClassSchema &ClassSchema::collection(std::string_view path, std::shared_ptr<const ClassSchema> items)
{
    Entry &e = entries_[lowerCase(path)];
    // The raw items pointer in the rule stays valid because the shared_ptr moved into the entry
    // owns the same object.
    e.rule = PropertyRule{PropertyUse::Stored, kindBit(ValueKind::Collection), items.get()};
    e.items = std::move(items);
    return *this;
}

ClassSchema &ClassSchema::ignore(std::string_view path)
{
    // A ".*" path keeps its dot: "Font.*" stores the prefix "font.", so Font.Name matches but Font
    // itself does not.
    if (path.size() > 2 && path.substr(path.size() - 2) == ".*") {
        ignoredPrefixes_.push_back(lowerCase(path.substr(0, path.size() - 1)));
        return *this;
    }
    // A missing entry is created with the Unknown use and then set to Ignored.
    Entry &e = entries_[lowerCase(path)];
    if (e.rule.use != PropertyUse::Stored) // a stored declaration wins
        e.rule = PropertyRule{PropertyUse::Ignored, kAnyValueKind, nullptr};
    return *this;
}

ClassSchema &ClassSchema::ignorePlacementProperties()
{
    for (std::string_view name : placementProperties())
        ignore(name);
    return *this;
}

ClassSchema &ClassSchema::ignoreEventProperties()
{
    ignoreEvents_ = true;
    return *this;
}

PropertyRule ClassSchema::rule(std::string_view path) const
{
    const std::string key = lowerCase(path);
    // Exact entries are consulted before prefixes, so a stored Font.Name wins over an ignored
    // Font.*.
    auto it = entries_.find(key);
    if (it != entries_.end())
        return it->second.rule;
    // The key must be longer than the prefix, so the path "Font." alone stays unknown.
    for (const std::string &prefix : ignoredPrefixes_)
        if (key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0)
            return PropertyRule{PropertyUse::Ignored, kAnyValueKind, nullptr};
    return PropertyRule{};
}

std::optional<SchemaError> ClassSchema::check(const Property &p) const
{
    const PropertyRule r = rule(p.path);
    switch (r.use) {
    case PropertyUse::Unknown:
        // An event name is accepted only with an identifier value; OnClick = 5 is reported as
        // unknown.
        if (ignoreEvents_ && isEventName(p.path) && p.value.is(ValueKind::Identifier))
            return std::nullopt;
        return SchemaError{p.line, p.path, unknownPropertyMessage(p.path)};
    case PropertyUse::Ignored:
        return std::nullopt;
    case PropertyUse::Stored:
        // A property declared binary-only that receives an integer fails this mask test and yields
        // the invalid-value error.
        if (!(r.kinds & kindBit(p.value.kind())))
            return SchemaError{p.line, p.path, invalidPropertyValueMessage()};
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<SchemaError> ClassSchema::validate(const std::vector<Property> &props) const
{
    for (const Property &p : props) {
        if (auto err = check(p))
            return err;
        const PropertyRule r = rule(p.path);
        // Items are checked recursively with the collection's own schema, and the first error at
        // any depth ends the walk.
        if (r.use == PropertyUse::Stored && r.items)
            for (const CollectionItem &item : p.value.asCollection())
                if (auto err = r.items->validate(item.properties))
                    return err;
    }
    return std::nullopt;
}

} // namespace streaming
