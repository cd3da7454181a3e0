/*
 * Treats UTF-8 text as a sequence of code points for the formula functions, with decode as the
 * single step every other routine builds on, reading one character at a time and never failing.
 * Case mapping covers ASCII, Latin-1 and basic Cyrillic, and both the case-insensitive comparison
 * and the wildcard matching lower each character before comparing. Wildcard patterns are compiled
 * into literal, one-character and run tokens, split at the runs into segments, and matched segment
 * by segment. A shared budget is decremented by every character comparison.
 */
#include "grid/calc/text.h"

#include "charset/utf8.h"

#include <vector>

namespace grid::calc::text {

char32_t decode(std::string_view s, size_t &i)
{
    // Callers must keep i below s.size(); an ASCII byte is its own character.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t c = 0;
    if ((b0 & 0xE0) == 0xC0) { extra = 1; c = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { extra = 2; c = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { extra = 3; c = b0 & 0x07; }
    else { ++i; return b0; }                        // stray byte: one character
    // The sequence needs bytes i through i + extra, so i + extra must still be a valid index.
    if (i + extra >= s.size()) {                    // truncated sequence
        ++i;
        return b0;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return b0;
        }
        // Each continuation byte adds six payload bits: for D1 8F the lead gives 0x11, then (0x11
        // << 6) | 0x0F gives U+044F.
        c = (c << 6) | (b & 0x3F);
    }
    i += extra + 1;
    return c;
}

size_t length(std::string_view s)
{
    size_t n = 0;
    // Counts decode steps, so "aя", which is three bytes, has length 2.
    for (size_t i = 0; i < s.size(); ++n)
        decode(s, i);
    return n;
}

size_t offsetOf(std::string_view s, size_t index)
{
    size_t i = 0;
    for (size_t n = 0; n < index && i < s.size(); ++n)
        decode(s, i);
    return i;
}

std::string_view slice(std::string_view s, size_t first, size_t count)
{
    const size_t b = offsetOf(s, first);
    // The end is searched in the tail after b, so count is measured from character first, and both
    // ends clamp to the end of the text.
    const size_t e = b + offsetOf(s.substr(b), count);
    return s.substr(b, e - b);
}

char32_t toLower(char32_t c)
{
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0x80) return c;
    // Latin-1 capitals 0xC0 to 0xDE move up by 32, except the multiplication sign 0xD7; Ё at 0x401
    // moves by 80 to ё at 0x451.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;       // Latin-1
    if (c >= 0x410 && c <= 0x42F) return c + 32;                  // А-Я
    if (c >= 0x400 && c <= 0x40F) return c + 80;                  // Ѐ-Џ, Ё
    return c;
}

char32_t toUpper(char32_t c)
{
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0x80) return c;
    // Mirrors toLower, with the division sign 0xF7 left unchanged.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

namespace {
template <typename F>
std::string mapCase(std::string_view s, F f)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t start = i;
        const char32_t c = decode(s, i);
        const char32_t m = f(c);
        if (m == c)
            out.append(s.substr(start, i - start));   // keeps stray bytes as they were
        else
            charset::appendUtf8(out, m);
    }
    return out;
}
} // namespace

std::string lower(std::string_view s) { return mapCase(s, [](char32_t c) { return toLower(c); }); }
std::string upper(std::string_view s) { return mapCase(s, [](char32_t c) { return toUpper(c); }); }

int compareNoCase(std::string_view a, std::string_view b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Lowered code points decide the order, so "abc" sorts before "ABD"; when one text is a
        // prefix of the other, the shorter one sorts first.
        const char32_t ca = toLower(decode(a, i));
        const char32_t cb = toLower(decode(b, j));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool hasWildcards(std::string_view p)
{
    return p.find_first_of("*?~") != std::string_view::npos;
}

namespace {
// A pattern as characters; `any` marks an unescaped * and `one` an unescaped ?.
struct PatChar {
    char32_t c;
    enum Kind : uint8_t { Lit, One, Any } kind;
};

std::vector<PatChar> compile(std::string_view p)
{
    std::vector<PatChar> out;
    for (size_t i = 0; i < p.size();) {
        char32_t c = decode(p, i);
        // A ~ escapes whatever character follows it; a ~ at the very end has nothing to escape and
        // falls through to the literal branch as a tilde.
        if (c == '~' && i < p.size()) {
            c = decode(p, i);
            out.push_back({toLower(c), PatChar::Lit});
        } else if (c == '*') {
            // Adjacent stars collapse into one run token, so "a**b" compiles the same as "a*b".
            if (out.empty() || out.back().kind != PatChar::Any)
                out.push_back({0, PatChar::Any});
        } else if (c == '?') {
            out.push_back({0, PatChar::One});
        } else {
            // Both the literals here and the text in chars are lowered, which is what makes
            // matching case-insensitive.
            out.push_back({toLower(c), PatChar::Lit});
        }
    }
    return out;
}

std::vector<char32_t> chars(std::string_view s)
{
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        out.push_back(toLower(decode(s, i)));
    return out;
}

using Segment = std::pair<size_t, size_t>;   // [begin, end) in the compiled pattern

// The pattern's segments between stars.
std::vector<Segment> segmentsOf(const std::vector<PatChar> &p)
{
    std::vector<Segment> out;
    size_t b = 0;
    // k == p.size() acts as a closing star: "*ab?*c" compiles to run, a, b, one, run, c and yields
    // the segments [1,4) and [5,6); empty stretches between stars yield none.
    for (size_t k = 0; k <= p.size(); ++k) {
        if (k == p.size() || p[k].kind == PatChar::Any) {
            if (k > b)
                out.emplace_back(b, k);
            b = k + 1;
        }
    }
    return out;
}

bool matchesAt(const std::vector<PatChar> &p, const Segment &seg, const std::vector<char32_t> &s, size_t at,
               uint64_t &budget)
{
    if (at + (seg.second - seg.first) > s.size())
        return false;
    for (size_t k = seg.first; k < seg.second; ++k) {
        // Every position compared costs one unit, ? positions included; at zero the segment counts
        // as not matching.
        if (budget == 0)
            return false;
        --budget;
        if (p[k].kind != PatChar::One && p[k].c != s[at + k - seg.first])
            return false;
    }
    return true;
}

// Leftmost place at or after `from` where the segment matches.
size_t findSegment(const std::vector<PatChar> &p, const Segment &seg, const std::vector<char32_t> &s,
                   size_t from, uint64_t &budget)
{
    for (size_t pos = from; pos + (seg.second - seg.first) <= s.size(); ++pos) {
        if (matchesAt(p, seg, s, pos, budget))
            return pos;
        // An exhausted budget ends the scan with npos instead of trying later positions.
        if (budget == 0)
            break;
    }
    return std::string_view::npos;
}

// Matches the segments in order, each at its leftmost place after the
// previous one. Taking each at its leftmost place never loses a match, so
// no backtracking is needed. `anchoredStart`: the first segment must sit
// at `start`; `anchoredEnd`: the last one must end at the end of s.
// Returns the start of the first segment, npos when there is no match.
size_t matchSegments(const std::vector<PatChar> &p, const std::vector<char32_t> &s, size_t start,
                     bool anchoredStart, bool anchoredEnd, uint64_t &budget)
{
    const std::vector<Segment> segs = segmentsOf(p);
    const bool leadingStar = !p.empty() && p.front().kind == PatChar::Any;
    const bool trailingStar = !p.empty() && p.back().kind == PatChar::Any;
    // No segments means an empty pattern or a lone star: the star matches anything, and the empty
    // pattern matches a whole text only when nothing is left after start.
    if (segs.empty())
        return (anchoredEnd && !trailingStar && start != s.size()) ? std::string_view::npos : start;
    size_t first = std::string_view::npos;
    size_t pos = start;
    // Tracing "a*c" against "abc" anchored at both ends: segment a must sit at 0 and matches, so
    // pos becomes 1; segment c is last and must end the text, so it is tried only at 2, which is
    // not before pos, and matches; the result is 0.
    for (size_t k = 0; k < segs.size(); ++k) {
        const size_t len = segs[k].second - segs[k].first;
        size_t at;
        const bool last = k + 1 == segs.size();
        if (last && anchoredEnd && !trailingStar) {
            // The last segment must end the text: its place is fixed.
            if (s.size() < len || s.size() - len < pos)
                return std::string_view::npos;
            at = s.size() - len;
            if (k == 0 && anchoredStart && !leadingStar && at != start)
                return std::string_view::npos;
            if (!matchesAt(p, segs[k], s, at, budget))
                return std::string_view::npos;
        } else if (k == 0 && anchoredStart && !leadingStar) {
            if (!matchesAt(p, segs[k], s, pos, budget))
                return std::string_view::npos;
            at = pos;
        } else {
            at = findSegment(p, segs[k], s, pos, budget);
            if (at == std::string_view::npos)
                return at;
        }
        // With a leading star the match is reported from start, not from where the first segment
        // landed.
        if (k == 0)
            first = leadingStar ? start : at;
        pos = at + len;
    }
    return first;
}
} // namespace

bool wildcardMatch(std::string_view pattern, std::string_view s, uint64_t &budget)
{
    return matchSegments(compile(pattern), chars(s), 0, true, true, budget) != std::string_view::npos;
}

size_t wildcardFind(std::string_view pattern, std::string_view s, size_t from, uint64_t &budget)
{
    const auto cs = chars(s);
    // from may equal the length, where only an empty or star-only pattern can still match.
    if (from > cs.size())
        return std::string_view::npos;
    return matchSegments(compile(pattern), cs, from, false, false, budget);
}

size_t findBytes(std::string_view hay, std::string_view needle, size_t from, uint64_t &budget)
{
    if (from > hay.size())
        return std::string_view::npos;
    // An empty needle is found at from itself, even at the very end of hay.
    if (needle.empty())
        return from;
    for (size_t pos = from; pos + needle.size() <= hay.size(); ++pos) {
        size_t k = 0;
        // Each byte compared uses one unit; if the budget runs out in the middle of a comparison,
        // k stays short and the scan stops after this position.
        while (k < needle.size() && budget > 0) {
            --budget;
            if (hay[pos + k] != needle[k])
                break;
            ++k;
        }
        if (k == needle.size())
            return pos;
        if (budget == 0)
            break;
    }
    return std::string_view::npos;
}

} // namespace grid::calc::text
