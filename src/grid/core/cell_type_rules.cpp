/*
 * Checks and converts what goes into typed cells (dates, times, numbers, masks, lists, check
 * boxes, edit fields), and tells whether a stored value still fits its cell's type. The UTF-8
 * helpers turn text into code points so that masks, length limits and character sets count
 * characters rather than bytes. Each check reads the cell's settings through Workbook::cellSetting
 * and Workbook::cellType for a sheet, column and row. checkTypedText validates text a user typed
 * and returns either the value to store or a message. convertForCell maps a Variant onto a cell's
 * type, and valueFitsType applies the same rules to values already stored.
 */
#include "grid/core/cell_type_rules.h"

#include "grid/core/cell_type_traits.h"
#include "grid/core/workbook.h"

#include <algorithm>
#include <cmath>

namespace grid {

// --- UTF-8 -----------------------------------------------------------------------

std::u32string decodeUtf8(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: below 0x80 is one byte, 110xxxxx two, 1110xxxx
        // three, 11110xxx four, anything else (a stray continuation byte, for one) is invalid. For
        // example, 0xC3 gives 2.
        int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // An invalid lead byte or a sequence cut off by the end of the text becomes U+FFFD. Only
        // one byte is consumed, so the bytes after it are read again as possible lead bytes.
        if (len == 0 || i + size_t(len) > s.size()) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        // These are the payload bits of the lead byte. Each continuation byte then adds six more
        // bits.
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        // A bad continuation byte or a value above 0x10FFFF is handled like a bad lead byte:
        // U+FFFD is emitted and decoding moves on by one byte.
        if (!ok || cp > 0x10FFFF) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        out += cp;
        i += size_t(len);
    }
    return out;
}

std::string encodeUtf8(std::u32string_view s)
{
    std::string out;
    // This reserves one byte per code point, which is enough for ASCII text; longer encodings grow
    // the string.
    out.reserve(s.size());
    for (char32_t cp : s)
        appendUtf8(out, cp);
    return out;
}

bool isLetter(char32_t ch)
{
    // Besides ASCII letters, only the one further code point range below counts as a letter; every
    // other script is refused by masks and character sets.
    return (ch >= U'a' && ch <= U'z') || (ch >= U'A' && ch <= U'Z') || (ch >= 0x400 && ch <= 0x45F);
}

bool isDigit(char32_t ch)
{
    return ch >= U'0' && ch <= U'9';
}

// --- masks -----------------------------------------------------------------------

InputMask parseMask(std::string_view text)
{
    InputMask m;
    const std::u32string u = decodeUtf8(text);
    for (size_t i = 0; i < u.size(); ++i) {
        // The size is checked before each slot is added, so a mask of exactly kMaxMaskLength slots
        // is valid and one more is not. An invalid mask is returned with no positions.
        if (m.positions.size() >= kMaxMaskLength) {
            m.valid = false;
            m.error = "Маска ввода длиннее " + std::to_string(kMaxMaskLength) + " символов";
            m.positions.clear();
            return m;
        }
        MaskSlot slot;
        // '#' takes a digit, '@' a letter and '?' any printable character. A backslash makes the
        // next character a literal, so "\#" matches only '#'. Any other character must match
        // exactly.
        switch (u[i]) {
        case U'#': slot.kind = MaskSlot::Digit; break;
        case U'@': slot.kind = MaskSlot::Letter; break;
        case U'?': slot.kind = MaskSlot::Any; break;
        case U'\\':
            if (i + 1 >= u.size()) {
                m.valid = false;
                m.error = "Маска ввода кончается знаком \\";
                m.positions.clear();
                return m;
            }
            slot.ch = u[++i];
            break;
        default: slot.ch = u[i]; break;
        }
        m.positions.push_back(slot);
    }
    return m;
}

bool maskSlotAccepts(const MaskSlot &slot, char32_t ch)
{
    switch (slot.kind) {
    case MaskSlot::Digit: return isDigit(ch);
    case MaskSlot::Letter: return isLetter(ch);
    // The threshold refuses control characters and 0x7F. Refusing U+FFFD means bytes that failed
    // to decode never fill a slot.
    case MaskSlot::Any: return ch >= 0x20 && ch != 0x7F && ch != U'\uFFFD';
    default: return ch == slot.ch;
    }
}

bool maskAccepts(const InputMask &mask, std::string_view utf8)
{
    if (!mask.valid)
        return false;
    const std::u32string u = decodeUtf8(utf8);
    // Lengths must agree in code points. With mask "##-##", "12-34" passes, but "12-3" fails
    // before any slot is tested.
    if (u.size() != mask.positions.size())
        return false;
    for (size_t i = 0; i < u.size(); ++i)
        if (!maskSlotAccepts(mask.positions[i], u[i]))
            return false;
    return true;
}

std::string maskPlaceholder(const InputMask &mask)
{
    std::u32string u;
    for (const MaskSlot &s : mask.positions)
        u += s.kind == MaskSlot::Literal ? s.ch : U'_';
    return encodeUtf8(u);
}

// --- lists and check boxes ---------------------------------------------------------

std::vector<std::string> comboItems(std::string_view text)
{
    std::vector<std::string> out;
    // An empty text gives no items. Otherwise the text is split at each tab and empty items are
    // kept: "a\t\tb" gives three items and "a\t" gives two.
    if (text.empty())
        return out;
    size_t start = 0;
    while (true) {
        size_t tab = text.find('\t', start);
        out.emplace_back(text.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    return out;
}

int checkBoxState(std::string_view t)
{
    // An empty text counts as state 0, like "0". Any text other than "0", "1" or "2" gives -1.
    if (t == "0" || t.empty())
        return 0;
    if (t == "1")
        return 1;
    if (t == "2")
        return 2;
    return -1;
}

// --- settings ---------------------------------------------------------------------

NumberStyle numberStyleOf(const Workbook &wb, int s, int c, int r)
{
    // Only the fields of the cell's own type are filled from its settings; the others keep
    // NumberStyle's defaults. For example, a Percent cell has no thousand separator.
    auto get = [&](MemberId m) { return wb.cellSetting(s, c, r, m); };
    NumberStyle ns;
    ns.cellType = wb.cellType(s, c, r);
    switch (ns.cellType) {
    case celltype::Number:
        ns.decimals = int(get(member::StyleCode).toInt());
        ns.decimalSep = get(member::NumberDecimalSep).toString();
        ns.thousandSep = get(member::NumberThousandSep).toString();
        ns.showThousandSep = get(member::NumberShowThousandSep).toBool();
        ns.negFormat = int(get(member::NumberNegFormat).toInt());
        ns.leadingZero = int(get(member::NumberLeadingZero).toInt());
        break;
    case celltype::Percent:
        ns.decimals = int(get(member::PercentDecPlaces).toInt());
        ns.decimalSep = get(member::PercentDecimalSep).toString();
        ns.negFormat = int(get(member::PercentNegFormat).toInt());
        ns.leadingZero = int(get(member::PercentLeadingZero).toInt());
        break;
    case celltype::Currency:
        ns.decimals = int(get(member::CurrencyDecPlaces).toInt());
        ns.thousandSep = get(member::CurrencyThousandSep).toString();
        ns.showThousandSep = get(member::CurrencyShowThousandSep).toBool();
        ns.negFormat = int(get(member::CurrencyNegFormat).toInt());
        ns.posFormat = int(get(member::CurrencyPosFormat).toInt());
        ns.currencySymbol = get(member::CurrencySymbol).toString();
        ns.showCurrencySymbol = get(member::CurrencyShowSymbol).toBool();
        ns.leadingZero = int(get(member::CurrencyLeadingZero).toInt());
        break;
    case celltype::Scientific:
        ns.decimals = int(get(member::ScientificDecPlaces).toInt());
        ns.decimalSep = get(member::ScientificDecimalSep).toString();
        break;
    default: break;
    }
    return ns;
}

DateStyle dateStyleOf(const Workbook &wb, int s, int c, int r)
{
    return DateStyle{int(wb.cellSetting(s, c, r, member::DateFormat).toInt()),
                     wb.cellSetting(s, c, r, member::DateCentury).toBool(),
                     int(wb.cellSetting(s, c, r, member::DateSeparator).toInt())};
}

TimeStyle timeStyleOf(const Workbook &wb, int s, int c, int r)
{
    return TimeStyle{int(wb.cellSetting(s, c, r, member::TimeFormat).toInt()),
                     wb.cellSetting(s, c, r, member::TimeShowSeconds).toBool(),
                     int(wb.cellSetting(s, c, r, member::TimeSeparator).toInt())};
}

namespace {

// Spaces, tabs and the two-byte sequence below are removed from both ends, over and over, until
// neither end starts with one.
std::string_view trimmed(std::string_view t)
{
    auto blankFront = [&] {
        if (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
            return size_t(1);
        if (t.substr(0, 2) == "\xC2\xA0")
            return size_t(2);
        return size_t(0);
    };
    auto blankBack = [&] {
        if (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
            return size_t(1);
        if (t.size() >= 2 && t.substr(t.size() - 2) == "\xC2\xA0")
            return size_t(2);
        return size_t(0);
    };
    while (size_t n = blankFront())
        t.remove_prefix(n);
    while (size_t n = blankBack())
        t.remove_suffix(n);
    return t;
}

void eraseAll(std::string &s, std::string_view what)
{
    if (what.empty())
        return;
    // After an erase the search starts again at the same place, so adjacent copies all go: erasing
    // "$" from "$$5" leaves "5".
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p))
        s.erase(p, what.size());
}

bool allAsciiDigits(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

} // namespace

std::optional<double> parseTypedNumber(std::string_view text, const NumberStyle &st, const NumberLocale &loc)
{
    // Empty text and text over 400 bytes after trimming are not numbers.
    std::string t(trimmed(text));
    if (t.empty() || t.size() > 400)
        return std::nullopt;
    bool neg = false;
    // Parentheses mark a negative number, and the inside is trimmed again: "( 12 )" gives -12.
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
        neg = true;
        t = std::string(trimmed(std::string_view(t).substr(1, t.size() - 2)));
    }
    // Signs as the formats show them: the en dash stands for a minus.
    for (size_t p = t.find("\xE2\x80\x93"); p != std::string::npos; p = t.find("\xE2\x80\x93", p))
        t.replace(p, 3, "-");
    // Both the cell's symbol (the locale's when the cell has none) and the locale's own symbol are
    // removed, wherever they stand.
    if (st.cellType == celltype::Currency) {
        eraseAll(t, st.currencySymbol.empty() ? loc.currencySymbol : st.currencySymbol);
        eraseAll(t, loc.currencySymbol);
    }
    if (st.cellType == celltype::Percent)
        eraseAll(t, "%");
    t = std::string(trimmed(t));
    // A minus is taken at either end, once. The second pass catches a second minus: "-5-" and
    // "--5" fail, "(5)-" fails because of the parentheses, and "5-" gives -5.
    for (int k = 0; k < 2 && !t.empty(); ++k) {
        if (t.front() == '-' || t.back() == '-') {
            if (neg)
                return std::nullopt;
            neg = true;
            if (t.front() == '-')
                t.erase(0, 1);
            else
                t.pop_back();
            t = std::string(trimmed(t));
        }
    }
    // A sign still at the front after the minus handling is refused, so "+5" is not a number.
    if (t.empty() || t.front() == '+' || t.front() == '-')
        return std::nullopt;
    // The cell's own separators: a group separator stands before three digits.
    const std::string &gsep = st.thousandSep;
    const std::string &dsep = st.decimalSep;
    // A group separator is dropped only when it is not first and three ASCII digits follow it.
    // With " " as separator, "1 234" becomes "1234", while "12 34" keeps its space for parseNumber
    // to judge. When the separator equals the decimal separator, it is left alone.
    if (!gsep.empty() && gsep != dsep) {
        for (size_t p = t.find(gsep); p != std::string::npos; p = t.find(gsep, p)) {
            std::string_view after = std::string_view(t).substr(p + gsep.size(), 3);
            if (p > 0 && after.size() == 3 && allAsciiDigits(after))
                t.erase(p, gsep.size());
            else
                p += gsep.size();
        }
    }
    // Only the first decimal separator is rewritten to '.'. One equal to the locale's is left for
    // parseNumber, which gets the locale. With "," for the cell and "." for the locale, "3,5"
    // becomes "3.5".
    if (!dsep.empty() && dsep != "." && dsep != loc.decimalSep) {
        size_t p = t.find(dsep);
        if (p != std::string::npos)
            t.replace(p, dsep.size(), ".");
    }
    std::optional<double> v = parseNumber(t, loc);
    if (!v)
        return std::nullopt;
    const double d = neg ? -*v : *v;
    // For Percent cells the typed figure is a percentage, so the stored value is
    // fractionFromPercent of it.
    return st.cellType == celltype::Percent ? fractionFromPercent(d) : d;
}

// --- typed text -------------------------------------------------------------------

namespace {

InputCheck refuse(std::string message)
{
    InputCheck r;
    r.ok = false;
    r.error = std::move(message);
    return r;
}

std::string quoted(std::string_view t)
{
    // Messages show at most 40 code points of the text, then an ellipsis. The cut is made on code
    // points so no UTF-8 sequence is split.
    constexpr size_t kShown = 40;
    std::u32string u = decodeUtf8(t);
    if (u.size() > kShown)
        return "«" + encodeUtf8(u.substr(0, kShown)) + "…»";
    return "«" + std::string(t) + "»";
}

// Earliest and latest of a date (time) cell as day serials (fractions);
// a limit that is not in the stored form limits nothing.
std::pair<std::optional<double>, std::optional<double>> dateLimits(const Workbook &wb, int s, int c, int r)
{
    return {parseStoredDate(wb.cellSetting(s, c, r, member::DateMin).toString()),
            parseStoredDate(wb.cellSetting(s, c, r, member::DateMax).toString())};
}

std::pair<std::optional<double>, std::optional<double>> timeLimits(const Workbook &wb, int s, int c, int r)
{
    return {parseStoredTime(wb.cellSetting(s, c, r, member::TimeMin).toString()),
            parseStoredTime(wb.cellSetting(s, c, r, member::TimeMax).toString())};
}

// A missing bound limits nothing on its side.
bool inLimits(double v, const std::optional<double> &lo, const std::optional<double> &hi)
{
    // Compared at whole seconds so that a time of 23:59:59 meets its limit.
    const double eps = 0.5 / 86400.0;
    return (!lo || v >= *lo - eps) && (!hi || v <= *hi + eps);
}

// These descriptions go with sets 1 to 3 of editCharAllowed; other sets have none.
const char *charSetDescription(int set)
{
    switch (set) {
    case 1: return "буквы и пробел";
    case 2: return "буквы, цифры, точка, запятая, пробел и минус";
    case 3: return "цифры, точка и минус";
    default: return "";
    }
}

} // namespace

bool editCharAllowed(int set, char32_t ch)
{
    // Sets other than 1, 2 and 3 allow every character.
    switch (set) {
    case 1: return isLetter(ch) || ch == U' ';
    case 2: return isLetter(ch) || isDigit(ch) || ch == U'.' || ch == U',' || ch == U' ' || ch == U'-';
    case 3: return isDigit(ch) || ch == U'.' || ch == U'-';
    default: return true;
    }
}

namespace {

// Empty when the text keeps the edit cell's length and character rules.
std::string editTextProblem(const Workbook &wb, int s, int c, int r, std::string_view text)
{
    const int64_t maxLen = wb.cellSetting(s, c, r, member::EditMaxLength).toInt();
    const int charSet = int(wb.cellSetting(s, c, r, member::EditCharSet).toInt());
    // With no positive length limit and no known character set there is nothing to check, so the
    // text is not decoded.
    if (maxLen <= 0 && (charSet < 1 || charSet > 3))
        return {};
    const std::u32string u = decodeUtf8(text);
    // Length is counted in code points: with a limit of 5, "abcdef" (six) is refused.
    if (maxLen > 0 && int64_t(u.size()) > maxLen)
        return "Текст длиннее допустимых " + std::to_string(maxLen) + " символов";
    for (char32_t ch : u)
        if (!editCharAllowed(charSet, ch))
            return "Символ «" + encodeUtf8(std::u32string(1, ch)) + "» здесь недопустим: разрешены " +
                   charSetDescription(charSet);
    return {};
}

std::string limitsText(double lo, double hi, const NumberLocale &loc, bool percent)
{
    // Percent limits are stored as fractions and shown here as percentages.
    if (percent)
        return "от " + formatGeneral(percentFromFraction(lo), loc) + "% до " +
               formatGeneral(percentFromFraction(hi), loc) + "%";
    return "от " + formatGeneral(lo, loc) + " до " + formatGeneral(hi, loc);
}

} // namespace

InputCheck checkTypedText(const Workbook &wb, int s, int c, int r, std::string_view text)
{
    const int type = wb.cellType(s, c, r);
    const NumberLocale &loc = wb.locale();
    // Cell types whose traits allow typed text accept it, and so do check boxes always. Every
    // other type is refused at once.
    if (!cellTypeTraits(type).typedText && type != celltype::CheckBox)
        return refuse("Ячейка этого типа не редактируется");
    InputCheck out;
    // Empty input clears the cell. For a ComboBox, listIndex -1 also says that no item is chosen.
    if (text.empty()) {
        if (type == celltype::ComboBox)
            out.listIndex = -1;
        return out;   // clears the cell
    }
    switch (type) {
    case celltype::Date: {
        const DateStyle ds = dateStyleOf(wb, s, c, r);
        // The text is read in the cell's display format and stored as text in the stored date
        // form.
        std::optional<double> d = parseDisplayDate(text, ds.format);
        if (!d)
            return refuse("Значение " + quoted(text) + " не является датой");
        auto [lo, hi] = dateLimits(wb, s, c, r);
        if (!inLimits(*d, lo, hi))
            return refuse("Дата должна быть в пределах от " + (lo ? formatDate(*lo, ds, loc) : "…") + " до " +
                          (hi ? formatDate(*hi, ds, loc) : "…"));
        out.value = Variant(formatStoredDate(*d));
        return out;
    }
    case celltype::Time: {
        std::optional<double> t = parseDisplayTime(text);
        if (!t)
            return refuse("Значение " + quoted(text) + " не является временем");
        auto [lo, hi] = timeLimits(wb, s, c, r);
        if (!inLimits(*t, lo, hi)) {
            TimeStyle ts = timeStyleOf(wb, s, c, r);
            // The message always shows seconds, whatever the cell's own setting.
            ts.showSeconds = true;
            return refuse("Время должно быть в пределах от " + (lo ? formatTime(*lo, ts, loc) : "…") + " до " +
                          (hi ? formatTime(*hi, ts, loc) : "…"));
        }
        out.value = Variant(formatStoredTime(*t));
        return out;
    }
    case celltype::Currency:
    case celltype::Number:
    case celltype::Percent:
    case celltype::Scientific: {
        std::optional<double> v = parseTypedNumber(text, numberStyleOf(wb, s, c, r), loc);
        if (!v)
            return refuse("Значение " + quoted(text) + " не является числом");
        NumberLimits l = limitsOf(wb, s, c, r, type);
        // Limits compare the parsed value, which for Percent cells is already a fraction.
        if (l.set && (*v < l.lo || *v > l.hi))
            return refuse("Число должно быть в пределах " + limitsText(l.lo, l.hi, loc, type == celltype::Percent));
        out.value = Variant(*v);
        return out;
    }
    case celltype::Mask: {
        const std::string maskText = wb.cellSetting(s, c, r, member::Mask).toString();
        InputMask m = parseMask(maskText);
        // An invalid or empty mask checks nothing, and the text is stored as typed.
        if (m.valid && !m.empty()) {
            // Text equal to the unfilled placeholder counts as empty input, so out carries no
            // value.
            if (text == maskPlaceholder(m))
                return out;   // nothing filled in: empty
            if (!maskAccepts(m, text))
                return refuse("Текст " + quoted(text) + " не соответствует маске ввода " + quoted(maskText));
        }
        out.value = Variant(text);
        return out;
    }
    case celltype::ComboBox: {
        const std::vector<std::string> items = comboItems(wb.cellSetting(s, c, r, member::ComboItems).toString());
        // The first pass looks for an exact match and the second ignores case, so an exact item
        // wins over an earlier one that differs only in case. The stored text is always the item's
        // own spelling.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < items.size(); ++i)
                if (pass == 0 ? items[i] == text : equalsNoCase(items[i], text)) {
                    out.value = Variant(items[i]);
                    // The item index is capped at 32767.
                    out.listIndex = int(std::min<size_t>(i, 32767));
                    return out;
                }
        // A list that is not editable refuses text that is not an item. An editable one takes any
        // text up to EditMaxLength code points, with no item index.
        if (!wb.cellSetting(s, c, r, member::ComboEditable).toBool())
            return refuse("Значения " + quoted(text) + " нет в списке");
        const int64_t maxLen = wb.cellSetting(s, c, r, member::EditMaxLength).toInt();
        if (maxLen > 0 && int64_t(decodeUtf8(text).size()) > maxLen)
            return refuse("Текст длиннее допустимых " + std::to_string(maxLen) + " символов");
        out.value = Variant(text);
        out.listIndex = -1;
        return out;
    }
    case celltype::CheckBox: {
        // "True" and "False" are accepted besides 0, 1 and 2. State 2 needs CheckBoxType 1. The
        // state is stored as its digit.
        int st = text == "True" ? 1 : text == "False" ? 0 : checkBoxState(text);
        const bool three = wb.cellSetting(s, c, r, member::CheckBoxType).toInt() == 1;
        if (st < 0 || (st == 2 && !three))
            return refuse(three ? "Переключатель принимает только значения 0, 1 и 2"
                                : "Переключатель принимает только значения 0 и 1");
        out.value = Variant(std::to_string(st));
        return out;
    }
    case celltype::Edit: {
        const int charCase = int(wb.cellSetting(s, c, r, member::EditCharCase).toInt());
        // Case is converted first (0 lower, 2 upper, anything else unchanged), so the length and
        // character rules apply to the text that is stored.
        std::string t = charCase == 0 ? lowerCase(text) : charCase == 2 ? upperCase(text) : std::string(text);
        std::string problem = editTextProblem(wb, s, c, r, t);
        if (!problem.empty())
            return refuse(problem);
        out.value = Variant(std::move(t));
        return out;
    }
    default:
        // Other typed-text types store the text unchanged.
        out.value = Variant(text);
        return out;
    }
}

// Text results are written into the caller's buf and returned as text values.
CellValue convertForCell(int type, const Variant &v, const NumberLocale &loc, int dateFormat, std::string &buf)
{
    switch (v.type()) {
    case Variant::Type::Null: return {};
    case Variant::Type::Bool:
        // Booleans become "True"/"False" for types whose traits use words, and "1"/"0" otherwise.
        buf = cellTypeTraits(type).wordBooleans ? (v.toBool() ? "True" : "False") : (v.toBool() ? "1" : "0");
        return CellValue::ofText(buf);
    case Variant::Type::Int:
    case Variant::Type::Double: {
        double d = v.toDouble();
        if (type == celltype::Date) {
            buf = formatStoredDate(d);
            // When formatStoredDate gives no text for the serial, the number itself is kept.
            return buf.empty() ? CellValue::ofNumber(d) : CellValue::ofText(buf);
        }
        if (type == celltype::Time) {
            buf = formatStoredTime(d);
            return CellValue::ofText(buf);
        }
        // These types hold text, so a number is stored in its general form.
        if (type == celltype::CheckBox || type == celltype::Button || type == celltype::Picture) {
            buf = formatGeneral(d, loc);
            return CellValue::ofText(buf);
        }
        return CellValue::ofNumber(d);
    }
    case Variant::Type::Date: {
        // A Variant date is stored in the stored date or time form for those types, and as its
        // string form elsewhere; empty text leaves the cell empty.
        double d = v.toDate().serial;
        if (type == celltype::Date)
            buf = formatStoredDate(d);
        else if (type == celltype::Time)
            buf = formatStoredTime(d);
        else
            buf = v.toString();
        return buf.empty() ? CellValue{} : CellValue::ofText(buf);
    }
    default: break;
    }
    // Strings and all other kinds go by their string form, and an empty form clears the cell.
    buf = v.toString();
    if (buf.empty())
        return {};
    // For number-format types, trailing spaces and, for Percent, one trailing '%' are dropped
    // before parsing. "50%" becomes fractionFromPercent(50). Text that does not parse is kept as
    // text.
    if (cellTypeTraits(type).numberFormat) {
        std::string_view t = buf;
        while (!t.empty() && t.back() == ' ')
            t.remove_suffix(1);
        if (type == celltype::Percent && !t.empty() && t.back() == '%')
            t.remove_suffix(1);
        if (auto d = parseNumber(t, loc))
            return CellValue::ofNumber(type == celltype::Percent ? fractionFromPercent(*d) : *d);
        return CellValue::ofText(buf);
    }
    // Date text not already in the stored form is tried in the cell's display format and
    // converted. If that fails, the text is kept as given.
    if (type == celltype::Date && !parseStoredDate(buf)) {
        if (auto d = parseDisplayDate(buf, dateFormat)) {
            buf = formatStoredDate(*d);
            return CellValue::ofText(buf);
        }
    }
    if (type == celltype::Time && !parseStoredTime(buf)) {
        if (auto t = parseDisplayTime(buf)) {
            buf = formatStoredTime(*t);
            return CellValue::ofText(buf);
        }
    }
    return CellValue::ofText(buf);
}

int effectiveHAlign(const Workbook &wb, int s, int c, int r)
{
    const Sheet &sh = wb.sheet(s);
    // The first style with an HAlign setting wins, in the order cell, row, column, sheet; the
    // type's default comes last.
    for (StyleId id : {sh.cellStyle(c, r), sh.rowStyle(r), sh.columnStyle(c), sh.sheetStyle()})
        if (const Variant *v = wb.styles().find(id, member::HAlign))
            return int(v->toInt());
    return cellTypeTraits(wb.cellType(s, c, r)).defaultHAlign;
}

std::string editTextOf(const Workbook &wb, int s, int c, int r)
{
    const CellValue v = wb.value(s, c, r);
    const int type = wb.cellType(s, c, r);
    // Numbers in number-format cells are edited in general form, Percent as a percentage.
    // Everything else is edited as it is displayed.
    if (v.kind == ValueKind::Number && cellTypeTraits(type).numberFormat)
        return formatGeneral(type == celltype::Percent ? percentFromFraction(v.number) : v.number, wb.locale());
    return wb.displayText(s, c, r);
}

bool valueFitsType(const Workbook &wb, int s, int c, int r)
{
    const CellValue v = wb.value(s, c, r);
    // Empty and error values fit every type.
    if (v.kind == ValueKind::Empty || v.kind == ValueKind::Error)
        return true;
    const int type = wb.cellType(s, c, r);
    switch (type) {
    case celltype::Date: {
        std::optional<double> d = v.kind == ValueKind::Number ? std::optional<double>(v.number)
                                  : v.kind == ValueKind::Text  ? parseStoredDate(v.text)
                                                               : std::nullopt;
        int y, m, dd;
        // A date must be a number or stored-form text that dateFromSerial accepts. Limits compare
        // whole days, so 45000.75 is checked as 45000.
        if (!d || !dateFromSerial(*d, y, m, dd))
            return false;
        auto [lo, hi] = dateLimits(wb, s, c, r);
        return inLimits(std::floor(*d), lo, hi);
    }
    case celltype::Time: {
        std::optional<double> t = v.kind == ValueKind::Number ? std::optional<double>(v.number)
                                  : v.kind == ValueKind::Text  ? parseStoredTime(v.text)
                                                               : std::nullopt;
        if (!t || !std::isfinite(*t))
            return false;
        auto [lo, hi] = timeLimits(wb, s, c, r);
        // Only the time of day is compared with the limits: 1.75 is checked as 0.75.
        return inLimits(*t - std::floor(*t), lo, hi);
    }
    case celltype::Currency:
    case celltype::Number:
    case celltype::Percent:
    case celltype::Scientific: {
        double d = 0;
        if (v.kind == ValueKind::Text) {
            // Text in a number cell must parse as if typed, with the cell's own separators and
            // symbols.
            std::optional<double> p = parseTypedNumber(v.text, numberStyleOf(wb, s, c, r), wb.locale());
            if (!p)
                return false;
            d = *p;
        } else {
            d = v.number;
        }
        NumberLimits l = limitsOf(wb, s, c, r, type);
        return !l.set || (d >= l.lo && d <= l.hi);
    }
    case celltype::CheckBox: {
        if (v.kind == ValueKind::Bool)
            return true;
        // A number is formatted in general form and then judged like text.
        std::string t = v.kind == ValueKind::Text ? std::string(v.text) : formatGeneral(v.number, wb.locale());
        int st = checkBoxState(t);
        return st == 0 || st == 1 || (st == 2 && wb.cellSetting(s, c, r, member::CheckBoxType).toInt() == 1);
    }
    case celltype::ComboBox: {
        // An editable list accepts anything. Otherwise the text must equal an item exactly, with
        // case counting, unlike typed input.
        if (wb.cellSetting(s, c, r, member::ComboEditable).toBool())
            return true;
        const std::string t = v.kind == ValueKind::Text ? std::string(v.text) : wb.storedText(s, c, r);
        const std::vector<std::string> items =
            comboItems(wb.cellSetting(s, c, r, member::ComboItems).toString());
        return std::find(items.begin(), items.end(), t) != items.end();
    }
    case celltype::Mask: {
        // Only text is held to the mask. An invalid or empty mask passes any text.
        if (v.kind != ValueKind::Text)
            return true;
        InputMask m = parseMask(wb.cellSetting(s, c, r, member::Mask).toString());
        return !m.valid || m.empty() || maskAccepts(m, v.text);
    }
    case celltype::Edit:
        // Only text is checked, with the same length and character rules as typing, but without
        // the case conversion.
        return v.kind != ValueKind::Text || editTextProblem(wb, s, c, r, v.text).empty();
    default: return true;
    }
}

NumberLimits limitsOf(const Workbook &wb, int s, int c, int r, int type)
{
    MemberId minId = 0, maxId = 0;
    switch (type) {
    case celltype::Number: minId = member::NumberMin, maxId = member::NumberMax; break;
    case celltype::Percent: minId = member::PercentMin, maxId = member::PercentMax; break;
    case celltype::Currency: minId = member::CurrencyMin, maxId = member::CurrencyMax; break;
    case celltype::Scientific: minId = member::ScientificMin, maxId = member::ScientificMax; break;
    default: return {};
    }
    NumberLimits l;
    l.lo = wb.cellSetting(s, c, r, minId).toDouble();
    l.hi = wb.cellSetting(s, c, r, maxId).toDouble();
    // When lo is above hi, say 10 and 5, the limits are off and any number fits.
    l.set = l.lo <= l.hi;   // crossed limits limit nothing
    return l;
}

} // namespace grid
