// Not a test: shows the three property panels beside a grid and saves a
// picture of each, for a look under Xvfb:
//   xvfb-run -a -s "-screen 0 1920x1080x24" panels_screenshot OUT_DIR
// Writes cell.png, cell_editing.png, sheet.png and book.png into OUT_DIR.

#include "objectmodel/ssComponents.h"
#include "tarnwick/panels/sdBookProps.h"
#include "tarnwick/panels/sdCellProps.h"
#include "tarnwick/panels/sdSheetProps.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTimer>

namespace m = grid::member;
using namespace tarnwick;

namespace {

// Opens every category row so the saved picture shows all of a panel's rows; it is applied to the
// book and sheet panels only.
void expandAll(TfrmBaseProperties &panel)
{
    for (InspectorRow *r : panel.InspectorGrid->rows())
        if (r->isCategory())
            r->setExpanded(true);
}

void save(QWidget *w, const QDir &dir, const char *name)
{
    w->grab().save(dir.filePath(QString::fromLatin1(name)));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Панели свойств"));
    auto *sheet = new ss::TSpreadSheet(&window);
    window.setCentralWidget(sheet);

    // A number cell with a few settings of its own, a named variable, a note.
    sheet->setProperty(m::AddressedSheet, 1);
    // Col 2 and Row 3 address B3, the cell named by the formula of the custom name set below.
    sheet->setProperty(m::Col, 2);
    sheet->setProperty(m::Row, 3);
    sheet->setProperty(m::CellType, 13);
    sheet->setProperty(m::NumberMax, 1000000.0);
    sheet->setProperty(m::NumberMin, 0.0);
    sheet->setProperty(m::NumberThousandSep, " ");
    sheet->setProperty(m::NumberShowThousandSep, true);
    sheet->setProperty(m::Note, "Сумма за квартал\r\nбез НДС\r\nв рублях\r\nпо данным отдела");
    sheet->setProperty(m::UserTag, "итог");
    sheet->setProperty(m::Value, "12500");
    sheet->setProperty(m::SheetName, "Отчет");
    sheet->call(m::SetRowColors, {0xFFFFFF, 0x000000, 0xF0F0F0, 0x000000});
    ss::SetCustomName(*sheet, "ставка", "0,2");
    ss::SetCustomName(*sheet, "итого", "B3*(1+ставка)");
    // setActiveCell counts from zero, so (1, 2) makes B3 active and the cell panel shows the cell
    // configured above.
    sheet->setActiveCell(1, 2);

    auto *cell = new TfrmCellProperties;
    auto *sheetPanel = new TfrmSheetProperties;
    auto *book = new TfrmBookProperties;
    // The global panel references point at these instances, as they do for panels the designer
    // creates.
    frmCellProperties = cell;
    frmSheetProperties = sheetPanel;
    frmBookProperties = book;
    window.resize(700, 500);
    window.move(0, 0);
    window.show();
    // The grid window spans 0 to 700; panels start at 720 and step by 380, so each 360-wide panel
    // leaves a 20-pixel gap: 720, 1100, 1480.
    int x = 720;
    for (TfrmBaseProperties *p : std::initializer_list<TfrmBaseProperties *>{cell, sheetPanel, book}) {
        p->SpreadSheet = sheet;
        p->resize(360, 720);
        p->move(x, 0);
        p->show();
        x += 380;
    }

    // Rows are filled only after SpreadSheet has been set on each panel above.
    cell->UpdateProperties();
    sheetPanel->UpdateProperties();
    book->UpdateProperties();
    expandAll(*book);
    expandAll(*sheetPanel);

    // The first grabs wait 300 ms after the event loop starts; the editor opened on a row gets
    // another 200 ms before its grab, and quitting is skipped when PANELS_SCREENSHOT_STAY is set.
    QTimer::singleShot(300, [&] {
        save(cell, dir, "cell.png");
        save(sheetPanel, dir, "sheet.png");
        save(book, dir, "book.png");
        cell->InspectorGrid->editRow(cell->InspectorGrid->row(u"irowNumberNegFormat"));
        QTimer::singleShot(200, [&] {
            save(cell, dir, "cell_editing.png");
            if (qEnvironmentVariableIsSet("PANELS_SCREENSHOT_STAY"))
                return;
            app.quit();
        });
    });
    return app.exec();
}
