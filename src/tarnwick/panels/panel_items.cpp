/*
 * Holds the captions of the panels' list rows as static string arrays, each listed in the order
 * its row's drop-down shows it. Each array is then published as an ItemList under tarnwick::items
 * with the same name, minus the k. Where list order differs from the grid's values, the note above
 * the array gives the mapping. For example, date value 99 shows as item 0 and "MMDDYY " (item 3)
 * stands for date value 2. Likewise, time value 2 shows as item 0 and "24-часовой" (item 2) stands
 * for value 1.
 */
#include "tarnwick/panels/panel_items.h"

namespace tarnwick::items {

namespace {
// There are six text orientations. Each rotation caption names its angle.
const char *const kOrientation[] = {"По горизонтали", "По вертикали (слева направо)", "Поворот на 90-градусов",
                                    "Поворот на 270-градусов", "Поворот на 180-градусов",
                                    "По вертикали (cправа налево)"};
// There are three case choices, with no note above them, so they are listed in value order.
const char *const kCharCase[] = {"Строчные буквы", "Не изменять", "Заглавные буквы"};
// The last, empty item stands for value 4.
const char *const kCharSet[] = {"Любые символы", "A–Z, a–z, и пробел",
                                "A–Z, a–z, 0–9, точка, запятая, пробел, минус", "Цифры, точка, минус", ""};
// Item 0 defers to the system's settings. The other two either force leading zeros off or on.
const char *const kLeadingZero[] = {"Использовать настройки Windows", "Убрать ведущие нули",
                                    "Отображать ведущие нули"};
// Each caption shows 1.1 written in one negative style. Item 0 defers to the system's settings, so
// the list has six items.
const char *const kNumberNegFormat[] = {"Использовать настройки Windows", " (1.1) ", " –1.1 ", "– 1.1 ", "1.1–",
                                        "1.1 –"};
// The percent styles follow the pattern of the number list above, with nine items in all, the
// first being the system's choice.
const char *const kPercentNegFormat[] = {"Использовать настройки Windows", "(1.1%) ", "–1.1% ", "1.1–% ",
                                         "1.1%– ", "–1.1 % ", "1.1 %– ", "1.1– % ", "(1.1 %)"};
// There are five positive currency styles after the system's choice, each shown with a dollar
// sign.
const char *const kCurrencyPosFormat[] = {"Использовать настройки Windows", "$1.1", "1.1$", "$ 1.1 ", "1.1 $"};
// There are seventeen items: the system's choice, then sixteen negative currency styles. No note
// above, so they are in value order.
const char *const kCurrencyNegFormat[] = {"Использовать настройки Windows", "($1.1)", "–$1.1", "$–1.1", "$1.1–",
                                          "(1.1$)", "–1.1$", "1.1-$", "1.1$–", "–1.1 $", "–$ 1.1", "1.1 $–",
                                          "$ 1.1–", "$ –1.1", "1.1– $", "($ 1.1)", "(1.1 $)"};
// Item 0 stands for the grid's value 99, item v + 1 for value v.
const char *const kDateFormat[] = {"Использовать настройки Windows", "DDMONYY ", "DDMMYY ", "MMDDYY ", "YYMMDD "};
// The year list has two items and no value note. Its row in the cell panel converts through
// conv::YearFormat rather than conv::List.
const char *const kYearFormat[] = {"YY", "YYYY"};
// Item 0 stands for the grid's value 2, item v + 1 for value v.
const char *const kTimeFormat[] = {"Использовать настройки Windows", "12-часовой", "24-часовой"};
// There are four auto-search modes for combo box cells.
const char *const kAutoSearch[] = {"Отключить", "Один символ (точно)", "Несколько символов", "Один символ"};
const char *const kCheckBoxAlign[] = {"Слева от переключателя", "Справа от переключателя"};
const char *const kCheckBoxType[] = {"Два состояния", "Три состояния"};
// The six sheet operation modes run from normal editing to the list-selection modes.
const char *const kOperationMode[] = {"Нормальный",
                                      "Только просмотр",
                                      "Редактируемый список",
                                      "Список с одиночным выбором",
                                      "Список с множественным выбором",
                                      "Список с расширенным выбором"};
// These choose what row and column headers show: nothing, numbers or letters.
const char *const kHeaderContent[] = {"Ничего не отображать", "Отображать номера", "Отображать буквы"};
// Items 0..3 stand for the grid's values 0, 1, 2 and 4.
const char *const kButtonDrawMode[] = {"Всегда", "В текущей ячейке", "В текущем столбце ", "В текущей строке"};
// The list just above maps item 3 to value 4, so no caption stands for value 3. This list has five
// tip modes, the two in-focus ones last.
const char *const kTextTips[] = {"Не отображать", "Отображать и выравнивать по указателю",
                                 "Отображать и выравнивать по ячейке",
                                 "Отображать и выравнивать по указателю (в фокусе)",
                                 "Отображать и выравнивать по ячейке (в фокусе)"};
// There are nine Enter actions: none, four directions, next and previous cell, the same cell and
// the next row.
const char *const kEnterAction[] = {"Нет",          "Ячейка вверх",      "Ячейка вниз",
                                    "Ячейка влево", "Ячейка вправо",     "Следующая ячейка",
                                    "Предыдущая ячейка", "Таже ячейка", "Следующая строка"};
// These are three visibility choices for the sheet tabs.
const char *const kSheetTabs[] = {"При необходимости", "Всегда", "Никогда"};
// These are four scroll bar choices: none, horizontal, vertical or both.
const char *const kScrollBars[] = {"Не отображать", "Горизонтальные", "Вертикальные", "Обе"};
// Immediate scrolling can be off, or on for vertical bars, horizontal bars or both.
const char *const kScrollBarTrack[] = {"Отключить", "Для вертикальных", "Для горизонтальных", "Для обеих"};
// The print lists have no value notes, so each follows the grid's value order.
const char *const kPrintOrientation[] = {"По умолчанию", "Портретная", "Альбомная"};
const char *const kPageOrder[] = {"Автоматический", "Вниз и вправо", "Вправо и вниз"};
const char *const kScaleMode[] = {"Нет", "Автоматический", "Задать в %", "Подобрать"};
} // namespace

// Each exported list is built from the array above whose name it shares after the k. The order of
// these definitions does not matter.
const ItemList Orientation = kOrientation;
const ItemList CharCase = kCharCase;
const ItemList CharSet = kCharSet;
const ItemList LeadingZero = kLeadingZero;
const ItemList NumberNegFormat = kNumberNegFormat;
const ItemList PercentNegFormat = kPercentNegFormat;
const ItemList CurrencyPosFormat = kCurrencyPosFormat;
const ItemList CurrencyNegFormat = kCurrencyNegFormat;
const ItemList DateFormat = kDateFormat;
const ItemList YearFormat = kYearFormat;
const ItemList TimeFormat = kTimeFormat;
const ItemList AutoSearch = kAutoSearch;
const ItemList CheckBoxAlign = kCheckBoxAlign;
const ItemList CheckBoxType = kCheckBoxType;
const ItemList OperationMode = kOperationMode;
const ItemList HeaderContent = kHeaderContent;
const ItemList ButtonDrawMode = kButtonDrawMode;
const ItemList TextTips = kTextTips;
const ItemList EnterAction = kEnterAction;
const ItemList SheetTabs = kSheetTabs;
const ItemList ScrollBars = kScrollBars;
const ItemList ScrollBarTrack = kScrollBarTrack;
const ItemList PrintOrientation = kPrintOrientation;
const ItemList PageOrder = kPageOrder;
const ItemList ScaleMode = kScaleMode;

} // namespace tarnwick::items
