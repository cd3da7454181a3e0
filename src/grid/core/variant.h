#pragma once
// The small variant that passes through the grid's dispatch interface: every
// property read or write and every method call carries its values in it.
// Strings are UTF-8. By-reference arguments are plain elements of the
// argument span that the callee overwrites.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace grid {

// A font as the dispatch interface hands it over in one piece.
struct FontSpec {
    std::string name = "Arial";
    double size = 10.0;          // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    uint32_t color = 0;          // 0x00BBGGRR
    bool operator==(const FontSpec &) const = default;
};

// A picture: the bytes of an encoded image file (PNG, JPEG, BMP, ...). The
// engine stores and moves them; decoding belongs to the widget.
struct Picture {
    std::vector<uint8_t> bytes;
    bool operator==(const Picture &) const = default;
    bool empty() const { return bytes.empty(); }
};

// A date-time as a day count with fraction: day 0 is 30 December 1899, the
// convention office files use.
struct DateTime {
    double serial = 0.0;
    bool operator==(const DateTime &) const = default;
};

class Variant {
public:
    enum class Type { Null, Bool, Int, Double, String, Date, Font, Picture };

    Variant() = default;
    Variant(bool v) : v_(v) {}
    Variant(int v) : v_(int64_t(v)) {}
    Variant(long v) : v_(int64_t(v)) {}
    Variant(long long v) : v_(int64_t(v)) {}
    Variant(unsigned v) : v_(int64_t(v)) {}
    Variant(double v) : v_(v) {}
    Variant(const char *v) : v_(std::string(v)) {}
    Variant(std::string v) : v_(std::move(v)) {}
    Variant(std::string_view v) : v_(std::string(v)) {}
    Variant(DateTime v) : v_(v) {}
    Variant(FontSpec v) : v_(std::make_shared<FontSpec>(std::move(v))) {}
    Variant(Picture v) : v_(std::make_shared<Picture>(std::move(v))) {}

    Type type() const { return Type(v_.index()); }
    bool isNull() const { return type() == Type::Null; }

    // Conversions follow the usual automation rules: numbers and booleans
    // convert freely, strings convert when they hold a number ("1,5" and "1.5"
    // both read as 1.5), null reads as 0 / false / "".
    bool toBool() const;
    int64_t toInt() const;       // rounds doubles half away from zero
    double toDouble() const;
    std::string toString() const;
    DateTime toDate() const;
    FontSpec toFont() const;     // default font when not a font
    Picture toPicture() const;   // empty when not a picture

    // True when the value converts to a number without loss of meaning
    // (booleans, numbers, numeric strings).
    bool isNumeric() const;

    bool operator==(const Variant &o) const;

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, DateTime,
                 std::shared_ptr<const FontSpec>, std::shared_ptr<const Picture>> v_;
};

using VariantList = std::vector<Variant>;

} // namespace grid
