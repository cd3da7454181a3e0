// Shows the designer's print preview on a workbook and grabs the screen at
// each step into PNG files, for looking at it on a real display (run under
// xvfb-run): opened, with the settings panel in landscape fitted to one page
// wide, at 150 %, four pages at once, and the header row's ellipsis button
// with the message it shows.
//   preview_screenshot OUT_PREFIX [WORKBOOK.ss7]
#include "objectmodel/ssApplication.h"
#include "objectmodel/ssComponents.h"
#include "tarnwick/panels/sdPreview.h"
#include "tarnwick/panels/sdPrintProps.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace m = grid::member;

namespace {

void sample(ss::TSpreadSheet &sheet)
{
    sheet.setProperty(m::AddressedSheet, 1);
    for (int r = 1; r <= 180; ++r)
        for (int c = 1; c <= 12; ++c) {
            sheet.setProperty(m::Col, c);
            sheet.setProperty(m::Row, r);
            sheet.setProperty(m::Text, c == 1 ? "Строка " + std::to_string(r) : std::to_string(r * c));
        }
    sheet.setProperty(m::PrintHeader, "&LОтчёт&RСтраница &P из &N");
    sheet.setProperty(m::PrintGrid, true);
}

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(50);
    }
}

void grab(const QString &file)
{
    settle();
    QGuiApplication::primaryScreen()->grabWindow(0).save(file);
    std::printf("%s\n", qPrintable(file));
}

} // namespace

int main(int argc, char **argv)
{
    ss::TApplication app(argc, argv);
    ss::InstallRussianTranslations(app);
    if (argc < 2) {
        std::fprintf(stderr, "preview_screenshot OUT_PREFIX [WORKBOOK.ss7]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    ss::TSpreadSheet sheet;
    if (argc > 2)
        sheet.LoadWorkbookFile(QString::fromLocal8Bit(argv[2]));
    else
        sample(sheet);
    sheet.setProperty(m::AddressedSheet, ss::GetActiveSheetIndex(sheet) + 1);

    tarnwick::TfrmPreview preview;
    preview.SpreadSheet = &sheet;
    preview.setWindowState(Qt::WindowMaximized);
    preview.show();
    grab(out + "-1-opened.png");

    preview.NextPageBtn->trigger();
    preview.PrintPropertiesBtn->setChecked(true);
    preview.PrintPropertiesBtnClick();
    tarnwick::TfrmPrintProperties *panel = preview.PrintProperties();
    auto commit = [&](const char *row, const QVariant &v) {
        panel->InspectorGrid->postValue(panel->InspectorGrid->row(QString::fromUtf8(row)), v);
    };
    commit("irowOrientation", "Альбомная");
    commit("irowScaleMode", "Подобрать");
    commit("irowPagesTall", 20);
    grab(out + "-2-landscape-fit.png");

    preview.cbViewPercent->setEditText("150 %");
    QTest::keyClick(preview.cbViewPercent->lineEdit(), Qt::Key_Return);
    grab(out + "-3-zoom150.png");

    preview.cbMultiPageView->setCurrentIndex(2);
    emit preview.cbMultiPageView->activated(2);
    grab(out + "-4-2x2.png");

    // The header row in edit with its ellipsis button, and the message it shows.
    tarnwick::InspectorRow *header = panel->InspectorGrid->row(u"irowHeaderText");
    panel->InspectorGrid->editRow(header);
    grab(out + "-5-header-edit.png");
    QTimer::singleShot(300, [&] {
        grab(out + "-6-sequences.png");
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    panel->InspectorGrid->pressButton(header, 0);
    return 0;
}
