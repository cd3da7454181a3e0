// The XML layer of form data files: exact layout, names, escaping, parsing
// rules and errors.

#include "formdata/form_data_xml.h"

#include <gtest/gtest.h>

using namespace formdata;

namespace {

TEST(FormDataXml, ExactLayout)
{
    DocumentOut doc;
    doc.params = {"Period=1"};
    doc.forms.push_back({"Форма 1", {}, {{"Поле 1", "12", {}}, {"Поле 2", "", {}}}});
    EXPECT_EQ(serialize(doc), "<?xml version=\"1.0\"?><Forms><Parameters><Parameter Name=\"Period\" Value=\"1\"/>"
                              "</Parameters><Форма_1><Поле_1>12</Поле_1><Поле_2/></Форма_1></Forms>");
}

TEST(FormDataXml, ParametersOnEveryLevelAndEscaping)
{
    DocumentOut doc;
    doc.forms.push_back({"Ф", {"a=b=c", "без знака", "<&>=\"'"},
                         {{"П", "x < y & \"z\"\tтаб", {"k=v\nw"}}}});
    const std::string text = serialize(doc);
    EXPECT_EQ(text.find("<Forms><Parameters>"), std::string::npos) << "no component parameters: no element";
    EXPECT_NE(text.find("<Parameter Name=\"a\" Value=\"b=c\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Parameter Name=\"без знака\" Value=\"\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("Name=\"&lt;&amp;>\" Value=\"&quot;'\""), std::string::npos) << text;

    const DocumentIn in = parse(text);
    EXPECT_TRUE(in.params.empty());
    ASSERT_EQ(in.children.size(), 1u);
    EXPECT_EQ(in.children[0].params, (Lines{"a=b=c", "без знака=", "<&>=\"'"}));
    ASSERT_EQ(in.children[0].fields.size(), 1u);
    EXPECT_EQ(in.children[0].fields[0].text, "x < y & \"z\"\tтаб");
    EXPECT_EQ(in.children[0].fields[0].params, (Lines{"k=v\nw"}));
}

TEST(FormDataXml, NamesEncodeBlanksOnly)
{
    EXPECT_EQ(EncodeNodeName("Итог за год"), "Итог_за_год");
    EXPECT_EQ(DecodeNodeName("Итог_1"), "Итог 1");
    struct Case {
        const char *name;
        bool valid;
    };
    for (const Case &c : {Case{"Поле_1", true}, Case{"_x.y-z", true}, Case{"A1", true}, Case{"1A", false},
                          Case{"", false}, Case{"a:b", false}, Case{"a&b", false}, Case{"-a", false},
                          Case{"\xff", false}})
        EXPECT_EQ(isXmlElementName(c.name), c.valid) << c.name;

    DocumentOut doc;
    doc.forms.push_back({"1 квартал", {}, {}});
    try {
        serialize(doc);
        FAIL();
    } catch (const FormDataError &e) {
        EXPECT_STREQ(e.what(), "Недопустимое имя элемента XML: \"1_квартал\"");
    }
}

TEST(FormDataXml, ReadingRules)
{
    // Any root name; whitespace between elements ignored; the first
    // "Parameters" child counts, its children whatever their names; a field
    // keeps a value of blanks; CDATA is text; comments are skipped.
    const char *text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<Root>\n"
                       "  <Parameters><P Name=\"a\" Value=\"1\"/><Q Value=\"2\"/><!-- c --></Parameters>\n"
                       "  <Parameters><Parameter Name=\"ignored\" Value=\"x\"/></Parameters>\n"
                       "  <Форма_1>\n"
                       "    <Поле_1>  </Поле_1>\n"
                       "    <Поле_2><![CDATA[<b>]]> и &amp; текст\n"
                       "      <Parameters><Parameter Name=\"p\" Value=\"q\"/></Parameters>\n"
                       "    </Поле_2>\n"
                       "    <Parameters/>\n"
                       "  </Форма_1>\n"
                       "</Root>";
    const DocumentIn in = parse(text);
    EXPECT_EQ(in.params, (Lines{"a=1", "=2"}));
    ASSERT_EQ(in.children.size(), 3u);   // both Parameters elements and the form
    EXPECT_EQ(in.children[0].name, "Parameters");
    const FormIn &form = in.children[2];
    EXPECT_EQ(form.name, "Форма 1");
    EXPECT_TRUE(form.params.empty());
    ASSERT_EQ(form.fields.size(), 2u);
    EXPECT_EQ(form.fields[0].name, "Поле 1");
    EXPECT_EQ(form.fields[0].text, "  ");
    EXPECT_EQ(form.fields[1].text, "<b> и & текст\n      ");
    EXPECT_EQ(form.fields[1].params, (Lines{"p=q"}));
}

TEST(FormDataXml, MalformedTextNamesThePosition)
{
    // Each is refused, including what a lenient parser would let through:
    // undeclared entities, text or a second element after the root, a late
    // declaration, characters and references XML does not allow.
    struct Case {
        const char *text;
        const char *what;   // part of the message, with the position
    };
    for (const Case &c : {
             Case{"<Forms><A></B></Forms>", "строка 1"},
             Case{"<Forms>\n<A>\n</Forms>", "строка 3"},
             Case{"", "нет корневого элемента"},
             Case{"just text", "текст вне корневого элемента (строка 1, позиция 1)"},
             Case{"<Forms attr=1/>", "строка 1"},
             Case{"<Forms><F><A>a&nbsp;b</A></F></Forms>", "неизвестную сущность &nbsp; (строка 1, позиция 15)"},
             Case{"<Forms><F><A>a & b</A></F></Forms>", "символ & без ссылки"},
             Case{"<Forms><F><P Name=\"&copy;\"/></F></Forms>", "&copy; в атрибуте Name"},
             Case{"<Forms/>\ntail", "текст вне корневого элемента (строка 1, позиция 9)"},
             Case{"<Forms/><Forms/>", "второй корневой элемент <Forms> (строка 1, позиция 10)"},
             Case{"<Forms/><![CDATA[x]]>", "текст вне корневого элемента"},
             Case{" <?xml version=\"1.0\"?><Forms/>", "объявление XML не в начале"},
             Case{"<Forms><F><A>\x01</A></F></Forms>", "недопустимый символ U+0001"},
             Case{"<Forms><F><A>&#0;</A></F></Forms>", "неверная ссылка на символ &#0;"},
             Case{"<Forms><F><A>&#xD800;</A></F></Forms>", "неверная ссылка"},
             Case{"<Forms><F><A>&#xFFFF;</A></F></Forms>", "неверная ссылка"},
             Case{"<Forms><F><A>\xC0\x80</A></F></Forms>", "UTF-8"},
         }) {
        try {
            parse(c.text);
            ADD_FAILURE() << c.text;
        } catch (const FormDataError &e) {
            const std::string msg = e.what();
            EXPECT_EQ(msg.rfind("Ошибка в файле данных: ", 0), 0u) << msg;
            EXPECT_NE(msg.find(c.what), std::string::npos) << msg;
        }
    }
    // What XML does allow around the root: a declaration first, blanks,
    // comments and processing instructions; and references to control
    // characters, which files of earlier versions carry.
    const DocumentIn in = parse("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c --><Forms><F><A>&#1;&#x41;</A></F></Forms>\n"
                                "<?pi x?>\n");
    ASSERT_EQ(in.children.size(), 1u);
    EXPECT_EQ(in.children[0].fields[0].text, "\x01" "A");
}

TEST(FormDataXml, NoDtdIsReadAndSizeCap)
{
    // Entities a document type declares are not expanded: a reference to one
    // is refused rather than read as its name.
    const char *text = "<?xml version=\"1.0\"?><!DOCTYPE Forms [<!ENTITY x SYSTEM \"file:///etc/passwd\">"
                       "<!ENTITY y \"expanded\">]><Forms><F><A>&x;&y;</A></F></Forms>";
    EXPECT_THROW(parse(text), FormDataError);
    const DocumentIn in = parse("<!DOCTYPE Forms><Forms><F><A>x</A></F></Forms>");
    EXPECT_EQ(in.children[0].fields[0].text, "x");

    ParseOptions small;
    small.maxInputBytes = 10;
    EXPECT_THROW(parse("<Forms></Forms>", small), FormDataError);
}

TEST(FormDataXml, EveryCharacterSurvivesInValuesAndParameters)
{
    // Every control character, blanks alone, and characters beyond the
    // basic plane, in a field value and in a parameter's name and value.
    std::vector<std::string> samples;
    for (int c = 1; c < 32; ++c)
        samples.push_back("a" + std::string(1, char(c)) + "b");
    samples.insert(samples.end(), {"\r\n", "\r", "\n", "\t", "  ", " \r\n ", "x\r\n\r\ny", "&#13;", "\U0001F600 \U00010348",
                                   "\xEE\x80\x80", "\xEE\x80\x89", "<&>\"'"});
    for (const std::string &s : samples) {
        for (bool withParams : {false, true}) {
            DocumentOut doc;
            doc.params = {"p" + s + "=v" + s};
            Lines fieldParams;
            if (withParams)
                fieldParams = {"k=" + s};
            doc.forms.push_back({"Ф", {}, {{"П", s, fieldParams}}});
            const std::string text = serialize(doc);
            for (char ch : text)
                ASSERT_FALSE(uint8_t(ch) < 0x20 && ch != '\t' && ch != '\n') << "raw control character in " << text;
            const DocumentIn in = parse(text);
            EXPECT_EQ(in.params, doc.params) << text;
            ASSERT_EQ(in.children.size(), 2u);
            ASSERT_EQ(in.children[1].fields.size(), 1u);
            EXPECT_EQ(in.children[1].fields[0].text, s) << text;
            EXPECT_EQ(in.children[1].fields[0].params, fieldParams) << text;
        }
    }
}

} // namespace
