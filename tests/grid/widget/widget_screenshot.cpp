// Grabs the grid showing a formatted report sheet into a PNG, for looking at
// the widget on a real display (run under xvfb-run): merges, borders, frozen
// panes, headers, fonts, colours, wrap, rotation, overflow and notes.
//   widget_screenshot OUT.png
#include "grid/widget/TGridControl.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>

using namespace grid;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("grid.png");
    TGridControl grid;
    grid.resize(1000, 560);
    Workbook &wb = grid.workbook();
    const int s = 0;
    wb.setSheetCount(3);
    wb.renameSheet(0, "Отчёт");
    wb.renameSheet(1, "Справочник");
    wb.setColumnWidth(s, 0, 0, 6);
    wb.setColumnWidth(s, 1, 1, 28);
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
    Rect body{0, 1, 5, 7};
    wb.setCellSetting(s, Rect{2, 2, 5, 7}, member::CellType, Variant(celltype::Number));
    wb.setCellSetting(s, Rect{2, 2, 5, 7}, member::HAlign, Variant(1));
    wb.setCellSetting(s, Rect{0, 2, 0, 7}, member::HAlign, Variant(2));
    for (int side : {border::Left, border::Right, border::Top, border::Bottom})
        wb.setBorder(s, body, side, BorderLine{1, 0x00808080});
    wb.setBorder(s, body, border::Outline, BorderLine{7, 0});
    wb.setCellSetting(s, Rect{5, 2, 5, 7}, member::FontBold, Variant(true));
    wb.setCellSetting(s, Rect{5, 2, 5, 7}, member::BackColor, Variant(int64_t(0x00CCFFFF)));

    // Below the table: overflow, ellipsis, wrap, rotation, a note, a dashed border.
    wb.setValue(s, 1, 9, CellValue::ofText("Примечание: этот текст длиннее ячейки и перетекает в пустых соседей"));
    wb.setCellSetting(s, Rect::cell(1, 9), member::FontItalic, Variant(true));
    wb.setValue(s, 1, 10, CellValue::ofText("Обрезанный текст с многоточием в конце строки"));
    wb.setValue(s, 2, 10, CellValue::ofText("x"));
    wb.setCellSetting(s, Rect::cell(1, 10), member::ShowEllipsis, Variant(true));
    wb.setValue(s, 1, 11, CellValue::ofText("Перенос по словам внутри одной ячейки таблицы"));
    wb.setCellSetting(s, Rect::cell(1, 11), member::WordWrap, Variant(true));
    wb.setRowHeight(s, 11, 11, 30);
    wb.setValue(s, 3, 11, CellValue::ofText("Поворот"));
    wb.setCellSetting(s, Rect::cell(3, 11), member::Orientation, Variant(2));
    wb.setCellSetting(s, Rect::cell(3, 11), member::ForeColor, Variant(int64_t(0x000000C0)));
    wb.setCellExtra(s, Rect::cell(5, 9), member::Note, Variant("Проверено"));
    wb.setValue(s, 5, 9, CellValue::ofText("с пометкой"));
    wb.setBorder(s, Rect{4, 11, 5, 11}, border::Outline, BorderLine{2, 0x000000FF});
    wb.setValue(s, 4, 11, CellValue::ofText("Поле ввода"));
    wb.setCellSetting(s, Rect{4, 11, 5, 11}, member::BackColor, Variant(int64_t(0x00E0FFE0)));

    wb.setSheetSetting(s, member::FrozenRows, Variant(2));
    wb.setSheetSetting(s, member::FrozenCols, Variant(2));
    grid.show();
    grid.setActiveCell(3, 4);
    grid.setActiveCell(4, 5, true);
    grid.setFocus();
    QTimer::singleShot(200, [&] {
        grid.grab().save(out);
        app.quit();
    });
    return app.exec();
}
