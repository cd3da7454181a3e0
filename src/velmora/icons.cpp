/*
 * Supplies the toolbar and menu icons. commandIcon asks the desktop theme for the icon named by
 * themeName. It also passes a drawn icon whose painter callback runs drawIcon for the same kind,
 * and that drawn icon is used when the theme lacks the name. drawIcon paints each picture with
 * pens, brushes and paths on a 24 x 24 canvas, sharing two helper lambdas for pages and ruled
 * lines.
 */
#include "velmora/icons.h"

#include "grid/widget/drawn_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {

// Draws on a 24 x 24 canvas; the engine scales it to the requested size.
void drawIcon(QPainter &p, IconKind kind)
{
    const QColor ink(60, 60, 70);
    const QColor paper(252, 252, 252);
    p.setRenderHint(QPainter::Antialiasing);
    // This pen is the default outline; the lines helper returns to it after drawing.
    QPen pen(ink, 1.2);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    // The top right corner is cut 5 units each way, and two strokes draw the fold. Example: r =
    // (5, 2.5, 14, 19) cuts from (14, 2.5) to (19, 7.5). The lambda leaves the brush set to fill,
    // so later shapes in the same case set their own brush.
    auto page = [&](QRectF r, QColor fill = QColor(252, 252, 252)) {
        QPainterPath path;
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right() - 5, r.top());
        path.lineTo(r.right(), r.top() + 5);
        path.lineTo(r.right(), r.bottom());
        path.lineTo(r.left(), r.bottom());
        path.closeSubpath();
        p.setBrush(fill);
        p.drawPath(path);
        p.drawLine(QPointF(r.right() - 5, r.top()), QPointF(r.right() - 5, r.top() + 5));
        p.drawLine(QPointF(r.right() - 5, r.top() + 5), QPointF(r.right(), r.top() + 5));
    };
    // Draws n rules 3 units apart from the rectangle's top edge; its height is unused. Example:
    // (6, 7, 7, 0) with n = 3 rules y = 7, 10 and 13 from x = 6 to 13.
    auto lines = [&](QRectF r, int n) {
        p.setPen(QPen(QColor(120, 130, 150), 1));
        for (int i = 0; i < n; ++i)
            p.drawLine(QPointF(r.left(), r.top() + i * 3), QPointF(r.right(), r.top() + i * 3));
        p.setPen(pen);
    };
    switch (kind) {
    case IconKind::New:
        page(QRectF(5, 2.5, 14, 19));
        p.setBrush(QColor(250, 200, 40));
        p.setPen(QPen(QColor(200, 140, 0), 1));
        p.drawEllipse(QPointF(17.5, 17.5), 3.5, 3.5);
        break;
    case IconKind::Open:
        p.setBrush(QColor(240, 200, 100));
        p.drawRect(QRectF(2.5, 6.5, 17, 13));
        p.drawRect(QRectF(2.5, 4.5, 7, 2));
        p.setBrush(QColor(250, 220, 130));
        {
            QPolygonF front;
            // The front flap's top edge is shifted right of its bottom edge, so the folder looks
            // tilted open.
            front << QPointF(5, 10.5) << QPointF(22, 10.5) << QPointF(19.5, 19.5) << QPointF(2.5, 19.5);
            p.drawPolygon(front);
        }
        break;
    case IconKind::Save:
        p.setBrush(QColor(70, 110, 190));
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
        p.setBrush(paper);
        p.drawRect(QRectF(7, 3.5, 10, 7));
        p.setBrush(QColor(200, 200, 210));
        p.drawRect(QRectF(7, 13.5, 10, 7));
        break;
    case IconKind::Preview:
        page(QRectF(3.5, 2.5, 13, 18));
        lines(QRectF(6, 7, 7, 0), 3);
        p.setBrush(QColor(200, 230, 255, 200));
        p.setPen(QPen(ink, 1.6));
        p.drawEllipse(QPointF(14.5, 14.5), 4.5, 4.5);
        // The handle starts near the lens rim: 14.5 + 4.5 / √2 ≈ 17.7.
        p.drawLine(QPointF(17.8, 17.8), QPointF(21.5, 21.5));
        break;
    case IconKind::Print:
        p.setBrush(paper);
        p.drawRect(QRectF(7, 2.5, 10, 7));
        p.setBrush(QColor(150, 155, 165));
        p.drawRoundedRect(QRectF(2.5, 9.5, 19, 8), 1.5, 1.5);
        p.setBrush(paper);
        // The paper overlaps the lower part of the printer body, and its two rules fall at y = 17
        // and 20.
        p.drawRect(QRectF(6.5, 14.5, 11, 7));
        lines(QRectF(8.5, 17, 7, 0), 2);
        break;
    case IconKind::Cut:
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 1.6));
        p.drawEllipse(QPointF(7, 18), 3, 3);
        p.drawEllipse(QPointF(17, 18), 3, 3);
        p.drawLine(QPointF(8.5, 15.5), QPointF(16, 3));
        p.drawLine(QPointF(15.5, 15.5), QPointF(8, 3));
        break;
    case IconKind::Copy:
        page(QRectF(3.5, 2.5, 11, 14));
        // The second page is drawn after the first, so it covers it, 6 units right and 5 down.
        page(QRectF(9.5, 7.5, 11, 14));
        lines(QRectF(11.5, 12, 6, 0), 3);
        break;
    case IconKind::Paste:
        p.setBrush(QColor(190, 140, 80));
        p.drawRoundedRect(QRectF(3.5, 4.5, 14, 17), 1.5, 1.5);
        p.setBrush(QColor(200, 200, 210));
        p.drawRect(QRectF(7, 2.5, 7, 4));
        // The page is drawn last so it lies over the clipboard.
        page(QRectF(10.5, 9.5, 10, 12));
        break;
    case IconKind::ExportExcel:
        page(QRectF(6.5, 2.5, 14, 19));
        p.setBrush(QColor(30, 120, 60));
        p.setPen(QPen(QColor(20, 90, 45), 1));
        p.drawRoundedRect(QRectF(2.5, 7.5, 11, 11), 1.5, 1.5);
        p.setPen(QPen(Qt::white, 1.8));
        p.drawLine(QPointF(5.5, 10.5), QPointF(10.5, 15.5));
        p.drawLine(QPointF(10.5, 10.5), QPointF(5.5, 15.5));
        break;
    case IconKind::Undo:
    case IconKind::Redo: {
        // A bent arrow pointing back (undo) or forward (redo).
        p.save();
        // Translating by 24 and scaling x by -1 maps x to 24 - x, mirroring the undo arrow.
        // Example: the arrow tip at x = 2.5 lands at 21.5. The save and restore around this keep
        // the transform from affecting later painting.
        if (kind == IconKind::Redo) {
            p.translate(24, 0);
            p.scale(-1, 1);
        }
        QPainterPath arc;
        arc.moveTo(7, 9.5);
        arc.lineTo(14, 9.5);
        arc.cubicTo(22, 9.5, 22, 20.5, 14, 20.5);
        arc.lineTo(10, 20.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(40, 90, 170), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(arc);
        p.setPen(QPen(QColor(40, 90, 170), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(40, 90, 170));
        QPolygonF head;
        // The triangle's tip at x = 2.5 lies on the arc's starting height, y = 9.5, left of where
        // the arc begins at x = 7.
        head << QPointF(2.5, 9.5) << QPointF(9, 4) << QPointF(9, 15);
        p.drawPolygon(head);
        p.restore();
        break;
    }
    }
}

const char *themeName(IconKind kind)
{
    switch (kind) {
    case IconKind::New: return "document-new";
    case IconKind::Open: return "document-open";
    case IconKind::Save: return "document-save";
    case IconKind::Preview: return "document-print-preview";
    case IconKind::Print: return "document-print";
    case IconKind::Cut: return "edit-cut";
    case IconKind::Copy: return "edit-copy";
    case IconKind::Paste: return "edit-paste";
    case IconKind::ExportExcel: return "x-office-spreadsheet";
    case IconKind::Undo: return "edit-undo";
    case IconKind::Redo: return "edit-redo";
    }
    // Reached only for a value outside the listed enumerators.
    return "";
}

} // namespace

QIcon commandIcon(IconKind kind)
{
    // The lambda captures kind by value, so the drawn icon can still paint after this function
    // returns.
    return QIcon::fromTheme(QString::fromLatin1(themeName(kind)), grid::widget::drawnIcon([kind](QPainter &p) { drawIcon(p, kind); }));
}

} // namespace velmora
