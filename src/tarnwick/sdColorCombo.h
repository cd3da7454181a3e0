#pragma once
// The colour combo of the formatting tool bar: the sixteen standard colours
// under their names, the colours used last, and any other colour through the
// colour dialog. It shows the colour it holds (a swatch and its name), or
// "Цвет не выбран" when it holds none. Choosing an entry is reported once by
// closedUp, as the moment the drop-down closes with a choice; filling it from
// code (SetColor) reports nothing.

#include <QColor>
#include <QComboBox>

#include <cstdint>
#include <functional>
#include <optional>

namespace tarnwick {

class TColorCombo : public QComboBox {
    Q_OBJECT
public:
    static constexpr int kRecentCount = 6;

    explicit TColorCombo(QWidget *parent = nullptr);

    // The colour number held (0x00BBGGRR or a system colour), none when no
    // colour is chosen.
    std::optional<uint32_t> Color() const { return FColor; }
    void SetColor(std::optional<uint32_t> color);
    // The colours used last, newest first.
    const QList<uint32_t> &Recent() const { return FRecent; }
    // The text the combo shows for its colour.
    QString ColorText() const;

    // Asks for any other colour; null when the user cancels. Tests replace it.
    std::function<std::optional<QColor>(const QColor &initial, QWidget *parent)> ColorPicker;

    // Takes the entry at `index` as the user's choice (the last entry asks
    // for another colour).
    void Choose(int index);

signals:
    void closedUp();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Rebuild();
    void Use(uint32_t color);

    std::optional<uint32_t> FColor;
    QList<uint32_t> FRecent;
};

} // namespace tarnwick
