#pragma once
// What the formula engine needs to know about the user's conventions when it
// turns numbers and dates into text (the & operator, CONCATENATE, TEXT): the
// decimal and thousands separators and the month and day names. Formula texts
// themselves never depend on it: they always use "." as the decimal point.

#include <array>
#include <string>

namespace grid::calc {

struct Locale {
    std::string decimal = ",";
    std::string thousands = " ";
    std::string currency = "\xE2\x82\xBD";   // DOLLAR: "1 234,57 ₽"
    bool currencyAfter = true;
    std::array<std::string, 12> months;        // nominative, "Январь"
    std::array<std::string, 12> monthsOf;      // genitive, used after a day: "5 января"
    std::array<std::string, 12> monthsShort;   // "янв"
    std::array<std::string, 7> days;           // from Sunday: "воскресенье"
    std::array<std::string, 7> daysShort;      // "Вс"

    // The users' convention: decimal comma, space between thousands,
    // Russian month and day names.
    static Locale russian();
    // Decimal point, comma between thousands, English names: for files and
    // tests that want the plain form.
    static Locale plain();
};

} // namespace grid::calc
