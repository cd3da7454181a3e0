// Grabs the grid showing a formatted report sheet into a PNG, for looking at
// the widget on a real display (run under xvfb-run): merges, borders, frozen
// panes, headers, fonts, colours, wrap, rotation, overflow and notes; with
// "types", a sheet with a cell of every cell type and their settings.
// "calendar" and "list" show the types sheet with that editor open.
// "looks" shows system colours and every border style, and writes the same
// sheet as the print preview shows it at 100 % beside OUT.png
// (OUT-preview.png).
//   widget_screenshot OUT.png [types|calendar|list|looks]
#include "grid/widget/TGridControl.h"
#include "grid/widget/TGridPreview.h"

#include <QApplication>
#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

using namespace grid;
using namespace grid::widget;

namespace {

// Fills a w by h image with a diagonal gradient, outlines an ellipse inset by a quarter on each
// side, and encodes the result as PNG bytes in a Picture. For 120 by 60 the ellipse occupies
// QRect(30, 15, 60, 30).
Picture samplePicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(30, 90, 200));
    g.setColorAt(1, QColor(250, 200, 40));
    p.fillRect(img.rect(), g);
    p.setPen(QPen(Qt::white, 3));
    p.drawEllipse(QRect(w / 4, h / 4, w / 2, h / 2));
    // Ends the painter before the image is encoded, so no painter is still active on it.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    Picture pic;
    pic.bytes.assign(bytes.begin(), bytes.end());
    return pic;
}

// One row per cell type: its name, a cell with common settings, and cells
// with other settings (or a value the type cannot hold, shown marked).
void fillTypesSheet(Workbook &wb, int s)
{
    // Column 0 holds the type names. Columns 1 to 3 each take one sample cell.
    wb.setColumnWidth(s, 0, 0, 20);
    wb.setColumnWidth(s, 1, 3, 22);
    const char *head[] = {"Тип ячейки", "Обычные настройки", "Другие настройки", "Ещё"};
    for (int c = 0; c < 4; ++c)
        wb.setValue(s, c, 0, CellValue::ofText(head[c]));
    wb.setCellSetting(s, Rect{0, 0, 3, 0}, member::FontBold, Variant(true));
    wb.setCellSetting(s, Rect{0, 0, 3, 0}, member::BackColor, Variant(int64_t(0x00F2E6D9)));
    // r is the next free row and starts below the header. row() writes the name, sets the cell
    // type on columns 1 to 3, and returns the row before moving r on. The first row is therefore
    // 1, and the seventh, the combo box, is 7.
    int r = 1;
    auto row = [&](const char *name, int type) {
        wb.setValue(s, 0, r, CellValue::ofText(name));
        wb.setCellSetting(s, Rect{1, r, 3, r}, member::CellType, Variant(type));
        return r++;
    };
    // set, text and stored act on one cell. text writes display text and stored writes stored
    // text, so the date and time rows get their values in stored form.
    auto set = [&](int c, int rr, MemberId m, const Variant &v) { wb.setCellSetting(s, Rect::cell(c, rr), m, v); };
    auto text = [&](int c, int rr, const char *t) { wb.setDisplayText(s, Rect::cell(c, rr), t); };
    auto stored = [&](int c, int rr, const char *t) { wb.setStoredText(s, Rect::cell(c, rr), t); };

    int k = row("Дата", celltype::Date);
    stored(1, k, "03052024");
    set(2, k, member::DateFormat, Variant(0));
    set(2, k, member::DateCentury, Variant(false));
    set(2, k, member::DateSeparator, Variant(int('-')));
    stored(2, k, "12312024");
    set(3, k, member::DateMax, Variant("12312020"));
    stored(3, k, "01152024");   // after the latest date: marked
    k = row("Текстовое поле", celltype::Edit);
    text(1, k, "Иванов Иван Иванович");
    set(2, k, member::EditPassword, Variant(true));
    text(2, k, "секрет");
    set(3, k, member::EditMaxLength, Variant(5));
    text(3, k, "слишком длинный");
    k = row("Поле с маской", celltype::Mask);
    set(1, k, member::Mask, Variant("(###) ###-##-##"));
    text(1, k, "(495) 123-45-67");
    set(2, k, member::Mask, Variant("@@-####"));
    text(2, k, "АБ-1234");
    set(3, k, member::Mask, Variant("###"));
    text(3, k, "12");
    k = row("Статический текст", celltype::StaticText);
    text(1, k, "Обычный текст");
    set(2, k, member::TextRaised, Variant(true));
    text(2, k, "Выпуклый текст");
    set(3, k, member::TextLowered, Variant(true));
    set(3, k, member::TextShowPrefix, Variant(true));
    text(3, k, "&Утопленный текст");
    // The background covers all three static text cells, so the raised and lowered styles are
    // drawn against the same colour.
    wb.setCellSetting(s, Rect{1, k, 3, k}, member::BackColor, Variant(int64_t(0x00E0E0E0)));
    k = row("Время", celltype::Time);
    stored(1, k, "073005");
    set(2, k, member::TimeFormat, Variant(0));
    set(2, k, member::TimeShowSeconds, Variant(false));
    stored(2, k, "193000");
    text(3, k, "обед");
    k = row("Кнопка", celltype::Button);
    set(1, k, member::ButtonText, Variant("Рассчитать"));
    set(2, k, member::ButtonText, Variant("Очистить"));
    set(2, k, member::ButtonColor, Variant(int64_t(0x0080C0FF)));
    set(2, k, member::ButtonTextColor, Variant(int64_t(0x00800000)));
    wb.setRowHeight(s, k, k, 20);
    k = row("Выпадающий список", celltype::ComboBox);
    // All three cells share the tab-separated item list. Column 3 holds a value that is not among
    // the three items.
    wb.setCellSetting(s, Rect{1, k, 3, k}, member::ComboItems, Variant("январь\tфевраль\tмарт"));
    text(1, k, "февраль");
    set(2, k, member::ComboEditable, Variant(true));
    text(2, k, "свой вариант");
    text(3, k, "апрель");
    k = row("Рисунок", celltype::Picture);
    // The taller row gives the sample pictures room. Column 1 stretches without keeping the aspect
    // ratio, and column 2 only stretches.
    wb.setRowHeight(s, k, k, 48);
    wb.setCellExtra(s, Rect::cell(1, k), member::Picture, Variant(samplePicture(120, 60)));
    set(1, k, member::PictureStretch, Variant(true));
    set(1, k, member::PictureKeepAspect, Variant(false));
    wb.setCellExtra(s, Rect::cell(2, k), member::Picture, Variant(samplePicture(120, 60)));
    set(2, k, member::PictureStretch, Variant(true));
    Picture broken;
    broken.bytes = {0x89, 'P', 'N', 'G', 1, 2, 3};
    wb.setCellExtra(s, Rect::cell(3, k), member::Picture, Variant(broken));
    k = row("Переключатель", celltype::CheckBox);
    set(1, k, member::CheckBoxText, Variant("Согласен"));
    text(1, k, "1");
    set(2, k, member::CheckBoxText, Variant("Подпись слева"));
    set(2, k, member::CheckBoxAlign, Variant(0));
    text(2, k, "0");
    set(3, k, member::CheckBoxType, Variant(1));
    text(3, k, "2");
    k = row("Рисует владелец", celltype::OwnerDrawn);
    set(1, k, member::OwnerDrawKind, Variant(1));
    set(2, k, member::OwnerDrawKind, Variant(2));
    k = row("Денежное значение", celltype::Currency);
    text(1, k, "1234,5");
    set(2, k, member::CurrencyNegFormat, Variant(1));
    set(2, k, member::CurrencySymbol, Variant("$"));
    set(2, k, member::CurrencyPosFormat, Variant(1));
    text(2, k, "-1234,5");
    set(3, k, member::CurrencyShowSymbol, Variant(false));
    text(3, k, "99,999");
    k = row("Числовое значение", celltype::Number);
    set(1, k, member::NumberShowThousandSep, Variant(true));
    text(1, k, "1234567,891");
    set(2, k, member::NumberNegFormat, Variant(1));
    text(2, k, "-42");
    set(3, k, member::NumberMax, Variant(100.0));
    text(3, k, "150");
    k = row("Процентное значение", celltype::Percent);
    text(1, k, "12,5");
    set(2, k, member::PercentNegFormat, Variant(1));
    text(2, k, "-3");
    text(3, k, "много");
    k = row("Научный формат", celltype::Scientific);
    text(1, k, "12345,678");
    set(2, k, member::ScientificDecPlaces, Variant(4));
    text(2, k, "0,000123");
    // Spin buttons are a setting of the sheet, not of one cell.
    wb.setSheetSetting(s, member::ShowSpinButtons, Variant(true));
    // Raises every filled row below 16 to 16 and leaves taller rows alone. The button row keeps 20
    // and the picture row keeps 48.
    for (int rr = 1; rr < r; ++rr)
        if (wb.rowHeight(s, rr) < 16)
            wb.setRowHeight(s, rr, rr, 16);
}

// System colours as backgrounds and text colours, every border style, a long
// text and a long number.
void fillLooksSheet(Workbook &wb, int s)
{
    // Column 0 holds the labels, and columns 1 to 3 hold the samples.
    wb.setColumnWidth(s, 0, 0, 26);
    wb.setColumnWidth(s, 1, 3, 14);
    const struct {
        int64_t code;
        const char *name;
    } colours[] = {{0x80000018, "0x80000018 фон подсказки"}, {0x80000005, "0x80000005 фон окна"},
                   {0x8000000F, "0x8000000F грань кнопки"},   {0x8000000D, "0x8000000D выделение"}};
    int r = 0;
    // Each code is written into its label text in column 0. It is then used once as the background
    // of column 1 and once as the text colour of column 2 on the same row.
    for (const auto &c : colours) {
        wb.setValue(s, 0, r, CellValue::ofText(c.name));
        wb.setCellSetting(s, Rect::cell(1, r), member::BackColor, Variant(c.code));
        wb.setValue(s, 1, r, CellValue::ofText("фон"));
        wb.setCellSetting(s, Rect::cell(2, r), member::ForeColor, Variant(c.code));
        wb.setValue(s, 2, r, CellValue::ofText("текст"));
        ++r;
    }
    ++r;
    // Each style gets its own row with a colour-0 bottom border across columns 1 and 2. After the
    // four colour rows and one blank row, these fill rows 5 to 16.
    for (int style : {1, 2, 3, 4, 5, 11, 12, 13, 14, 15, 7, 8}) {
        wb.setValue(s, 0, r, CellValue::ofText("граница " + std::to_string(style)));
        wb.setBorder(s, Rect{1, r, 2, r}, border::Bottom, BorderLine{style, 0});
        r += 1;
    }
    ++r;
    // The long text goes in row 18 and the large number in row 19, the last filled row of this
    // sheet.
    wb.setValue(s, 0, r, CellValue::ofText("Длинный текст уходит в пустых соседей"));
    wb.setValue(s, 0, r + 1, CellValue::ofNumber(1234567890123456789.0));
    wb.setColumnWidth(s, 0, 0, 26);
    wb.setValue(s, 3, r + 1, CellValue::ofText("конец"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The output path falls back to grid.png when no argument is given.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("grid.png");
    TGridControl grid;
    // Any mode makes the window shorter. The looks mode resizes it again below.
    grid.resize(1000, argc > 2 ? 420 : 560);
    Workbook &wb = grid.workbook();
    const int s = 0;
    // Sheet 0 is the report, and sheet 2 is only filled when a mode is given.
    wb.setSheetCount(3);
    wb.renameSheet(0, "Отчёт");
    wb.renameSheet(1, "Справочник");
    wb.setColumnWidth(s, 0, 0, 6);
    wb.setColumnWidth(s, 1, 1, 28);
    // setColumnWidth takes a first and a last column, so columns 2 to 5 share one width.
    wb.setColumnWidth(s, 2, 5, 12);

    // Title over a merged area.
    wb.addMerge(s, Rect{0, 0, 5, 0});
    wb.setValue(s, 0, 0, CellValue::ofText("Сведения о выпуске продукции за квартал"));
    wb.setCellSetting(s, Rect{0, 0, 5, 0}, member::FontBold, Variant(true));
    wb.setCellSetting(s, Rect{0, 0, 5, 0}, member::FontSize, Variant(14.0));
    wb.setCellSetting(s, Rect{0, 0, 5, 0}, member::HAlign, Variant(2));
    wb.setCellSetting(s, Rect{0, 0, 5, 0}, member::VAlign, Variant(2));
    wb.setRowHeight(s, 0, 0, 26);

    // Table head.
    const char *head[] = {"№", "Наименование", "Январь", "Февраль", "Март", "Итого"};
    for (int c = 0; c < 6; ++c)
        wb.setValue(s, c, 1, CellValue::ofText(head[c]));
    Rect headRow{0, 1, 5, 1};
    wb.setCellSetting(s, headRow, member::BackColor, Variant(int64_t(0x00F2E6D9)));
    wb.setCellSetting(s, headRow, member::FontBold, Variant(true));
    wb.setCellSetting(s, headRow, member::HAlign, Variant(2));
    wb.setCellSetting(s, headRow, member::VAlign, Variant(2));
    wb.setRowHeight(s, 1, 1, 20);

    const char *names[] = {"Станки токарные", "Насосы центробежные", "Электродвигатели асинхронные",
                           "Редукторы", "Компрессоры", "Запасные части (комплекты)"};
    // Data rows are 2 to 7. Month m of item i is 100 + 37i + 11m, so the first item reads 100, 111
    // and 122 with a total of 333, and the last reads 285, 296 and 307 with a total of 888.
    for (int i = 0; i < 6; ++i) {
        const int r = 2 + i;
        wb.setValue(s, 0, r, CellValue::ofNumber(i + 1));
        wb.setValue(s, 1, r, CellValue::ofText(names[i]));
        double sum = 0;
        for (int m = 0; m < 3; ++m) {
            double v = 100 + 37 * i + 11 * m;
            sum += v;
            wb.setValue(s, 2 + m, r, CellValue::ofNumber(v));
        }
        wb.setValue(s, 5, r, CellValue::ofNumber(sum));
    }
    // body takes in the header row and all six data rows. The per-side lines are written first,
    // and the outline is written after them, so the outline is the last write on the outer edge.
    Rect body{0, 1, 5, 7};
    // Only the month and total columns get the number type. The running numbers in column 0 only
    // get their alignment changed.
    wb.setCellSetting(s, Rect{2, 2, 5, 7}, member::CellType, Variant(celltype::Number));
    wb.setCellSetting(s, Rect{2, 2, 5, 7}, member::HAlign, Variant(1));
    wb.setCellSetting(s, Rect{0, 2, 0, 7}, member::HAlign, Variant(2));
    for (int side : {border::Left, border::Right, border::Top, border::Bottom})
        wb.setBorder(s, body, side, BorderLine{1, 0x00808080});
    wb.setBorder(s, body, border::Outline, BorderLine{7, 0});
    // The totals column is bold and has its own background.
    wb.setCellSetting(s, Rect{5, 2, 5, 7}, member::FontBold, Variant(true));
    wb.setCellSetting(s, Rect{5, 2, 5, 7}, member::BackColor, Variant(int64_t(0x00CCFFFF)));

    // Below the table: overflow, ellipsis, wrap, rotation, a note, a dashed border.
    wb.setValue(s, 1, 9, CellValue::ofText("Примечание: этот текст длиннее ячейки и перетекает в пустых соседей"));
    wb.setCellSetting(s, Rect::cell(1, 9), member::FontItalic, Variant(true));
    wb.setValue(s, 1, 10, CellValue::ofText("Обрезанный текст с многоточием в конце строки"));
    // Filling the right-hand neighbour leaves the long text in (1,10) no empty cell to run into,
    // so the ellipsis setting comes into play.
    wb.setValue(s, 2, 10, CellValue::ofText("x"));
    wb.setCellSetting(s, Rect::cell(1, 10), member::ShowEllipsis, Variant(true));
    wb.setValue(s, 1, 11, CellValue::ofText("Перенос по словам внутри одной ячейки таблицы"));
    wb.setCellSetting(s, Rect::cell(1, 11), member::WordWrap, Variant(true));
    // The extra height lets the wrapped text in (1,11) show more than one line, and gives the
    // rotated text in (3,11) room.
    wb.setRowHeight(s, 11, 11, 30);
    wb.setValue(s, 3, 11, CellValue::ofText("Поворот"));
    wb.setCellSetting(s, Rect::cell(3, 11), member::Orientation, Variant(2));
    wb.setCellSetting(s, Rect::cell(3, 11), member::ForeColor, Variant(int64_t(0x000000C0)));
    wb.setCellExtra(s, Rect::cell(5, 9), member::Note, Variant("Проверено"));
    wb.setValue(s, 5, 9, CellValue::ofText("с пометкой"));
    wb.setBorder(s, Rect{4, 11, 5, 11}, border::Outline, BorderLine{2, 0x000000FF});
    wb.setValue(s, 4, 11, CellValue::ofText("Поле ввода"));
    wb.setCellSetting(s, Rect{4, 11, 5, 11}, member::BackColor, Variant(int64_t(0x00E0FFE0)));

    // Two frozen rows keep the title and the header in view. Two frozen columns keep the numbers
    // and names in view.
    wb.setSheetSetting(s, member::FrozenRows, Variant(2));
    wb.setSheetSetting(s, member::FrozenCols, Variant(2));
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // The looks mode runs its own event loop and returns from main, so nothing below it runs in
    // that mode.
    if (mode == QStringLiteral("looks")) {
        wb.renameSheet(2, "Оформление");
        fillLooksSheet(wb, 2);
        wb.setActiveSheet(2);
        wb.setSheetSetting(2, member::ColHeadersVisible, Variant(false));
        wb.setSheetSetting(2, member::RowHeadersVisible, Variant(false));
        grid.resize(640, 560);
        grid.show();
        // The active cell is placed at row 30, below row 19, the last filled row of the looks
        // sheet.
        grid.setActiveCell(0, 30);
        grid.engine().setProperty(member::AddressedSheet, Variant(3));
        TGridPreview preview;
        preview.resize(900, 1000);
        // The preview is attached to the same engine as the grid, after the engine property is
        // set, and is shown at 100 %.
        preview.setGrid(&grid.engine());
        preview.setZoomPercent(100);
        preview.show();
        // The delay lets both windows be shown and painted inside app.exec before they are
        // grabbed. The lambda captures locals by reference, and they live until exec returns.
        QTimer::singleShot(400, [&] {
            grid.grab().save(out);
            QString second = out;
            // Every ".png" in the name is replaced. If OUT has none, the name stays the same and
            // the preview image is written over the grid image.
            second.replace(QStringLiteral(".png"), QStringLiteral("-preview.png"));
            preview.grab().save(second);
            app.quit();
        });
        return app.exec();
    }
    // The looks mode has already returned, so every other non-empty mode, including an unknown
    // word, gets the types sheet.
    const bool types = !mode.isEmpty();
    if (types) {
        wb.renameSheet(2, "Типы");
        fillTypesSheet(wb, 2);
        wb.setActiveSheet(2);
        // Owner-drawn cells: the owner draws their diagonals.
        QObject::connect(&grid, &TGridControl::OnDrawItem,
                         [](int, int, QPainter *p, int left, int top, int right, int bottom, int style) {
                             // Converts coordinates given in 1/1440 inch into device pixels with
                             // integer division. At 96 DPI f is 15, so a left of 1500 becomes
                             // pixel 100. Style 1 draws the falling diagonal, and style 2 the
                             // rising one.
                             const int f = 1440 / p->device()->logicalDpiX();
                             if (style == 1)
                                 p->drawLine(left / f, top / f, right / f, bottom / f);
                             else if (style == 2)
                                 p->drawLine(left / f, bottom / f, right / f, top / f);
                         });
    }
    grid.show();
    // In the types sheet, (1,1) is the first sample cell of the date row. The report sheet instead
    // gets two calls, the second with true.
    if (types) {
        grid.setActiveCell(1, 1);
    } else {
        grid.setActiveCell(3, 4);
        grid.setActiveCell(4, 5, true);
    }
    grid.setFocus();
    if (mode == QStringLiteral("calendar") || mode == QStringLiteral("list")) {
        // Arguments are column then row. List selects row 7, the combo box row, and calendar
        // selects row 1, the date row, both in column 1.
        grid.setActiveCell(1, mode == QStringLiteral("list") ? 7 : 1);
        // Runs at 100 ms, before the 400 ms grab, so the popup is already open when the screen is
        // captured. When editing yields no editor, no popup is opened.
        QTimer::singleShot(100, [&] {
            grid.startEditing();
            if (CellEditor *ed = grid.editor())
                ed->openPopup();
        });
    }
    QTimer::singleShot(400, [&] {
        // The whole screen, so that popups show too.
        if (types && mode != QStringLiteral("types"))
            grid.screen()->grabWindow(0).copy(grid.frameGeometry().adjusted(0, 0, 0, 200)).save(out);
        else
            grid.grab().save(out);
        app.quit();
    });
    return app.exec();
}
