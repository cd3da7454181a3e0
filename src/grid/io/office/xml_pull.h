#pragma once
// A small pull reader of XML text for the large parts of an .xlsx package
// (the sheets), which would cost several times their size as a document
// tree. It hands out start tags with their attributes, end tags and text, all
// as views into the text; entities are decoded on request. Comments,
// processing instructions and the document type are skipped, CDATA is text.
// Mismatched or unclosed tags, bad attribute syntax and nesting deeper than
// kMaxDepth are errors.
//
// The text may also arrive in pieces (a part being inflated): the reader is
// given the text so far, marked incomplete, and next() gives More where the
// rest of a tag, a text or a piece of markup is still to come; extend() then
// gives it the longer text (the same characters, more of them), and next()
// goes on from the same place. Complete text reads as it always does.

#include <cstddef>
#include <string>
#include <string_view>

namespace grid::office::xml {

inline constexpr int kMaxDepth = 256;
inline constexpr int kMaxAttributes = 32;   // further attributes of a tag are ignored

struct Attribute {
    std::string_view name, raw;   // raw: the value as written, entities undecoded
};

enum class Event { Start, End, Text, Done, Error, More };

class PullReader {
public:
    explicit PullReader(std::string_view text, bool complete = true);
    // The text read so far and more of it, starting at the same character.
    void extend(std::string_view text, bool complete);
    bool complete() const { return complete_; }
    // Characters read (the position of the next event).
    size_t position() const { return pos_; }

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
    // At the end of the text given so far: More while more is to come, the
    // error otherwise. Nothing was taken from the text.
    Event short_(const char *what) { return complete_ ? fail(what) : Event::More; }
    // <? ?>, <!-- -->, <!DOCTYPE >: 1 when one was skipped, 0 when none
    // starts here, -1 when it does not end in the text given so far.
    int skipMarkup();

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
    bool complete_ = true;
    bool started_ = false;   // the byte-order mark was looked for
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
