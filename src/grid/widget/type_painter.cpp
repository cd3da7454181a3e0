/*
 * Connects the grid widget to the shared renderer for typed cells. Painting and mouse handling get
 * their geometry from the same render layout functions, so a click lands where the box or button
 * was drawn. Which cells show buttons is read again from the workbook's button draw mode on each
 * call. Picture files go through a size cap and a trial decode, and their bytes are kept only when
 * both pass.
 */
#include "grid/widget/type_painter.h"

#include <QFile>

namespace grid::widget {

bool typeButtonsShown(const Workbook &wb, int s, int c, int r)
{
    const Sheet &sh = wb.sheet(s);
    // Mode 1 limits buttons to the active cell, 2 to its column and 4 to its row; any other value,
    // 0 or 3 for example, shows them in every cell.
    switch (int(wb.setting(member::ButtonDrawMode).toInt())) {
    case 1: return c == sh.activeCol() && r == sh.activeRow();
    case 2: return c == sh.activeCol();
    case 4: return r == sh.activeRow();
    default: return true;
    }
}

QRect checkBoxHitRect(const Workbook &wb, int s, int c, int r, const QRect &area, const QFontMetrics &fm)
{
    LookCache looks;
    const CellLook &l = looks.look(wb, s, c, r);
    const QString caption = QString::fromStdString(wb.cellSetting(s, c, r, member::CheckBoxText).toString());
    // Alignment 0 puts the caption on the left; any other value passes false to the layout.
    const bool captionLeft = wb.cellSetting(s, c, r, member::CheckBoxAlign).toInt() == 0;
    QRect box, text;
    render::checkBoxLayout(area, l.flow(), caption, captionLeft, fm, 1.0, box, text);
    // With no caption the box alone counts. The rectangle grows 3 pixels on each side and is
    // clipped to the cell: a 13×13 box at (10,10) becomes 19×19 at (7,7).
    return (text.isNull() ? box : box.united(text)).adjusted(-3, -3, 3, 3).intersected(area);
}

TypePaint paintTypedCell(QPainter &p, const TypeCellPaint &cell)
{
    const CellLook &l = cell.look;
    render::TypeCell t{cell.wb, cell.s, cell.c, cell.r, cell.area, *l.font, l.flow(), l.cellType, l.editRules, cell.fore};
    t.buttons = cell.buttons;
    // Invalid-value marks are always requested in this screen path.
    t.invalidMarks = true;
    t.pressed = cell.pressed;
    t.password = l.password;
    return render::paintTypedCell(p, t);
}

// --- pictures ----------------------------------------------------------------------

bool loadPictureFile(const QString &path, Picture &out, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Не удалось открыть файл %1").arg(path);
        return false;
    }
    if (f.size() > kMaxPictureFileBytes) {
        if (error)
            *error = QStringLiteral("Файл рисунка слишком велик: %1").arg(path);
        return false;
    }
    // Reading one byte past the limit still refuses a file that holds more than its size reported
    // just before.
    const QByteArray bytes = f.read(kMaxPictureFileBytes + 1);
    if (bytes.size() > kMaxPictureFileBytes) {
        if (error)
            *error = QStringLiteral("Файл рисунка слишком велик: %1").arg(path);
        return false;
    }
    Picture pic;
    pic.bytes.assign(bytes.begin(), bytes.end());
    // The decoded image is dropped, because decoding only proves the bytes are a usable picture;
    // `out` stays untouched on every failure.
    QImage probe;
    if (!decodePicture(pic, probe, error))
        return false;
    out = std::move(pic);
    return true;
}

} // namespace grid::widget
