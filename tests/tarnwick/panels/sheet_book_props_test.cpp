// The sheet and workbook panels against the real grid: rows both ways, the
// four row colours in one call, named variables, the note-indicator and
// button-display mappings, the text-tip colour keeping its font, the font
// dialogs, and column moving shared by both panels.

#include "objectmodel/ssApplication.h"
#include "objectmodel/ssComponents.h"
#include "tarnwick/panels/sdBookProps.h"
#include "tarnwick/panels/sdSheetProps.h"

#include <gtest/gtest.h>

namespace {

using namespace tarnwick;
namespace m = grid::member;
using grid::Variant;

class TestBookPanel : public TfrmBookProperties {
public:
    std::optional<QFont> fontAnswer;   // what the font dialog answers (empty: cancelled)
    // Counts every opening of the dialog, confirmed or cancelled. FontDialogs expects 2 after two
    // cancelled clicks.
    int dialogs = 0;
    QFont offered;

protected:
    // Copies the font into `offered` before anything else, so the test can see what the panel
    // proposed even when the answer overwrites it.
    bool ExecuteFontDialog(QFont &font) override
    {
        ++dialogs;
        offered = font;
        if (!fontAnswer)
            return false;
        font = *fontAnswer;
        return true;
    }
};

class Panels : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test runs in the Russian locale and TearDown puts back the C locale, so no test
        // leaves the setting to the next.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // Error texts are collected into `errors` instead of being shown, so tests can assert that
        // none came or match the exact message.
        ss::ErrorBoxHandler() = [this](QWidget *, const QString &text) { errors << text; };
        sheetPanel.SpreadSheet = &sheet;
        bookPanel.SpreadSheet = &sheet;
        // Only Invoke calls of SetRowColors are recorded, with their arguments, so a test can
        // count how many grid calls one posted colour made.
        sheet.engine().setObserver([this](const grid::DispatchCall &call) {
            if (call.kind == grid::DispatchCall::Kind::Invoke && call.id == m::SetRowColors)
                rowColorCalls.push_back(call.args);
        });
        // Panels read sheet 1 unless a test addresses another.
        address(1);
    }
    void TearDown() override
    {
        // The handler captures `this`, so it is dropped before the fixture goes away.
        ss::ErrorBoxHandler() = nullptr;
        QLocale::setDefault(QLocale::c());
    }
    // The designer addresses the active sheet before it refreshes the panels.
    void address(int sheetNumber) { sheet.setProperty(m::AddressedSheet, sheetNumber); }
    InspectorRow *sheetRow(const char *caption, const char *category = "")
    {
        // The category narrows the search. It is passed where a caption such as "Цвет" must be
        // found under "Примечания к ячейкам".
        return sheetPanel.InspectorGrid->findRow(QString::fromUtf8(caption), QString::fromUtf8(category));
    }
    InspectorRow *bookRow(const char *caption, const char *category = "")
    {
        return bookPanel.InspectorGrid->findRow(QString::fromUtf8(caption), QString::fromUtf8(category));
    }
    // `post` writes a value the way an edit in the row would. `shown` returns the inspector's
    // display text, which differs from value(): boolean rows display "".
    static void post(InspectorRow *row, const QVariant &v) { row->inspector()->postValue(row, v); }
    static QString shown(InspectorRow *row) { return row->inspector()->displayText(row); }
    // Builds name/definition pairs in the order GetCustomNames gives, so a whole expected list
    // compares in one assertion.
    std::vector<std::pair<std::string, std::string>> names()
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const std::string &n : ss::GetCustomNames(sheet))
            out.emplace_back(n, ss::GetCustomName(sheet, n));
        return out;
    }

    // Declared before the panels, the sheet outlives them, since members are destroyed in reverse
    // order.
    ss::TSpreadSheet sheet;
    TfrmSheetProperties sheetPanel;
    TestBookPanel bookPanel;
    QStringList errors;
    // Cleared by tests that only want the calls made after a certain point.
    std::vector<grid::VariantList> rowColorCalls;
};

TEST_F(Panels, SheetRowsBothWays)
{
    // Each case sets a grid value, refreshes, checks the display, posts, then checks what reached
    // the grid. For example, OperationMode 3 displays "Список с одиночным выбором", and posting
    // "Только просмотр" writes 1.
    struct Case {
        const char *caption;
        const char *category;
        grid::MemberId member;
        Variant gridValue;
        QString shows;
        QVariant posted;
        Variant written;
    } cases[] = {
        {"Имя", "Общие", m::SheetName, "Итоги", "Итоги", QString("Расчет"), "Расчет"},
        {"Режим работы", "Общие", m::OperationMode, 3, "Список с одиночным выбором", QString("Только просмотр"), 1},
        {"Количество столбцов", "Столбцы", m::MaxCol, 30, "30", 45, 45},
        {"Зафиксированные строки", "Строки", m::FrozenRows, 2, "2", 0, 0},
        {"Содержимое", "Заголовки строк", m::RowHeaderContent, 1, "Отображать номера", QString("Отображать буквы"), 2},
        {"Количество строк", "Заголовки столбцов", m::ColHeaderRows, 1, "1", 3, 3},
        {"Видимый", "Общие", m::SheetVisible, true, "", false, false},
    };
    for (const Case &c : cases) {
        sheet.setProperty(c.member, c.gridValue);
        // The row shows what the panel read at its last refresh, so the refresh follows every
        // setProperty.
        sheetPanel.UpdateProperties();
        InspectorRow *row = sheetRow(c.caption, c.category);
        ASSERT_NE(row, nullptr) << c.caption;
        EXPECT_EQ(shown(row), c.shows) << c.caption;
        post(row, c.posted);
        EXPECT_EQ(sheet.getProperty(c.member), c.written) << c.caption;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(Panels, SheetPanelShowsTheAddressedSheet)
{
    // A second sheet must exist before it can be addressed. The name is set after address(2), so
    // it lands on sheet 2, and readdressing sheet 1 must show something else.
    sheet.setProperty(m::SheetCount, 2);
    address(2);
    sheet.setProperty(m::SheetName, "Второй");
    sheetPanel.UpdateProperties();
    EXPECT_EQ(shown(sheetRow("Имя")), "Второй");
    address(1);
    sheetPanel.UpdateProperties();
    EXPECT_NE(shown(sheetRow("Имя")), "Второй");
}

TEST_F(Panels, OneRowColourWritesAllFourInOneCall)
{
    // Slot order, taken from the checks below: odd background, odd text, even background, even
    // text.
    sheet.call(m::SetRowColors, {0x111111, 0x222222, 0x333333, 0x444444});
    sheetPanel.UpdateProperties();
    EXPECT_EQ(shown(sheetRow("Фон нечетных строк")), "#111111");
    EXPECT_EQ(shown(sheetRow("Цвет текста четных строк")), "#444444");
    // Drops the call made by the setup above, so only the post's call is counted.
    rowColorCalls.clear();

    // One colour posted re-sends all four. The third slot becomes 0x0000FF, while the others keep
    // 0x111111, 0x222222 and 0x444444 as last read.
    post(sheetRow("Фон четных строк"), qint64(0x0000FF));
    ASSERT_EQ(rowColorCalls.size(), 1u);
    EXPECT_EQ(rowColorCalls[0], (grid::VariantList{0x111111, 0x222222, 0x0000FF, 0x444444}));
}

TEST_F(Panels, RowColoursNotSetStayUnsetWhenAnotherChanges)
{
    sheetPanel.UpdateProperties();   // a new sheet has no row colours (-1)
    // An unset colour displays as "Цвет не выбран". After the post, the other three slots stay -1
    // instead of turning into a colour.
    EXPECT_EQ(shown(sheetRow("Фон нечетных строк")), "Цвет не выбран");
    post(sheetRow("Цвет текста нечетных строк"), qint64(0x008000));
    ASSERT_EQ(rowColorCalls.size(), 1u);
    EXPECT_EQ(rowColorCalls[0], (grid::VariantList{-1, 0x008000, -1, -1}));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(Panels, NamedVariablesShowOneLineEach)
{
    ss::SetCustomName(sheet, "a", "1");
    ss::SetCustomName(sheet, "b", "a+1");
    bookPanel.UpdateProperties();
    // One name=definition per line, each ended by CRLF including the last, in the order a then b.
    EXPECT_EQ(bookRow("Именованные переменные")->value().toString(), "a=1\r\nb=a+1\r\n");
}

TEST_F(Panels, NamedVariablesReplaceTheWorkbooksNames)
{
    using Names = std::vector<std::pair<std::string, std::string>>;
    // Every case starts from the single name "old", so a result without it shows the post replaced
    // the names rather than merged them. "x" and "X" count as one name with the first kept. A name
    // is trimmed while its definition keeps the leading space (" A1*2").
    struct Case {
        const char *name;
        QString text;
        Names result;
    } cases[] = {
        {"two lines replace every name", "x=5\r\ny=x*2", {{"x", "5"}, {"y", "x*2"}}},
        {"empty lines and the refresh's last line break", "x=5\r\n\r\ny=x*2\r\n", {{"x", "5"}, {"y", "x*2"}}},
        {"a line without = defines nothing", "просто текст\r\nx=1", {{"x", "1"}}},
        {"the first of two lines with one name wins", "x=1\r\nX=2\r\ny=3", {{"x", "1"}, {"y", "3"}}},
        {"spaces around a name", " итог = A1*2", {{"итог", " A1*2"}}},
        {"empty text removes every name", "", {}},
    };
    for (const Case &c : cases) {
        ss::ClearCustomNames(sheet);
        ss::SetCustomName(sheet, "old", "7");
        bookPanel.UpdateProperties();
        post(bookRow("Именованные переменные"), c.text);
        EXPECT_EQ(names(), c.result) << c.name;
        // The expected text is rebuilt in the refresh's own form, so the posted text must come
        // back normalized.
        QString expected;
        for (const auto &[n, v] : c.result)
            expected += QString::fromStdString(n + "=" + v) + "\r\n";
        EXPECT_EQ(bookRow("Именованные переменные")->value().toString(), expected) << c.name;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(Panels, NamedVariablesWithARefusedNameChangeNothing)
{
    const char *refused[] = {"A1", "1abc", "мой итог", "TRUE", "x+y"};
    for (const char *name : refused) {
        errors.clear();
        ss::ClearCustomNames(sheet);
        ss::SetCustomName(sheet, "old", "7");
        bookPanel.UpdateProperties();
        post(bookRow("Именованные переменные"), QString("x=1\r\n%1=2").arg(QString::fromUtf8(name)));
        ASSERT_EQ(errors.size(), 1) << name;
        EXPECT_EQ(errors[0], QString("Строка 2: «%1» не может быть именем переменной.").arg(QString::fromUtf8(name)));
        EXPECT_EQ(names(), (std::vector<std::pair<std::string, std::string>>{{"old", "7"}})) << name;
        // Refreshed row still holds only the untouched name.
        EXPECT_EQ(bookRow("Именованные переменные")->value().toString(), "old=7\r\n") << name;
    }
}

TEST_F(Panels, ButtonDisplayAndNoteIndicatorMappings)
{
    // Compared through value() instead of display text: list rows hold the item text, boolean rows
    // a bool. ButtonDrawMode 2 shows "В текущем столбце " with its trailing space. NoteIndicator 0
    // and 1 both read true and 2 reads false; posting false writes 2, posting true writes 0.
    struct Case {
        const char *caption;
        grid::MemberId member;
        Variant gridValue;
        QVariant shows;   // the row's value
        QVariant posted;
        Variant written;
    } cases[] = {
        {"Отображение кнопок", m::ButtonDrawMode, 4, QString("В текущей строке"), QString("Всегда"), 0},
        {"Отображение кнопок", m::ButtonDrawMode, 0, QString("Всегда"), QString("В текущей строке"), 4},
        {"Отображение кнопок", m::ButtonDrawMode, 2, QString("В текущем столбце "), QString("В текущей ячейке"), 1},
        {"Отображать индикаторы", m::NoteIndicator, 1, true, false, 2},
        {"Отображать индикаторы", m::NoteIndicator, 2, false, true, 0},
        {"Отображать индикаторы", m::NoteIndicator, 0, true, false, 2},
    };
    for (const Case &c : cases) {
        sheet.setProperty(c.member, c.gridValue);
        bookPanel.UpdateProperties();
        InspectorRow *row = bookRow(c.caption);
        EXPECT_EQ(row->value(), c.shows) << c.caption << " " << c.gridValue.toInt();
        post(row, c.posted);
        EXPECT_EQ(sheet.getProperty(c.member), c.written) << c.caption << " " << c.gridValue.toInt();
    }
    // A value the list has no item for shows no item, and the grid keeps it.
    sheet.setProperty(m::ButtonDrawMode, 3);
    bookPanel.UpdateProperties();
    // 3 has no list item, so the row's value is null. Since nothing is posted, the grid keeps 3.
    EXPECT_TRUE(bookRow("Отображение кнопок")->value().isNull());
    EXPECT_EQ(sheet.getProperty(m::ButtonDrawMode).toInt(), 3);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(Panels, TextTipColourKeepsTheFont)
{
    // Name, size, bold and colour all differ from defaults, so the equality below notices if any
    // of them is lost when only the background changes.
    ss::TFont font;
    font.Name = "Courier New";
    font.Size = 12;
    font.Bold = true;
    font.Color = 0x00FF00;
    ss::SetTextTipFont(sheet, font, 0xFFFFFF);
    bookPanel.UpdateProperties();
    EXPECT_EQ(shown(bookRow("Цвет", "Примечания к ячейкам")), "Белый");

    // The note colour row writes the background alone; GetTextTipFont must return the font exactly
    // as it was set.
    post(bookRow("Цвет", "Примечания к ячейкам"), qint64(0x80000018));
    ss::TFont after;
    ss::TColor back = 0;
    ss::GetTextTipFont(sheet, after, back);
    EXPECT_EQ(back, 0x80000018u);
    EXPECT_EQ(after, font);
}

TEST_F(Panels, FontDialogs)
{
    ss::TFont tip;
    tip.Name = "Arial";
    tip.Size = 9;
    tip.Color = 0x0000FF;
    ss::SetTextTipFont(sheet, tip, 0x00FFFF);
    grid::FontSpec tabs;
    tabs.name = "Arial";
    tabs.size = 10;
    sheet.setProperty(m::TabFont, Variant(tabs));
    bookPanel.UpdateProperties();

    // Cancelled: nothing is written.
    bookPanel.fontAnswer.reset();
    bookPanel.irowTextTipFontButtonClick(0);
    bookPanel.irowTabsFontButtonClick(0);
    // Both handlers open the dialog even when it ends cancelled, and neither the tab font nor the
    // tip font changes.
    EXPECT_EQ(bookPanel.dialogs, 2);
    EXPECT_EQ(sheet.getProperty(m::TabFont).toFont(), tabs);
    ss::TFont now;
    ss::TColor back = 0;
    ss::GetTextTipFont(sheet, now, back);
    EXPECT_EQ(now, tip);

    // Confirmed: the chosen font; the text tip keeps its colours.
    QFont chosen("Times New Roman");
    chosen.setPointSize(14);
    chosen.setItalic(true);
    bookPanel.fontAnswer = chosen;
    bookPanel.irowTabsFontButtonClick(0);
    // The dialog is offered the current tab font (Arial), then the chosen Times New Roman, 14
    // points, italic is written.
    EXPECT_EQ(bookPanel.offered.family(), "Arial");
    const grid::FontSpec written = sheet.getProperty(m::TabFont).toFont();
    EXPECT_EQ(written.name, "Times New Roman");
    EXPECT_EQ(written.size, 14.0);
    EXPECT_TRUE(written.italic);
    // The tip font takes name, size and italic from the chosen QFont. A QFont holds no colour, and
    // the checks show text colour 0x0000FF and background 0x00FFFF remain.
    bookPanel.irowTextTipFontButtonClick(0);
    ss::GetTextTipFont(sheet, now, back);
    EXPECT_EQ(now.Name, "Times New Roman");
    EXPECT_EQ(now.Size, 14);
    EXPECT_TRUE(now.Italic);
    EXPECT_EQ(now.Color, 0x0000FFu);
    EXPECT_EQ(back, 0x00FFFFu);
    // The two font rows always read the same.
    EXPECT_EQ(shown(bookRow("Шрифт", "Ярлыки листов")), "(выберите шрифт)");
}

TEST_F(Panels, ColumnAndRowMovingAreSharedByBothPanels)
{
    // "Перемещение столбцов" on the sheet panel and "Перетаскивание столбцов" on the workbook
    // panel read and write the same grid setting. A post on one shows in the other after its
    // refresh.
    sheetPanel.UpdateProperties();
    bookPanel.UpdateProperties();
    post(sheetRow("Перемещение столбцов"), true);
    bookPanel.UpdateProperties();
    EXPECT_TRUE(bookRow("Перетаскивание столбцов")->value().toBool());

    // Row dragging is checked the same way in the other direction, and switching columns back off
    // is seen by the sheet panel.
    post(bookRow("Перетаскивание строк"), true);
    post(bookRow("Перетаскивание столбцов"), false);
    sheetPanel.UpdateProperties();
    EXPECT_FALSE(sheetRow("Перемещение столбцов")->value().toBool());
    EXPECT_TRUE(sheetRow("Перемещение строк")->value().toBool());
}

TEST_F(Panels, WorkbookRowsBothWays)
{
    // For example, EnterAction 5 displays "Следующая ячейка", and posting "Следующая строка"
    // writes 8. Colours are posted as qint64, as in the row colour tests.
    struct Case {
        const char *caption;
        grid::MemberId member;
        Variant gridValue;
        QString shows;
        QVariant posted;
        Variant written;
    } cases[] = {
        {"Действие при нажатии Enter", m::EnterAction, 5, "Следующая ячейка", QString("Следующая строка"), 8},
        {"Всплывающие подсказки", m::TextTips, 0, "Не отображать", QString("Отображать и выравнивать по ячейке"), 2},
        {"Отображать", m::SheetTabs, 0, "При необходимости", QString("Никогда"), 2},
        {"Отображение", m::ScrollBars, 3, "Обе", QString("Вертикальные"), 2},
        {"Немедленная прокрутка", m::ScrollBarTrack, 0, "Отключить", QString("Для обеих"), 3},
        {"Автопересчет формул", m::AutoRecalc, true, "", false, false},
        {"Цвет фона", m::GrayAreaColor, 0x808080, "Серый", qint64(0xFFFFFF), 0xFFFFFF},
    };
    for (const Case &c : cases) {
        sheet.setProperty(c.member, c.gridValue);
        bookPanel.UpdateProperties();
        InspectorRow *row = bookRow(c.caption);
        ASSERT_NE(row, nullptr) << c.caption;
        EXPECT_EQ(shown(row), c.shows) << c.caption;
        post(row, c.posted);
        EXPECT_EQ(sheet.getProperty(c.member), c.written) << c.caption;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(Panels, ProcessWideReferencesAreClearedOnDestroy)
{
    // The process-wide pointers are set after construction, so the checks depend only on
    // destruction leaving each one null.
    auto *s = new TfrmSheetProperties;
    auto *b = new TfrmBookProperties;
    frmSheetProperties = s;
    frmBookProperties = b;
    delete s;
    delete b;
    EXPECT_EQ(frmSheetProperties, nullptr);
    EXPECT_EQ(frmBookProperties, nullptr);
}

} // namespace
