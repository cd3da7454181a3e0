#include "grid/calc/text.h"

#include <vector>

namespace grid::calc::text {

char32_t decode(std::string_view s, size_t &i)
{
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
        c = (c << 6) | (b & 0x3F);
    }
    i += extra + 1;
    return c;
}

void append(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | ((c >> 18) & 0x07)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

size_t length(std::string_view s)
{
    size_t n = 0;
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
    const size_t e = b + offsetOf(s.substr(b), count);
    return s.substr(b, e - b);
}

char32_t toLower(char32_t c)
{
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0x80) return c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;       // Latin-1
    if (c >= 0x410 && c <= 0x42F) return c + 32;                  // А-Я
    if (c >= 0x400 && c <= 0x40F) return c + 80;                  // Ѐ-Џ, Ё
    return c;
}

char32_t toUpper(char32_t c)
{
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0x80) return c;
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
            append(out, m);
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
        if (c == '~' && i < p.size()) {
            c = decode(p, i);
            out.push_back({toLower(c), PatChar::Lit});
        } else if (c == '*') {
            if (out.empty() || out.back().kind != PatChar::Any)
                out.push_back({0, PatChar::Any});
        } else if (c == '?') {
            out.push_back({0, PatChar::One});
        } else {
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

// Greedy match with one backtrack point per star: O(n * m) at worst, never
// exponential. With `prefixOnly` the pattern must match a prefix of s.
bool match(const std::vector<PatChar> &p, const std::vector<char32_t> &s, size_t start, bool prefixOnly)
{
    size_t pi = 0, si = start;
    size_t starP = SIZE_MAX, starS = 0;
    while (true) {
        if (pi == p.size() && (prefixOnly || si == s.size()))
            return true;
        if (pi < p.size() && p[pi].kind == PatChar::Any) {
            starP = pi++;
            starS = si;
            continue;
        }
        if (si < s.size() && pi < p.size()
            && (p[pi].kind == PatChar::One || p[pi].c == s[si])) {
            ++pi;
            ++si;
            continue;
        }
        if (starP != SIZE_MAX && starS < s.size()) {
            pi = starP + 1;
            si = ++starS;
            continue;
        }
        return false;
    }
}
} // namespace

bool wildcardMatch(std::string_view pattern, std::string_view s)
{
    return match(compile(pattern), chars(s), 0, false);
}

size_t wildcardFind(std::string_view pattern, std::string_view s, size_t from)
{
    // The pattern splits at its stars into segments. The first segment must
    // match where the found part begins, each later one anywhere after the
    // previous; taking every segment at its leftmost place gives the leftmost
    // start, so one pass over the text suffices.
    const auto p = compile(pattern);
    const auto cs = chars(s);
    if (from > cs.size())
        return std::string_view::npos;
    std::vector<std::pair<size_t, size_t>> segments;   // [begin, end) in p
    size_t b = 0;
    bool leadingStar = !p.empty() && p[0].kind == PatChar::Any;
    for (size_t k = 0; k <= p.size(); ++k) {
        if (k == p.size() || p[k].kind == PatChar::Any) {
            if (k > b)
                segments.emplace_back(b, k);
            b = k + 1;
        }
    }
    auto matchesAt = [&](const std::pair<size_t, size_t> &seg, size_t at) {
        if (at + (seg.second - seg.first) > cs.size())
            return false;
        for (size_t k = seg.first; k < seg.second; ++k) {
            if (p[k].kind != PatChar::One && p[k].c != cs[at + k - seg.first])
                return false;
        }
        return true;
    };
    auto findFrom = [&](const std::pair<size_t, size_t> &seg, size_t at) -> size_t {
        for (size_t pos = at; pos + (seg.second - seg.first) <= cs.size(); ++pos) {
            if (matchesAt(seg, pos))
                return pos;
        }
        return std::string_view::npos;
    };
    if (segments.empty())
        return from;
    size_t start = leadingStar ? from : findFrom(segments[0], from);
    if (start == std::string_view::npos)
        return start;
    size_t pos = start;
    for (size_t k = 0; k < segments.size(); ++k) {
        const size_t at = (k == 0 && !leadingStar) ? start : findFrom(segments[k], pos);
        if (at == std::string_view::npos)
            return at;
        pos = at + (segments[k].second - segments[k].first);
    }
    return start;
}

} // namespace grid::calc::text
