/*
 * Two tables built once on first call and shared by reference: a data sheet of typed cell contents
 * and a list of formula cases to evaluate over it. Each FunctionCase carries the formula, the
 * value we must give, a bit mask of the office programs that must agree, the reason any is left
 * out, and a relative tolerance for that agreement. Entries set only the first three fields, so
 * most cases fall back to both programs, no reason and 1e-13. PrintTo makes parameterised tests
 * show a case by its name.
 */
#pragma once
// The functions the office programs share with us, one case per behaviour,
// with their results in the Russian locale (decimal comma, a no-break space
// between thousands, roubles). The formula tests evaluate every case in
// cell Z100 of the data sheet below; the comparison with LibreOffice and
// Gnumeric puts each case into a cell of a workbook holding the same data
// and lets them recalculate it.

#include "grid/calc/invoice_sheet.h"
#include "grid/calc/value.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace grid::calc::testing {

// The data the cases read (one sheet):
//   A1:A6  1, 2, 3, "x", blank, TRUE
//   O1:R7  a table: Имя, Отдел, Сумма, Кол; six people in departments x, y, z
//   T1:T2  criteria Отдел = x      U1:U2  Сумма > 25
//   V1:W3  (Отдел = y and Сумма > 30) or Отдел = z
//   X1:X2  Имя = Петров            Z1:Z2  Имя begins with "Си"
//   AC1:AC2 Сумма > 100 (no one)
//   Y1:Y6  dates: 15.03.2024, 31.01.2024, 29.02.2024, 15.03.2023,
//          01.01.2023 and the holiday 18.03.2024
//   AA1:AA4 cash flows -1000, 300, 400, 500      AB1:AB5 blank
inline const std::vector<FixtureCell> &functionDataSheet()
{
    // A function-local static, so the vector is built once, on the first call, and every caller
    // gets the same object. Cells left out, such as A5 and AB1:AB5, stay blank;
    // COUNTIFS(AB1:AB5,"") relies on that and counts all five. Contents are strings as typed, so
    // "TRUE" becomes a boolean and "45366" a number only where the reader sorts them the way
    // Book::set does.
    static const std::vector<FixtureCell> cells = {
        {"A1", "1"}, {"A2", "2"}, {"A3", "3"}, {"A4", "x"}, {"A6", "TRUE"},
        {"O1", "Имя"}, {"P1", "Отдел"}, {"Q1", "Сумма"}, {"R1", "Кол"},
        {"O2", "Иванов"}, {"P2", "x"}, {"Q2", "10"}, {"R2", "1"},
        {"O3", "Петров"}, {"P3", "y"}, {"Q3", "20"}, {"R3", "2"},
        {"O4", "Сидоров"}, {"P4", "x"}, {"Q4", "30"}, {"R4", "3"},
        {"O5", "Смирнов"}, {"P5", "y"}, {"Q5", "40"}, {"R5", "4"},
        {"O6", "Кузнецов"}, {"P6", "z"}, {"Q6", "50"}, {"R6", "5"},
        {"O7", "Попов"}, {"P7", "x"}, {"Q7", "60"}, {"R7", "6"},
        {"T1", "Отдел"}, {"T2", "x"},
        {"U1", "Сумма"}, {"U2", ">25"},
        {"V1", "Отдел"}, {"W1", "Сумма"}, {"V2", "y"}, {"W2", ">30"}, {"V3", "z"},
        {"X1", "Имя"}, {"X2", "Петров"},
        {"Z1", "Имя"}, {"Z2", "Си"},
        {"AC1", "Сумма"}, {"AC2", ">100"},
        {"Y1", "45366"}, {"Y2", "45322"}, {"Y3", "45351"}, {"Y4", "45000"}, {"Y5", "44927"}, {"Y6", "45369"},
        {"AA1", "-1000"}, {"AA2", "300"}, {"AA3", "400"}, {"AA4", "500"},
    };
    // The reference stays valid for the rest of the program, because the vector is static.
    return cells;
}

// kNeither: both differ from the result that the functions are documented
// to give, for the reason the case names.
enum : uint8_t { kNeither = 0, kLibre = 1, kGnumeric = 2, kBoth = kLibre | kGnumeric };

// One row of the table below, filled by aggregate initialisation; fields left out take the
// defaults written here.
struct FunctionCase {
    // Also the text PrintTo writes for the case in test output.
    const char *name;
    // Typed as a user would: a leading "=", commas between arguments and English function names.
    const char *formula;
    Value expected;             // evaluated in Z100 of the data sheet
    // A bit mask from the enum above: kLibre is 1 and kGnumeric is 2, so kBoth is 3, and kNeither
    // (0) leaves both programs out.
    uint8_t offices = kBoth;    // the office programs whose result must be ours
    // Empty when offices is kBoth; otherwise one of the shared reasons below or a literal naming
    // the other program's result.
    const char *why = "";       // why one of them is left out
    // Only the finance cases widen it, most to 1e-12 and RATE to 1e-9; every other case keeps
    // 1e-13.
    double tolerance = 1e-13;   // relative, against the office programs
};

// Cases print as their names in test output.
inline void PrintTo(const FunctionCase &c, std::ostream *os) { *os << c.name; }

// Named with a trailing underscore so they do not clash with N, T, B and E from calc_fixture.h,
// which live in the same namespace; T_ takes a const char* so a literal needs no std::string.
inline Value N_(double v) { return Value::number(v); }
inline Value T_(const char *s) { return Value::text(s); }
inline Value B_(bool b) { return Value::boolean(b); }
inline Value E_(ErrorCode e) { return Value::error(e); }

// Returns the same static vector on every call, grouped by topic. Each expected value follows from
// the data sheet above, read in cell Z100.
inline const std::vector<FunctionCase> &functionCases()
{
    using EC = ErrorCode;
    // DCountABeginsWith counts one name: Z2 holds "Си", which begins only Сидоров, since Смирнов
    // begins with "См". A program that compares the criterion with the whole cell finds no match,
    // so only Gnumeric is compared.
    static const char *kWholeCell = "LibreOffice matches a criterion text with the whole cell";
    // Shared by FIXED and DOLLAR cases whose expected text has U+00A0 between thousands, as in "1
    // 234,6"; those cases compare with LibreOffice alone.
    static const char *kGroups = "Gnumeric groups thousands with a narrow no-break space";
    // CODE("Я") expects 223 and CHAR(192) expects "А", values taken from the single-byte Russian
    // code page rather than from UTF-8 bytes.
    static const char *kCodePage = "LibreOffice counts characters in UTF-8 bytes, not in the Russian code page";
    // Marks cases where we give #NUM!, #DIV/0! or #N/A and only Gnumeric is checked against us.
    static const char *kLibreValue = "LibreOffice saves its invalid-argument error as #VALUE!";
    // DSumFieldCase names the field "сумма" in lower case and still expects 100, the same as
    // "Сумма", so field names match regardless of letter case.
    static const char *kCyrillicCase = "Gnumeric matches Cyrillic field names by letter case";
    // With a positive step and a negative number, CEILING(-2.5,2) expects -2 and FLOOR(-2.5,2)
    // expects -4, rounding towards plus and minus infinity.
    static const char *kOldSigns = "Gnumeric refuses a negative number with a positive step";
    // MEDIAN(A1:A6) expects 2: it takes only the numbers 1, 2 and 3, leaving out "x", the blank A5
    // and TRUE in A6. TYPE(TRUE) expects 4, not the number type 1.
    static const char *kBoolNumber = "LibreOffice keeps booleans as the numbers 1 and 0";
    // Worked examples against the data sheet: department x holds Сумма 10, 30 and 60, so DSum
    // gives 100 and DProduct over Кол gives 1·3·6 = 18. Сумма > 25 matches 30, 40, 50 and 60, so
    // DCount gives 4. Y1 is Friday 15.03.2024, and Y1+14 is Friday 29.03, so NETWORKDAYS counts
    // 1+5+5 = 11 weekdays, or 10 with the holiday Y6 (18.03) taken out.
    static const std::vector<FunctionCase> cases = {
        // Database functions
        {"DSum", "=DSUM(O1:R7,\"Сумма\",T1:T2)", N_(100)},
        {"DSumFieldCase", "=DSUM(O1:R7,\"сумма\",T1:T2)", N_(100), kLibre, kCyrillicCase},
        {"DAverage", "=DAVERAGE(O1:R7,3,T1:T2)", N_(100.0 / 3)},
        {"DCount", "=DCOUNT(O1:R7,\"Кол\",U1:U2)", N_(4)},
        {"DCountNoField", "=DCOUNT(O1:R7,,U1:U2)", N_(4)},
        {"DCountAOrRows", "=DCOUNTA(O1:R7,\"Имя\",V1:W3)", N_(2)},
        {"DCountABeginsWith", "=DCOUNTA(O1:R7,1,Z1:Z2)", N_(1), kGnumeric, kWholeCell},
        {"DGet", "=DGET(O1:R7,\"Сумма\",X1:X2)", N_(20)},
        {"DGetSeveral", "=DGET(O1:R7,\"Сумма\",T1:T2)", E_(EC::Num), kNeither, "LibreOffice gives #VALUE! and Gnumeric the first match for several matches"},
        {"DGetNone", "=DGET(O1:R7,\"Сумма\",AC1:AC2)", E_(EC::Value)},
        {"DMax", "=DMAX(O1:R7,\"Кол\",T1:T2)", N_(6)},
        {"DMin", "=DMIN(O1:R7,\"Кол\",T1:T2)", N_(1)},
        {"DProduct", "=DPRODUCT(O1:R7,4,T1:T2)", N_(18)},
        {"DStdev", "=DSTDEV(O1:R7,3,T1:T2)", N_(25.166114784235834)},
        {"DVarP", "=DVARP(O1:R7,3,T1:T2)", N_(422.22222222222223)},
        {"DSumBadField", "=DSUM(O1:R7,\"Нет\",T1:T2)", E_(EC::Value), kLibre, "Gnumeric gives #NUM! for a field that is not in the table"},
        // Conditions over parallel ranges
        {"SumIfs", "=SUMIFS(Q2:Q7,P2:P7,\"x\",R2:R7,\">1\")", N_(90)},
        {"SumIfsShapes", "=SUMIFS(Q2:Q7,P2:P6,\"x\")", E_(EC::Value)},
        {"CountIfs", "=COUNTIFS(P2:P7,\"x\",Q2:Q7,\"<50\")", N_(2)},
        {"CountIfsBlanks", "=COUNTIFS(AB1:AB5,\"\")", N_(5)},
        {"AverageIfs", "=AVERAGEIFS(Q2:Q7,P2:P7,\"y\")", N_(30)},
        {"AverageIfsNone", "=AVERAGEIFS(Q2:Q7,P2:P7,\"q\")", E_(EC::Div0)},
        {"MaxIfs", "=MAXIFS(Q2:Q7,P2:P7,\"x\")", N_(60)},
        {"MinIfs", "=MINIFS(Q2:Q7,P2:P7,\"y\")", N_(20)},
        {"MaxIfsNone", "=MAXIFS(Q2:Q7,P2:P7,\"q\")", N_(0), kLibre, "Gnumeric gives #DIV/0! when nothing matches"},
        // Choices
        {"Ifs", "=IFS(Q2>15,\"много\",TRUE,\"мало\")", T_("мало")},
        {"IfsNone", "=IFS(FALSE,1)", E_(EC::NA), kLibre, "Gnumeric gives #VALUE! when no condition holds"},
        {"Switch", "=SWITCH(P3,\"x\",1,\"y\",2,0)", N_(2)},
        {"SwitchDefault", "=SWITCH(P6,\"x\",1,\"y\",2,0)", N_(0)},
        {"SwitchNone", "=SWITCH(P6,\"x\",1,\"y\",2)", E_(EC::NA)},
        // Texts
        {"Code", "=CODE(\"A\")", N_(65)},
        {"CodeCyrillic", "=CODE(\"Я\")", N_(223), kGnumeric, kCodePage},
        {"CodeEmpty", "=CODE(\"\")", E_(EC::Value), kGnumeric, "LibreOffice gives 0 for an empty text"},
        {"Char", "=CHAR(66)", T_("B")},
        {"CharCyrillic", "=CHAR(192)", T_("А"), kGnumeric, kCodePage},
        {"CharZero", "=CHAR(0)", E_(EC::Value), kGnumeric, "LibreOffice gives the character 0"},
        {"Proper", "=PROPER(\"иван петров-водкин\")", T_("Иван Петров-Водкин")},
        {"ProperDigits", "=PROPER(\"hello wORLD 2nd\")", T_("Hello World 2Nd")},
        {"Fixed", "=FIXED(1234.567,1)", T_("1\u00a0234,6"), kLibre, kGroups},
        {"FixedNoSeparators", "=FIXED(-1234.5,0,TRUE)", T_("-1235")},
        {"FixedTens", "=FIXED(1234.567,-2)", T_("1\u00a0200"), kLibre, kGroups},
        {"Dollar", "=DOLLAR(1234.567)", T_("1\u00a0234,57 ₽"), kLibre, kGroups},
        {"DollarNegative", "=DOLLAR(-5,0)", T_("-5 ₽"), kLibre, "Gnumeric writes negative money in parentheses"},
        {"Replace", "=REPLACE(\"Привет\",2,3,\"ол\")", T_("Полет")},
        {"Clean", "=CLEAN(\"a\"&CHAR(9)&\"b\")", T_("ab")},
        {"N", "=N(Q3)", N_(20)},
        {"NText", "=N(\"x\")", N_(0)},
        {"NBoolean", "=N(TRUE)", N_(1)},
        {"T", "=T(\"x\")", T_("x")},
        {"TNumber", "=T(1)", T_("")},
        // Dates
        {"DateValue", "=DATEVALUE(\"15.03.2024\")", N_(45366)},
        {"DateValueIso", "=DATEVALUE(\"2024-03-15\")", N_(45366)},
        {"DateValueWithTime", "=DATEVALUE(\"15.03.2024 13:30\")", N_(45366)},
        {"DateValueText", "=DATEVALUE(\"x\")", E_(EC::Value)},
        {"TimeValue", "=TIMEVALUE(\"13:30\")", N_(0.5625)},
        {"TimeValueSeconds", "=TIMEVALUE(\"13:30:15\")", N_(48615.0 / 86400)},
        {"TimeValueAfterDate", "=TIMEVALUE(\"15.03.2024 13:30\")", N_(0.5625)},
        {"EDate", "=EDATE(Y2,1)", N_(45351)},
        {"EDateBack", "=EDATE(Y1,-1)", N_(45337)},
        {"EOMonth", "=EOMONTH(Y1,0)", N_(45382)},
        {"EOMonthNext", "=EOMONTH(Y2,1)", N_(45351)},
        {"DateDifDays", "=DATEDIF(Y4,Y1,\"d\")", N_(366)},
        {"DateDifMonths", "=DATEDIF(Y4,Y1,\"m\")", N_(12)},
        {"DateDifYears", "=DATEDIF(Y5,Y1,\"y\")", N_(1)},
        {"DateDifYM", "=DATEDIF(Y5,Y1,\"ym\")", N_(2)},
        {"DateDifYD", "=DATEDIF(Y5,Y1,\"yd\")", N_(74)},
        {"DateDifMD", "=DATEDIF(Y2,Y1,\"md\")", N_(13)},
        {"DateDifBackwards", "=DATEDIF(Y1,Y4,\"d\")", E_(EC::Num), kGnumeric, kLibreValue},
        {"NetworkDays", "=NETWORKDAYS(Y1,Y1+14)", N_(11)},
        {"NetworkDaysHoliday", "=NETWORKDAYS(Y1,Y1+14,Y6)", N_(10)},
        {"NetworkDaysBackwards", "=NETWORKDAYS(Y1+14,Y1)", N_(-11), kLibre, "Gnumeric counts backwards days as positive"},
        {"WorkDay", "=WORKDAY(Y1,5)", N_(45373)},
        {"WorkDayHoliday", "=WORKDAY(Y1,5,Y6)", N_(45376)},
        {"WorkDayBack", "=WORKDAY(Y1,-1)", N_(45365)},
        {"WorkDayWeeks", "=WORKDAY(Y1,23)", N_(45399)},
        {"YearFrac", "=YEARFRAC(Y4,Y1)", N_(1)},
        {"YearFracActual", "=YEARFRAC(Y4,Y1,1)", N_(1)},
        {"YearFracActualShort", "=YEARFRAC(Y2,EOMONTH(Y1,0),1)", N_(60.0 / 366)},
        {"YearFracActualYears", "=YEARFRAC(Y5,Y1,1)", N_(439 / 365.5)},
        {"YearFrac360", "=YEARFRAC(Y4,Y1,2)", N_(366.0 / 360)},
        {"YearFrac365", "=YEARFRAC(Y4,Y1,3)", N_(366.0 / 365)},
        {"YearFracEuropean", "=YEARFRAC(Y2,Y3,4)", N_(29.0 / 360)},
        // Mathematics
        {"Ceiling", "=CEILING(2.3,1)", N_(3)},
        {"CeilingDecimal", "=CEILING(0.3,0.1)", N_(0.3)},
        {"CeilingNegative", "=CEILING(-2.5,-1)", N_(-3)},
        {"CeilingNegativeNumber", "=CEILING(-2.5,2)", N_(-2), kLibre, kOldSigns},
        {"CeilingSigns", "=CEILING(2.5,-1)", E_(EC::Num), kGnumeric, kLibreValue},
        {"Floor", "=FLOOR(2.7,1)", N_(2)},
        {"FloorNegative", "=FLOOR(-2.5,-1)", N_(-2)},
        {"FloorNegativeNumber", "=FLOOR(-2.5,2)", N_(-4), kLibre, kOldSigns},
        {"FloorZero", "=FLOOR(2.5,0)", E_(EC::Div0), kGnumeric, kLibreValue},
        {"MRound", "=MROUND(7,3)", N_(6)},
        {"MRoundHalf", "=MROUND(1.5,1)", N_(2)},
        {"MRoundSigns", "=MROUND(7,-3)", E_(EC::Num), kGnumeric, "LibreOffice rounds to the multiple whatever the signs"},
        {"Odd", "=ODD(2.1)", N_(3)},
        {"OddNegative", "=ODD(-2.1)", N_(-3)},
        {"OddZero", "=ODD(0)", N_(1)},
        {"Even", "=EVEN(2.1)", N_(4)},
        {"EvenNegative", "=EVEN(-1)", N_(-2)},
        {"Quotient", "=QUOTIENT(-7,2)", N_(-3)},
        {"QuotientByZero", "=QUOTIENT(1,0)", E_(EC::Div0), kGnumeric, kLibreValue},
        {"Gcd", "=GCD(12,18)", N_(6)},
        {"GcdRange", "=GCD(R2:R7)", N_(1)},
        {"GcdNegative", "=GCD(-4,2)", E_(EC::Num), kGnumeric, kLibreValue},
        {"Lcm", "=LCM(4,6)", N_(12)},
        {"LcmRange", "=LCM(R2:R4)", N_(6)},
        {"LcmZero", "=LCM(0,5)", N_(0), kLibre, "Gnumeric gives #NUM! for a zero"},
        {"Fact", "=FACT(5.9)", N_(120), kLibre, "Gnumeric takes the gamma function of a fraction"},
        {"FactZero", "=FACT(0)", N_(1)},
        {"FactNegative", "=FACT(-1)", E_(EC::Num), kGnumeric, kLibreValue},
        {"Combin", "=COMBIN(5,2)", N_(10)},
        {"CombinTooMany", "=COMBIN(2,3)", E_(EC::Num), kGnumeric, kLibreValue},
        {"RandRange", "=AND(RAND()>=0,RAND()<1)", B_(true)},
        {"RandBetween", "=RANDBETWEEN(3,3)", N_(3)},
        {"Log", "=LOG(8,2)", N_(3)},
        {"LogTen", "=LOG(100)", N_(2)},
        {"Sin", "=SIN(PI()/6)", N_(0.49999999999999994)},
        {"Atan2", "=ATAN2(1,1)", N_(0.7853981633974483)},
        {"Degrees", "=DEGREES(PI())", N_(180)},
        // Statistics
        {"Median", "=MEDIAN(Q2:Q7)", N_(35)},
        {"MedianOdd", "=MEDIAN(A1:A6)", N_(2), kGnumeric, kBoolNumber},
        {"Mode", "=MODE(1,2,2,3,3)", N_(2)},
        {"ModeNone", "=MODE(1,2,3)", E_(EC::NA), kGnumeric, kLibreValue},
        {"Large", "=LARGE(Q2:Q7,2)", N_(50)},
        {"LargeBeyond", "=LARGE(Q2:Q7,7)", E_(EC::Num), kGnumeric, kLibreValue},
        {"Small", "=SMALL(Q2:Q7,2)", N_(20)},
        {"Rank", "=RANK(20,Q2:Q7)", N_(5)},
        {"RankAscending", "=RANK(20,Q2:Q7,1)", N_(2)},
        {"RankMissing", "=RANK(25,Q2:Q7)", E_(EC::NA), kNeither, "both rank a number that is not in the list as if it were"},
        {"Stdev", "=STDEV(Q2:Q7)", N_(18.708286933869708)},
        {"StdevP", "=STDEVP(Q2:Q7)", N_(17.07825127659933)},
        {"Var", "=VAR(Q2:Q7)", N_(350)},
        {"VarP", "=VARP(Q2:Q7)", N_(291.6666666666667)},
        {"StdevOne", "=STDEV(5)", E_(EC::Div0)},
        // Lookup and references
        {"Lookup", "=LOOKUP(35,Q2:Q7,O2:O7)", T_("Сидоров")},
        {"LookupBelow", "=LOOKUP(5,Q2:Q7,O2:O7)", E_(EC::NA)},
        {"LookupTable", "=LOOKUP(45,Q2:R7)", N_(4)},
        {"Address", "=ADDRESS(2,3)", T_("$C$2")},
        {"AddressRelative", "=ADDRESS(2,3,4)", T_("C2")},
        {"AddressR1C1", "=ADDRESS(2,3,1,FALSE)", T_("R2C3")},
        {"AddressR1C1Relative", "=ADDRESS(2,3,4,FALSE)", T_("R[2]C[3]")},
        {"AddressSheet", "=ADDRESS(2,3,1,TRUE,\"Лист 2\")", T_("'Лист 2'!$C$2"), kGnumeric, "LibreOffice separates the sheet with its own point"},
        {"Indirect", "=INDIRECT(\"Q3\")", N_(20)},
        {"IndirectArea", "=SUM(INDIRECT(\"Q2:Q4\"))", N_(60)},
        {"IndirectR1C1", "=INDIRECT(\"R3C17\",FALSE)", N_(20)},
        {"IndirectBad", "=INDIRECT(\"нет такой\")", E_(EC::Ref)},
        {"Offset", "=SUM(OFFSET(Q2,1,0,2,1))", N_(50)},
        {"OffsetCell", "=OFFSET(Q2,2,1)", N_(3)},
        {"OffsetOffSheet", "=OFFSET(Q2,-5,0)", E_(EC::Ref), kGnumeric, kLibreValue},
        {"Row", "=ROW(Q5)", N_(5)},
        {"Column", "=COLUMN(C5)", N_(3)},
        {"RowOfItself", "=ROW()-ROW(Z100)", N_(0)},
        // Information
        {"IsEven", "=ISEVEN(4)", B_(true)},
        {"IsEvenFraction", "=ISEVEN(-3.5)", B_(false)},
        {"IsOdd", "=ISODD(R2)", B_(true)},
        {"IsOddText", "=ISODD(\"x\")", E_(EC::Value), kLibre, "Gnumeric gives FALSE for a text"},
        {"IsLogical", "=ISLOGICAL(TRUE)", B_(true)},
        {"IsLogicalNumber", "=ISLOGICAL(1)", B_(false)},
        {"IsRef", "=ISREF(Q2)", B_(true)},
        {"IsRefValue", "=ISREF(1)", B_(false)},
        {"TypeText", "=TYPE(\"x\")", N_(2)},
        {"TypeNumber", "=TYPE(Q2)", N_(1)},
        {"TypeBoolean", "=TYPE(TRUE)", N_(4), kGnumeric, kBoolNumber},
        {"TypeError", "=TYPE(1/0)", N_(16)},
        // Finance
        {"Npv", "=NPV(0.1,100,200)", N_(256.19834710743805)},
        {"NpvRange", "=NPV(0.1,AA2:AA4)", N_(978.9631855747557)},
        {"Pmt", "=PMT(0.01,12,1000)", N_(-88.84878867834166)},
        {"PmtNoRate", "=PMT(0,10,1000)", N_(-100)},
        {"Fv", "=FV(0.01,12,-100)", N_(1268.2503013196979), kBoth, "", 1e-12},
        {"Pv", "=PV(0.01,12,-100)", N_(1125.5077473484637), kBoth, "", 1e-12},
        {"PvAtStart", "=PV(0.05,10,-100,0,1)", N_(810.7821675644058), kBoth, "", 1e-12},
        {"Rate", "=RATE(12,-100,1000)", N_(0.02922854076915833), kBoth, "", 1e-9},
        {"Nper", "=NPER(0.01,-100,1000)", N_(10.58864445942323), kBoth, "", 1e-12},
        {"Ipmt", "=IPMT(0.01,1,12,1000)", N_(-10)},
        {"IpmtLater", "=IPMT(0.01,5,12,1000)", N_(-6.798422996016727), kBoth, "", 1e-12},
        {"IpmtAtStart", "=IPMT(0.01,2,12,1000,0,1)", N_(-9.120309022986717), kBoth, "", 1e-12},
        {"Ppmt", "=PPMT(0.01,1,12,1000)", N_(-78.84878867834166), kBoth, "", 1e-12},
        {"IpmtBadPeriod", "=IPMT(0.01,13,12,1000)", E_(EC::Num), kGnumeric, kLibreValue},
    };
    // The caller gets the same static vector each time, so changes to the list show up in every
    // test that reads it.
    return cases;
}

} // namespace grid::calc::testing
