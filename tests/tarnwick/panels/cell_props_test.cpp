// The cell property panel against the real grid: the category that follows
// the cell type, every kind of conversion both ways, values the rows cannot
// show, failed conversions, a committed row reaching the whole selection
// block, and the picture row's buttons.

#include "objectmodel/ssApplication.h"
#include "objectmodel/ssComponents.h"
#include "tarnwick/panels/inspector_editors.h"
#include "tarnwick/panels/sdCellProps.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <gtest/gtest.h>

namespace {

using namespace tarnwick;
namespace m = grid::member;
using grid::Variant;

class TestCellPanel : public TfrmCellProperties {
public:
    // The open and save dialogs are replaced by these answers; offeredSuffix records the suffix
    // that the save dialog was given.
    QString openFile, saveFile;   // what the dialogs answer ("" cancels)
    QString offeredSuffix;
    InspectorRow *row(const char *name) const { return Row(name); }

protected:
    QString ExecuteOpenPictureDialog() override { return openFile; }
    QString ExecuteSavePictureDialog(const QString &suffix) override
    {
        offeredSuffix = suffix;
        return saveFile;
    }
};

class CellPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        ss::ErrorBoxHandler() = [this](QWidget *, const QString &text) { errors << text; };
        panel.SpreadSheet = &sheet;
        // The process-wide panel pointer is pointed at this panel; the last test shows that
        // destroying the panel it names clears it.
        frmCellProperties = &panel;
    }
    void TearDown() override
    {
        ss::ErrorBoxHandler() = nullptr;
        QLocale::setDefault(QLocale::c());
    }

    // What the designer does before it refreshes the panel: the grid
    // addresses the active cell with block mode off.
    void addressCell(int col, int row)
    {
        // Every later getProperty or setProperty in these tests goes to the single cell addressed
        // here, since block mode is off.
        sheet.setProperty(m::AddressedSheet, 1);
        sheet.setProperty(m::Col, col);
        sheet.setProperty(m::Row, row);
        sheet.setProperty(m::BlockMode, false);
    }
    void showCell(int col, int row, int type)
    {
        // The type is set on the addressed cell before the refresh, so the categories that the
        // refresh shows follow that type.
        addressCell(col, row);
        sheet.setProperty(m::CellType, type);
        panel.UpdateProperties();
    }
    Variant cellMember(int col, int row, grid::MemberId id)
    {
        // The cell is addressed again before each read, because a commit can leave the grid
        // addressing another cell or a whole block.
        addressCell(col, row);
        return sheet.getProperty(id);
    }
    QStringList visibleCategories()
    {
        QStringList out;
        for (InspectorRow *r : panel.InspectorGrid->rows())
            if (r->depth() == 0 && r->visible())
                out << r->caption();
        return out;
    }
    // The user commits a value in a row.
    void post(const char *row, const QVariant &value) { panel.InspectorGrid->postValue(panel.row(row), value); }
    // Returns the text the row displays, which can differ from the raw member value, for example
    // the date 12312030 shown as 31.12.2030.
    QString shown(const char *row) { return panel.InspectorGrid->displayText(panel.row(row)); }

    ss::TSpreadSheet sheet;
    TestCellPanel panel;
    QStringList errors;
};

TEST_F(CellPanel, TheCategoryFollowsTheCellType)
{
    struct Case {
        int type;
        QStringList categories;
    } cases[] = {
        {0, {"Общие", "Дата"}},
        {1, {"Общие", "Текстовое поле"}},
        {2, {"Общие"}},
        {3, {"Общие"}},
        {4, {"Общие", "Поле с маской"}},
        {5, {"Общие", "Статический текст"}},
        {6, {"Общие", "Время"}},
        {7, {"Общие", "Кнопка"}},
        {8, {"Общие", "Выпадающий список"}},
        {9, {"Общие", "Рисунок"}},
        {10, {"Общие", "Переключатель"}},
        {11, {"Общие"}},
        {12, {"Общие", "Денежное значение"}},
        {13, {"Общие", "Числовое значение"}},
        {14, {"Общие", "Процентное значение"}},
        {15, {"Общие", "Научный формат"}},
    };
    for (const Case &c : cases) {
        showCell(2, 2, c.type);
        EXPECT_EQ(visibleCategories(), c.categories) << "type " << c.type;
    }
}

TEST_F(CellPanel, RowsOfTheFormerTypeKeepTheirValuesHidden)
{
    addressCell(1, 1);
    sheet.setProperty(m::EditMaxLength, 12);
    showCell(1, 1, 1);
    EXPECT_EQ(shown("irowEditMaxLen"), "12");
    showCell(1, 1, 0);   // the designer made it a date cell
    EXPECT_EQ(visibleCategories(), (QStringList{"Общие", "Дата"}));
    // Switching to a date cell hides the edit category, but its row keeps the 12 it last showed.
    EXPECT_EQ(shown("irowEditMaxLen"), "12");
    EXPECT_FALSE(panel.row("catEdit")->visible());
}

// One row of a category: the grid's value as the row shows it, and what a
// committed value writes.
struct Conversion {
    const char *name;
    int type;
    const char *row;
    grid::MemberId member;
    // gridValue is stored before the refresh and must display as shows; posted is then committed
    // through the row, and written is what the member holds afterwards.
    Variant gridValue;
    QString shows;
    QVariant posted;
    Variant written;
};

TEST_F(CellPanel, ConversionsBothWays)
{
    // Dates are stored as mmddyyyy and times as hhnnss, so 12312030 displays as 31.12.2030 and 1
    // March 2026 writes 03012026. A separator is stored as a character code: 0 shows empty, ';'
    // writes 59, '.' shows for 46, and an empty text writes 0. Date format 99 is the first list
    // item and that item writes 99, while the other items follow their position.
    const Conversion cases[] = {
        {"date mmddyyyy", 0, "irowMaxDate", m::DateMax, "12312030", "31.12.2030", QDate(2026, 3, 1), "03012026"},
        {"time hhnnss", 6, "irowMaxTime", m::TimeMax, "235959", "23:59:59", QTime(9, 5, 7), "090507"},
        {"separator 0 is empty", 0, "irowDateSeparator", m::DateSeparator, 0, "", QString(";"), 59},
        {"separator cleared writes 0", 6, "irowTimeSeparator", m::TimeSeparator, 46, ".", QString(""), 0},
        {"date format 99 is the first item", 0, "irowDateFormat", m::DateFormat, 99,
         "Использовать настройки Windows", QString("MMDDYY "), 2},
        {"first date format item writes 99", 0, "irowDateFormat", m::DateFormat, 1, "DDMMYY ",
         QString("Использовать настройки Windows"), 99},
        {"time format 2 is the first item", 6, "irowTimeFormat", m::TimeFormat, 2, "Использовать настройки Windows",
         QString("24-часовой"), 1},
        {"year YYYY", 0, "irowDateCentury", m::DateCentury, false, "YY", QString("YYYY"), true},
        {"year YY", 0, "irowDateCentury", m::DateCentury, true, "YYYY", QString("YY"), false},
        {"list items by line", 8, "irowComboBoxStrings", m::ComboItems, "a\tb", "a\nb", QString("a\r\nb\r\n"),
         "a\tb\t"},
        {"empty item is value 4", 1, "irowEditCharSet", m::EditCharSet, 4, "", QString("Цифры, точка, минус"), 3},
        {"number by text", 13, "irowNumberMaxValue", m::NumberMax, 1234.5, "1234,5", QString("99,25"), 99.25},
        {"number by variant", 14, "irowPercentMinValue", m::PercentMin, -5.0, "-5", 50.0, 50.0},
        {"integer", 1, "irowEditMaxLen", m::EditMaxLength, 10, "10", 20, 20},
        {"list by position", 10, "irowCheckBoxType", m::CheckBoxType, 0, "Два состояния", QString("Три состояния"),
         1},
        {"text", 7, "irowButtonText", m::ButtonText, "ОК", "ОК", QString("Отмена"), "Отмена"},
        {"check", 5, "irowTextShadow", m::TextRaised, false, "", true, true},
        {"colour", 7, "irowButtonBackColor", m::ButtonColor, 0x00C0C0C0, "Серебристый", qint64(0x80000005),
         int64_t(0x80000005)},
        {"text, common", 3, "irowUserTag", m::UserTag, "метка", "метка", QString("новая"), "новая"},
        {"orientation, common", 3, "irowOrientation", m::Orientation, 3, "Поворот на 270-градусов",
         QString("По горизонтали"), 0},
    };
    // Each case addresses cell (3,3), sets its type and the member, refreshes, and commits;
    // cellMember then reads back the same cell. Errors are checked once, after every case.
    for (const Conversion &c : cases) {
        addressCell(3, 3);
        sheet.setProperty(m::CellType, c.type);
        sheet.setProperty(c.member, c.gridValue);
        panel.UpdateProperties();
        EXPECT_EQ(shown(c.row), c.shows) << c.name;
        post(c.row, c.posted);
        EXPECT_EQ(cellMember(3, 3, c.member), c.written) << c.name;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(CellPanel, ListValueWithoutAnItemShowsNoItemAndWritesNothing)
{
    addressCell(2, 2);
    // Orientation 9 matches no list item, so the row's value is null and no error arises; the user
    // tag displayed afterwards shows that the refresh carried on.
    sheet.setProperty(m::Orientation, 9);
    sheet.setProperty(m::UserTag, "после");
    showCell(2, 2, 1);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(panel.row("irowOrientation")->value().isNull());
    EXPECT_EQ(shown("irowUserTag"), "после");   // the refresh went on

    panel.show();
    ASSERT_TRUE(panel.InspectorGrid->editRow(panel.row("irowOrientation")));
    auto *ed = qobject_cast<ListRowEditor *>(panel.InspectorGrid->rowEditor());
    ASSERT_NE(ed, nullptr);
    // Leaving the combo with Tab without choosing an item writes nothing, so the cell keeps 9.
    QTest::keyClick(ed->comboBox(), Qt::Key_Tab);   // left without choosing
    EXPECT_EQ(cellMember(2, 2, m::Orientation).toInt(), 9);
}

TEST_F(CellPanel, FailedConversionShowsTheErrorAndTheGridsValue)
{
    struct Case {
        const char *name;
        int type;
        const char *row;
        QVariant posted;
        QString error;
        QString shows;
    } cases[] = {
        {"number", 13, "irowNumberMinValue", QString("много"), "'много' не является правильным числом.", "-1"},
        {"cleared date", 0, "irowMinDate", QVariant(), "'' не является правильной датой.", "01.01.1990"},
        {"cleared colour", 7, "irowButtonTextColor", QVariant(), "Цвет не выбран.", "Красный"},
    };
    addressCell(2, 2);
    sheet.setProperty(m::NumberMin, -1.0);
    sheet.setProperty(m::DateMin, "01011990");
    sheet.setProperty(m::ButtonTextColor, 0x0000FF);
    for (const Case &c : cases) {
        errors.clear();
        showCell(2, 2, c.type);
        post(c.row, c.posted);
        EXPECT_EQ(errors, QStringList{c.error}) << c.name;
        EXPECT_EQ(shown(c.row), c.shows) << c.name;
    }
    // After all three failures, the grid still holds the values set before them.
    EXPECT_EQ(cellMember(2, 2, m::NumberMin).toDouble(), -1.0);
    EXPECT_EQ(cellMember(2, 2, m::DateMin).toString(), "01011990");
}

TEST_F(CellPanel, DateOrTimeOfAnotherFormShowsEmptyWithoutAnError)
{
    addressCell(2, 2);
    // 2030 is not in mmddyyyy form, so the row shows empty without an error, and the date format
    // row that follows is still filled.
    sheet.setProperty(m::DateMax, "2030");
    sheet.setProperty(m::DateFormat, 1);
    showCell(2, 2, 0);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(shown("irowMaxDate"), "");
    EXPECT_EQ(shown("irowDateFormat"), "DDMMYY ");   // the refresh went on
}

TEST_F(CellPanel, CommittedRowReachesEveryCellOfTheSelectionBlock)
{
    sheet.resize(800, 600);
    // setActiveCell counts columns and rows from 0, whereas Col and Row count from 1, so B2 to D4
    // covers cells (2,2) to (4,4), the range the loop checks.
    sheet.setActiveCell(1, 1);         // B2
    sheet.setActiveCell(3, 3, true);   // to D4
    showCell(2, 2, 1);                 // the panel shows the active cell B2
    addressCell(2, 2);
    sheet.setProperty(m::EditMaxLength, 5);
    panel.UpdateProperties();
    // The designer's idle cycle reads the lock state of the selection block,
    // which leaves the grid addressing the whole block.
    ss::GetActiveSheet(sheet)->GetSelection()->GetLocked();

    // Both the type's own row and a common row are committed while the grid addresses the block,
    // and each of the nine cells must receive both values.
    post("irowEditMaxLen", 7);
    post("irowUserTag", QString("общая"));
    for (int c = 2; c <= 4; ++c) {
        for (int r = 2; r <= 4; ++r) {
            EXPECT_EQ(cellMember(c, r, m::EditMaxLength).toInt(), 7) << c << "," << r;
            EXPECT_EQ(cellMember(c, r, m::UserTag).toString(), "общая") << c << "," << r;
        }
    }
    // The cells just past the block, in column 5 and row 5, keep the defaults 0 and empty.
    EXPECT_EQ(cellMember(5, 2, m::EditMaxLength).toInt(), 0);
    EXPECT_EQ(cellMember(2, 5, m::UserTag).toString(), "");
}

TEST_F(CellPanel, RowOfAHiddenCategoryWritesNothing)
{
    addressCell(2, 2);
    sheet.setProperty(m::DateFormat, 1);
    showCell(2, 2, 0);
    // The cell becomes type 1 after the refresh, so the date category no longer matches the cell:
    // its commit leaves DateFormat at 1, while the common ellipsis row still writes ShowEllipsis.
    sheet.setProperty(m::CellType, 1);   // changed after the refresh
    post("irowDateFormat", QString("YYMMDD "));
    post("irowEllipses", true);          // common rows still write
    EXPECT_EQ(cellMember(2, 2, m::DateFormat).toInt(), 1);
    EXPECT_TRUE(cellMember(2, 2, m::ShowEllipsis).toBool());
}

TEST_F(CellPanel, PictureRowOpensSavesAndClears)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString png = dir.filePath("рисунок.png");
    ASSERT_TRUE(image.save(png));
    QFile bad(dir.filePath("плохой.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();

    showCell(2, 2, 9);
    EXPECT_EQ(shown("irowPictureImage"), "(нет)");

    // Button 0 opens, 1 saves and 2 clears; an empty answer from the open dialog leaves the cell
    // showing no picture.
    panel.openFile.clear();   // cancelled
    panel.irowPictureImageButtonClick(0);
    panel.openFile = png;
    addressCell(2, 2);
    panel.irowPictureImageButtonClick(0);
    panel.UpdateProperties();
    EXPECT_EQ(shown("irowPictureImage"), "(рисунок)");

    panel.saveFile = dir.filePath("копия.png");
    panel.irowPictureImageButtonClick(1);
    // The save dialog is offered png, the suffix of the loaded file, and the saved copy must match
    // the original byte for byte.
    EXPECT_EQ(panel.offeredSuffix, "png");
    QFile original(png), copy(panel.saveFile);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), copy.readAll());

    // A file that does not load leaves the picture as it was.
    panel.openFile = bad.fileName();
    // RunShowingErrors returns false when the click throws; the error reaches the handler once,
    // and the picture loaded earlier stays.
    EXPECT_FALSE(ss::RunShowingErrors(nullptr, [&] { panel.irowPictureImageButtonClick(0); }));
    EXPECT_EQ(errors.size(), 1);
    panel.UpdateProperties();
    EXPECT_EQ(shown("irowPictureImage"), "(рисунок)");

    panel.irowPictureImageButtonClick(2);
    panel.UpdateProperties();
    EXPECT_EQ(shown("irowPictureImage"), "(нет)");
    // Clearing the picture leaves the cell's type at 9.
    EXPECT_EQ(cellMember(2, 2, m::CellType).toInt(), 9);
}

TEST_F(CellPanel, TheProcessWideReferenceIsClearedOnDestroy)
{
    // Any TfrmCellProperties whose address is held by the process-wide pointer clears that pointer
    // when it is destroyed.
    auto *other = new TfrmCellProperties;
    frmCellProperties = other;
    delete other;
    EXPECT_EQ(frmCellProperties, nullptr);
}

} // namespace
