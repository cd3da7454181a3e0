/*
 * Offers a colour choice as a drop-down list and paints the colour it holds rather than a selected
 * entry. Rebuild fills the list with the recent colours, a separator when there are any, up to
 * kStandardColors named colours, a separator and an entry for another colour. The activated signal
 * runs Choose, which passes a picked colour to Use. Use moves that colour to the front of FRecent,
 * rebuilds the list, stores the colour and then Choose emits closedUp.
 */
#include "tarnwick/sdColorCombo.h"

#include "grid/widget/grid_units.h"
#include "tarnwick/panels/PropertyInspector.h"
#include "tarnwick/panels/inspector_editors.h"

#include <QColorDialog>
#include <QPainter>
#include <QStylePainter>

namespace tarnwick {

namespace {

constexpr int kStandardColors = 16;   // the first entries of the named colours
constexpr qlonglong kOtherColor = -2;
const QSize kSwatchSize(20, 12);

QIcon Swatch(uint32_t color)
{
    QPixmap pm(kSwatchSize);
    pm.fill(colorNumberToQColor(color));
    QPainter p(&pm);
    p.setPen(QColor(128, 128, 128));
    // The outline is shrunk by one pixel so a 20×12 swatch keeps its whole border inside the
    // pixmap.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return QIcon(pm);
}

} // namespace

TColorCombo::TColorCombo(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    setMaxVisibleItems(12);
    setIconSize(kSwatchSize);
    setMinimumContentsLength(14);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Rebuild();
    connect(this, &QComboBox::activated, this, &TColorCombo::Choose);
}

QString TColorCombo::ColorText() const
{
    if (!FColor || !isColorNumber(*FColor))
        return QStringLiteral("Цвет не выбран");
    return colorNumberName(*FColor);
}

void TColorCombo::SetColor(std::optional<uint32_t> color)
{
    FColor = color;
    setAccessibleDescription(ColorText());
    update();
}

void TColorCombo::Rebuild()
{
    clear();
    for (uint32_t color : FRecent)
        addItem(Swatch(color), colorNumberName(color), QVariant(qlonglong(color)));
    // The separator appears only when there are recent colours, so the list never starts with one.
    if (!FRecent.isEmpty())
        insertSeparator(count());
    const auto named = namedColors();
    for (int i = 0; i < kStandardColors && i < int(named.size()); ++i)
        addItem(Swatch(uint32_t(named[i].number)), QString::fromUtf8(named[i].name),
                QVariant(qlonglong(named[i].number)));
    insertSeparator(count());
    addItem(QStringLiteral("Другой цвет…"), QVariant(kOtherColor));
    // The combo shows its own colour, never a list entry as chosen.
    setCurrentIndex(-1);
}

void TColorCombo::Choose(int index)
{
    const QVariant data = itemData(index);
    // Separators carry no data, so picking one only clears the selection.
    if (index < 0 || !data.isValid()) {
        setCurrentIndex(-1);
        return;
    }
    if (data.toLongLong() == kOtherColor) {
        const QColor initial = FColor && isColorNumber(*FColor) ? colorNumberToQColor(*FColor) : QColor(Qt::white);
        std::optional<QColor> chosen;
        if (ColorPicker) {
            chosen = ColorPicker(initial, this);
        } else {
            const QColor c = QColorDialog::getColor(initial, this, QStringLiteral("Цвет"));
            if (c.isValid())
                chosen = c;
        }
        // On cancel the held colour stays and closedUp is not emitted.
        if (!chosen) {
            setCurrentIndex(-1);
            return;
        }
        Use(grid::widget::units::fromQColor(*chosen));
    } else {
        Use(uint32_t(data.toLongLong()));
    }
    emit closedUp();
}

void TColorCombo::Use(uint32_t color)
{
    // Removing before prepending keeps each colour once: with [A, B, C], choosing B gives [B, A,
    // C]. The oldest entries are then trimmed down to kRecentCount.
    FRecent.removeAll(color);
    FRecent.prepend(color);
    while (FRecent.size() > kRecentCount)
        FRecent.removeLast();
    Rebuild();
    SetColor(color);
}

void TColorCombo::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = ColorText();
    // The list's current index stays -1, so the text and swatch come from FColor.
    option.currentIcon = FColor && isColorNumber(*FColor) ? Swatch(*FColor) : QIcon();
    option.iconSize = kSwatchSize;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace tarnwick
