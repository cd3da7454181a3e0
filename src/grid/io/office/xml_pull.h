#pragma once
// A small pull reader of XML text for the large parts of an .xlsx package
// (the sheets), which would cost several times their size as a document
// tree. It hands out start tags with their attributes, end tags and text, all
// as views into the text; entities are decoded on request. Comments,
// processing instructions and the document type are skipped, CDATA is text.
// Mismatched or unclosed tags, bad attribute syntax and nesting deeper than
// kMaxDepth are errors.

#include <cstddef>
#include <string>
#include <string_view>

namespace grid::office::xml {

inline constexpr int kMaxDepth = 256;
inline constexpr int kMaxAttributes = 32;   // further attributes of a tag are ignored

struct Attribute {
    std::string_view name, raw;   // raw: the value as written, entities undecoded
};

enum class Event { Start, End, Text, Done, Error };

class PullReader {
public:
    explicit PullReader(std::string_view text);

    // The next event. A self-closing tag gives Start and then End.
    Event next();

    // Of the last Start or End: the element name (with any prefix) and its
    // depth (the root is 1).
    std::string_view name() const { return name_; }
    int depth() const { return eventDepth_; }
    // Of the last Start.
    int attributeCount() const { return attrCount_; }
    const Attribute &attribute(int i) const { return attrs_[i]; }
    // The raw value of the first attribute with that name; empty when none.
    std::string_view raw(std::string_view attrName) const;
    bool has(std::string_view attrName) const;
    // Of the last Text: the characters as written (isCdata: no entities).
    std::string_view text() const { return text_; }
    bool isCdata() const { return cdata_; }

    const std::string &error() const { return error_; }

    // For a caller that reads a common element of simple form itself: the
    // text from the current position (only when canSkip()), and skipping the
    // whole elements it read there, which leaves the nesting as it was.
    bool canSkip() const { return !pendingEnd_ && error_.empty() && depth_ > 0; }
    std::string_view rest() const { return s_.substr(pos_); }
    void skip(size_t n) { pos_ += n; }

private:
    Event fail(const char *what);
    bool skipMarkup();   // <? ?>, <!-- -->, <!DOCTYPE >: true when one was skipped

    std::string_view s_;
    size_t pos_ = 0;
    std::string_view stack_[kMaxDepth];
    int depth_ = 0;
    int eventDepth_ = 0;
    std::string_view name_;
    Attribute attrs_[kMaxAttributes];
    int attrCount_ = 0;
    std::string_view text_;
    bool cdata_ = false;
    bool pendingEnd_ = false;   // a self-closing tag's End is due
    bool rootSeen_ = false;
    std::string error_;
};

// Appends the text with the five predefined entities and character
// references decoded, line ends normalised to "\n" and, for attribute values,
// tabs and line ends turned into spaces. Unknown or bad entities stay as
// written.
void appendDecoded(std::string &out, std::string_view raw, bool attribute);
inline std::string decoded(std::string_view raw, bool attribute = false)
{
    std::string s;
    appendDecoded(s, raw, attribute);
    return s;
}

} // namespace grid::office::xml
