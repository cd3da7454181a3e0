// Cell types on screen: the editors of each type driven by simulated keys and
// clicks, refusals through the grid's refusal hook, check boxes and buttons
// toggled and pressed, and what the painting shows.
#include "widget_fixture.h"

#include "grid/widget/type_editors.h"
#include "grid/print/sheet_painter.h"
#include "grid/widget/type_painter.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>

using namespace grid;
using namespace grid::widget;
using namespace grid::test;

class TypesTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        wb().setSetting(member::AutoEdit, Variant(true));
        wb().setSetting(member::EditReplace, Variant(true));
        grid->setRefusalHandler([this](const QString &m) { refusals << m; });
    }
    void setType(int c, int r, int type, std::initializer_list<std::pair<MemberId, Variant>> settings = {})
    {
        wb().setCellSetting(s(), Rect::cell(c, r), member::CellType, Variant(type));
        for (const auto &[m, v] : settings)
            wb().setCellSetting(s(), Rect::cell(c, r), m, v);
    }
    std::string stored(int c, int r) { return wb().storedText(s(), c, r); }
    // Typing that also covers letters beyond ASCII (QTest's key clicks do not).
    void type(const QString &text)
    {
        for (QChar ch : text) {
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : grid.get();
            const int k = ch.toUpper().unicode();
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : grid.get(), &release);
            QApplication::processEvents();
        }
    }
    QString editorText() { return grid->editor() ? grid->editor()->text() : QString(); }
    // Ink of a colour family inside a rectangle of a rendering.
    static int count(const QImage &img, QRect r, const std::function<bool(QColor)> &pred)
    {
        int n = 0;
        r = r.intersected(img.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += pred(img.pixelColor(x, y));
        return n;
    }
    static bool dark(QColor c) { return c.lightness() < 100; }
    QStringList refusals;
};

TEST_F(TypesTest, DateEditorTakesTheCellsFormatAndRefusesNoDate)
{
    setType(0, 0, celltype::Date);
    grid->setActiveCell(0, 0);
    type("5.3.24");
    ASSERT_NE(dynamic_cast<DateEditor *>(grid->editor()), nullptr);
    key(Qt::Key_Return);
    EXPECT_EQ(stored(0, 0), "03052024");
    EXPECT_EQ(text(0, 0), "05.03.2024");

    // A day that does not exist: refused with the reason, the editor stays,
    // the cell keeps its date; Esc gives up.
    grid->setActiveCell(0, 0);
    type("31.02.2024");
    key(Qt::Key_Return);
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_EQ(refusals[0], "Значение «31.02.2024» не является датой");
    EXPECT_TRUE(grid->isEditing());
    EXPECT_EQ(stored(0, 0), "03052024");
    // Fixing the text and committing again works (the editor is not stuck).
    QLineEdit *ed = qobject_cast<QLineEdit *>(grid->editor()->widget());
    ASSERT_TRUE(ed);
    ed->setText("28.02.2024");
    key(Qt::Key_Return);
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(stored(0, 0), "02282024");
}

TEST_F(TypesTest, DateEditorCalendarWritesTheChosenDay)
{
    setType(0, 0, celltype::Date, {{member::DateFormat, Variant(0)}, {member::DateCentury, Variant(false)}});
    wb().setStoredText(s(), Rect::cell(0, 0), "03052024");
    grid->setActiveCell(0, 0);
    key(Qt::Key_F2);
    auto *ed = dynamic_cast<DateEditor *>(grid->editor());
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->text(), "05.мар.24");
    key(Qt::Key_F4);
    ASSERT_TRUE(ed->calendar());
    EXPECT_EQ(ed->calendar()->selectedDate(), QDate(2024, 3, 5)) << "the calendar opens on the cell's date";
    emit ed->calendar()->clicked(QDate(2024, 12, 31));
    QApplication::processEvents();
    EXPECT_EQ(ed->text(), "31.дек.24");
    QTest::keyClick(ed, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(stored(0, 0), "12312024");
}

TEST_F(TypesTest, EditFieldShapesTheTextWhileTyping)
{
    setType(0, 0, celltype::Edit,
            {{member::EditCharCase, Variant(2)}, {member::EditCharSet, Variant(1)}, {member::EditMaxLength, Variant(5)}});
    grid->setActiveCell(0, 0);
    type("ив1а-н ov");   // digits and the hyphen are not allowed, five letters at most
    EXPECT_EQ(editorText(), "ИВАН ");
    key(Qt::Key_Return);
    EXPECT_EQ(text(0, 0), "ИВАН ");

    setType(1, 0, celltype::Edit, {{member::EditPassword, Variant(true)}});
    grid->setActiveCell(1, 0);
    type("s");
    auto *line = qobject_cast<QLineEdit *>(grid->editor()->widget());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->echoMode(), QLineEdit::Password);
    type("ecret");
    key(Qt::Key_Return);
    EXPECT_EQ(text(1, 0), "secret") << "the value is kept, only the display is masked";
}

TEST_F(TypesTest, MultiLineEditFieldTakesLineBreaks)
{
    setType(0, 0, celltype::Edit, {{member::WordWrap, Variant(true)}});
    grid->setActiveCell(0, 0);
    type("one");
    ASSERT_TRUE(qobject_cast<QPlainTextEdit *>(grid->editor()->widget()));
    key(Qt::Key_Return, Qt::ControlModifier);
    type("two");
    key(Qt::Key_Return);
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(text(0, 0), "one\ntwo");
}

TEST_F(TypesTest, MaskEditorFillsThePositions)
{
    setType(0, 0, celltype::Mask, {{member::Mask, Variant("(###) ###-##-##")}});
    grid->setActiveCell(0, 0);
    type("4x951234567");   // the letter does not fit a digit position
    EXPECT_EQ(editorText(), "(495) 123-45-67");
    key(Qt::Key_Return);
    EXPECT_EQ(text(0, 0), "(495) 123-45-67");

    // A half-filled mask is refused; Backspace empties the last position.
    grid->setActiveCell(0, 0);
    type("49");
    EXPECT_EQ(editorText(), "(49_) ___-__-__");
    key(Qt::Key_Return);
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_TRUE(refusals[0].contains("маске")) << refusals[0].toStdString();
    key(Qt::Key_Backspace);
    EXPECT_EQ(editorText(), "(4__) ___-__-__");
    key(Qt::Key_Escape);
    EXPECT_EQ(text(0, 0), "(495) 123-45-67");

    // Editing a filled mask types over it from the first position.
    grid->setActiveCell(0, 0);
    key(Qt::Key_F2);
    type("8");
    EXPECT_EQ(editorText(), "(895) 123-45-67");
    key(Qt::Key_Escape);

    // The default text fills an empty cell's editor.
    setType(1, 0, celltype::Mask, {{member::Mask, Variant("##.##")}, {member::MaskDefaultText, Variant("00.00")}});
    grid->setActiveCell(1, 0);
    key(Qt::Key_F2);
    EXPECT_EQ(editorText(), "00.00");
}

TEST_F(TypesTest, ListEditorChoosesEntries)
{
    setType(0, 0, celltype::ComboBox,
            {{member::ComboItems, Variant("январь\tфевраль\tмарт")}, {member::ComboAutoSearch, Variant(1)},
             {member::ComboDropDownCount, Variant(2)}});
    grid->setActiveCell(0, 0);
    type("ф");   // search while typing: the entry that starts so
    auto *combo = dynamic_cast<ComboEditor *>(grid->editor());
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->maxVisibleItems(), 2);
    EXPECT_EQ(combo->currentText(), "февраль");
    key(Qt::Key_Return);
    EXPECT_EQ(text(0, 0), "февраль");
    EXPECT_EQ(wb().cellExtra(s(), 0, 0, member::ListIndex).toInt(), 1);

    // An editable list takes free text.
    setType(1, 0, celltype::ComboBox, {{member::ComboItems, Variant("а\tб")}, {member::ComboEditable, Variant(true)}});
    grid->setActiveCell(1, 0);
    type("свой");
    key(Qt::Key_Return);
    EXPECT_EQ(text(1, 0), "свой");
    EXPECT_EQ(wb().cellExtra(s(), 1, 0, member::ListIndex).toInt(), -1);
}

TEST_F(TypesTest, ListArrowOpensTheList)
{
    setType(0, 0, celltype::ComboBox, {{member::ComboItems, Variant("а\tб")}});
    grid->setActiveCell(0, 0);
    const QRect cell = grid->gridGeometry().cellRect(0, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.right() - 4, cell.center().y()));
    QApplication::processEvents();
    auto *combo = dynamic_cast<ComboEditor *>(grid->editor());
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->view()->isVisible());
    combo->hidePopup();
    key(Qt::Key_Escape);
}

TEST_F(TypesTest, NumberEditorKeepsDigitsAndShowsAllOfThem)
{
    setType(0, 0, celltype::Currency);
    grid->setActiveCell(0, 0);
    type("12x34,5678");
    EXPECT_EQ(editorText(), "1234,5678") << "letters are not typed into a number";
    key(Qt::Key_Return);
    EXPECT_EQ(text(0, 0), "1\u00A0234,57 ₽");
    grid->setActiveCell(0, 0);
    key(Qt::Key_F2);
    EXPECT_EQ(editorText(), "1234,5678") << "editing starts from every digit, not the rounded display";
    key(Qt::Key_Return);
    double v = 0;
    ASSERT_TRUE(wb().numberAt(s(), 0, 0, v));
    EXPECT_DOUBLE_EQ(v, 1234.5678);

    setType(1, 0, celltype::Number, {{member::NumberMax, Variant(10.0)}});
    grid->setActiveCell(1, 0);
    type("11");
    key(Qt::Key_Return);
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_TRUE(refusals[0].startsWith("Число должно быть в пределах")) << refusals[0].toStdString();
    key(Qt::Key_Escape);
    EXPECT_EQ(text(1, 0), "");
}

TEST_F(TypesTest, CheckBoxesToggleByClickAndSpace)
{
    setType(0, 0, celltype::CheckBox);
    setType(0, 1, celltype::CheckBox, {{member::CheckBoxType, Variant(1)}});
    QSignalSpy clicked(grid.get(), &TGridControl::OnButtonClicked);
    const QRect cell = grid->gridGeometry().cellRect(0, 0);
    const QPoint box(cell.left() + 8, cell.center().y());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_EQ(text(0, 0), "1");
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0], (QVariantList{1, 1, 1}));
    key(Qt::Key_Space);
    EXPECT_EQ(text(0, 0), "0");
    // Far from the box the click only selects.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.right() - 3, cell.center().y()));
    EXPECT_EQ(text(0, 0), "0");
    // Typing does not open an editor on a check box.
    type("1");
    EXPECT_FALSE(grid->isEditing());

    // Three states: unchecked, checked, the third, unchecked again.
    grid->setActiveCell(0, 1);
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        key(Qt::Key_Space);
        seen.push_back(text(0, 1));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "0"}));

    // A locked box of a protected sheet does not move.
    lockAllBut({});
    grid->setActiveCell(0, 0);
    key(Qt::Key_Space);
    EXPECT_EQ(text(0, 0), "0");
}

TEST_F(TypesTest, ButtonsReportPresses)
{
    setType(2, 2, celltype::Button, {{member::ButtonText, Variant("Пересчитать")}});
    QSignalSpy clicked(grid.get(), &TGridControl::OnButtonClicked);
    click(2, 2);
    grid->setActiveCell(2, 2);
    key(Qt::Key_Space);
    ASSERT_EQ(clicked.size(), 2);
    EXPECT_EQ(clicked[0], (QVariantList{3, 3, 1}));
    EXPECT_EQ(clicked[1], (QVariantList{3, 3, 1}));
    type("x");
    EXPECT_FALSE(grid->isEditing());

    // Held down by the mouse, the button is drawn pressed: its top left edge
    // turns dark; let go, it stands out again.
    const QRect b = grid->gridGeometry().cellRect(2, 2).adjusted(1, 1, -1, -1);
    const QPoint edge(b.center().x(), b.top());
    const int up = render().pixelColor(edge).lightness();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, b.center());
    const int down = render().pixelColor(edge).lightness();
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, b.center());
    EXPECT_LT(down, up - 40);
    EXPECT_EQ(render().pixelColor(edge).lightness(), up);
    EXPECT_EQ(clicked.size(), 3);
}

TEST_F(TypesTest, SpinButtonsStepNumbersAndTimes)
{
    wb().setSheetSetting(s(), member::ShowSpinButtons, Variant(true));
    wb().setColumnWidth(s(), 0, 0, 15);
    setType(0, 0, celltype::Number, {{member::NumberMax, Variant(6.0)}});
    setType(0, 1, celltype::Time);
    wb().setDisplayText(s(), Rect::cell(0, 0), "5");
    wb().setStoredText(s(), Rect::cell(0, 1), "235930");
    auto spin = [&](int r, bool up) {
        const QRect b = spinButtonRect(grid->gridGeometry().cellRect(0, r).adjusted(0, 0, -1, -1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(b.center().x(), up ? b.top() + 2 : b.bottom() - 2));
        QApplication::processEvents();
    };
    spin(0, true);
    EXPECT_EQ(text(0, 0), "6,00");
    spin(0, true);   // beyond the maximum: refused, stays
    EXPECT_EQ(text(0, 0), "6,00");
    EXPECT_EQ(refusals.size(), 1);
    spin(0, false);
    EXPECT_EQ(text(0, 0), "5,00");
    spin(1, true);   // a minute up stops at the end of the day
    EXPECT_EQ(stored(0, 1), "235959");
    spin(1, false);
    EXPECT_EQ(stored(0, 1), "235859");
}

TEST_F(TypesTest, PaintingShowsTheTypes)
{
    const GridGeometry &g = grid->gridGeometry();
    // Check boxes: a checked box has its mark, an unchecked one only its frame.
    setType(0, 0, celltype::CheckBox);
    setType(0, 1, celltype::CheckBox);
    wb().setDisplayText(s(), Rect::cell(0, 0), "1");
    wb().setDisplayText(s(), Rect::cell(0, 1), "0");
    // Numbers stand at the right unless aligned otherwise.
    setType(1, 0, celltype::Number);
    wb().setDisplayText(s(), Rect::cell(1, 0), "7");
    // A value the type cannot hold is kept and marked.
    setType(1, 1, celltype::Date);
    wb().setDisplayText(s(), Rect::cell(1, 1), "когда-нибудь");
    // A password is shown as dots; a button as a raised face.
    setType(2, 0, celltype::Edit, {{member::EditPassword, Variant(true)}});
    wb().setDisplayText(s(), Rect::cell(2, 0), "WWWW");
    setType(2, 1, celltype::Button, {{member::ButtonColor, Variant(0x0000FF)}});   // red face
    grid->setActiveCell(5, 5);
    QImage img = render();

    auto inner = [&](int c, int r) { return g.cellRect(c, r).adjusted(1, 1, -2, -2); };
    const QRect on = inner(0, 0), off = inner(0, 1);
    EXPECT_GT(count(img, on, dark), count(img, off, dark) + 8);
    const QRect num = inner(1, 0);
    EXPECT_EQ(count(img, QRect(num.left(), num.top(), num.width() / 2, num.height()), dark), 0);
    EXPECT_GT(count(img, QRect(num.center().x(), num.top(), num.width() / 2, num.height()), dark), 0);
    auto reddish = [](QColor c) { return c.red() > 150 && c.green() < 120 && c.blue() < 120; };
    EXPECT_GT(count(img, g.cellRect(1, 1), reddish), 10) << "invalid value marked";
    EXPECT_EQ(count(img, g.cellRect(1, 0), reddish), 0);
    EXPECT_EQ(text(1, 1), "когда-нибудь") << "and kept as given";
    const QRect pw = inner(2, 0);
    EXPECT_LT(count(img, pw, dark), 60) << "four dots are much less ink than four W";
    EXPECT_GT(count(img, pw, dark), 0);
    EXPECT_GT(count(img, inner(2, 1), reddish), inner(2, 1).width() * inner(2, 1).height() / 2);
}

TEST_F(TypesTest, PicturesDrawAndBadOnesAreRefused)
{
    QImage blue(40, 20, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    blue.save(&buf, "PNG");
    Picture pic;
    pic.bytes.assign(png.begin(), png.end());
    QImage decoded;
    ASSERT_TRUE(decodePicture(pic, decoded));
    EXPECT_EQ(decoded.size(), QSize(40, 20));

    setType(0, 0, celltype::Picture, {{member::PictureStretch, Variant(true)}, {member::PictureKeepAspect, Variant(false)}});
    wb().setCellExtra(s(), Rect::cell(0, 0), member::Picture, Variant(pic));
    // Broken bytes paint a crossed frame, never crash.
    Picture broken;
    const QByteArray junk = QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(64, '\x01');
    broken.bytes.assign(junk.begin(), junk.end());
    setType(1, 0, celltype::Picture);
    wb().setCellExtra(s(), Rect::cell(1, 0), member::Picture, Variant(broken));
    grid->setActiveCell(5, 5);
    QImage img = render();
    const QRect cell = grid->gridGeometry().cellRect(0, 0).adjusted(2, 2, -3, -3);
    auto isBlue = [](QColor c) { return c.blue() > 200 && c.red() < 50 && c.green() < 50; };
    EXPECT_EQ(count(img, cell, isBlue), cell.width() * cell.height()) << "stretched over the whole cell";
    QString err;
    EXPECT_FALSE(decodePicture(broken, decoded, &err));
    EXPECT_TRUE(err.startsWith("Не удалось прочитать рисунок")) << err.toStdString();

    // A bitmap whose header claims 100000 x 100000 points is refused before
    // anything is allocated for it.
    QByteArray bmp(54, '\0');
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 54 + 16);
    put32(10, 54);
    put32(14, 40);
    put32(18, 100000);
    put32(22, 100000);
    bmp[26] = 1;
    bmp[28] = 24;
    bmp.append(QByteArray(16, '\x7f'));
    Picture huge;
    huge.bytes.assign(bmp.begin(), bmp.end());
    EXPECT_FALSE(decodePicture(huge, decoded, &err));
    EXPECT_FALSE(err.isEmpty());
    // A small file of a picture wider than the limit is refused by its size.
    QImage wide(kMaxPictureSide + 1, 1, QImage::Format_Mono);
    wide.fill(0);
    QByteArray widePng;
    QBuffer wideBuf(&widePng);
    wideBuf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&wideBuf, "PNG"));
    Picture widePic;
    widePic.bytes.assign(widePng.begin(), widePng.end());
    EXPECT_FALSE(decodePicture(widePic, decoded, &err));
    EXPECT_EQ(err, QString("Рисунок слишком велик: %1 × 1 точек").arg(kMaxPictureSide + 1));
}

// The printout shows check boxes as boxes (with their mark when checked),
// pictures, and passwords as dots, like the screen.
TEST_F(TypesTest, PrintingShowsCheckBoxesPicturesAndHidesPasswords)
{
    setType(0, 0, celltype::CheckBox);
    setType(0, 1, celltype::CheckBox);
    wb().setDisplayText(s(), Rect::cell(0, 0), "1");
    wb().setDisplayText(s(), Rect::cell(0, 1), "0");
    setType(1, 0, celltype::Edit, {{member::EditPassword, Variant(true)}});
    setType(1, 1, celltype::Edit);
    wb().setDisplayText(s(), Rect::cell(1, 0), "WWWWWW");
    wb().setDisplayText(s(), Rect::cell(1, 1), "WWWWWW");
    // A picture stretched over its cell prints so.
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(Qt::green);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    green.save(&buf, "PNG");
    Picture pic;
    pic.bytes.assign(png.begin(), png.end());
    setType(2, 0, celltype::Picture, {{member::PictureStretch, Variant(true)}, {member::PictureKeepAspect, Variant(false)}});
    wb().setCellExtra(s(), Rect::cell(2, 0), member::Picture, Variant(pic));
    print::SheetGeometry geo(wb(), s(), wb().textMeasurer());
    print::SheetPainter painter(wb(), s(), geo);
    const Rect block{0, 0, 2, 1};
    const double scale = 4;   // pixels per point
    QImage img(int(painter.blockWidth(block) * scale) + 1, int(painter.blockHeight(block) * scale) + 1,
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.scale(scale, scale);
        painter.paint(p, block, print::PaintOptions{false, true, QColor(), {}});
    }
    auto cellPx = [&](int c, int r) {
        double x = 0;
        for (int k = 0; k < c; ++k)
            x += geo.colWidth(k);
        const double y = r == 0 ? 0 : geo.rowHeight(0);
        // Inside the cell's lines and the picture's margin of 1/96 inch.
        return QRect(int(x * scale) + 5, int(y * scale) + 5, int(geo.colWidth(c) * scale) - 10,
                     int(geo.rowHeight(r) * scale) - 10);
    };
    // The box's frame is grey, as on the screen; the mark is dark.
    auto inked = [](QColor c) { return c.lightness() < 160; };
    const int checked = count(img, cellPx(0, 0), inked), unchecked = count(img, cellPx(0, 1), inked);
    EXPECT_GT(unchecked, 20) << "an unchecked box prints its frame";
    EXPECT_GT(checked, unchecked + 20) << "a checked one its mark as well";
    EXPECT_LT(count(img, cellPx(1, 0), dark) * 2, count(img, cellPx(1, 1), dark)) << "dots, not the letters";
    const QRect picCell = cellPx(2, 0);
    auto isGreen = [](QColor c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; };
    EXPECT_EQ(count(img, picCell, isGreen), picCell.width() * picCell.height());
}

// Pasted texts meet the same rules as typed ones: a text a cell refuses
// leaves it as it was, the others are taken, and the first reason shows.
TEST_F(TypesTest, PastedTextsAreCheckedCellByCell)
{
    setType(0, 0, celltype::Date);
    setType(1, 0, celltype::Number);
    setType(2, 0, celltype::Edit);
    wb().setStoredText(s(), Rect::cell(0, 0), "01012024");
    QGuiApplication::clipboard()->setText("нет даты\t12,5\tтекст");
    grid->setActiveCell(0, 0);
    grid->pasteAtSelection();
    EXPECT_EQ(stored(0, 0), "01012024");
    EXPECT_EQ(text(1, 0), "12,50");
    EXPECT_EQ(text(2, 0), "текст");
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_EQ(refusals[0], "Значение «нет даты» не является датой");
}
