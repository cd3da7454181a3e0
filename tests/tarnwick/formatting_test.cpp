// The designer's formatting commands and cell types: what each writes to
// the selection, and the controls following the active cell.

#include "grid/core/member_ids.h"
#include "grid/core/workbook.h"
#include "grid/print/page_painter.h"
#include "tarnwick/sdColorCombo.h"
#include "window_fixture.h"

#include <QActionGroup>
#include <QComboBox>
#include <QFontComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace tarnwick_test {
namespace {

using namespace tarnwick;
namespace m = grid::member;

// A spreadsheet that records the border calls it is given.
class RecordingSheet : public ss::TSpreadSheet {
public:
    using ss::TSpreadSheet::TSpreadSheet;
    struct Border {
        int side, color, style;
        bool operator==(const Border &) const = default;
    };
    std::vector<Border> borders;

    grid::Variant invoke(grid::MemberId id, std::span<grid::Variant> args) override
    {
        if (id == m::SetBorder && args.size() >= 7)
            borders.push_back({int(args[4].toInt()), int(args[5].toInt()), int(args[6].toInt())});
        return ss::TSpreadSheet::invoke(id, args);
    }
};

class FormatWindow : public TestWindow {
public:
    using TestWindow::TestWindow;
    RecordingSheet *recording = nullptr;
    ss::TSpreadSheet *CreateSpreadSheet() override
    {
        recording = new RecordingSheet(this);
        return recording;
    }
};

class Formatting : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        w = TfrmTarnwick::Create<FormatWindow>();
        w->show();
        QApplication::setActiveWindow(w.get());
        QCoreApplication::processEvents();
        sheet = ss::GetActiveSheet(*w->SpreadSheet);
    }
    // Selects a block (0-based, active cell at its first corner) and lets
    // the idle cycle follow it.
    void select(int c1, int r1, int c2, int r2)
    {
        sheet->SelectRange(c1, r1, c2, r2);
        w->ApplicationEventsIdle();
        w->RefreshSelection();
    }
    ss::TFont font(int c, int r)
    {
        ss::TFont f;
        sheet->GetCell(c, r)->GetFormat()->GetFont(f);
        return f;
    }
    ss::ICellFormatPtr format(int c, int r) { return sheet->GetCell(c, r)->GetFormat(); }
    uint8_t borderStyle(int c, int r, uint8_t side)
    {
        ss::TColor color = 0;
        uint8_t style = 0;
        format(c, r)->GetBorder(side, color, style);
        return style;
    }
    // Presses an item's tool bar button with the mouse.
    void press(const char *name)
    {
        QAction *item = w->Item(name);
        ASSERT_NE(item, nullptr) << name;
        QWidget *button = nullptr;
        for (QToolBar *bar : w->Bars())
            if (QWidget *b = bar->widgetForAction(item); b && bar->isVisible())
                button = b;
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void typeInto(QComboBox *combo, const QString &text)
    {
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), text);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    }

    std::unique_ptr<FormatWindow> w;
    ss::ISheetPtr sheet;
};

TEST_F(Formatting, BarsHoldTheItemsInOrder)
{
    auto names = [](QToolBar *bar) {
        QStringList list;
        for (QAction *a : bar->actions())
            list << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return list.join(' ');
    };
    EXPECT_EQ(names(w->FormattingBar),
              "cbFontName cbFontSize - mnuFormatBold mnuFormatItalic mnuFormatUnderline"
              " - ForeColorContainerItem BackColorContainerItem - mnuFormatWrap"
              " - mnuFormatAlignTop mnuFormatAlignVCenter mnuFormatAlignBottom"
              " - mnuFormatAlignLeft mnuFormatAlignHCenter mnuFormatAlignRight"
              " - mnuFormatMerged mnuFormatMergeToLines mnuFormatMergeToColumns - mnuFormatLocked");
    EXPECT_EQ(names(w->BordersBar),
              "cbBorderStyle - mnuFormatBLeft mnuFormatBTop mnuFormatBRight mnuFormatBBottom"
              " - mnuFormatBNone mnuFormatBOutside mnuFormatBInside mnuFormatBAll - DiagDownBtn DiagUpBtn");
    EXPECT_EQ(names(w->CellTypesBar),
              "ctEditBtn ctMaskBtn ctNumberBtn ctCurrencyBtn ctScientificBtn ctPercentBtn ctTimeBtn ctDateBtn"
              " - ctStaticBtn ctButtonBtn ctCheckBoxBtn ctComboBoxBtn ctPictureBtn ctOwnerDrawnBtn");
    EXPECT_TRUE(w->Menu("mnuTools")->actions().contains(w->Item("mnuFormatLocked")));

    struct Item {
        const char *name, *caption, *hint, *shortcut;
        bool checkable;
    };
    const Item items[] = {
        {"mnuFormatBold", "Жирный", "Жирный", "Ctrl+B", true},
        {"mnuFormatItalic", "Курсив", "Курсив", "Ctrl+I", true},
        {"mnuFormatUnderline", "Подчеркнутый", "Подчеркнутый", "Ctrl+U", true},
        {"mnuFormatWrap", "Перенос слов", "Перенос слов", "Ctrl+W", true},
        {"mnuFormatMerged", "Объединить ячейки", "Объединить ячейки", "Ctrl+M", true},
        {"mnuFormatMergeToLines", "Объединить по строкам", "Объединить по строкам", "", false},
        {"mnuFormatLocked", "Защитить ячейки", "Защитить выбранные ячейки", "", true},
        {"mnuFormatBBottom", "Граница снизу", "Граница снизу", "", true},
        {"mnuFormatBAll", "Нарисовать все границы", "Нарисовать все границы", "", false},
        {"DiagUpBtn", "Диагональ вверх", "Диагональ вверх", "", false},
    };
    for (const Item &i : items) {
        SCOPED_TRACE(i.name);
        QAction *a = w->Item(i.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(i.caption));
        EXPECT_EQ(a->toolTip(), QString::fromUtf8(i.hint));
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromUtf8(i.shortcut)));
        EXPECT_EQ(a->isCheckable(), i.checkable);
    }
    EXPECT_EQ(w->cbFontName->maxVisibleItems(), 12);
    QStringList sizes;
    for (int i = 0; i < w->cbFontSize->count(); ++i)
        sizes << w->cbFontSize->itemText(i);
    EXPECT_EQ(sizes.join(' '), "8 9 10 11 12 14 16 18 20 22 24 26 28 36 48 72");
    EXPECT_EQ(w->cbTextColor->accessibleName(), "Цвет текста");
    EXPECT_EQ(w->cbBackColor->accessibleName(), "Цвет фона");
}

// Each font command changes its one attribute on the whole selection and
// keeps the others as the selection's first cell has them.
TEST_F(Formatting, FontCommandsChangeOneAttribute)
{
    ss::TFont start;
    start.Name = "Courier New";
    start.Size = 12;
    start.Italic = true;
    start.Color = 0x0000FF;
    sheet->GetRange(1, 1, 2, 2)->GetFormat()->SetFont(start);
    select(1, 1, 2, 2);

    QTest::keyClick(w->SpreadSheet, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(w->Item("mnuFormatBold")->isChecked());
    for (auto [c, r] : {std::pair{1, 1}, std::pair{2, 2}}) {
        ss::TFont expected = start;
        expected.Bold = true;
        EXPECT_EQ(font(c, r), expected);
    }
    EXPECT_FALSE(font(3, 3).Bold);   // outside the selection

    typeInto(w->cbFontSize, " 14 ");
    EXPECT_EQ(font(2, 2).Size, 14);
    EXPECT_TRUE(font(2, 2).Bold);
    EXPECT_EQ(font(2, 2).Name, "Courier New");

    typeInto(w->cbFontSize, "abc");
    EXPECT_EQ(errors, QStringList{"'abc' is not a valid integer value."});
    EXPECT_EQ(font(2, 2).Size, 14);
    EXPECT_EQ(w->cbFontSize->currentText(), "14");

    w->cbFontName->setEditText("Arial");
    QTest::keyClick(w->cbFontName->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(font(1, 1).Name, "Arial");
    EXPECT_EQ(font(1, 1).Size, 14);

    // Bold pressed again after the cell panel changed the colour: the
    // colour it set stays.
    sheet->GetRange(1, 1, 2, 2)->GetFormat()->SetFont([&] {
        ss::TFont f = font(1, 1);
        f.Color = 0x00FF00;
        return f;
    }());
    press("mnuFormatBold");
    EXPECT_FALSE(font(2, 2).Bold);
    EXPECT_EQ(font(2, 2).Color, 0x00FF00u);

    press("mnuFormatUnderline");
    press("mnuFormatItalic");
    EXPECT_TRUE(font(1, 2).Underline);
    EXPECT_FALSE(font(1, 2).Italic);
}

// A larger font lets the rows of the selection grow to show it whole; a
// smaller one, or a row made taller by hand, keeps the height.
TEST_F(Formatting, LargerFontGrowsTheRows)
{
    grid::Workbook &book = w->SpreadSheet->workbook();
    sheet->GetCell(0, 0)->SetValue(grid::Variant(std::string("Заголовок")));
    sheet->GetCell(0, 1)->SetValue(grid::Variant(std::string("Строка")));
    book.setRowHeight(0, 1, 1, 60);
    const double normal = book.rowHeight(0, 0);
    select(0, 0, 0, 1);
    typeInto(w->cbFontSize, "24");
    EXPECT_GT(book.rowHeight(0, 0), normal + 10);
    EXPECT_EQ(book.rowHeight(0, 1), 60);
    const double grown = book.rowHeight(0, 0);
    typeInto(w->cbFontSize, "8");
    EXPECT_EQ(book.rowHeight(0, 0), grown);
    EXPECT_EQ(book.rowHeight(0, 2), normal);   // outside the selection
}

// Colours: the combos list the sixteen standard colours, apply a choice
// when the drop-down closes with it, keep six recent colours and take any
// other colour from the dialog; no colour reads "Цвет не выбран".
TEST_F(Formatting, ColourCombos)
{
    select(0, 0, 1, 0);
    TColorCombo *text = w->cbTextColor;
    EXPECT_EQ(text->ColorText(), "Черный");
    EXPECT_EQ(w->cbBackColor->ColorText(), "Белый");
    int red = text->findText("Красный");
    ASSERT_GE(red, 0);
    EXPECT_EQ(text->count(), 16 + 2);   // the standard colours, a separator, "Другой цвет…"
    text->Choose(red);
    EXPECT_EQ(font(1, 0).Color, 0x0000FFu);
    EXPECT_EQ(text->Recent(), QList<uint32_t>{0x0000FF});

    w->cbBackColor->ColorPicker = [](const QColor &, QWidget *) { return std::optional<QColor>(QColor(1, 2, 3)); };
    w->cbBackColor->Choose(w->cbBackColor->count() - 1);
    EXPECT_EQ(format(1, 0)->GetBackColor(), 0x030201u);
    EXPECT_EQ(w->cbBackColor->ColorText(), "#010203");
    // A cancelled dialog changes nothing.
    w->cbBackColor->ColorPicker = [](const QColor &, QWidget *) { return std::optional<QColor>(); };
    w->cbBackColor->Choose(w->cbBackColor->count() - 1);
    EXPECT_EQ(format(1, 0)->GetBackColor(), 0x030201u);

    for (const char *name : {"Зеленый", "Синий", "Белый", "Серый", "Желтый", "Фуксия", "Синий"})
        text->Choose(text->findText(name));
    EXPECT_EQ(text->Recent(), (QList<uint32_t>{0xFF0000, 0xFF00FF, 0x00FFFF, 0x808080, 0xFFFFFF, 0x008000}));

    text->SetColor(std::nullopt);
    EXPECT_EQ(text->ColorText(), "Цвет не выбран");
    // Showing the selection fills the combos without writing.
    select(1, 0, 1, 0);
    EXPECT_EQ(text->Color(), std::optional<uint32_t>(0xFF0000));
    EXPECT_EQ(w->cbBackColor->Color(), std::optional<uint32_t>(0x030201));
}

// Borders: the sides, in order, with the chosen line style and colour 0.
TEST_F(Formatting, BorderCommands)
{
    using B = RecordingSheet::Border;
    struct Case {
        const char *item;
        bool pressTwice;
        std::vector<B> written;
    };
    const Case cases[] = {
        {"mnuFormatBBottom", false, {{8, 0, 13}}},
        {"mnuFormatBBottom", true, {{8, 0, 13}, {8, 0, 0}}},
        {"mnuFormatBLeft", false, {{1, 0, 13}}},
        {"mnuFormatBRight", false, {{2, 0, 13}}},
        {"mnuFormatBTop", false, {{4, 0, 13}}},
        {"mnuFormatBNone", false, {{1, 0, 0}, {4, 0, 0}, {2, 0, 0}, {8, 0, 0}}},
        {"mnuFormatBOutside", false, {{16, 0, 13}}},
        {"mnuFormatBInside", false, {{1, 0, 13}, {4, 0, 13}, {2, 0, 13}, {8, 0, 13}, {16, 0, 0}}},
        {"mnuFormatBAll", false, {{1, 0, 13}, {4, 0, 13}, {2, 0, 13}, {8, 0, 13}}},
    };
    select(1, 1, 2, 3);
    w->cbBorderStyle->setCurrentIndex(w->cbBorderStyle->findText("Тонкая точка"));
    EXPECT_TRUE(w->recording->borders.empty());   // choosing a style alone writes nothing
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        for (const char *side : {"mnuFormatBLeft", "mnuFormatBTop", "mnuFormatBRight", "mnuFormatBBottom"})
            w->Item(side)->setChecked(false);
        w->recording->borders.clear();
        press(c.item);
        if (c.pressTwice)
            press(c.item);
        EXPECT_EQ(w->recording->borders, c.written);
    }

    // What the sheet holds afterwards: every cell of the block has all four
    // sides; a side button pressed up removes that side from every cell.
    select(4, 1, 5, 2);
    press("mnuFormatBAll");
    for (auto [c, r] : {std::pair{4, 1}, std::pair{5, 2}})
        for (uint8_t side : {1, 2, 4, 8})
            EXPECT_EQ(borderStyle(c, r, side), 13) << c << r << int(side);
    select(4, 1, 5, 2);
    EXPECT_TRUE(w->Item("mnuFormatBBottom")->isChecked());   // the buttons show the sides
    press("mnuFormatBBottom");
    EXPECT_EQ(borderStyle(5, 2, 8), 0);
    EXPECT_EQ(borderStyle(4, 1, 8), 0);
    EXPECT_EQ(borderStyle(5, 2, 1), 13);
}

// Wrap, alignment, merging and locking write the selection; the down state
// of an alignment button plays no part, and the vertical group always
// keeps one button down.
TEST_F(Formatting, WrapAlignMergeLock)
{
    select(1, 1, 2, 1);
    QTest::keyClick(w->SpreadSheet, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(format(2, 1)->GetWordWrap());

    struct Align {
        const char *item;
        bool horizontal;
        int code;
    };
    const Align aligns[] = {
        {"mnuFormatAlignRight", true, 1},   {"mnuFormatAlignHCenter", true, 2}, {"mnuFormatAlignLeft", true, 0},
        {"mnuFormatAlignLeft", true, 0},    {"mnuFormatAlignBottom", false, 1}, {"mnuFormatAlignVCenter", false, 2},
        {"mnuFormatAlignTop", false, 0},    {"mnuFormatAlignTop", false, 0},
    };
    for (const Align &a : aligns) {
        SCOPED_TRACE(a.item);
        format(2, 1)->SetHAlign(9);
        format(2, 1)->SetVAlign(9);
        press(a.item);
        EXPECT_EQ(a.horizontal ? format(2, 1)->GetHAlign() : format(2, 1)->GetVAlign(), a.code);
    }
    // Left pressed twice: the horizontal group may be all up; top pressed
    // twice stays down.
    EXPECT_EQ(w->HAlignGroup->checkedAction(), nullptr);
    EXPECT_EQ(w->VAlignGroup->checkedAction(), w->Item("mnuFormatAlignTop"));

    select(1, 3, 3, 4);
    QTest::keyClick(w->SpreadSheet, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(sheet->GetRange(1, 3, 1, 3)->GetMergedArea(), (ss::TRect{1, 3, 3, 4}));
    QTest::keyClick(w->SpreadSheet, Qt::Key_M, Qt::ControlModifier);
    EXPECT_FALSE(sheet->GetRange(1, 3, 3, 4)->GetMerged());

    press("mnuFormatMergeToLines");
    EXPECT_EQ(sheet->GetRange(1, 4, 1, 4)->GetMergedArea(), (ss::TRect{1, 4, 3, 4}));
    select(5, 3, 6, 5);
    press("mnuFormatMergeToColumns");
    EXPECT_EQ(sheet->GetRange(6, 3, 6, 3)->GetMergedArea(), (ss::TRect{6, 3, 6, 5}));

    select(1, 6, 2, 6);
    press("mnuFormatLocked");
    EXPECT_TRUE(sheet->GetCell(2, 6)->GetLocked());
    EXPECT_FALSE(sheet->GetCell(3, 6)->GetLocked());
    select(1, 6, 1, 6);
    EXPECT_TRUE(w->Item("mnuFormatLocked")->isChecked());
    press("mnuFormatLocked");
    EXPECT_FALSE(sheet->GetCell(1, 6)->GetLocked());
}

// The cell-type buttons: one exclusive group; a click writes the code to
// the selection and the buttons then show it; a cell type without a button
// leaves them as they were.
TEST_F(Formatting, CellTypes)
{
    select(1, 1, 2, 2);
    for (const TCellTypeButton &b : kCellTypeButtons) {
        SCOPED_TRACE(b.name);
        press(b.name);
        EXPECT_EQ(format(2, 2)->GetCellType(), b.code);
        EXPECT_EQ(w->CellTypeGroup->checkedAction(), w->Item(b.name));
    }
    // Clicking the down button again keeps it down and the type stays.
    press("ctScientificBtn");
    press("ctScientificBtn");
    EXPECT_TRUE(w->Item("ctScientificBtn")->isChecked());
    EXPECT_EQ(format(1, 1)->GetCellType(), 15);

    struct Case {
        int type;
        const char *shown;
    };
    const Case cases[] = {{13, "ctNumberBtn"}, {2, "ctNumberBtn"}, {3, "ctNumberBtn"}, {0, "ctDateBtn"},
                          {16, "ctDateBtn"},   {11 | 0x80, "ctOwnerDrawnBtn"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        w->SpreadSheet->setProperty(m::AddressedSheet, 1);
        w->SpreadSheet->setProperty(m::Col, 5);
        w->SpreadSheet->setProperty(m::Row, 5);
        w->SpreadSheet->setProperty(m::BlockMode, false);
        w->SpreadSheet->setProperty(m::CellType, c.type);
        select(4, 4, 4, 4);
        EXPECT_EQ(w->CellTypeGroup->checkedAction(), w->Item(c.shown));
    }
}

// The controls show the selection's first cell, and filling them never
// writes to the sheet.
TEST_F(Formatting, ControlsFollowTheSelection)
{
    ss::ICellFormatPtr f = format(3, 2);
    ss::TFont font;
    font.Name = "Courier New";
    font.Size = 16;
    font.Bold = font.Underline = true;
    font.Color = 0x008000;
    f->SetFont(font);
    f->SetBackColor(0x00FFFF);
    f->SetWordWrap(true);
    f->SetHAlign(1);
    f->SetVAlign(2);
    f->SetBorder(4, 0, 2);
    sheet->GetCell(3, 2)->SetLocked(true);
    w->Item("mnuFormatBLeft")->setChecked(true);

    bool changed = false;
    struct Watch : grid::ChangeListener {
        bool &changed;
        explicit Watch(bool &c) : changed(c) {}
        void cellsChanged(int, const grid::Rect &) override { changed = true; }
        void structureChanged(int) override { changed = true; }
        void sheetsChanged() override { changed = true; }
        void settingsChanged() override { changed = true; }
        void activeSheetChanged(int) override {}
        void activeCellChanged(int, int, int) override {}
        void selectionChanged(int) override {}
        void redrawChanged(bool) override {}
    } watch(changed);
    w->SpreadSheet->workbook().addListener(&watch);
    select(3, 2, 4, 4);
    w->SpreadSheet->workbook().removeListener(&watch);
    EXPECT_FALSE(changed);

    EXPECT_TRUE(w->Item("mnuFormatBold")->isChecked());
    EXPECT_FALSE(w->Item("mnuFormatItalic")->isChecked());
    EXPECT_TRUE(w->Item("mnuFormatUnderline")->isChecked());
    EXPECT_EQ(w->cbFontSize->currentText(), "16");
    EXPECT_EQ(w->cbTextColor->Color(), std::optional<uint32_t>(0x008000));
    EXPECT_EQ(w->cbBackColor->Color(), std::optional<uint32_t>(0x00FFFF));
    EXPECT_TRUE(w->Item("mnuFormatWrap")->isChecked());
    EXPECT_TRUE(w->Item("mnuFormatLocked")->isChecked());
    EXPECT_TRUE(w->Item("mnuFormatAlignRight")->isChecked());
    EXPECT_TRUE(w->Item("mnuFormatAlignVCenter")->isChecked());
    EXPECT_TRUE(w->Item("mnuFormatBTop")->isChecked());
    EXPECT_FALSE(w->Item("mnuFormatBLeft")->isChecked());
    // A font the list does not know is shown as text.
    font.Name = "Нет такого шрифта";
    f->SetFont(font);
    select(3, 2, 3, 2);
    EXPECT_EQ(w->cbFontName->currentText(), "Нет такого шрифта");
}

// "Диагональ вниз" and "вверх" turn every cell of the block into an
// owner-drawn cell of their kind.
TEST_F(Formatting, DiagonalsMakeOwnerDrawnCells)
{
    select(1, 1, 3, 2);
    press("DiagDownBtn");
    for (auto [c, r] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{2, 1}}) {
        EXPECT_EQ(format(c, r)->GetCellType(), 11);
        EXPECT_EQ(format(c, r)->GetOwnerDrawKind(), 1);
    }
    EXPECT_NE(format(4, 2)->GetCellType(), 11);
    select(1, 2, 1, 2);
    press("DiagUpBtn");
    EXPECT_EQ(format(1, 2)->GetOwnerDrawKind(), 2);
    EXPECT_EQ(format(1, 1)->GetOwnerDrawKind(), 1);
}

// The diagonal meets its cell's corners at device pixel ratios 1 and 2:
// dark pixels just inside both ends of the line, none beyond the cell.
TEST_F(Formatting, DiagonalLandsCornerToCorner)
{
    sheet->GetCell(2, 2)->GetFormat()->SetCellType(11);
    sheet->GetCell(2, 2)->GetFormat()->SetOwnerDrawKind(1);
    sheet->GetCell(3, 4)->GetFormat()->SetCellType(11);
    sheet->GetCell(3, 4)->GetFormat()->SetOwnerDrawKind(2);
    select(0, 0, 0, 0);
    QWidget *viewport = w->SpreadSheet->viewport();
    const QRect down = w->SpreadSheet->gridGeometry().cellRect(2, 2);
    const QRect up = w->SpreadSheet->gridGeometry().cellRect(3, 4);
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage image(viewport->size() * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            w->SpreadSheet->renderViewport(p, QRect(QPoint(0, 0), viewport->size()));
        }
        // Darkest pixel in a small square around a point (logical pixels).
        auto dark = [&](QPointF at) {
            int best = 255;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const QPoint px((at.x() * ratio) + dx, (at.y() * ratio) + dy);
                    if (image.rect().contains(px))
                        best = std::min(best, qGray(image.pixel(px)));
                }
            return best < 100;
        };
        // The cell with its right and bottom grid lines spans from its
        // top-left corner to the crossing of those lines; the diagonal runs
        // through points along that span, from the first pixels to the last.
        auto along = [](const QRect &cell, bool downward, double t) {
            const double x = cell.left() + t * (cell.width() + 1);
            const double y0 = downward ? cell.top() : cell.bottom() + 1;
            const double y1 = downward ? cell.bottom() + 1 : cell.top();
            return QPointF(x, y0 + t * (y1 - y0));
        };
        for (double t : {0.03, 0.5, 0.97}) {
            SCOPED_TRACE(t);
            EXPECT_TRUE(dark(along(down, true, t)));
            EXPECT_TRUE(dark(along(up, false, t)));
        }
        // Nothing drawn past the cell along the line's direction: the cell
        // below and to the right is clear.
        const QRect beyond = w->SpreadSheet->gridGeometry().cellRect(3, 3);
        EXPECT_FALSE(dark(QPointF(beyond.left() + 4, beyond.top() + 4)));
    }
}

// The drawing handler converts the twips rectangle exactly at any
// resolution, a printer's too.
TEST_F(Formatting, DiagonalAtPrinterResolution)
{
    QImage image(1700, 1000, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(1200 / 0.0254));
    image.setDotsPerMeterY(qRound(1200 / 0.0254));
    image.fill(Qt::white);
    {
        QPainter p(&image);
        // One inch wide and half an inch tall, from (0.1 in, 0.1 in).
        w->SpreadSheetDrawItem(1, 1, &p, 144, 144, 144 + 1440, 144 + 720, 1);
    }
    EXPECT_LT(qGray(image.pixel(121, 120)), 100);
    EXPECT_LT(qGray(image.pixel(1318, 719)), 100);
    // A whole number of twips per pixel would have drawn on to here.
    EXPECT_EQ(qGray(image.pixel(1500, 822)), 255);
}

// On paper and in the preview the page painter hands owner-drawn cells to
// the same handler: the rectangle comes in twips of the printer's device,
// the line lands on the page through the cell's centre, and only the
// owner-drawn cell is handed over.
TEST_F(Formatting, DiagonalPrintsThroughTheDrawHandler)
{
    sheet->GetCell(2, 2)->GetFormat()->SetCellType(11);
    sheet->GetCell(2, 2)->GetFormat()->SetOwnerDrawKind(1);
    sheet->GetCell(4, 2)->SetValue(grid::Variant("текст"));
    struct Call {
        int col, row, left, top, right, bottom, kind;
    };
    std::vector<Call> calls;
    QObject::connect(w->SpreadSheet, &ss::TSpreadSheet::OnDrawItem,
                     [&](int c, int r, QPainter *, int l, int t, int rt, int b, int kind) {
                         calls.push_back({c, r, l, t, rt, b, kind});
                     });
    grid::print::PagePainter pages(w->SpreadSheet->workbook(), w->SpreadSheet->workbook().activeSheet());
    pages.setOwnerDraw(w->SpreadSheet->printOwnerDraw());
    // A printer's resolution, well above the screen's; a whole A4 page at
    // it is 35 MB.
    constexpr int dpi = 300;
    QImage image(int(8.27 * dpi), int(11.69 * dpi), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    {
        QPainter p(&image);
        grid::print::usePointUnits(p);
        pages.paintPage(p, 0);
    }
    ASSERT_EQ(calls.size(), 1u);
    const Call &c = calls[0];
    EXPECT_EQ(c.col, 3);   // 1-based
    EXPECT_EQ(c.row, 3);
    EXPECT_EQ(c.kind, 1);
    // The printed cell is as wide and tall as on the screen at 96 dots per
    // inch (15 twips a pixel), give or take the rounding of its points.
    const QRect screen = w->SpreadSheet->gridGeometry().cellRect(2, 2);
    EXPECT_NEAR(c.right - c.left, (screen.width() + 1) * 15, 40);
    EXPECT_NEAR(c.bottom - c.top, (screen.height() + 1) * 15, 40);
    auto dark = [&](double xTwips, double yTwips) {
        const QPoint at(qRound(xTwips * dpi / 1440.0), qRound(yTwips * dpi / 1440.0));
        int best = 255;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (image.rect().contains(at + QPoint(dx, dy)))
                    best = std::min(best, qGray(image.pixel(at + QPoint(dx, dy))));
        return best < 100;
    };
    for (double t : {0.1, 0.5, 0.9}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(dark(c.left + t * (c.right - c.left), c.top + t * (c.bottom - c.top)));
    }
    // The other diagonal is not there.
    EXPECT_FALSE(dark(c.left + 0.2 * (c.right - c.left), c.top + 0.8 * (c.bottom - c.top)));
}

// A command is one step: the keys take it back and repeat it while the
// grid has the focus; elsewhere they belong to the focused editor.
TEST_F(Formatting, ACommandIsTakenBackAndRepeatedWithTheKeys)
{
    select(1, 1, 1, 1);
    w->SpreadSheet->setFocus();
    w->ApplicationEventsIdle();
    EXPECT_FALSE(w->Item("mnuEditUndo")->isEnabled());
    QTest::keyClick(w->SpreadSheet, Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(font(1, 1).Bold);
    w->ApplicationEventsIdle();
    ASSERT_TRUE(w->Item("mnuEditUndo")->isEnabled());
    QTest::keyClick(w->SpreadSheet, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(font(1, 1).Bold);
    w->ApplicationEventsIdle();
    QTest::keyClick(w->SpreadSheet, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(font(1, 1).Bold);
    w->ApplicationEventsIdle();
    QTest::keyClick(w->SpreadSheet, Qt::Key_Z, Qt::ControlModifier);
    w->ApplicationEventsIdle();
    QTest::keyClick(w->SpreadSheet, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(font(1, 1).Bold);

    auto *other = new QLineEdit(w.get());
    other->show();
    other->setFocus();
    w->ApplicationEventsIdle();
    EXPECT_FALSE(w->Item("mnuEditUndo")->isEnabled());
    QTest::keyClick(other, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(font(1, 1).Bold);
}

} // namespace
} // namespace tarnwick_test
