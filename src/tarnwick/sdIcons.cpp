/*
 * Draws the designer's tool bar images with QPainter instead of loading image files. One table
 * maps an item's object name to a drawing routine, and ItemIcon hands the routine it finds to
 * drawnIcon to make the icon. Every routine draws in a 24-unit square, using the three shared
 * colours. A few helpers serve the families of look-alike images: letters, boxed texts, text
 * lines, border squares and merge grids. The table is built once, on the first lookup, and a name
 * not in it yields a null icon.
 */
#include "tarnwick/sdIcons.h"

#include "grid/widget/drawn_icon.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace tarnwick {

namespace {

using Draw = grid::widget::IconDrawing;

// The stroke colour for the main lines of every image.
const QColor kInk(50, 50, 60);
// The lighter colour for frames and guide lines that sit behind the main strokes.
const QColor kFaint(150, 150, 160);
// The colour for highlights such as the merge arrows, the check mark and the wave.
const QColor kAccent(40, 100, 190);

// Draws one text centred in the whole 24-unit square, in the given style and pixel size. The
// default of 17 pixels fits one letter; callers pass smaller sizes for longer texts ("fx" 15,
// "abc" 11).
void Letter(QPainter &p, const QString &text, bool bold, bool italic, bool underline, int size = 17)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(size);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    p.setFont(f);
    p.setPen(kInk);
    p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, text);
}

// A text in a small box, for the cell types.
void Boxed(QPainter &p, const QString &text, int size = 9)
{
    // The frame spans 2.5 to 21.5 across and 5.5 to 18.5 down. The half units put its one-pixel
    // edges on pixel centres, so they stay crisp at scale 1. Callers pass a larger size than 9 for
    // texts of one or two characters.
    p.setPen(QPen(kFaint, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 5.5, 19, 13));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(size);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kInk);
    p.drawText(QRectF(2.5, 5.5, 19, 13), Qt::AlignCenter, text);
}

void Lines(QPainter &p, Qt::Alignment align)
{
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::FlatCap));
    const double widths[] = {18, 12, 18, 10};
    for (int i = 0; i < 4; ++i) {
        const double w = widths[i];
        double x = 3;
        // A centred line is placed around x 12, so width 12 runs from 6 to 18. A right-aligned
        // line ends at 21, so width 10 runs from 11 to 21. Otherwise every line starts at 3.
        if (align & Qt::AlignHCenter)
            x = 12 - w / 2;
        else if (align & Qt::AlignRight)
            x = 21 - w;
        p.drawLine(QPointF(x, 5 + i * 4.5), QPointF(x + w, 5 + i * 4.5));
    }
}

// Draws a frame from 3.5 to 20.5 with one heavy bar at height y. Callers pass 7, 12 or 17 for top,
// centre and bottom.
void VAlign(QPainter &p, double y)
{
    p.setPen(QPen(kFaint, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(3.5, 3.5, 17, 17));
    p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(7, y), QPointF(17, y));
}

// A square of four cells: the given sides drawn heavy, the rest dotted.
// Sides: 1 left, 2 right, 4 top, 8 bottom, 16 the inner lines.
void Borders(QPainter &p, int sides)
{
    // The square runs from 4 to 20, with its inner lines at 12. The dotted grid is drawn first, so
    // the heavy sides painted after it cover the dots they overlap.
    const double a = 4, b = 20, m = 12;
    p.setPen(QPen(kFaint, 1, Qt::DotLine));
    p.drawRect(QRectF(a, a, b - a, b - a));
    p.drawLine(QPointF(m, a), QPointF(m, b));
    p.drawLine(QPointF(a, m), QPointF(b, m));
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::SquareCap));
    // Each bit is tested on its own, so any mix works: outside is 1|2|4|8 = 15, all is 31, and 0
    // leaves only the dotted grid.
    if (sides & 1)
        p.drawLine(QPointF(a, a), QPointF(a, b));
    if (sides & 2)
        p.drawLine(QPointF(b, a), QPointF(b, b));
    if (sides & 4)
        p.drawLine(QPointF(a, a), QPointF(b, a));
    if (sides & 8)
        p.drawLine(QPointF(a, b), QPointF(b, b));
    if (sides & 16) {
        p.drawLine(QPointF(m, a), QPointF(m, b));
        p.drawLine(QPointF(a, m), QPointF(b, m));
    }
}

// Draws a frame with one diagonal. Down runs from top left to bottom right; otherwise the line
// runs from bottom left to top right.
void Diagonal(QPainter &p, bool down)
{
    p.setPen(QPen(kFaint, 1));
    p.drawRect(QRectF(4, 4, 16, 16));
    p.setPen(QPen(kInk, 2));
    if (down)
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
    else
        p.drawLine(QPointF(4, 20), QPointF(20, 4));
}

// Draws a grid of rows × cols cells filling 18 by 16 units from (3, 4). With 2 rows and 1 column,
// each cell is 18 by 8, at y 4 and y 12.
void Merge(QPainter &p, int rows, int cols)
{
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(230, 238, 250));
    const double w = 18.0 / cols, h = 16.0 / rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            p.drawRect(QRectF(3 + c * w, 4 + r * h, w, h));
    // A single cell gets a double-headed arrow across its middle, at y 12 from x 6 to 18, so it
    // does not look like a plain square.
    if (rows == 1 && cols == 1) {
        p.setPen(QPen(kAccent, 1.6));
        p.drawLine(QPointF(6, 12), QPointF(18, 12));
        p.drawLine(QPointF(6, 12), QPointF(9, 9));
        p.drawLine(QPointF(6, 12), QPointF(9, 15));
        p.drawLine(QPointF(18, 12), QPointF(15, 9));
        p.drawLine(QPointF(18, 12), QPointF(15, 15));
    }
}

// The table is built on the first call. C++ runs the initialisation of a function-local static
// only once, even when first calls happen concurrently.
const QHash<QString, Draw> &Drawings()
{
    // The keys are the object names of the items that take these images; an item whose name is
    // missing here gets no image.
    static const QHash<QString, Draw> drawings = {
        {"mnuFormatBold", [](QPainter &p) { Letter(p, QStringLiteral("Ж"), true, false, false); }},
        {"mnuFormatItalic", [](QPainter &p) { Letter(p, QStringLiteral("К"), false, true, false); }},
        {"mnuFormatUnderline", [](QPainter &p) { Letter(p, QStringLiteral("Ч"), false, false, true); }},
        {"mnuFormatWrap",
         [](QPainter &p) {
             p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::FlatCap));
             p.drawLine(QPointF(3, 6), QPointF(21, 6));
             p.drawLine(QPointF(3, 18), QPointF(10, 18));
             QPainterPath hook;
             hook.moveTo(3, 12);
             hook.lineTo(17, 12);
             // The middle line ends in a half circle on the right, swept from 90 to -90 degrees
             // around the box 14..20 by 12..18. It turns back to (14, 18), where the two short
             // strokes form the arrow head.
             hook.arcTo(QRectF(14, 12, 6, 6), 90, -180);
             hook.lineTo(14, 18);
             p.setBrush(Qt::NoBrush);
             p.drawPath(hook);
             p.drawLine(QPointF(14, 18), QPointF(16.5, 15.5));
             p.drawLine(QPointF(14, 18), QPointF(16.5, 20.5));
         }},
        {"mnuFormatAlignTop", [](QPainter &p) { VAlign(p, 7); }},
        {"mnuFormatAlignVCenter", [](QPainter &p) { VAlign(p, 12); }},
        {"mnuFormatAlignBottom", [](QPainter &p) { VAlign(p, 17); }},
        {"mnuFormatAlignLeft", [](QPainter &p) { Lines(p, Qt::AlignLeft); }},
        {"mnuFormatAlignHCenter", [](QPainter &p) { Lines(p, Qt::AlignHCenter); }},
        {"mnuFormatAlignRight", [](QPainter &p) { Lines(p, Qt::AlignRight); }},
        {"mnuFormatMerged", [](QPainter &p) { Merge(p, 1, 1); }},
        {"mnuFormatMergeToLines", [](QPainter &p) { Merge(p, 2, 1); }},
        {"mnuFormatMergeToColumns", [](QPainter &p) { Merge(p, 1, 2); }},
        {"mnuFormatLocked",
         [](QPainter &p) {
             p.setPen(QPen(kInk, 2));
             p.setBrush(Qt::NoBrush);
             // Qt arc angles are in sixteenths of a degree, so 0 to 180*16 draws the upper half of
             // the ellipse: the shackle. The two short lines carry its ends down to the body at y
             // 11.
             p.drawArc(QRectF(7, 3, 10, 12), 0, 180 * 16);
             p.drawLine(QPointF(7, 9), QPointF(7, 11));
             p.drawLine(QPointF(17, 9), QPointF(17, 11));
             p.setPen(QPen(kInk, 1.2));
             p.setBrush(QColor(230, 180, 60));
             p.drawRoundedRect(QRectF(4.5, 11, 15, 10), 1.5, 1.5);
         }},
        {"mnuFormatBLeft", [](QPainter &p) { Borders(p, 1); }},
        {"mnuFormatBTop", [](QPainter &p) { Borders(p, 4); }},
        {"mnuFormatBRight", [](QPainter &p) { Borders(p, 2); }},
        {"mnuFormatBBottom", [](QPainter &p) { Borders(p, 8); }},
        {"mnuFormatBNone", [](QPainter &p) { Borders(p, 0); }},
        {"mnuFormatBOutside", [](QPainter &p) { Borders(p, 1 | 2 | 4 | 8); }},
        {"mnuFormatBInside", [](QPainter &p) { Borders(p, 16); }},
        {"mnuFormatBAll", [](QPainter &p) { Borders(p, 1 | 2 | 4 | 8 | 16); }},
        {"DiagDownBtn", [](QPainter &p) { Diagonal(p, true); }},
        {"DiagUpBtn", [](QPainter &p) { Diagonal(p, false); }},
        // cell types
        {"ctEditBtn", [](QPainter &p) { Boxed(p, QStringLiteral("ab|")); }},
        {"ctMaskBtn", [](QPainter &p) { Boxed(p, QStringLiteral("#-#")); }},
        {"ctNumberBtn", [](QPainter &p) { Boxed(p, QStringLiteral("123")); }},
        {"ctCurrencyBtn", [](QPainter &p) { Boxed(p, QStringLiteral("1р.")); }},
        {"ctScientificBtn", [](QPainter &p) { Boxed(p, QStringLiteral("E+"), 10); }},
        {"ctPercentBtn", [](QPainter &p) { Boxed(p, QStringLiteral("%"), 11); }},
        {"ctTimeBtn",
         [](QPainter &p) {
             p.setPen(QPen(kInk, 1.5));
             p.setBrush(Qt::white);
             p.drawEllipse(QRectF(3.5, 3.5, 17, 17));
             p.drawLine(QPointF(12, 12), QPointF(12, 6.5));
             p.drawLine(QPointF(12, 12), QPointF(16, 14));
         }},
        {"ctDateBtn",
         [](QPainter &p) {
             p.setPen(QPen(kInk, 1.2));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(3.5, 5.5, 17, 15));
             // The coloured band fills the top of the page inside its frame. Below it sits a 2 by
             // 3 grid of dots at x 7.5, 12 and 16.5 and y 13.5 and 17.5.
             p.fillRect(QRectF(4, 6, 16.5, 4), QColor(200, 70, 60));
             p.setPen(QPen(kInk, 1.5));
             for (int r = 0; r < 2; ++r)
                 for (int c = 0; c < 3; ++c)
                     p.drawPoint(QPointF(7.5 + c * 4.5, 13.5 + r * 4));
         }},
        {"ctStaticBtn", [](QPainter &p) { Letter(p, QStringLiteral("A"), false, false, false, 16); }},
        {"ctButtonBtn",
         [](QPainter &p) {
             p.setPen(QPen(kInk, 1.2));
             p.setBrush(QColor(235, 235, 235));
             p.drawRoundedRect(QRectF(2.5, 7.5, 19, 10), 2, 2);
             // A white line just under the top edge gives the button a raised look.
             p.setPen(QPen(Qt::white, 1));
             p.drawLine(QPointF(4, 9), QPointF(20, 9));
         }},
        {"ctCheckBoxBtn",
         [](QPainter &p) {
             p.setPen(QPen(kInk, 1.2));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(4.5, 4.5, 15, 15));
             p.setPen(QPen(kAccent, 2.2));
             p.drawLine(QPointF(7.5, 12), QPointF(10.5, 15.5));
             p.drawLine(QPointF(10.5, 15.5), QPointF(17, 8));
         }},
        {"ctComboBoxBtn",
         [](QPainter &p) {
             p.setPen(QPen(kInk, 1.2));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(2.5, 6.5, 19, 11));
             // The divider at x 15.5 separates the field from the drop-down arrow, which is a
             // filled triangle drawn without an outline.
             p.drawLine(QPointF(15.5, 6.5), QPointF(15.5, 17.5));
             p.setBrush(kInk);
             p.setPen(Qt::NoPen);
             p.drawPolygon(QPolygonF({QPointF(16.5, 10.5), QPointF(20.5, 10.5), QPointF(18.5, 13.5)}));
         }},
        {"ctPictureBtn",
         [](QPainter &p) {
             p.setPen(QPen(kInk, 1.2));
             p.setBrush(QColor(220, 235, 250));
             p.drawRect(QRectF(2.5, 4.5, 19, 15));
             p.setBrush(QColor(90, 150, 80));
             p.setPen(Qt::NoPen);
             p.drawPolygon(QPolygonF({QPointF(3, 19), QPointF(10, 10), QPointF(15, 16), QPointF(17, 13),
                                      QPointF(21, 19)}));
             p.setBrush(QColor(240, 190, 50));
             p.drawEllipse(QPointF(16, 8.5), 2, 2);
         }},
        {"ctOwnerDrawnBtn",
         [](QPainter &p) {
             p.setPen(QPen(kFaint, 1));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(3.5, 3.5, 17, 17));
             p.setPen(QPen(kAccent, 2));
             p.setBrush(Qt::NoBrush);
             QPainterPath wave;
             wave.moveTo(5, 16);
             // One cubic curve runs from (5, 16) to (19, 8); its control points pull it up and
             // then down, giving a wave.
             wave.cubicTo(9, 4, 14, 22, 19, 8);
             p.drawPath(wave);
         }},
        // the content bar
        {"ClearFormulaTextBtn",
         [](QPainter &p) {
             p.setPen(QPen(kInk, 1.2));
             p.setBrush(QColor(240, 150, 160));
             p.drawPolygon(QPolygonF({QPointF(4, 15), QPointF(12, 7), QPointF(19, 14), QPointF(13, 20),
                                      QPointF(8, 20)}));
             p.drawLine(QPointF(8, 11), QPointF(15, 18));
             p.drawLine(QPointF(13, 20), QPointF(21, 20));
         }},
        {"ShowCellTextBtn", [](QPainter &p) { Letter(p, QStringLiteral("abc"), false, false, false, 11); }},
        {"ShowCellFormulaBtn", [](QPainter &p) { Letter(p, QStringLiteral("fx"), false, true, false, 15); }},
        {"SaveFormulaTextBtn",
         [](QPainter &p) {
             p.setPen(QPen(QColor(40, 140, 60), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 6.5)}));
         }},
        {"CancelFormulaTextBtn",
         [](QPainter &p) {
             p.setPen(QPen(QColor(190, 50, 50), 3, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(6, 6), QPointF(18, 18));
             p.drawLine(QPointF(18, 6), QPointF(6, 18));
         }},
    };
    return drawings;
}

} // namespace

// The names come in the hash's own order, which is not sorted.
QStringList ItemIconNames() { return Drawings().keys(); }

// An unknown name returns a default-constructed QIcon, which is null.
QIcon ItemIcon(const QString &name)
{
    const auto it = Drawings().find(name);
    if (it == Drawings().end())
        return QIcon();
    return grid::widget::drawnIcon(it.value());
}

} // namespace tarnwick
