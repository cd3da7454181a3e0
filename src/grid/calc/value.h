#pragma once
// The values formulas compute with: empty, number, text, boolean and error.
// Dates and times are numbers (day serials, day 0 = 30 December 1899, the
// convention of grid::DateTime).

#include <cstdint>
#include <string>
#include <string_view>

namespace grid::calc {

enum class ErrorCode : uint8_t {
    Null = 1,   // #NULL!
    Div0,       // #DIV/0!
    Value,      // #VALUE!
    Ref,        // #REF!  (also the value of the cells of a circular reference)
    Name,       // #NAME?
    Num,        // #NUM!
    NA,         // #N/A
};

// "#DIV/0!" and the like.
std::string_view errorText(ErrorCode code);
// Recognises an error text, letters in any case. False when it is none.
bool parseErrorText(std::string_view text, ErrorCode &code);

class Value {
public:
    enum class Type : uint8_t { Empty, Number, Text, Bool, Error };

    Value() = default;
    static Value number(double v) { Value r; r.type_ = Type::Number; r.num_ = v; return r; }
    static Value text(std::string v) { Value r; r.type_ = Type::Text; r.text_ = std::move(v); return r; }
    static Value boolean(bool v) { Value r; r.type_ = Type::Bool; r.num_ = v ? 1 : 0; return r; }
    static Value error(ErrorCode e) { Value r; r.type_ = Type::Error; r.err_ = e; return r; }

    Type type() const { return type_; }
    bool isEmpty() const { return type_ == Type::Empty; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isText() const { return type_ == Type::Text; }
    bool isBool() const { return type_ == Type::Bool; }
    bool isError() const { return type_ == Type::Error; }

    double asNumber() const { return num_; }          // Number; Bool gives 1 or 0
    bool asBool() const { return num_ != 0; }          // Bool
    const std::string &asText() const { return text_; }
    ErrorCode asError() const { return err_; }

    // Exact identity (type and content); texts compare case-sensitively.
    bool operator==(const Value &o) const;

    // A readable form for tests and diagnostics: 1.5, "abc", TRUE, #REF!, <empty>.
    std::string debugString() const;

private:
    Type type_ = Type::Empty;
    ErrorCode err_ = ErrorCode::Value;
    double num_ = 0;
    std::string text_;
};

} // namespace grid::calc
