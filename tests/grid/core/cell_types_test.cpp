// Cell types: what a person typing into a cell gets (stored value and
// displayed text by type and settings), what is refused and with which
// message, and values written by programs that the type cannot hold.

#include "grid/core/cell_type_rules.h"
#include "grid/core/grid_control.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace grid {
namespace {

// Expected displays of numbers with thousands groups splice these bytes in as the group separator,
// so the strings compare byte for byte.
const std::string kNbsp = "\xC2\xA0";

using Settings = std::vector<std::pair<MemberId, Variant>>;

// Sets the type of A1 on sheet 0 first, then each setting in order. A second call on the same
// workbook (the ComboBox step below) only adds settings; earlier ones stay.
void apply(Workbook &wb, int type, const Settings &settings)
{
    wb.setCellSetting(0, Rect::cell(0, 0), member::CellType, Variant(type));
    for (const auto &[m, v] : settings)
        wb.setCellSetting(0, Rect::cell(0, 0), m, v);
}

// The stored forms seen here: dates are MMDDYYYY ("31.12.2024" gives "12312024"), times are
// HHMMSS, and numbers use a decimal comma with no groups whatever separators were typed ("1,234.5"
// with own separators gives "1234,5").
TEST(CellTypes, TypedTextGivesStoredValueAndDisplay)
{
    struct Case {
        const char *name;
        int type;
        Settings settings;
        std::string typed, stored, shown;
    };
    const std::vector<Case> cases = {
        {"date, system format", celltype::Date, {}, "31.12.2024", "12312024", "31.12.2024"},
        {"date, two-digit year typed", celltype::Date, {}, "1.3.24", "03012024", "01.03.2024"},
        {"date, digits only", celltype::Date, {}, "01032024", "03012024", "01.03.2024"},
        {"date DDMONYY, own separator", celltype::Date,
         {{member::DateFormat, 0}, {member::DateCentury, false}, {member::DateSeparator, int('-')}},
         "5 марта 2024", "03052024", "05-мар-24"},
        {"date MMDDYY", celltype::Date, {{member::DateFormat, 2}}, "03/01/2024", "03012024", "03.01.2024"},
        {"date YYMMDD", celltype::Date, {{member::DateFormat, 3}, {member::DateCentury, false}}, "240301",
         "03012024", "24.03.01"},
        {"time, system format", celltype::Time, {}, "7:30:05", "073005", "07:30:05"},
        {"time, 12-hour without seconds", celltype::Time,
         {{member::TimeFormat, 0}, {member::TimeShowSeconds, false}}, "7:30 pm", "193000", "07:30 PM"},
        {"time, own separator", celltype::Time, {{member::TimeSeparator, int('.')}}, "23.59.59", "235959",
         "23.59.59"},
        {"edit, upper case", celltype::Edit, {{member::EditCharCase, 2}}, "привет, world", "ПРИВЕТ, WORLD",
         "ПРИВЕТ, WORLD"},
        {"edit, lower case", celltype::Edit, {{member::EditCharCase, 0}}, "ЁЖ Ok", "ёж ok", "ёж ok"},
        {"edit keeps leading zeros", celltype::Edit, {}, "007", "007", "007"},
        {"mask", celltype::Mask, {{member::Mask, "(###) ###-##-##"}}, "(495) 123-45-67", "(495) 123-45-67",
         "(495) 123-45-67"},
        {"mask with letters", celltype::Mask, {{member::Mask, "@@-##"}}, "Ав-12", "Ав-12", "Ав-12"},
        {"number with groups", celltype::Number, {{member::NumberShowThousandSep, true}}, "1234,5", "1234,5",
         "1" + kNbsp + "234,50"},
        {"number, negative in brackets", celltype::Number, {{member::NumberNegFormat, 1}}, "(5,00)", "-5",
         "(5,00)"},
        {"number, trailing minus typed", celltype::Number, {{member::StyleCode, 0}}, "7-", "-7", "-7"},
        {"number, own separators", celltype::Number,
         {{member::NumberDecimalSep, "."}, {member::NumberThousandSep, ","}, {member::NumberShowThousandSep, true}},
         "1,234.5", "1234,5", "1,234.50"},
        {"number, no leading zero", celltype::Number, {{member::NumberLeadingZero, 1}}, "0.25", "0,25", ",25"},
        {"currency, as displayed", celltype::Currency, {}, "1 234,50 ₽", "1234,5", "1" + kNbsp + "234,50 ₽"},
        {"currency, own symbol before", celltype::Currency,
         {{member::CurrencySymbol, "$"}, {member::CurrencyPosFormat, 1}, {member::CurrencyNegFormat, 2}}, "-$3",
         "-3", "-$3,00"},
        {"percent", celltype::Percent, {}, "12,5%", "12,5", "12,50%"},
        {"percent, negative format", celltype::Percent, {{member::PercentNegFormat, 1}}, "-3", "-3", "(3,00%)"},
        {"scientific", celltype::Scientific, {}, "12345", "12345", "1,23E+04"},
        {"list, exact entry", celltype::ComboBox, {{member::ComboItems, "да\tнет"}}, "нет", "нет", "нет"},
        {"list, entry in other case", celltype::ComboBox, {{member::ComboItems, "да\tнет"}}, "НЕТ", "нет", "нет"},
        {"list, editable takes free text", celltype::ComboBox,
         {{member::ComboItems, "да\tнет"}, {member::ComboEditable, true}}, "может быть", "может быть",
         "может быть"},
        {"check box", celltype::CheckBox, {}, "1", "1", "1"},
        {"check box, word", celltype::CheckBox, {}, "True", "1", "1"},
        {"check box, third state", celltype::CheckBox, {{member::CheckBoxType, 1}}, "2", "2", "2"},
    };
    // Each case starts from a fresh Workbook, so no type or setting leaks between cases.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Workbook wb;
        apply(wb, k.type, k.settings);
        std::string err;
        ASSERT_TRUE(wb.typeText(0, 0, 0, k.typed, &err)) << err;
        EXPECT_EQ(wb.storedText(0, 0, 0), k.stored);
        EXPECT_EQ(wb.displayText(0, 0, 0), k.shown);
        EXPECT_TRUE(valueFitsType(wb, 0, 0, 0));
        // What the cell shows reads back, and what an editor starts with
        // gives the same value again.
        EXPECT_TRUE(checkTypedText(wb, 0, 0, 0, k.shown).ok);
        // Round trip: the displayed text must be accepted as input, and retyping editTextOf must
        // give the same stored value again.
        ASSERT_TRUE(wb.typeText(0, 0, 0, editTextOf(wb, 0, 0, 0), &err)) << err;
        EXPECT_EQ(wb.storedText(0, 0, 0), k.stored);
    }
}

// Refused cases. The message is matched as a substring. With only DateMax set, the range message
// still names 01.01.1900 as the lower limit.
TEST(CellTypes, RefusedInputKeepsTheCellAndSaysWhy)
{
    struct Case {
        const char *name;
        int type;
        Settings settings;
        std::string typed, message;
    };
    const std::vector<Case> cases = {
        {"no such day", celltype::Date, {}, "31.02.2024", "Значение «31.02.2024» не является датой"},
        {"date, words", celltype::Date, {}, "завтра", "не является датой"},
        {"date after the latest", celltype::Date, {{member::DateMax, "12312024"}}, "01.01.2025",
         "Дата должна быть в пределах от 01.01.1900 до 31.12.2024"},
        {"date before the earliest", celltype::Date, {{member::DateMin, "01012020"}}, "31.12.2019", "в пределах"},
        {"no such hour", celltype::Time, {}, "25:00", "не является временем"},
        {"time outside limits", celltype::Time, {{member::TimeMin, "090000"}, {member::TimeMax, "180000"}}, "8:59",
         "Время должно быть в пределах от 09:00:00 до 18:00:00"},
        {"number, letters", celltype::Number, {}, "12abc", "Значение «12abc» не является числом"},
        {"number, two minus signs", celltype::Number, {}, "-5-", "не является числом"},
        {"number above the maximum", celltype::Number, {{member::NumberMin, 0.0}, {member::NumberMax, 100.0}},
         "150", "Число должно быть в пределах от 0 до 100"},
        {"currency below the minimum", celltype::Currency, {{member::CurrencyMin, 0.0}}, "-1", "в пределах"},
        {"percent, text", celltype::Percent, {}, "много", "не является числом"},
        {"edit, too long", celltype::Edit, {{member::EditMaxLength, 3}}, "абвг",
         "Текст длиннее допустимых 3 символов"},
        {"edit, digits only", celltype::Edit, {{member::EditCharSet, 3}}, "12a",
         "Символ «a» здесь недопустим: разрешены цифры, точка и минус"},
        {"edit, letters only", celltype::Edit, {{member::EditCharSet, 1}}, "Иван 2", "«2»"},
        {"mask, short", celltype::Mask, {{member::Mask, "##-##"}}, "1-234", "не соответствует маске ввода «##-##»"},
        {"mask, letter for digit", celltype::Mask, {{member::Mask, "##"}}, "1б", "маске"},
        {"list, not an entry", celltype::ComboBox, {{member::ComboItems, "да\tнет"}}, "может",
         "Значения «может» нет в списке"},
        {"list, editable but too long", celltype::ComboBox,
         {{member::ComboItems, "да"}, {member::ComboEditable, true}, {member::EditMaxLength, 2}}, "может",
         "длиннее"},
        {"check box, word", celltype::CheckBox, {}, "да", "только значения 0 и 1"},
        {"check box, third state of a two-state box", celltype::CheckBox, {}, "2", "0 и 1"},
        {"static text", celltype::StaticText, {}, "x", "не редактируется"},
        {"button", celltype::Button, {}, "x", "не редактируется"},
        {"picture", celltype::Picture, {}, "=1+1", "не редактируется"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Workbook wb;
        // The cell holds "прежнее" before its type is set, so the check below is that a refusal
        // leaves the earlier content as it was.
        wb.setValue(0, 0, 0, CellValue::ofText("прежнее"));
        apply(wb, k.type, k.settings);
        const std::string before = wb.storedText(0, 0, 0);
        std::string err;
        EXPECT_FALSE(wb.typeText(0, 0, 0, k.typed, &err));
        EXPECT_NE(err.find(k.message), std::string::npos) << err;
        EXPECT_EQ(wb.storedText(0, 0, 0), before);
    }
}

// For the mask "##.##", typing its placeholder "__.__" clears the cell. The list part reuses the
// same cell, whose Mask setting is still there: typing "б" chooses index 1, and empty text resets
// the choice to -1 and empties the value.
TEST(CellTypes, EmptyTextClearsAndMaskPlaceholderCountsAsEmpty)
{
    Workbook wb;
    apply(wb, celltype::Mask, {{member::Mask, "##.##"}});
    ASSERT_TRUE(wb.typeText(0, 0, 0, "12.34"));
    ASSERT_TRUE(wb.typeText(0, 0, 0, "__.__"));
    EXPECT_TRUE(wb.value(0, 0, 0).isEmpty());

    apply(wb, celltype::ComboBox, {{member::ComboItems, "а\tб"}});
    ASSERT_TRUE(wb.typeText(0, 0, 0, "б"));
    EXPECT_EQ(wb.cellExtra(0, 0, 0, member::ListIndex).toInt(), 1);
    ASSERT_TRUE(wb.typeText(0, 0, 0, ""));
    EXPECT_EQ(wb.cellExtra(0, 0, 0, member::ListIndex).toInt(), -1);
    EXPECT_TRUE(wb.value(0, 0, 0).isEmpty());
}

// Values that programs and data files write are kept as given, and the
// cells that cannot hold them say so.
TEST(CellTypes, ProgramValuesAreKeptAndMarked)
{
    struct Case {
        const char *name;
        int type;
        Settings settings;
        std::string written;   // through the displayed text (-517)
        bool fits;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"date, no date", celltype::Date, {}, "не помню", false, "не помню"},
        {"date, stored form", celltype::Date, {}, "03012024", true, "01.03.2024"},
        {"date after the latest", celltype::Date, {{member::DateMax, "12312020"}}, "03012024", false, "01.03.2024"},
        {"time, no time", celltype::Time, {}, "полдень", false, "полдень"},
        {"time before the earliest", celltype::Time, {{member::TimeMin, "090000"}}, "080000", false, "08:00:00"},
        {"number, text", celltype::Number, {}, "двенадцать", false, "двенадцать"},
        {"number above the maximum", celltype::Number, {{member::NumberMax, 10.0}}, "11", false, "11,00"},
        {"number", celltype::Number, {}, "11", true, "11,00"},
        {"list, not an entry", celltype::ComboBox, {{member::ComboItems, "а\tб"}}, "в", false, "в"},
        {"list, editable", celltype::ComboBox, {{member::ComboItems, "а\tб"}, {member::ComboEditable, true}}, "в",
         true, "в"},
        {"list, entry", celltype::ComboBox, {{member::ComboItems, "а\tб"}}, "б", true, "б"},
        {"check box, word", celltype::CheckBox, {}, "да", false, "да"},
        {"mask, not fitting", celltype::Mask, {{member::Mask, "###"}}, "12", false, "12"},
        {"edit, too long", celltype::Edit, {{member::EditMaxLength, 2}}, "abc", false, "abc"},
        {"edit, lower case setting does not judge", celltype::Edit, {{member::EditCharCase, 0}}, "ABC", true, "ABC"},
        {"static text", celltype::StaticText, {}, "что угодно", true, "что угодно"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // AddressedSheet, Col and Row are set to 1, yet the checks read workbook cell (0, 0, 0),
        // so these members count from one.
        GridControl g;
        apply(g.workbook(), k.type, k.settings);
        g.setProperty(member::AddressedSheet, 1);
        g.setProperty(member::Col, 1);
        g.setProperty(member::Row, 1);
        g.setProperty(member::Text, k.written);
        EXPECT_EQ(g.getProperty(member::Text).toString(), k.shown);
        // `fits` reports whether the written value suits the type. The value is kept and shown
        // either way, as the cases with `fits` false show.
        EXPECT_EQ(valueFitsType(g.workbook(), 0, 0, 0), k.fits);
    }
}

// What the type code alone decides, for every code including those without a
// type of their own (2, 3, 16 behave as plain fields): the alignment without
// one set, how a boolean written by a program is kept, whether a program's
// numeric text becomes a number, whether a person may type into the cell.
TEST(CellTypes, CodeDecidesAlignmentBooleansNumbersAndTyping)
{
    // Per type code: `align` is the effective alignment with none set; `boolText` is what a
    // written `true` becomes; `numberKept` says whether written "12" stays a Number; `typed` says
    // whether typing is allowed.
    struct Case {
        int type;
        int align;
        const char *boolText;
        bool numberKept;
        bool typed;
    };
    // Codes 2, 3 and 16 match Edit except for boolText. Only Currency, Number, Percent and
    // Scientific align as 1 and keep "12" as a number. Only Edit and StaticText store `true` as
    // "True".
    const Case cases[] = {
        {celltype::Date, 0, "1", false, true},       {celltype::Edit, 0, "True", false, true},
        {2, 0, "1", false, true},                    {3, 0, "1", false, true},
        {celltype::Mask, 0, "1", false, true},       {celltype::StaticText, 0, "True", false, false},
        {celltype::Time, 0, "1", false, true},       {celltype::Button, 0, "1", false, false},
        {celltype::ComboBox, 0, "1", false, true},   {celltype::Picture, 0, "1", false, false},
        {celltype::CheckBox, 0, "1", false, false},  {celltype::OwnerDrawn, 0, "1", false, true},
        {celltype::Currency, 1, "1", true, true},    {celltype::Number, 1, "1", true, true},
        {celltype::Percent, 1, "1", true, true},     {celltype::Scientific, 1, "1", true, true},
        {16, 0, "1", false, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.type);
        Workbook wb;
        apply(wb, k.type, {});
        EXPECT_EQ(effectiveHAlign(wb, 0, 0, 0), k.align);
        wb.writeValue(0, Rect::cell(0, 0), Variant(true));
        EXPECT_EQ(wb.value(0, 0, 0).text, k.boolText);
        wb.writeValue(0, Rect::cell(0, 0), Variant("12"));
        EXPECT_EQ(wb.value(0, 0, 0).kind == ValueKind::Number, k.numberKept);
        std::string error;
        // The return value is ignored: a cell counts as not typable exactly when the error text is
        // the "не редактируется" message.
        wb.typeText(0, 0, 0, "=1", &error);
        EXPECT_EQ(error != "Ячейка этого типа не редактируется", k.typed) << error;
    }
}

// A percent cell keeps the fraction, as the office programs and formulas
// see it, and shows, takes and stores as text the percent number.
TEST(CellTypes, PercentCellsKeepTheFraction)
{
    // `value` is the fraction the cell holds, while `stored` and `shown` are in percent units.
    struct Case {
        const char *name;
        Settings settings;
        std::string typed;
        double value;          // what the cell holds
        std::string stored;    // its stored value (195)
        std::string shown;
    };
    // Worked: "12,5%" with 0 decimals holds 0.125, stores "12,5" and shows "13%", because the half
    // rounds up. "12,345" shows "12,35%" after a single rounding. "7" must hold exactly the double
    // 0.07.
    const std::vector<Case> cases = {
        {"one decimal", {{member::PercentDecPlaces, 1}}, "97,4", 0.974, "97,4", "97,4%"},
        {"no decimals, a half rounds up", {{member::PercentDecPlaces, 0}}, "12,5%", 0.125, "12,5", "13%"},
        {"no binary noise", {}, "7", 0.07, "7", "7,00%"},
        {"rounded once", {}, "12,345", 0.12345, "12,345", "12,35%"},
        {"negative in brackets", {{member::PercentNegFormat, 1}}, "(3%)", -0.03, "-3", "(3,00%)"},
        {"above a hundred", {}, "250", 2.5, "250", "250,00%"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Workbook wb;
        apply(wb, celltype::Percent, k.settings);
        std::string err;
        ASSERT_TRUE(wb.typeText(0, 0, 0, k.typed, &err)) << err;
        EXPECT_EQ(wb.value(0, 0, 0).number, k.value);
        EXPECT_EQ(wb.storedText(0, 0, 0), k.stored);
        EXPECT_EQ(wb.displayText(0, 0, 0), k.shown);
        EXPECT_EQ(editTextOf(wb, 0, 0, 0), k.stored);
        ASSERT_TRUE(wb.typeText(0, 0, 0, editTextOf(wb, 0, 0, 0), &err)) << err;
        EXPECT_EQ(wb.value(0, 0, 0).number, k.value);
    }

    // The limits are fractions too, and the refusal speaks percent.
    Workbook wb;
    // The limits are fractions: 0.0 to 1.0 means 0% to 100%. So typing 150 (1.5) is refused and
    // 100 (1.0) is accepted.
    apply(wb, celltype::Percent, {{member::PercentMin, 0.0}, {member::PercentMax, 1.0}});
    std::string err;
    EXPECT_FALSE(wb.typeText(0, 0, 0, "150", &err));
    EXPECT_NE(err.find("от 0% до 100%"), std::string::npos) << err;
    EXPECT_TRUE(wb.typeText(0, 0, 0, "100", &err)) << err;
    EXPECT_EQ(wb.value(0, 0, 0).number, 1.0);
    EXPECT_TRUE(valueFitsType(wb, 0, 0, 0));
    // 12.5 as a fraction is 1250%, above PercentMax.
    wb.setValue(0, 0, 0, CellValue::ofNumber(12.5));   // a program's 1250 %
    EXPECT_FALSE(valueFitsType(wb, 0, 0, 0));
}

TEST(CellTypes, PercentCellsThroughTheMembers)
{
    GridControl g;
    Workbook &wb = g.workbook();
    apply(wb, celltype::Percent, {});
    g.setProperty(member::AddressedSheet, 1);
    g.setProperty(member::Col, 1);
    g.setProperty(member::Row, 1);
    // Texts are percent numbers (a data file's "12.5" means 12.5 %).
    for (const char *text : {"12.5", "12,5", "12,5%"}) {
        g.setProperty(member::Value, std::string(text));
        EXPECT_EQ(wb.value(0, 0, 0).number, 0.125) << text;
        g.setProperty(member::Text, std::string(text));
        EXPECT_EQ(wb.value(0, 0, 0).number, 0.125) << text;
    }
    EXPECT_EQ(g.getProperty(member::Value).toString(), "12,5");
    EXPECT_EQ(g.getProperty(member::Text).toString(), "12,50%");
    // Numbers are the fraction itself: a numeric variant and the typed-number members.
    g.setProperty(member::Value, 0.25);
    EXPECT_EQ(g.getProperty(member::Text).toString(), "25,00%");
    // SetFloat takes (col, row, value) with one-based coordinates. Through invoke, GetFloat writes
    // its result back into args[2].
    EXPECT_TRUE(g.call(member::SetFloat, {1, 1, 0.5}).toBool());
    VariantList args{1, 1, 0.0};
    EXPECT_TRUE(g.invoke(member::GetFloat, args).toBool());
    EXPECT_EQ(args[2].toDouble(), 0.5);
    // A text held by the cell reads as a percent number too.
    wb.setValue(0, 0, 0, CellValue::ofText("40"));
    double d = 0;
    EXPECT_TRUE(wb.numberAt(0, 0, 0, d));
    EXPECT_EQ(d, 0.4);
    EXPECT_EQ(wb.displayText(0, 0, 0), "40,00%");
}

TEST(CellTypes, ListChoiceSetsTheText)
{
    GridControl g;
    apply(g.workbook(), celltype::ComboBox, {{member::ComboItems, "один\tдва\tтри"}});
    g.setProperty(member::AddressedSheet, 1);
    g.setProperty(member::Col, 1);
    g.setProperty(member::Row, 1);
    // Index 2 is the third item, "три".
    g.setProperty(member::ListIndex, 2);
    EXPECT_EQ(g.getProperty(member::Text).toString(), "три");
    // No choice keeps the text (clearing a list cell empties only its choice).
    g.setProperty(member::ListIndex, -1);
    EXPECT_EQ(g.getProperty(member::Text).toString(), "три");
    EXPECT_EQ(g.getProperty(member::ListIndex).toInt(), -1);
    // A choice beyond the items changes nothing.
    g.setProperty(member::ListIndex, 7);
    EXPECT_EQ(g.getProperty(member::Text).toString(), "три");
    // Writing the text of an entry chooses it; another text chooses none.
    g.setProperty(member::Text, "один");
    EXPECT_EQ(g.getProperty(member::ListIndex).toInt(), 0);
    // Writing a text that is not an item through Value clears the choice but keeps the text.
    g.setProperty(member::Value, "четыре");
    EXPECT_EQ(g.getProperty(member::ListIndex).toInt(), -1);
    EXPECT_EQ(g.getProperty(member::Text).toString(), "четыре");
}

TEST(InputMasks, Grammar)
{
    // In this mask, `\#` is a literal #, @ takes a letter, ? takes any character including a
    // space, `-` and `№` are literals, and # takes a digit: 6 positions. The placeholder keeps
    // literals and shows each input position as `_`.
    InputMask m = parseMask("\\#@?-№#");
    ASSERT_TRUE(m.valid);
    ASSERT_EQ(m.positions.size(), 6u);
    EXPECT_EQ(maskPlaceholder(m), "#__-№_");
    EXPECT_TRUE(maskAccepts(m, "#Жx-№5"));
    EXPECT_TRUE(maskAccepts(m, "#q -№0"));
    EXPECT_FALSE(maskAccepts(m, "1Жx-№5"));   // a literal # is required
    EXPECT_FALSE(maskAccepts(m, "#5x-№5"));   // a letter is required
    EXPECT_FALSE(maskAccepts(m, "#Жx-№"));    // too short
    EXPECT_FALSE(maskAccepts(m, "#Жx-№55"));  // too long

    EXPECT_FALSE(parseMask("##\\").valid);
    // kMaxMaskLength is inclusive: one more `#` makes the mask invalid, and a trailing lone
    // backslash is invalid too.
    EXPECT_FALSE(parseMask(std::string(kMaxMaskLength + 1, '#')).valid);
    EXPECT_TRUE(parseMask(std::string(kMaxMaskLength, '#')).valid);
    EXPECT_TRUE(parseMask("").empty());
    // Broken UTF-8 neither matches a letter nor crashes.
    EXPECT_FALSE(maskAccepts(parseMask("@"), "\xD0"));
}

// `format` sets the order in which parts are read. With 99, "02.03.2024" is 2 March; with 2 it is
// 3 February; 3 reads year first; 1 reads "020324" as day, month, two-digit year. 29.02.1900 is
// accepted although 29.02.2023 is refused.
TEST(DisplayDates, ReadInTheOrderOfTheFormat)
{
    struct Case {
        const char *text;
        int format;
        const char *stored;   // "" when refused
    };
    const Case cases[] = {
        {"02.03.2024", 99, "03022024"}, {"02.03.2024", 2, "02032024"},  {"2024-03-02", 3, "03022024"},
        {"2 мая 2024", 99, "05022024"}, {"02-Mar-24", 0, "03022024"},   {"Mar 2, 2024", 2, "03022024"},
        {"020324", 1, "03022024"},      {"31.04.2024", 99, ""},          {"1.2", 99, ""},
        {"1.2.3.4", 99, ""},            {"02.xyz.2024", 0, ""},          {"99999999999", 99, ""},
        {"29.02.2023", 99, ""},         {"29.02.1900", 99, "02291900"},          {"01.01.0000", 99, ""},
    };
    for (const Case &k : cases) {
        std::optional<double> d = parseDisplayDate(k.text, k.format);
        // A refusal shows up as an empty string, so accepted and refused cases compare the same
        // way.
        EXPECT_EQ(d ? formatStoredDate(*d) : "", k.stored) << k.text << " format " << k.format;
    }
    struct TimeCase {
        const char *text;
        const char *stored;
    };
    // 12 AM maps to hour 0 and 12 PM to hour 12. "1230" reads as 12:30. A lone hour, a fourth
    // part, minute 61, hour 24 and "13:00 PM" are all refused.
    const TimeCase times[] = {{"9:05", "090500"},  {"12:00 AM", "000000"}, {"12:30 PM", "123000"},
                              {"1230", "123000"},  {"13:00 PM", ""},       {"24:00", ""},
                              {"10:61", ""},       {"10", ""},             {"10:00:00:00", ""}};
    for (const TimeCase &k : times) {
        std::optional<double> t = parseDisplayTime(k.text);
        EXPECT_EQ(t ? formatStoredTime(*t) : "", k.stored) << k.text;
    }
}

} // namespace
} // namespace grid
