// Builds the workbook of the example report form (examples/report.ss7)
// through the object model, so that it can be made again whenever the
// workbook format changes:
//
//   make-example-report examples/report.ss7
//
// Sheets: "Титул" (form "Титульный лист"), "Численность" (form
// "Численность и оплата"), "Справка" (no form). The field cells and their
// cell types match examples/report.txt.

#include "grid/core/member_ids.h"
#include "grid/io/ss7_members.h"
#include "objectmodel/ssComponents.h"

#include <QApplication>

#include <cstdio>

namespace {

namespace m = grid::member;

// Addresses one cell of a sheet and writes a member the object model has no
// wrapper for (the items of a drop-down list).
void setCellMember(ss::TSpreadSheet &grid, int sheet, int col, int row, grid::MemberId id, const grid::Variant &v)
{
    grid.setProperty(m::AddressedSheet, sheet + 1);
    grid.setProperty(m::Col, col + 1);
    grid.setProperty(m::Row, row + 1);
    grid.setProperty(id, v);
}

void label(const ss::ISheetPtr &sheet, int col, int row, const char *text, bool bold = false)
{
    auto cell = sheet->GetCell(col, row);
    cell->SetAsString(text);
    if (bold) {
        ss::TFont font;
        cell->GetFormat()->GetFont(font);
        font.Bold = true;
        cell->GetFormat()->SetFont(font);
    }
}

void typed(const ss::ISheetPtr &sheet, int col, int row, int cellType)
{
    sheet->GetCell(col, row)->GetFormat()->SetCellType(uint8_t(cellType));
}

// Light yellow behind the cells the user fills in.
constexpr ss::TColor kFieldBack = 0x00CCFFFF;

void build(ss::TSpreadSheet &grid)
{
    ss::ISheetsPtr sheets = grid.GetSheets();
    sheets->SetCount(3);

    // Title sheet.
    ss::ISheetPtr title = sheets->GetSheet(0);
    title->SetName("Титул");
    title->GetColumn(0)->SetWidth(24);   // characters of the default font
    title->GetColumn(1)->SetWidth(36);
    label(title, 0, 0, "Отчет о численности и оплате труда работников", true);
    label(title, 0, 2, "Организация");
    typed(title, 1, 2, ss::CellType::Edit);
    label(title, 0, 3, "ИНН");
    typed(title, 1, 3, ss::CellType::Edit);
    label(title, 0, 4, "Дата составления");
    typed(title, 1, 4, ss::CellType::Date);
    label(title, 0, 5, "Отчетный период");
    typed(title, 1, 5, ss::CellType::ComboBox);
    setCellMember(grid, 0, 1, 5, m::ComboItems, "I квартал\tII квартал\tIII квартал\tIV квартал");
    label(title, 0, 6, "Код формы по ОКУД");
    title->GetCell(1, 6)->SetAsString("0606010");
    label(title, 3, 0, "1.2");   // form version: an invisible field
    for (int row = 2; row <= 6; ++row) {
        title->GetCell(1, row)->GetFormat()->SetBorder(ss::BorderPos::Outline, 0, 1);
        if (row != 6)
            title->GetCell(1, row)->GetFormat()->SetBackColor(kFieldBack);
    }

    // Figures sheet.
    ss::ISheetPtr figures = sheets->GetSheet(1);
    figures->SetName("Численность");
    figures->GetColumn(0)->SetWidth(40);
    figures->GetColumn(1)->SetWidth(18);
    label(figures, 0, 0, "Показатель", true);
    label(figures, 1, 0, "Значение", true);
    label(figures, 0, 1, "Среднесписочная численность, чел.");
    typed(figures, 1, 1, ss::CellType::Number);
    label(figures, 0, 2, "Фонд оплаты труда, руб.");
    typed(figures, 1, 2, ss::CellType::Currency);
    label(figures, 0, 3, "Премии, руб.");
    typed(figures, 1, 3, ss::CellType::Currency);
    label(figures, 0, 4, "Итого выплат, руб.", true);
    typed(figures, 1, 4, ss::CellType::Currency);
    figures->GetCell(1, 4)->SetFormula("B3+B4");
    label(figures, 0, 5, "Средняя выплата на работника, руб.");
    typed(figures, 1, 5, ss::CellType::Currency);
    figures->GetCell(1, 5)->SetFormula("IF(B2>0,B5/B2,0)");
    label(figures, 0, 6, "Сведения проверены");
    typed(figures, 1, 6, ss::CellType::CheckBox);
    for (int row = 1; row <= 6; ++row) {
        figures->GetCell(1, row)->GetFormat()->SetBorder(ss::BorderPos::Outline, 0, 1);
        if (row != 4 && row != 5)
            figures->GetCell(1, row)->GetFormat()->SetBackColor(kFieldBack);
    }

    // Notes sheet without a form.
    ss::ISheetPtr notes = sheets->GetSheet(2);
    notes->SetName("Справка");
    notes->GetColumn(0)->SetWidth(80);
    label(notes, 0, 0, "Порядок заполнения", true);
    label(notes, 0, 1, "Заполняются только выделенные ячейки листов «Титул» и «Численность».");
    label(notes, 0, 2, "Итоговые строки вычисляются сами.");

    grid.SetActiveSheetIndex(0);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("Формат вызова: make-example-report FILE.ss7\n", stderr);
        return 1;
    }
    grid::io::registerWorkbookFileMembers();
    try {
        ss::TSpreadSheet grid;
        build(grid);
        ss::SaveWorkbookFile(grid, QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
