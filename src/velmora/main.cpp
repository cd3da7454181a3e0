// The data editor: `velmora FORM.txt` opens the report form FORM.txt with
// its workbook FORM.ss7 for filling in.

#include "objectmodel/ssApplication.h"
#include "objectmodel/ssConsts.h"
#include "velmora/Main.h"
#include "velmora/ssPreview.h"

#include <QMessageBox>

int main(int argc, char **argv)
{
    ss::TApplication app(argc, argv);
    ss::InstallRussianTranslations(app);
    ss::setEdition(ss::Edition::DataEditor);
    velmora::InstallPreview();

    const std::optional<QString> formFile = velmora::TfrmVelmora::FormFileArgument(app.arguments());
    if (!formFile) {
        QMessageBox box(QMessageBox::Information, QString(),
                        QStringLiteral("Формат вызова приложения: Velmora.exe <Имя файла формы>"),
                        QMessageBox::Ok);
        box.exec();
        return 0;
    }
    velmora::TfrmVelmora window(*formFile);
    window.show();
    window.OfferRecovery();
    return app.exec();
}
