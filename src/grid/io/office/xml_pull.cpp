/*
 * Implements the pull reader's tokenizer and the entity decoder. next() drives everything: it
 * looks for a byte-order mark once, then loops past blank text at the top level, comments,
 * processing instructions and the document type until it meets text, CDATA or a tag. For a tag it
 * parses the name and its quoted attributes into fixed arrays of views into s_. A stack of open
 * names, bounded by kMaxDepth, checks each end tag, and pendingEnd_ turns a self-closing tag into
 * an End on the following call. On incomplete text, a step that runs off the end returns More
 * before taking that item, so the same call can simply be repeated after extend(); errors are
 * sticky because fail() keeps the first message.
 */
#include "grid/io/office/xml_pull.h"

#include "grid/io/office/office_book.h"

#include <cstring>

namespace grid::office::xml {

namespace {

// Character classes: 1 blank, 2 ends a name (blanks, "/", ">", "=",
// quotes, "<").
struct Classes {
    // Class bits per byte; zero for any byte not listed, so letters, digits and bytes above 127
    // all continue a name.
    uint8_t c[256] = {};
    constexpr Classes()
    {
        // Blanks get 3, both bits, because a blank also ends a name.
        for (unsigned char ch : {' ', '\t', '\n', '\r'})
            c[ch] = 3;
        for (unsigned char ch : {'/', '>', '=', '"', '\'', '<'})
            c[ch] = 2;
    }
};
// Built at compile time by the constexpr constructor, so lookups need no setup at run time.
constexpr Classes kClass;

inline bool isSpace(char c) { return kClass.c[static_cast<unsigned char>(c)] & 1; }
inline bool isNameEnd(char c) { return kClass.c[static_cast<unsigned char>(c)] & 2; }

} // namespace

PullReader::PullReader(std::string_view text, bool complete) : s_(text), complete_(complete) {}

void PullReader::extend(std::string_view text, bool complete)
{
    if (text.size() >= s_.size())
        s_ = text;
    complete_ = complete;
}

Event PullReader::fail(const char *what)
{
    if (error_.empty())
        error_ = std::string(what) + " (байт " + std::to_string(pos_) + ")";
    // Moving to the end leaves nothing to read; later next() calls return Error from the kept
    // message.
    pos_ = s_.size();
    return Event::Error;
}

std::string_view PullReader::raw(std::string_view attrName) const
{
    // Linear scan over at most kMaxAttributes entries; comparing size and first byte first rejects
    // most names cheaply, and with duplicate names the first one wins.
    for (int i = 0; i < attrCount_; ++i)
        if (attrs_[i].name.size() == attrName.size() && attrs_[i].name[0] == attrName[0] &&
            attrs_[i].name == attrName)
            return attrs_[i].raw;
    return {};
}

bool PullReader::has(std::string_view attrName) const
{
    for (int i = 0; i < attrCount_; ++i)
        if (attrs_[i].name.size() == attrName.size() && attrs_[i].name[0] == attrName[0] &&
            attrs_[i].name == attrName)
            return true;
    return false;
}

int PullReader::skipMarkup()
{
    std::string_view rest = s_.substr(pos_);
    const char *close = nullptr;
    size_t skip = 0;
    // A beginning that is still to come in full.
    if (!complete_ && (rest.size() < 4 || (rest.size() < 9 && rest[1] == '!' && rest[2] != '-')))
        return -1;
    if (rest.starts_with("<?")) {
        close = "?>";
        skip = 2;
    } else if (rest.starts_with("<!--")) {
        close = "-->";
        skip = 4;
    } else if (rest.starts_with("<!DOCTYPE") || rest.starts_with("<!doctype")) {
        // An internal subset in brackets may hold ">" characters.
        size_t i = pos_ + 9;
        // Bracket depth; a ">" ends the declaration only outside brackets, so <!DOCTYPE x
        // [<!ENTITY a "b">]> ends at its last ">".
        int brackets = 0;
        for (; i < s_.size(); ++i) {
            if (s_[i] == '[')
                ++brackets;
            else if (s_[i] == ']')
                --brackets;
            else if (s_[i] == '>' && brackets <= 0)
                break;
        }
        // No closing ">" yet: -1, which next() turns into More or an error.
        if (i >= s_.size())
            return -1;
        pos_ = i + 1;
        return 1;
    } else {
        // Some other "<!" form, which next() reports as unclosed markup.
        return 0;
    }
    // Searching from after the opener keeps "<!-->" from closing on its own dashes.
    const size_t end = s_.find(close, pos_ + skip);
    if (end == std::string_view::npos)
        return -1;
    pos_ = end + std::strlen(close);
    return 1;
}

Event PullReader::next()
{
    if (!error_.empty())
        return Event::Error;
    // The End of a self-closing tag: depth_ drops here, while the name and attributes of its Start
    // stay readable.
    if (pendingEnd_) {
        pendingEnd_ = false;
        eventDepth_ = depth_--;
        return Event::End;   // name_ stays that of the Start
    }
    // Attributes belong only to the Start just returned; every other event clears them.
    attrCount_ = 0;
    if (!started_) {
        // A byte-order mark is not part of the document.
        if (s_.size() < 3 && !complete_)
            return Event::More;
        started_ = true;
        if (s_.size() >= 3 && s_.substr(0, 3) == "\xEF\xBB\xBF")
            pos_ = 3;
    }
    for (;;) {
        if (pos_ >= s_.size()) {
            if (!complete_)
                return Event::More;
            // End of complete text: open elements or a missing root are errors; otherwise Done.
            if (depth_ > 0)
                return fail("XML: документ оборван");
            if (!rootSeen_)
                return fail("XML: нет корневого элемента");
            return Event::Done;
        }
        if (s_[pos_] != '<') {
            size_t end = pos_;
            while (end < s_.size() && s_[end] != '<')
                ++end;
            // A text is handed out whole: its end (and any entity in it) may
            // be still to come.
            if (end >= s_.size() && !complete_)
                return Event::More;
            text_ = s_.substr(pos_, end - pos_);
            pos_ = end;
            cdata_ = false;
            // Outside the root only blanks are allowed, and they give no event.
            if (depth_ == 0) {
                for (char c : text_)
                    if (!isSpace(c))
                        return fail("XML: текст вне корневого элемента");
                continue;
            }
            return Event::Text;
        }
        // A lone "<" at the end: whether markup or a tag follows is not known yet.
        if (pos_ + 1 >= s_.size() && !complete_)
            return Event::More;
        if (pos_ + 1 < s_.size() && (s_[pos_ + 1] == '?' || s_[pos_ + 1] == '!')) {
            // Up to 9 bytes are needed to tell "<![CDATA[" from other "<!" markup.
            if (!complete_ && s_.size() - pos_ < 9 && s_[pos_ + 1] == '!')
                return Event::More;
            if (s_.substr(pos_, 9) == "<![CDATA[") {
                const size_t end = s_.find("]]>", pos_ + 9);
                // Unterminated CDATA waits for more only inside an element; at depth 0 CDATA is an
                // error either way.
                if (end == std::string_view::npos && depth_ > 0 && !complete_)
                    return Event::More;
                if (end == std::string_view::npos || depth_ == 0)
                    return fail("XML: ошибка в разделе CDATA");
                // The characters between "<![CDATA[" and "]]>", not entity-decoded, as isCdata()
                // reports.
                text_ = s_.substr(pos_ + 9, end - pos_ - 9);
                pos_ = end + 3;
                cdata_ = true;
                return Event::Text;
            }
            const int skipped = skipMarkup();
            if (skipped < 0 && !complete_)
                return Event::More;
            if (skipped <= 0)
                return fail("XML: незакрытая разметка");
            continue;
        }
        break;
    }
    // A tag.
    size_t i = pos_ + 1;
    const bool closing = i < s_.size() && s_[i] == '/';
    if (closing)
        ++i;
    const size_t nameStart = i;
    while (i < s_.size() && !isNameEnd(s_[i]))
        ++i;
    // The name runs to the end of the text given so far: More when incomplete, otherwise an error.
    if (i >= s_.size())
        return short_("XML: ошибка в теге");
    // Empty name, as in "< a>" or "</>".
    if (i == nameStart)
        return fail("XML: ошибка в теге");
    name_ = s_.substr(nameStart, i - nameStart);
    if (closing) {
        while (i < s_.size() && isSpace(s_[i]))
            ++i;
        if (i >= s_.size())
            return short_("XML: ошибка в закрывающем теге");
        if (s_[i] != '>')
            return fail("XML: ошибка в закрывающем теге");
        // Compared with the innermost open name; the size check comes first because both are views
        // of arbitrary length.
        if (depth_ == 0 || stack_[depth_ - 1].size() != name_.size() ||
            std::memcmp(stack_[depth_ - 1].data(), name_.data(), name_.size()) != 0)
            return fail("XML: закрывающий тег не соответствует открытому");
        pos_ = i + 1;
        eventDepth_ = depth_--;
        return Event::End;
    }
    // Attributes.
    for (;;) {
        const size_t before = i;
        while (i < s_.size() && isSpace(s_[i]))
            ++i;
        if (i >= s_.size())
            return short_("XML: тег не закрыт");
        if (s_[i] == '>' || s_[i] == '/')
            break;
        // No blank was skipped between attributes, as in a="1"b="2".
        if (i == before)
            return fail("XML: между атрибутами нет пробела");
        const size_t an = i;
        while (i < s_.size() && !isNameEnd(s_[i]))
            ++i;
        if (i >= s_.size())
            return short_("XML: у атрибута нет значения");
        if (i == an)
            return fail("XML: ошибка в атрибуте");
        std::string_view attrName = s_.substr(an, i - an);
        while (i < s_.size() && isSpace(s_[i]))
            ++i;
        if (i >= s_.size())
            return short_("XML: у атрибута нет значения");
        if (s_[i] != '=')
            return fail("XML: у атрибута нет значения");
        ++i;
        while (i < s_.size() && isSpace(s_[i]))
            ++i;
        if (i >= s_.size())
            return short_("XML: значение атрибута без кавычек");
        if (s_[i] != '"' && s_[i] != '\'')
            return fail("XML: значение атрибута без кавычек");
        const char q = s_[i++];
        size_t vEnd = i;
        // Stops at the matching quote or at "<"; the other quote kind may appear inside, as in
        // a='say "hi"'.
        while (vEnd < s_.size() && s_[vEnd] != q && s_[vEnd] != '<')
            ++vEnd;
        if (vEnd >= s_.size())
            return short_("XML: значение атрибута не закрыто");
        if (s_[vEnd] == '<')
            return fail("XML: знак < в значении атрибута");
        std::string_view value = s_.substr(i, vEnd - i);
        // Attributes past kMaxAttributes are still parsed and checked, only not stored.
        if (attrCount_ < kMaxAttributes)
            attrs_[attrCount_++] = Attribute{attrName, value};
        i = vEnd + 1;
    }
    bool selfClosing = false;
    if (s_[i] == '/') {
        ++i;
        if (i >= s_.size())
            return short_("XML: ошибка в теге");
        if (s_[i] != '>')
            return fail("XML: ошибка в теге");
        selfClosing = true;
    }
    pos_ = i + 1;
    // A second top-level element is an error, even after the first one has closed.
    if (depth_ == 0 && rootSeen_)
        return fail("XML: второй корневой элемент");
    if (depth_ >= kMaxDepth)
        return fail("XML: слишком глубокая вложенность");
    rootSeen_ = true;
    // The stack holds views into s_, which the end-tag check compares against.
    stack_[depth_++] = name_;
    eventDepth_ = depth_;
    // For a self-closing tag, the next call returns End without reading text, and canSkip() stays
    // false until then.
    pendingEnd_ = selfClosing;
    return Event::Start;
}

void appendDecoded(std::string &out, std::string_view raw, bool attribute)
{
    size_t i = 0;
    while (i < raw.size()) {
        // Copy the plain run at once.
        size_t j = i;
        // Attribute values turn tab and newline into a space; text keeps them.
        while (j < raw.size() && raw[j] != '&' && raw[j] != '\r' && !(attribute && (raw[j] == '\t' || raw[j] == '\n')))
            ++j;
        out.append(raw.data() + i, j - i);
        i = j;
        if (i >= raw.size())
            break;
        const char c = raw[i];
        if (c == '\r') {
            out += attribute ? ' ' : '\n';
            // CR LF counts as one line end: "a\r\nb" gives "a\nb" in text, or "a b" in an
            // attribute.
            i += (i + 1 < raw.size() && raw[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        if (c != '&') {
            out += ' ';
            ++i;
            continue;
        }
        const size_t semi = raw.find(';', i);
        // No ";" within 12 bytes, as in "AT&T": the "&" is copied and scanning resumes right after
        // it.
        if (semi == std::string_view::npos || semi - i > 12) {
            out += '&';
            ++i;
            continue;
        }
        std::string_view ent = raw.substr(i + 1, semi - i - 1);
        uint32_t cp = 0;
        bool ok = true;
        if (ent == "lt")
            cp = '<';
        else if (ent == "gt")
            cp = '>';
        else if (ent == "amp")
            cp = '&';
        else if (ent == "quot")
            cp = '"';
        else if (ent == "apos")
            cp = '\'';
        else if (ent.size() >= 2 && ent[0] == '#') {
            // Only a lower-case "x" marks hex; "&#X41;" is read as decimal, fails on the "X" and
            // stays as written.
            const bool hex = ent[1] == 'x';
            std::string_view digits = ent.substr(hex ? 2 : 1);
            ok = !digits.empty();
            for (char d : digits) {
                int v;
                if (d >= '0' && d <= '9')
                    v = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    v = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    v = d - 'A' + 10;
                else {
                    ok = false;
                    break;
                }
                cp = cp * (hex ? 16 : 10) + uint32_t(v);
                // Checked after each digit, so cp cannot overflow; "&#1114112;" is 0x110000, over
                // the limit, and stays as written.
                if (cp > 0x10FFFF) {
                    ok = false;
                    break;
                }
            }
        } else {
            ok = false;
        }
        if (!ok) {
            out += '&';
            ++i;
            continue;
        }
        // "&#x41;" gives cp 65, handed to appendUtf8, and scanning resumes after the ";".
        appendUtf8(out, cp);
        i = semi + 1;
    }
}

} // namespace grid::office::xml
