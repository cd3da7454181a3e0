/*
 * Gives each enumerated grid member a constexpr Enumeration. An Enumeration is a span over a
 * static array of captions and, for a few members, a span over a parallel array of values. valueAt
 * turns a list position into the stored value, and itemOf turns a stored value back into a
 * position. Together they let a panel show the current value and write back the chosen one.
 * enumerationOf maps a MemberId to its Enumeration, with several members sharing one list, and
 * returns null for every other id. A caller must therefore check for null before reading captions.
 */
#pragma once
// The enumerated members of the grid with the Russian caption of each value,
// in the order a list shows them. The designer's property panels take their
// list items from here, so a value and its caption are written once.
// Where the list order is not the value order (the system's choice first,
// the row choice of the button display last), `values` gives each item's
// value; otherwise item i is value i.

#include "grid/core/member_ids.h"

#include <span>

namespace grid::enums {

// Both spans view arrays with static storage in detail, so an Enumeration is a cheap constexpr
// value that owns nothing and never dangles. Where values is given it holds one entry per caption,
// as each pair below does: 12 and 12 for border styles, 5 and 5 for dates, 3 and 3 for times, 4
// and 4 for button drawing.
struct Enumeration {
    std::span<const char *const> captions;   // in list order
    std::span<const int> values = {};         // the value of each caption; empty: its position

    // For a list without values the position is the value, so HAlign.valueAt(2) is 2. With values
    // it is looked up, so TimeFormat.valueAt(0) is 2 and BorderStyle.valueAt(7) is 11.
    constexpr int valueAt(size_t item) const { return values.empty() ? int(item) : values[item]; }
    // The list item of a value, -1 when the value has none.
    constexpr int itemOf(int value) const
    {
        // A linear scan in list order, where the first matching position wins.
        // BorderStyle.itemOf(11) returns 7, and DateFormat.itemOf(99) returns 0.
        for (size_t i = 0; i < captions.size(); ++i)
            if (valueAt(i) == value)
                return int(i);
        // A value no caption carries lands here, such as border code 8 or button drawing value 3.
        // Callers must handle -1 before indexing captions with the result.
        return -1;
    }
};

namespace detail {
// These lists have no value array, so the caption at position i stands for value i. The last
// caption of both alignment lists is value 2, and the member table's default of 0 is the first
// caption.
inline constexpr const char *kHAlign[] = {"По левому краю", "По правому краю", "По центру"};
inline constexpr const char *kVAlign[] = {"По верхнему краю", "По нижнему краю", "По центру"};
// Border line styles as the designer's style combo offers them (codes 7 to
// 10 are not offered: they draw like other codes).
inline constexpr const char *kBorderStyle[] = {
    "Нет линии", "Сплошная",        "Тире",         "Точка",        "Тире точка",        "Тире точка точка",
    "Пусто",     "Тонкая сплошная", "Тонкая тире", "Тонкая точка", "Тонкая тире точка", "Тонкая тире точка точка"};
// Positions 0 to 6 keep their own codes, and positions 7 to 11 carry codes 11 to 15, that is,
// position i + 4.
inline constexpr int kBorderStyleValues[] = {0, 1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15};
inline constexpr const char *kOrientation[] = {"По горизонтали",
                                               "По вертикали (слева направо)",
                                               "Поворот на 90-градусов",
                                               "Поворот на 270-градусов",
                                               "Поворот на 180-градусов",
                                               "По вертикали (cправа налево)"};
// EditCharCase defaults to 1 in the member table, so an untouched cell shows the middle caption.
inline constexpr const char *kCharCase[] = {"Строчные буквы", "Не изменять", "Заглавные буквы"};
// The last, empty item stands for value 4.
inline constexpr const char *kCharSet[] = {"Любые символы", "A–Z, a–z, и пробел",
                                           "A–Z, a–z, 0–9, точка, запятая, пробел, минус", "Цифры, точка, минус",
                                           ""};
// One list serves the number, percent and currency leading-zero members alike; see enumerationOf.
inline constexpr const char *kLeadingZero[] = {"Использовать настройки Windows", "Убрать ведущие нули",
                                               "Отображать ведущие нули"};
// NumberNegFormat, PercentNegFormat and CurrencyNegFormat all default to 0 in the member table,
// which is the first caption of their lists.
inline constexpr const char *kNumberNegFormat[] = {"Использовать настройки Windows", " (1.1) ", " –1.1 ", "– 1.1 ",
                                                   "1.1–", "1.1 –"};
inline constexpr const char *kPercentNegFormat[] = {"Использовать настройки Windows", "(1.1%) ", "–1.1% ", "1.1–% ",
                                                    "1.1%– ", "–1.1 % ", "1.1 %– ", "1.1– % ", "(1.1 %)"};
inline constexpr const char *kCurrencyPosFormat[] = {"Использовать настройки Windows", "$1.1", "1.1$", "$ 1.1 ",
                                                     "1.1 $"};
inline constexpr const char *kCurrencyNegFormat[] = {
    "Использовать настройки Windows", "($1.1)", "–$1.1", "$–1.1", "$1.1–", "(1.1$)", "–1.1$", "1.1-$", "1.1$–",
    "–1.1 $", "–$ 1.1", "1.1 $–", "$ 1.1–", "$ –1.1", "1.1– $", "($ 1.1)", "(1.1 $)"};
inline constexpr const char *kDateFormat[] = {"Использовать настройки Windows", "DDMONYY ", "DDMMYY ", "MMDDYY ",
                                              "YYMMDD "};
// The member table's DateFormat default is 99, which this array puts at position 0, so an
// untouched cell shows the first caption. Codes 0 to 3 follow at positions 1 to 4.
inline constexpr int kDateFormatValues[] = {99, 0, 1, 2, 3};
inline constexpr const char *kYearFormat[] = {"YY", "YYYY"};
inline constexpr const char *kTimeFormat[] = {"Использовать настройки Windows", "12-часовой", "24-часовой"};
// TimeFormat defaults to 2 in the member table, which is position 0 here; codes 0 and 1 sit at
// positions 1 and 2.
inline constexpr int kTimeFormatValues[] = {2, 0, 1};
inline constexpr const char *kAutoSearch[] = {"Отключить", "Один символ (точно)", "Несколько символов",
                                              "Один символ"};
inline constexpr const char *kCheckBoxAlign[] = {"Слева от переключателя", "Справа от переключателя"};
inline constexpr const char *kCheckBoxType[] = {"Два состояния", "Три состояния"};
inline constexpr const char *kOperationMode[] = {"Нормальный",
                                                 "Только просмотр",
                                                 "Редактируемый список",
                                                 "Список с одиночным выбором",
                                                 "Список с множественным выбором",
                                                 "Список с расширенным выбором"};
inline constexpr const char *kHeaderContent[] = {"Ничего не отображать", "Отображать номера", "Отображать буквы"};
inline constexpr const char *kButtonDrawMode[] = {"Всегда", "В текущей ячейке", "В текущем столбце ",
                                                  "В текущей строке"};
// Value 3 has no caption, so itemOf(3) on this list gives -1. The member table default of 0 is
// position 0.
inline constexpr int kButtonDrawModeValues[] = {0, 1, 2, 4};
inline constexpr const char *kTextTips[] = {"Не отображать", "Отображать и выравнивать по указателю",
                                            "Отображать и выравнивать по ячейке",
                                            "Отображать и выравнивать по указателю (в фокусе)",
                                            "Отображать и выравнивать по ячейке (в фокусе)"};
inline constexpr const char *kEnterAction[] = {"Нет",
                                               "Ячейка вверх",
                                               "Ячейка вниз",
                                               "Ячейка влево",
                                               "Ячейка вправо",
                                               "Следующая ячейка",
                                               "Предыдущая ячейка",
                                               "Таже ячейка",
                                               "Следующая строка"};
inline constexpr const char *kSheetTabs[] = {"При необходимости", "Всегда", "Никогда"};
inline constexpr const char *kScrollBars[] = {"Не отображать", "Горизонтальные", "Вертикальные", "Обе"};
inline constexpr const char *kScrollBarTrack[] = {"Отключить", "Для вертикальных", "Для горизонтальных",
                                                  "Для обеих"};
// Print orientation and page order have 3 captions and scale mode has 4. These are the same sizes
// as the {0, 2} and {0, 3} pairs that enumerationRange gives those members in member_ids.cpp.
inline constexpr const char *kPrintOrientation[] = {"По умолчанию", "Портретная", "Альбомная"};
inline constexpr const char *kPageOrder[] = {"Автоматический", "Вниз и вправо", "Вправо и вниз"};
inline constexpr const char *kScaleMode[] = {"Нет", "Автоматический", "Задать в %", "Подобрать"};
} // namespace detail

// cells
inline constexpr Enumeration HAlign{detail::kHAlign};
inline constexpr Enumeration VAlign{detail::kVAlign};
// This list has an explicit value array, but enumerationOf never returns it, so a border panel has
// to name BorderStyle directly.
inline constexpr Enumeration BorderStyle{detail::kBorderStyle, detail::kBorderStyleValues};
inline constexpr Enumeration Orientation{detail::kOrientation};
inline constexpr Enumeration CharCase{detail::kCharCase};
// kCharSet has five captions, so value 4 is position 4, whose caption is empty.
inline constexpr Enumeration CharSet{detail::kCharSet};
inline constexpr Enumeration LeadingZero{detail::kLeadingZero};
inline constexpr Enumeration NumberNegFormat{detail::kNumberNegFormat};
inline constexpr Enumeration PercentNegFormat{detail::kPercentNegFormat};
inline constexpr Enumeration CurrencyPosFormat{detail::kCurrencyPosFormat};
inline constexpr Enumeration CurrencyNegFormat{detail::kCurrencyNegFormat};
inline constexpr Enumeration DateFormat{detail::kDateFormat, detail::kDateFormatValues};
// This list serves DateCentury, which the member table types as Bool with default 1. The caller
// passes it to itemOf as 0 or 1, so the default selects the second caption.
inline constexpr Enumeration YearFormat{detail::kYearFormat};
inline constexpr Enumeration TimeFormat{detail::kTimeFormat, detail::kTimeFormatValues};
inline constexpr Enumeration AutoSearch{detail::kAutoSearch};
inline constexpr Enumeration CheckBoxAlign{detail::kCheckBoxAlign};
inline constexpr Enumeration CheckBoxType{detail::kCheckBoxType};
// sheets
inline constexpr Enumeration OperationMode{detail::kOperationMode};
inline constexpr Enumeration HeaderContent{detail::kHeaderContent};
// workbook
inline constexpr Enumeration ButtonDrawMode{detail::kButtonDrawMode, detail::kButtonDrawModeValues};
inline constexpr Enumeration TextTips{detail::kTextTips};
inline constexpr Enumeration EnterAction{detail::kEnterAction};
inline constexpr Enumeration SheetTabs{detail::kSheetTabs};
inline constexpr Enumeration ScrollBars{detail::kScrollBars};
inline constexpr Enumeration ScrollBarTrack{detail::kScrollBarTrack};
// print settings
inline constexpr Enumeration PrintOrientation{detail::kPrintOrientation};
inline constexpr Enumeration PageOrder{detail::kPageOrder};
inline constexpr Enumeration ScaleMode{detail::kScaleMode};

// The enumeration of a member's values; null for a member that is no
// enumeration. (Border styles have no member: they pass through 473/481.)
constexpr const Enumeration *enumerationOf(MemberId id)
{
    // The result points to one of the namespace-scope objects above. It therefore stays valid for
    // the whole program, and members that share a list get the same address.
    switch (id) {
    case member::HAlign: return &HAlign;
    case member::VAlign: return &VAlign;
    case member::Orientation: return &Orientation;
    case member::EditCharCase: return &CharCase;
    case member::EditCharSet: return &CharSet;
    // The three leading-zero members share one list, so editing LeadingZero's captions changes all
    // three panels.
    case member::NumberLeadingZero:
    case member::PercentLeadingZero:
    case member::CurrencyLeadingZero: return &LeadingZero;
    case member::NumberNegFormat: return &NumberNegFormat;
    case member::PercentNegFormat: return &PercentNegFormat;
    case member::CurrencyPosFormat: return &CurrencyPosFormat;
    case member::CurrencyNegFormat: return &CurrencyNegFormat;
    case member::DateFormat: return &DateFormat;
    case member::DateCentury: return &YearFormat;
    case member::TimeFormat: return &TimeFormat;
    case member::ComboAutoSearch: return &AutoSearch;
    case member::CheckBoxAlign: return &CheckBoxAlign;
    case member::CheckBoxType: return &CheckBoxType;
    case member::OperationMode: return &OperationMode;
    // Column and row headers share HeaderContent. Their table defaults differ (2 for columns, 1
    // for rows), but both index the same captions.
    case member::ColHeaderContent:
    case member::RowHeaderContent: return &HeaderContent;
    case member::ButtonDrawMode: return &ButtonDrawMode;
    case member::TextTips: return &TextTips;
    case member::EnterAction: return &EnterAction;
    case member::SheetTabs: return &SheetTabs;
    case member::ScrollBars: return &ScrollBars;
    case member::ScrollBarTrack: return &ScrollBarTrack;
    case member::PrintOrientation: return &PrintOrientation;
    case member::PrintPageOrder: return &PageOrder;
    case member::PrintScaleMode: return &ScaleMode;
    // Every id without a caption list gets null here, including PrintType, which enumerationRange
    // still bounds.
    default: return nullptr;
    }
}

} // namespace grid::enums
