// Named configurations of the window: the docking layout and the tool bars
// kept in the user's settings (organisation "Brivane"). Configuration N lives
// under Layouts/N/Docking (QMainWindow::saveState: where the bars and dock
// panels stand) and Layouts/N/Bars (our own value: each tool bar's items and
// whether it shows). "Стартовая" is written when the window goes and applied
// at the first idle moment after it shows.

#include "tarnwick/sdDesigner.h"

#include "tarnwick/sdCustomize.h"
#include "tarnwick/sdLayoutCombo.h"

#include <QSettings>

namespace tarnwick {

namespace {

// Version of the docking layout bytes; a layout of another version is not
// restored.
constexpr int kDockingVersion = 1;

std::unique_ptr<QSettings> Settings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Brivane"));
}

// A configuration name as one key of the settings: the characters that
// would nest keys are escaped, so any name comes back as it was.
QString KeyOf(const QString &name)
{
    QString key;
    for (QChar c : name) {
        if (c == '%' || c == '/' || c == '\\')
            key += QStringLiteral("%%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0')).toUpper();
        else
            key += c;
    }
    return key;
}

QString NameOf(const QString &key)
{
    QString name;
    for (qsizetype i = 0; i < key.size(); ++i) {
        bool ok = false;
        if (key[i] == '%' && i + 2 < key.size()) {
            const int code = key.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                name += QChar(code);
                i += 2;
                continue;
            }
        }
        name += key[i];
    }
    return name;
}

} // namespace

void TfrmTarnwick::CreateLayoutItems()
{
    cbLayout = new TLayoutCombo(this);
    cbLayout->setObjectName("cbLayout");
    cbLayout->setText(QStringLiteral("Конфигурация"));
    cbLayout->setToolTip(QStringLiteral("Активизировать конфигурацию \nпанелей дизайнера"));
    RegisterItem(cbLayout, Category::Layouts);
    connect(cbLayout, &TLayoutCombo::textEdited, this, &TfrmTarnwick::cbLayoutChange);
    connect(cbLayout, &TLayoutCombo::entryChosen, this, &TfrmTarnwick::cbLayoutCurChange);

    SaveLayoutBtn = AddAction("SaveLayoutBtn", QStringLiteral("Сохранить"),
                              QStringLiteral("Сохранить конфигурацию \rпанелей дизайнера"), QKeySequence(),
                              Category::Layouts);
    OnTriggered(SaveLayoutBtn, [this] { SaveLayoutBtnClick(); });
    DeleteLayoutBtn = AddAction("DeleteLayoutBtn", QStringLiteral("Удалить.."),
                                QStringLiteral("Удалить текущую конфигурацию"), QKeySequence(), Category::Layouts);
    OnTriggered(DeleteLayoutBtn, [this] { DeleteLayoutBtnClick(); });
}

void TfrmTarnwick::SaveLayout(const QString &name)
{
    if (name.isEmpty())
        return;
    auto settings = Settings();
    const QString key = LayoutsKey + '/' + KeyOf(name);
    settings->setValue(key + QStringLiteral("/Docking"), saveState(kDockingVersion));
    settings->setValue(key + QStringLiteral("/Bars"), BarsToBytes(CurrentBars()));
}

void TfrmTarnwick::LoadLayout(const QString &name)
{
    LayoutLoading = true;
    try {
        auto settings = Settings();
        const QString key = LayoutsKey + '/' + KeyOf(name);
        // A Bars value that is not ours leaves the bars as they are.
        if (auto bars = BarsFromBytes(settings->value(key + QStringLiteral("/Bars")).toByteArray())) {
            for (TBarState &bar : *bars)
                for (const TBarState &original : FDefaultBars)
                    if (original.name == bar.name)
                        bar.items = MergeBarItems(bar, original.items);
            ApplyBars(*bars);
        }
        restoreState(settings->value(key + QStringLiteral("/Docking")).toByteArray(), kDockingVersion);
    } catch (...) {
        LayoutLoading = false;
        throw;
    }
    LayoutLoading = false;
    RefreshBookState();
}

void TfrmTarnwick::DeleteLayout(const QString &name)
{
    if (name.isEmpty())
        return;
    Settings()->remove(LayoutsKey + '/' + KeyOf(name));
}

QStringList TfrmTarnwick::ListLayouts() const
{
    auto settings = Settings();
    settings->beginGroup(LayoutsKey);
    QStringList names;
    for (const QString &key : settings->childGroups())
        names << NameOf(key);
    return names;
}

void TfrmTarnwick::SaveLayoutBtnClick()
{
    const QString name = cbLayout->editText();
    SaveLayout(name);
    cbLayout->setItems(ListLayouts());
    cbLayout->setEditText(name);
}

void TfrmTarnwick::DeleteLayoutBtnClick()
{
    const QString name = cbLayout->editText();
    if (!AskQuestion(QStringLiteral("Удалить текущую конфигурацию \"%1\" ?").arg(name)))
        return;
    DeleteLayout(name);
    // The name stays in the combo, so that saving again re-creates it.
    cbLayout->setItems(ListLayouts());
    cbLayout->setEditText(name);
}

void TfrmTarnwick::cbLayoutChange(const QString &text) { PendingLayout = text; }

void TfrmTarnwick::cbLayoutCurChange() { PendingLayout = cbLayout->editText(); }

void TfrmTarnwick::CustomizeBars()
{
    TfrmCustomize dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        ApplyBars(dialog.Bars());
}

} // namespace tarnwick
