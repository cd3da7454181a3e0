/*
 * Maps error codes to their literal texts and back through one table, compares and prints Value,
 * and builds the two built-in locales. errorText and parseErrorText both scan kErrors, so the two
 * directions share one list of spellings.
 */
#include "grid/calc/value.h"

#include "grid/calc/convert.h"
#include "grid/calc/text.h"

namespace grid::calc {

namespace {
struct ErrorName {
    ErrorCode code;
    std::string_view text;
};
// Each code appears once, paired with its upper-case spelling.
constexpr ErrorName kErrors[] = {
    {ErrorCode::Null, "#NULL!"}, {ErrorCode::Div0, "#DIV/0!"}, {ErrorCode::Value, "#VALUE!"},
    {ErrorCode::Ref, "#REF!"},   {ErrorCode::Name, "#NAME?"},  {ErrorCode::Num, "#NUM!"},
    {ErrorCode::NA, "#N/A"},
};
} // namespace

std::string_view errorText(ErrorCode code)
{
    for (const auto &e : kErrors) {
        if (e.code == code)
            return e.text;
    }
    // A code missing from the table prints as #VALUE!, the same code a default-constructed Value
    // holds in err_.
    return "#VALUE!";
}

bool parseErrorText(std::string_view t, ErrorCode &code)
{
    for (const auto &e : kErrors) {
        // Letters in any case are accepted, so "#n/a" reads as NA.
        if (text::equalNoCase(e.text, t)) {
            code = e.code;
            return true;
        }
    }
    return false;
}

bool Value::operator==(const Value &o) const
{
    if (type_ != o.type_)
        return false;
    switch (type_) {
    case Type::Empty: return true;
    case Type::Number:
    // Booleans are held as 1 or 0 in num_, so two booleans are compared by the same numeric test
    // as numbers.
    case Type::Bool: return num_ == o.num_;
    case Type::Text: return text_ == o.text_;
    case Type::Error: return err_ == o.err_;
    }
    return false;
}

std::string Value::debugString() const
{
    switch (type_) {
    case Type::Empty: return "<empty>";
    case Type::Number: return formatRoundTrip(num_);
    case Type::Text: return "\"" + text_ + "\"";
    case Type::Bool: return num_ != 0 ? "TRUE" : "FALSE";
    case Type::Error: return std::string(errorText(err_));
    }
    return "?";
}

Locale Locale::russian()
{
    Locale l;
    l.decimal = ",";
    l.thousands = " ";
    l.months = {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь",
                "Июль", "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    // monthsOf holds the genitive forms used after a day number, as in "5 марта"; the plain locale
    // reuses months for it.
    l.monthsOf = {"января", "февраля", "марта", "апреля", "мая", "июня",
                  "июля", "августа", "сентября", "октября", "ноября", "декабря"};
    l.monthsShort = {"янв", "фев", "мар", "апр", "май", "июн",
                     "июл", "авг", "сен", "окт", "ноя", "дек"};
    // Weekday lists start at Sunday, index 0.
    l.days = {"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"};
    l.daysShort = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
    return l;
}

Locale Locale::plain()
{
    Locale l;
    l.decimal = ".";
    l.thousands = ",";
    l.currency = "$";
    l.currencyAfter = false;
    l.months = {"January", "February", "March", "April", "May", "June",
                "July", "August", "September", "October", "November", "December"};
    l.monthsOf = l.months;
    l.monthsShort = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    l.days = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    l.daysShort = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return l;
}

} // namespace grid::calc
