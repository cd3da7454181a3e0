// Built-in functions, evaluated against one sheet of data, and a
// self-checking invoice sheet.

#include "calc_fixture.h"
#include "function_cases.h"
#include "invoice_sheet.h"

#include "grid/calc/functions.h"

#include <set>

namespace grid::calc::testing {
namespace {

// The data every case reads.
//   A: 1 2 3 "x" <empty> TRUE        B: 10 20 30 40 50 60
//   C: apple banana cherry Дыня      D: 1 3 5 7   E: one three five seven
//   E10: =1/0   F10: " hello   world "   G10: 15.03.2024 13:30
//   J1:L3 a 1 first / b 2 second / c 3 third   J5:L6 x y z / 10 20 30
//   M1:M3 30 20 10
Book &dataBook()
{
    // Built on first use and shared by every parameterised case, so cases must only evaluate
    // formulas and never change cells.
    static Book *book = [] {
        auto *b = new Book;
        const char *a[] = {"1", "2", "3", "x", "", "TRUE"};
        for (int i = 0; i < 6; ++i) {
            b->set("A" + std::to_string(i + 1), a[i]);
            b->set("B" + std::to_string(i + 1), std::to_string((i + 1) * 10));
        }
        const char *c[] = {"apple", "banana", "cherry", "Дыня"};
        const char *e[] = {"one", "three", "five", "seven"};
        for (int i = 0; i < 4; ++i) {
            b->set("C" + std::to_string(i + 1), c[i]);
            b->set("D" + std::to_string(i + 1), std::to_string(2 * i + 1));
            b->set("E" + std::to_string(i + 1), e[i]);
        }
        b->set("E10", "=1/0");
        b->set("F10", " hello   world ");
        // The serial stored in G10 is the date and time that the comment above lists for it.
        b->set("G10", "45366.5625");
        const char *table[3][3] = {{"a", "1", "first"}, {"b", "2", "second"}, {"c", "3", "third"}};
        for (int r = 0; r < 3; ++r) {
            b->set("J" + std::to_string(r + 1), table[r][0]);
            b->set("K" + std::to_string(r + 1), table[r][1]);
            b->set("L" + std::to_string(r + 1), table[r][2]);
        }
        b->set("J5", "x");
        b->set("K5", "y");
        b->set("L5", "z");
        b->set("J6", "10");
        b->set("K6", "20");
        b->set("L6", "30");
        b->set("M1", "30");
        b->set("M2", "20");
        b->set("M3", "10");
        return b;
    }();
    return *book;
}

// name becomes the test-name suffix, so it has to be unique within a group and made only of
// letters and digits.
struct Case {
    const char *name;
    const char *formula;
    Value expected;
};

class Functions : public ::testing::TestWithParam<Case> {};

TEST_P(Functions, Evaluate)
{
    const Case &c = GetParam();
    EXPECT_TRUE(sameValue(dataBook().eval(c.formula), c.expected)) << c.formula;
}

// Instantiates Functions with the given Cases, naming each test after Case::name.
#define CASES(group, ...) \
    INSTANTIATE_TEST_SUITE_P(group, Functions, ::testing::Values(__VA_ARGS__), \
                             [](const auto &info) { return std::string(info.param.name); })

CASES(Aggregates,
      Case{"SumSkipsTextBoolEmpty", "=SUM(A1:A6)", N(6)},
      Case{"SumTypedArguments", "=SUM(1,\"2\",TRUE)", N(4)},
      Case{"SumTypedText", "=SUM(\"x\")", E(ErrorCode::Value)},
      Case{"SumBlock", "=SUM(A1:B3)", N(66)},
      Case{"SumError", "=SUM(E10,1)", E(ErrorCode::Div0)},
      Case{"SumWholeColumn", "=SUM(A:A)", N(6)},
      Case{"SumWholeRow", "=SUM(2:2)", N(47)},
      Case{"SumOtherSheetRange", "=SUM(Лист1!B1:B2)", N(30)},
      Case{"Average", "=AVERAGE(A1:A6)", N(2)},
      Case{"AverageNothing", "=AVERAGE(A4)", E(ErrorCode::Div0)},
      Case{"AverageOmittedIsZero", "=AVERAGE(1,2,)", N(1)},
      Case{"Min", "=MIN(B1:B6)", N(10)},
      Case{"Max", "=MAX(B1:B6,100)", N(100)},
      Case{"MaxOfTexts", "=MAX(C1:C3)", N(0)},
      Case{"Count", "=COUNT(A1:A6)", N(3)},
      Case{"CountTyped", "=COUNT(1,\"x\",TRUE,E10)", N(2)},
      Case{"CountA", "=COUNTA(A1:A6)", N(5)},
      Case{"CountBlank", "=COUNTBLANK(A1:A10)", N(5)},
      Case{"Product", "=PRODUCT(A1:A3,2)", N(12)},
      Case{"ProductOfNothing", "=PRODUCT(C1)", N(0)},
      Case{"SumProduct", "=SUMPRODUCT(A1:A3,B1:B3)", N(140)},
      Case{"SumProductNonNumbersAreZero", "=SUMPRODUCT(A1:A6,B1:B6)", N(140)},
      Case{"SumProductShapes", "=SUMPRODUCT(A1:A3,B1:B2)", E(ErrorCode::Value)},
      Case{"SumProductSingleCells", "=SUMPRODUCT(A2,B2,2)", N(80)},
      Case{"SumIf", "=SUMIF(A1:A6,\">1\")", N(5)},
      Case{"SumIfOtherRange", "=SUMIF(A1:A6,\">1\",B1:B6)", N(50)},
      Case{"SumIfWildcard", "=SUMIF(C1:C4,\"b*\",B1:B4)", N(20)},
      Case{"SumIfBlank", "=SUMIF(A1:A6,\"\",B1:B6)", N(50)},
      Case{"SumIfShapeFromCriteria", "=SUMIF(A1:A3,2,B1)", N(20)},
      Case{"SumIfNotEqual", "=SUMIF(C1:C4,\"<>banana\",B1:B4)", N(80)},
      Case{"SumIfText", "=SUMIF(A1:A6,\"X\",B1:B6)", N(40)},
      Case{"CountIf", "=COUNTIF(A1:A6,\">=2\")", N(2)},
      Case{"CountIfWildcard", "=COUNTIF(C1:C4,\"*an*\")", N(1)},
      Case{"CountIfBlanks", "=COUNTIF(A1:A10,\"\")", N(5)},
      Case{"CountIfNotOne", "=COUNTIF(A1:A10,\"<>1\")", N(9)},
      Case{"CountIfCyrillicCase", "=COUNTIF(C1:C4,\"дыня\")", N(1)},
      Case{"CountIfWholeColumn", "=COUNTIF(B:B,\">30\")", N(3)},
      Case{"AverageIf", "=AVERAGEIF(A1:A6,\">1\",B1:B6)", N(25)},
      Case{"AverageIfNothing", "=AVERAGEIF(A1:A3,\">5\")", E(ErrorCode::Div0)});

CASES(Mathematics,
      Case{"RoundHalfUpDecimal", "=ROUND(2.675,2)", N(2.68)},
      Case{"RoundNegativeHalf", "=ROUND(-2.5,0)", N(-3)},
      Case{"RoundTens", "=ROUND(1234.5,-2)", N(1200)},
      Case{"RoundUp", "=ROUNDUP(1.21,1)", N(1.3)},
      Case{"RoundUpNegative", "=ROUNDUP(-1.21,1)", N(-1.3)},
      Case{"RoundDown", "=ROUNDDOWN(-1.29,1)", N(-1.2)},
      Case{"Int", "=INT(-1.5)", N(-2)},
      Case{"Trunc", "=TRUNC(-1.5)", N(-1)},
      Case{"TruncDigits", "=TRUNC(1.239,2)", N(1.23)},
      Case{"Abs", "=ABS(-3)", N(3)},
      Case{"ModSignOfDivisor", "=MOD(-7,3)", N(2)},
      Case{"ModNegativeDivisor", "=MOD(7,-3)", N(-2)},
      Case{"ModByZero", "=MOD(1,0)", E(ErrorCode::Div0)},
      Case{"Power", "=POWER(2,10)", N(1024)},
      Case{"Sqrt", "=SQRT(16)", N(4)},
      Case{"SqrtNegative", "=SQRT(-1)", E(ErrorCode::Num)},
      Case{"Exp", "=EXP(1)", N(2.718281828459045)},
      Case{"ExpOverflow", "=EXP(1000)", E(ErrorCode::Num)},
      Case{"Ln", "=LN(EXP(2))", N(2)},
      Case{"LnZero", "=LN(0)", E(ErrorCode::Num)},
      Case{"Log10", "=LOG10(1000)", N(3)},
      Case{"Pi", "=PI()", N(3.141592653589793)},
      Case{"Sign", "=SIGN(-5)", N(-1)},
      Case{"NumericTextArgument", "=ABS(\"-2\")", N(2)},
      Case{"TextArgument", "=ABS(\"two\")", E(ErrorCode::Value)});

CASES(Logic,
      Case{"If", "=IF(A1>0,\"pos\",\"neg\")", T("pos")},
      Case{"IfWithoutElse", "=IF(0,1)", B(false)},
      Case{"IfTextCondition", "=IF(\"x\",1,2)", E(ErrorCode::Value)},
      Case{"IfOmittedBranch", "=IF(TRUE,,1)", N(0)},
      Case{"IfEvaluatesOnlyItsBranch", "=IF(FALSE,1/0,2)", N(2)},
      Case{"IfGivesReference", "=SUM(IF(TRUE,A1:A3,B1:B3))", N(6)},
      Case{"IfError", "=IFERROR(1/0,\"ошибка\")", T("ошибка")},
      Case{"IfErrorPasses", "=IFERROR(5,0)", N(5)},
      Case{"And", "=AND(TRUE,1,A1:A6)", B(true)},
      Case{"AndFalse", "=AND(TRUE,0)", B(false)},
      Case{"AndNothingLogical", "=AND(C1:C3)", E(ErrorCode::Value)},
      Case{"OrSkipsTexts", "=OR(FALSE,C1:C3)", B(false)},
      Case{"OrText", "=OR(\"x\")", E(ErrorCode::Value)},
      Case{"Not", "=NOT(1)", B(false)},
      Case{"IsBlank", "=ISBLANK(A5)", B(true)},
      Case{"IsBlankText", "=ISBLANK(A4)", B(false)},
      Case{"IsNumber", "=ISNUMBER(A1)", B(true)},
      Case{"IsNumberText", "=ISNUMBER(\"1\")", B(false)},
      Case{"IsText", "=ISTEXT(A4)", B(true)},
      Case{"IsError", "=ISERROR(E10)", B(true)},
      Case{"IsNA", "=ISNA(NA())", B(true)},
      Case{"IsNAOtherError", "=ISNA(E10)", B(false)},
      Case{"NA", "=NA()", E(ErrorCode::NA)});

CASES(Lookup,
      Case{"Choose", "=CHOOSE(2,\"a\",\"b\",\"c\")", T("b")},
      Case{"ChooseOutOfRange", "=CHOOSE(4,\"a\",\"b\",\"c\")", E(ErrorCode::Value)},
      Case{"ChooseGivesReference", "=SUM(CHOOSE(2,A1:A3,B1:B3))", N(60)},
      Case{"VLookupExact", "=VLOOKUP(\"b\",J1:L3,3,FALSE)", T("second")},
      Case{"VLookupIgnoresCase", "=VLOOKUP(\"B\",J1:L3,2,0)", N(2)},
      Case{"VLookupMissing", "=VLOOKUP(\"z\",J1:L3,2,FALSE)", E(ErrorCode::NA)},
      Case{"VLookupColumnBeyond", "=VLOOKUP(\"b\",J1:L3,4,FALSE)", E(ErrorCode::Ref)},
      Case{"VLookupColumnZero", "=VLOOKUP(\"b\",J1:L3,0,FALSE)", E(ErrorCode::Value)},
      Case{"VLookupApproximate", "=VLOOKUP(4,D1:E4,2)", T("three")},
      Case{"VLookupBelowFirst", "=VLOOKUP(0,D1:E4,2)", E(ErrorCode::NA)},
      Case{"VLookupAboveLast", "=VLOOKUP(100,D1:E4,2,TRUE)", T("seven")},
      Case{"VLookupWildcard", "=VLOOKUP(\"c*\",J1:L3,3,FALSE)", T("third")},
      Case{"HLookup", "=HLOOKUP(\"y\",J5:L6,2,FALSE)", N(20)},
      Case{"Index", "=INDEX(B1:B6,3)", N(30)},
      Case{"IndexRowColumn", "=INDEX(J1:L3,2,3)", T("second")},
      Case{"IndexOneRow", "=INDEX(J5:L5,2)", T("y")},
      Case{"IndexWholeColumn", "=SUM(INDEX(J1:L3,0,2))", N(6)},
      Case{"IndexBeyond", "=INDEX(B1:B6,7)", E(ErrorCode::Ref)},
      Case{"IndexNegative", "=INDEX(B1:B6,-1)", E(ErrorCode::Value)},
      Case{"MatchExact", "=MATCH(\"c\",J1:J3,0)", N(3)},
      Case{"MatchAscending", "=MATCH(6,D1:D4)", N(3)},
      Case{"MatchDescending", "=MATCH(25,M1:M3,-1)", N(1)},
      Case{"MatchMissing", "=MATCH(\"q\",J1:J3,0)", E(ErrorCode::NA)},
      Case{"MatchTwoDimensions", "=MATCH(1,J1:K2,0)", E(ErrorCode::NA)},
      Case{"Rows", "=ROWS(A1:C5)", N(5)},
      Case{"Columns", "=COLUMNS(A1:C5)", N(3)},
      Case{"RowsWholeColumn", "=ROWS(A:A)", N(65536)},
      Case{"ColumnsOfValue", "=COLUMNS(5)", N(1)});

CASES(Text,
      Case{"Concatenate", "=CONCATENATE(\"a\",1.5,TRUE)", T("a1.5TRUE")},
      Case{"Left", "=LEFT(\"Привет\",2)", T("Пр")},
      Case{"LeftDefault", "=LEFT(\"abc\")", T("a")},
      Case{"LeftNegative", "=LEFT(\"abc\",-1)", E(ErrorCode::Value)},
      Case{"Right", "=RIGHT(\"Привет\",3)", T("вет")},
      Case{"RightTooMany", "=RIGHT(\"abc\",10)", T("abc")},
      Case{"Mid", "=MID(\"Привет мир\",8,3)", T("мир")},
      Case{"MidBeyond", "=MID(\"abc\",5,1)", T("")},
      Case{"MidZeroStart", "=MID(\"abc\",0,1)", E(ErrorCode::Value)},
      Case{"LenCharacters", "=LEN(\"Привет\")", N(6)},
      Case{"LenOfNumber", "=LEN(123.5)", N(5)},
      Case{"Upper", "=UPPER(\"привет ёж\")", T("ПРИВЕТ ЁЖ")},
      Case{"Lower", "=LOWER(\"ABC Дом\")", T("abc дом")},
      Case{"Trim", "=TRIM(F10)", T("hello world")},
      Case{"Substitute", "=SUBSTITUTE(\"a-b-c\",\"-\",\"+\")", T("a+b+c")},
      Case{"SubstituteInstance", "=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", T("a-b+c")},
      Case{"Rept", "=REPT(\"ab\",3)", T("ababab")},
      Case{"ReptTooLong", "=REPT(\"a\",40000)", E(ErrorCode::Value)},
      Case{"Find", "=FIND(\"b\",\"abcb\")", N(2)},
      Case{"FindCase", "=FIND(\"B\",\"abc\")", E(ErrorCode::Value)},
      Case{"FindFrom", "=FIND(\"b\",\"abcb\",3)", N(4)},
      Case{"FindCyrillic", "=FIND(\"ж\",\"уже\")", N(2)},
      Case{"SearchIgnoresCase", "=SEARCH(\"B\",\"abc\")", N(2)},
      Case{"SearchQuestionMark", "=SEARCH(\"?c\",\"abc\")", N(2)},
      Case{"SearchStar", "=SEARCH(\"a*c\",\"xxabc\")", N(3)},
      Case{"SearchEscaped", "=SEARCH(\"~*\",\"a*b\")", N(2)},
      Case{"Exact", "=EXACT(\"a\",\"A\")", B(false)},
      Case{"ValueDecimalComma", "=VALUE(\"1,5\")", N(1.5)},
      Case{"ValuePercent", "=VALUE(\"12%\")", N(0.12)},
      Case{"ValueDate", "=VALUE(\"15.03.2024\")", N(45366)},
      Case{"ValueText", "=VALUE(\"abc\")", E(ErrorCode::Value)},
      Case{"ConcatTooLong", "=REPT(\"a\",30000)&REPT(\"b\",30000)", E(ErrorCode::Value)},
      Case{"SearchGivesUpOnPathologicalPatterns", "=SEARCH(REPT(\"?\",16000)&\"x\",REPT(\"a\",32000))",
           E(ErrorCode::Value)},
      Case{"SearchLongButFine", "=SEARCH(\"b\",REPT(\"a\",32000)&\"b\")", N(32001)},
      Case{"WildcardWholeMatch", "=COUNTIF(C1:C4,\"?a*a\")", N(1)},
      Case{"WildcardAnchoredEnd", "=COUNTIF(C1:C4,\"*y\")", N(1)});

CASES(TextPatterns,
      Case{"Thousands", "=TEXT(1234.567,\"#,##0.00\")", T("1,234.57")},
      Case{"Percent", "=TEXT(0.5,\"0%\")", T("50%")},
      Case{"Date", "=TEXT(G10,\"dd.mm.yyyy\")", T("15.03.2024")},
      Case{"Time", "=TEXT(G10,\"hh:mm\")", T("13:30")},
      Case{"TimeSeconds", "=TEXT(TIME(7,5,9),\"h:mm:ss AM/PM\")", T("7:05:09 AM")},
      Case{"MonthName", "=TEXT(G10,\"d mmmm yyyy\")", T("15 March 2024")},
      Case{"DayName", "=TEXT(G10,\"dddd\")", T("Friday")},
      Case{"Elapsed", "=TEXT(1.5,\"[h]:mm\")", T("36:00")},
      Case{"Scientific", "=TEXT(1234.5,\"0.00E+00\")", T("1.23E+03")},
      Case{"NegativeSection", "=TEXT(-5,\"0;(0)\")", T("(5)")},
      Case{"ZeroSection", "=TEXT(0,\"0;-0;\"\"ноль\"\"\")", T("ноль")},
      Case{"MinusSign", "=TEXT(-1.5,\"0.0\")", T("-1.5")},
      Case{"TextPassesThrough", "=TEXT(\"abc\",\"0.00\")", T("abc")},
      Case{"Rounds", "=TEXT(2.675,\"0.00\")", T("2.68")},
      Case{"LeadingZeros", "=TEXT(7,\"000\")", T("007")},
      Case{"NoIntegerPlace", "=TEXT(0.25,\"#.00\")", T(".25")},
      Case{"OptionalDecimals", "=TEXT(1.5,\"0.##\")", T("1.5")},
      Case{"Literal", "=TEXT(5,\"0\"\" шт.\"\"\")", T("5 шт.")},
      Case{"NegativeDate", "=TEXT(-1,\"dd.mm.yyyy\")", E(ErrorCode::Value)});

CASES(Dates,
      Case{"Date", "=DATE(2024,3,15)", N(45366)},
      Case{"DateMonthOverflow", "=DATE(2024,14,1)=DATE(2025,2,1)", B(true)},
      Case{"DateDayZero", "=DATE(2024,3,0)=DATE(2024,2,29)", B(true)},
      Case{"DateTwoDigitYear", "=DATE(24,1,1)=DATE(1924,1,1)", B(true)},
      Case{"DateNegativeYear", "=DATE(-1,1,1)", E(ErrorCode::Num)},
      Case{"DateBeyondYear9999", "=DATE(10000,1,1)", E(ErrorCode::Num)},
      Case{"Time", "=TIME(13,30,0)", N(0.5625)},
      Case{"TimeWraps", "=TIME(25,0,0)", N(1.0 / 24)},
      Case{"TimeNegative", "=TIME(-1,0,0)", E(ErrorCode::Num)},
      Case{"Year", "=YEAR(G10)", N(2024)},
      Case{"Month", "=MONTH(G10)", N(3)},
      Case{"Day", "=DAY(G10)", N(15)},
      Case{"Hour", "=HOUR(G10)", N(13)},
      Case{"Minute", "=MINUTE(G10)", N(30)},
      Case{"Second", "=SECOND(TIME(1,2,3))", N(3)},
      Case{"YearOfText", "=YEAR(\"15.03.2024\")", N(2024)},
      Case{"YearNegative", "=YEAR(-1)", E(ErrorCode::Num)},
      Case{"Weekday", "=WEEKDAY(G10)", N(6)},
      Case{"WeekdayFromMonday", "=WEEKDAY(G10,2)", N(5)},
      Case{"WeekdayFromZero", "=WEEKDAY(G10,3)", N(4)},
      Case{"WeekdayBadType", "=WEEKDAY(G10,9)", E(ErrorCode::Num)},
      Case{"DateArithmetic", "=DATE(2024,3,1)-DATE(2024,2,1)", N(29)},
      Case{"Today", "=TODAY()", N(45366)},
      Case{"Now", "=NOW()", N(45366.5625)});

// The functions shared with the office programs (function_cases.h, where
// the comparison with LibreOffice and Gnumeric takes them from), in the
// Russian locale with the workbook's no-break space between thousands.
Book &officeBook()
{
    // Like dataBook, built once and shared by every shared case, with the locale's thousands mark
    // replaced.
    static Book *book = [] {
        EngineOptions o = testOptions();
        o.locale = Locale::russian();
        o.locale.thousands = "\xC2\xA0";
        auto *b = new Book(o);
        for (const FixtureCell &c : functionDataSheet())
            b->set(c.at, c.content);
        return b;
    }();
    return *book;
}

class OfficeFunctions : public ::testing::TestWithParam<FunctionCase> {};

TEST_P(OfficeFunctions, Evaluate)
{
    const FunctionCase &c = GetParam();
    EXPECT_TRUE(sameValue(officeBook().eval(c.formula), c.expected)) << c.formula;
}

// Each FunctionCase from functionCases() becomes one test, named after its name field.
INSTANTIATE_TEST_SUITE_P(Shared, OfficeFunctions, ::testing::ValuesIn(functionCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Serials below 61 as the office programs count them, with their 29 February 1900.
CASES(Dates1900,
      Case{"FirstDay", "=DATE(1900,1,1)", N(1)},
      Case{"LastFebruaryDay", "=DATE(1900,2,29)", N(60)},
      Case{"MarchFirst", "=DATE(1900,3,1)", N(61)},
      Case{"DayZeroOfMarch", "=DATE(1900,3,0)", N(60)},
      Case{"AcrossTheLeapDay", "=DATE(1900,3,1)-DATE(1900,2,28)", N(2)},
      Case{"DayOfSerial11", "=DAY(11)", N(11)},
      Case{"MonthOfSerial60", "=MONTH(60)", N(2)},
      Case{"DayOfSerial60", "=DAY(60)", N(29)},
      Case{"WeekdayOfSerial1", "=WEEKDAY(1)", N(1)},
      Case{"Text", "=TEXT(1,\"dd.mm.yyyy\")", T("01.01.1900")},
      Case{"YearOfText", "=DAY(\"29.02.1900\")", N(29)});

TEST(FunctionTable, EveryFunctionIsRegisteredOnce)
{
    std::set<std::string_view> names;
    // Every table entry must have a unique name and a valid argument range, and findFunction must
    // return exactly its index in the table.
    for (const FunctionDef &f : functionTable()) {
        EXPECT_TRUE(names.insert(f.name).second) << f.name;
        EXPECT_LE(f.minArgs, f.maxArgs) << f.name;
        EXPECT_EQ(findFunction(f.name), int(&f - functionTable().data()));
    }
    // Every function the cases above call must be registered.
    for (const char *name :
         {"SUM", "AVERAGE", "MIN", "MAX", "COUNT", "COUNTA", "COUNTBLANK", "PRODUCT", "SUMPRODUCT", "SUMIF",
          "COUNTIF", "AVERAGEIF", "ROUND", "ROUNDUP", "ROUNDDOWN", "INT", "TRUNC", "ABS", "MOD", "POWER", "SQRT",
          "EXP", "LN", "LOG10", "PI", "SIGN", "IF", "IFERROR", "AND", "OR", "NOT", "ISBLANK", "ISNUMBER", "ISTEXT",
          "ISERROR", "ISNA", "NA", "CHOOSE", "VLOOKUP", "HLOOKUP", "INDEX", "MATCH", "ROWS", "COLUMNS",
          "CONCATENATE", "LEFT", "RIGHT", "MID", "LEN", "UPPER", "LOWER", "TRIM", "SUBSTITUTE", "REPT", "FIND",
          "SEARCH", "EXACT", "VALUE", "TEXT", "DATE", "TIME", "YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND",
          "WEEKDAY", "TODAY", "NOW"})
        EXPECT_TRUE(names.count(name)) << name;
    // Lookup ignores case, and an unknown name gives −1.
    EXPECT_EQ(findFunction("vlookup"), findFunction("VLOOKUP"));
    EXPECT_EQ(findFunction("nosuch"), -1);
}

TEST(TextPatterns, UseTheLocalesMarksAndNames)
{
    // Uses a bare context and engine with the Russian locale instead of a Book; evaluate works at
    // sheet 0, cell A1 without storing the formula.
    MemoryContext ctx;
    EngineOptions o;
    o.locale = Locale::russian();
    Engine engine(ctx, o);
    EXPECT_EQ(engine.evaluate(0, 0, 0, "=TEXT(1234.5,\"#,##0.00\")"), T("1 234,50"));
    // The month name takes a different form when a day precedes it than when it stands alone, and
    // the weekday is abbreviated.
    EXPECT_EQ(engine.evaluate(0, 0, 0, "=TEXT(DATE(2024,3,15),\"d mmmm yyyy\")"), T("15 марта 2024"));
    EXPECT_EQ(engine.evaluate(0, 0, 0, "=TEXT(DATE(2024,3,15),\"mmmm yyyy\")"), T("Март 2024"));
    EXPECT_EQ(engine.evaluate(0, 0, 0, "=TEXT(DATE(2024,3,15),\"ddd, dd.mm.yy\")"), T("Пт, 15.03.24"));
}

// An invoice whose check cells (column H) must all be TRUE.
TEST(FixtureSheet, InvoiceChecksHold)
{
    Book book;
    for (const FixtureCell &c : invoiceSheet())
        book.set(c.at, c.content);
    // Every check row from kInvoiceFirstCheckRow to kInvoiceLastCheckRow must be TRUE. A failure
    // prints the check's formula and its actual value.
    for (int r = kInvoiceFirstCheckRow; r <= kInvoiceLastCheckRow; ++r) {
        const std::string a = "H" + std::to_string(r);
        EXPECT_EQ(book.get(a), B(true)) << a << " " << book.formula(a) << " gives " << book.get(a).debugString();
    }
    // A change of one price keeps every check in step.
    book.set("C4", "50");
    book.set("H2", "=D4=150");
    book.set("H3", "=D7=ROUND((2505+430+150)*1.2,2)");
    for (const char *a : {"H2", "H3"})
        EXPECT_EQ(book.get(a), B(true)) << a << " " << book.formula(a) << " gives " << book.get(a).debugString();
}

} // namespace
} // namespace grid::calc::testing
