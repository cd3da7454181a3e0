// The formula language: what is accepted, the stored form, the errors, and
// operator precedence.

#include "calc_fixture.h"

#include "grid/calc/parser.h"

namespace grid::calc::testing {
namespace {

// One row of the stored-form table: `name` becomes the gtest test name, `input` is what is typed,
// and `stored` is the exact text `normalize` must produce.
struct StoredCase {
    const char *name;
    const char *input;
    const char *stored;
};

class StoredForm : public ::testing::TestWithParam<StoredCase> {};

// Builds one Book on the first call and never destroys it, so every test that calls this shares
// the same sheets. These tests only normalize or parse against it and never change it.
Book &bookWithSheets()
{
    static Book *book = [] {
        auto *b = new Book;
        // The four sheet names each exercise one quoting rule: a space that needs quotes, the same
        // letters without a space that need none, an apostrophe that must be doubled, and a name
        // that reads like a cell address.
        b->ctx.addSheet("Лист 2");
        b->ctx.addSheet("Лист2");
        b->ctx.addSheet("O'Brien");
        b->ctx.addSheet("A1");
        return b;
    }();
    return *book;
}

TEST_P(StoredForm, NormalizesAndReadsBackTheSame)
{
    const StoredCase &c = GetParam();
    Book &book = bookWithSheets();
    std::string stored, error;
    // ASSERT ends the case when normalization is refused, so the comparison below never reads a
    // stale `stored`.
    ASSERT_TRUE(book.engine.normalize(0, c.input, stored, error)) << error;
    EXPECT_EQ(stored, c.stored);
    // The stored form is a fixed point.
    std::string again;
    // Normalizing the stored text again must change nothing. Otherwise each save and reload would
    // rewrite the formula a little more.
    ASSERT_TRUE(book.engine.normalize(0, stored, again, error)) << error;
    EXPECT_EQ(again, stored);
}

// Worked cases: `B5:A1` becomes `A1:B5`. Each `$` stays with its own coordinate, so `$B5:A$1`
// becomes `A$1:$B5`. Numbers are reprinted, so `.5` becomes `0.5` and `1e3` becomes `1000`, while
// `1E+20` keeps its exponent. A sheet-qualified `#REF!` loses its sheet.
INSTANTIATE_TEST_SUITE_P(
    Language, StoredForm,
    ::testing::Values(
        StoredCase{"WithoutEquals", "1+2", "=1+2"},
        StoredCase{"SpacesAndSemicolons", " = sum( a1 ; B2:c3 ) ", "=SUM(A1,B2:C3)"},
        StoredCase{"LineBreaks", "=1+\r\n2", "=1+2"},
        StoredCase{"Absolute", "=$a$1+A$2+$B3", "=$A$1+A$2+$B3"},
        StoredCase{"AreaCornersOrdered", "=SUM(B5:A1)", "=SUM(A1:B5)"},
        StoredCase{"AbsoluteFollowsCorner", "=SUM($B5:A$1)", "=SUM(A$1:$B5)"},
        StoredCase{"WholeColumns", "=SUM(c:a)+SUM($D:$D)", "=SUM(A:C)+SUM($D:$D)"},
        StoredCase{"WholeRows", "=SUM(3:1)+SUM($2:$2)", "=SUM(1:3)+SUM($2:$2)"},
        StoredCase{"QuotedSheet", "='Лист 2'!b3", "='Лист 2'!B3"},
        StoredCase{"QuotesDroppedWhenNotNeeded", "='Лист2'!A1:B2", "=Лист2!A1:B2"},
        StoredCase{"SheetNameAsDefined", "=лист2!A1", "=Лист2!A1"},
        StoredCase{"QuoteInSheetName", "='O''Brien'!A1", "='O''Brien'!A1"},
        StoredCase{"SheetNamedLikeCell", "='A1'!A1", "='A1'!A1"},
        StoredCase{"Strings", "=\"a\"\"b\"&\"\"", "=\"a\"\"b\"&\"\""},
        StoredCase{"Numbers", "=1.50+.5+1e3+2E-3", "=1.5+0.5+1000+0.002"},
        StoredCase{"BigNumber", "=1E+20", "=1E+20"},
        StoredCase{"Booleans", "=true<>False", "=TRUE<>FALSE"},
        StoredCase{"ErrorLiterals", "=IF(a1,#div/0!,#n/a)", "=IF(A1,#DIV/0!,#N/A)"},
        StoredCase{"DeletedReference", "=Лист2!#REF!+1", "=#REF!+1"},
        StoredCase{"MissingArguments", "=IF(A1,,2)", "=IF(A1,,2)"},
        StoredCase{"Signs", "=--A1+ +A2-+-3", "=--A1++A2-+-3"},
        StoredCase{"Percent", "=50 %", "=50%"},
        StoredCase{"Comparisons", "=A1 <> B1", "=A1<>B1"},
        StoredCase{"ParenthesesKept", "=((1+2))*3", "=((1+2))*3"},
        StoredCase{"NamedVariable", "=Ставка*2", "=Ставка*2"},
        StoredCase{"UnknownFunction", "=foo.bar(1)", "=FOO.BAR(1)"},
        StoredCase{"FunctionLookingLikeCell", "=log10(100)", "=LOG10(100)"},
        StoredCase{"NameLookingAlmostLikeCell", "=ABCD1+A1B", "=ABCD1+A1B"},
        StoredCase{"Nested", "=IF(AND(A1>0;B1<5);\"да\";\"нет\")", "=IF(AND(A1>0,B1<5),\"да\",\"нет\")"}),
    [](const auto &info) { return std::string(info.param.name); });

// `input` is a std::string so that cases can be built by concatenation, as TooDeep and TooLong
// are.
struct ErrorCase {
    const char *name;
    std::string input;
    const char *message;   // part of the message
    size_t position;       // 0-based character
};

class ParseErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ParseErrors, AreRefusedWithAMessage)
{
    const ErrorCase &c = GetParam();
    Book &book = bookWithSheets();
    Formula f;
    ParseError e;
    // A fresh Formula and ParseError per case, so no error carries over from an earlier parameter.
    ASSERT_FALSE(parseFormula(c.input, book.ctx, f, e)) << c.input;
    // Only a fragment of the message is required, found as a substring.
    EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
    EXPECT_EQ(e.position, c.position) << e.message;
}

INSTANTIATE_TEST_SUITE_P(
    Language, ParseErrors,
    ::testing::Values(
        ErrorCase{"Empty", "", "пустая формула", 0},
        ErrorCase{"OnlyEquals", "= ", "пустая формула", 2},
        ErrorCase{"DanglingOperator", "=1+", "ожидается значение", 3},
        ErrorCase{"UnclosedParen", "=(1", "не хватает закрывающей скобки", 3},
        ErrorCase{"ExtraParen", "=1)", "лишний символ «)»", 2},
        ErrorCase{"UnclosedString", "=\"abc", "не закрыта строка", 5},
        ErrorCase{"UnknownSheet", "=1+Нет!A1", "нет листа «Нет»", 3},
        ErrorCase{"TooFewArguments", "=SUM()", "функции SUM нужно аргументов: не меньше 1", 1},
        ErrorCase{"WrongArgumentCount", "=MID(\"a\",1)", "функции MID нужно аргументов: 3", 1},
        ErrorCase{"DecimalComma", "=A1*1,5", "десятичный разделитель", 5},
        ErrorCase{"ArrayConstant", "={1,2}", "массивы", 1},
        ErrorCase{"DollarWithoutReference", "=$A", "неверная ссылка", 1},
        ErrorCase{"UnknownError", "=#FOO!", "неизвестное значение ошибки", 1},
        ErrorCase{"SheetWithoutReference", "=Лист2!x", "ожидается ссылка", 7},
        ErrorCase{"TooDeep", "=" + std::string(65, '(') + "1" + std::string(65, ')'), "вложенность", 65},
        ErrorCase{"TooLong", "=" + std::string(9000, '1'), "длиннее 8192", 0},
        ErrorCase{"TooManySigns", "=" + std::string(70, '-') + "1", "знаков", 65}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ParseErrorText, NamesThePositionFromOne)
{
    // The stored position is 0-based and describe adds one: 3 is shown as "позиция 4".
    ParseError e{3, "ожидается значение"};
    EXPECT_EQ(e.describe(), "Ошибка в формуле (позиция 4): ожидается значение");
}

// The loop appends 2999 "+1" terms to "=1", giving 3000 terms that must sum to exactly 3000. The
// stored text must equal the input byte for byte.
TEST(Language, LongOperatorChainsAreWideNotDeep)
{
    // 3000 terms: a left-deep tree would be 3000 levels deep.
    std::string f = "=1";
    for (int i = 1; i < 3000; ++i)
        f += "+1";
    Book book;
    EXPECT_TRUE(sameValue(book.eval(f), N(3000)));
    std::string stored, error;
    ASSERT_TRUE(book.engine.normalize(0, f, stored, error));
    EXPECT_EQ(stored, f);
}

struct EvalCase {
    const char *name;
    const char *formula;
    Value expected;
};

class Precedence : public ::testing::TestWithParam<EvalCase> {};

// Each case gets a fresh Book, so every cell it reads is empty; EmptyIsZero and EmptyIsEmptyText
// rely on that.
TEST_P(Precedence, Evaluates)
{
    Book book;
    EXPECT_TRUE(sameValue(book.eval(GetParam().formula), GetParam().expected)) << GetParam().formula;
}

// Worked: `2^3^2` is (2^3)^2 = 64, not 512; `-2^2` is (-2)^2 = 4; `50%%` is 50/100/100 = 0.005;
// `1+2&3` is "3"&"3" = "33"; `1<2<3` is TRUE<3, which is false. An error on the left wins over one
// on the right.
INSTANTIATE_TEST_SUITE_P(
    Operators, Precedence,
    ::testing::Values(
        EvalCase{"ProductBeforeSum", "=1+2*3", N(7)},
        EvalCase{"Parentheses", "=(1+2)*3", N(9)},
        EvalCase{"PowerLeftToRight", "=2^3^2", N(64)},
        EvalCase{"NegationBeforePower", "=-2^2", N(4)},
        EvalCase{"NegativeExponent", "=2^-1", N(0.5)},
        EvalCase{"SignAfterOperator", "=2*-3", N(-6)},
        EvalCase{"SubtractionLeftToRight", "=10-2-3", N(5)},
        EvalCase{"DivisionLeftToRight", "=12/2/3", N(2)},
        EvalCase{"SumBeforeConcat", "=1+2&3", T("33")},
        EvalCase{"ConcatBeforeComparison", "=1&2=\"12\"", B(true)},
        EvalCase{"TextIsNotNumber", "=1&2=12", B(false)},
        EvalCase{"PercentBeforeProduct", "=50%*2", N(1)},
        EvalCase{"DoublePercent", "=50%%", N(0.005)},
        EvalCase{"SumBeforeComparison", "=2+3=5", B(true)},
        EvalCase{"ComparisonChain", "=1<2<3", B(false)},          // TRUE<3: booleans sort after numbers
        EvalCase{"DoubleNegation", "=--TRUE", N(1)},
        EvalCase{"PlusKeepsText", "=+\"a\"", T("a")},
        EvalCase{"MixedSigns", "=3-+-2", N(5)},
        EvalCase{"NumericText", "=\"2\"*\"3\"", N(6)},
        EvalCase{"DecimalCommaText", "=\"1,5\"*2", N(3)},
        EvalCase{"TextComparisonIgnoresCase", "=\"abc\"=\"ABC\"", B(true)},
        EvalCase{"CyrillicComparisonIgnoresCase", "=\"Ёж\"=\"ёЖ\"", B(true)},
        EvalCase{"TextAfterNumbers", "=\"a\">99999", B(true)},
        EvalCase{"EmptyIsZero", "=A1+1", N(1)},
        EvalCase{"EmptyIsEmptyText", "=A1=\"\"", B(true)},
        EvalCase{"DivisionByZero", "=1/0", E(ErrorCode::Div0)},
        EvalCase{"TextInArithmetic", "=\"x\"+1", E(ErrorCode::Value)},
        EvalCase{"LeftErrorWins", "=#N/A+1/0", E(ErrorCode::NA)},
        EvalCase{"Overflow", "=1E+300*1E+300", E(ErrorCode::Num)},
        EvalCase{"ZeroToZero", "=0^0", E(ErrorCode::Num)},
        EvalCase{"ZeroToNegative", "=0^-1", E(ErrorCode::Div0)},
        EvalCase{"RootOfNegative", "=(-8)^(1/3)", E(ErrorCode::Num)},
        EvalCase{"UnknownName", "=nosuchname+1", E(ErrorCode::Name)},
        EvalCase{"UnknownFunction", "=NOSUCH(1)", E(ErrorCode::Name)},
        EvalCase{"BooleanToText", "=TRUE&\"\"", T("TRUE")}),
    [](const auto &info) { return std::string(info.param.name); });

// The engine is built directly on a MemoryContext with a Russian locale, so numbers turn into text
// with a decimal comma. The expectations show at most 15 significant digits: 1/3 gives fifteen 3s,
// and 0.1+0.2 prints as 0,3.
TEST(Language, NumbersBecomeTextInTheLocalesForm)
{
    MemoryContext ctx;
    EngineOptions o;
    o.locale = Locale::russian();
    Engine engine(ctx, o);
    EXPECT_EQ(engine.evaluate(0, 0, 0, "=1.5&\"\""), T("1,5"));
    EXPECT_EQ(engine.evaluate(0, 0, 0, "=1E+20&\"\""), T("1E+20"));
    EXPECT_EQ(engine.evaluate(0, 0, 0, "=0.1+0.2&\"\""), T("0,3"));
    EXPECT_EQ(engine.evaluate(0, 0, 0, "=1/3&\"\""), T("0,333333333333333"));
}

// translate shifts by (columns, rows). With (1, 2): A1 becomes B3, `$B$2` stays, C$3 moves its
// column only to D$3, and `$D4` moves its row only to `$D6`. With (-1, 0), A1 would fall off the
// sheet and becomes `#REF!`. Text that does not parse is returned unchanged.
TEST(Language, CopyingMovesRelativeReferencesOnly)
{
    Book book;
    EXPECT_EQ(book.engine.translate("=A1+$B$2+C$3+$D4+SUM(A:A)+SUM(1:1)", 1, 2),
              "=B3+$B$2+D$3+$D6+SUM(B:B)+SUM(3:3)");
    EXPECT_EQ(book.engine.translate("=A1+B2", -1, 0), "=#REF!+A2");
    EXPECT_EQ(book.engine.translate("=not a formula(", 1, 1), "=not a formula(");
}

} // namespace
} // namespace grid::calc::testing
