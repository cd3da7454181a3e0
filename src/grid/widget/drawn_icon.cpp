/*
 * Wraps an IconDrawing in a QIconEngine, so that a QIcon calls it only when it needs the icon.
 * paint() maps the requested rectangle onto the 24 x 24 drawing space and fades disabled icons.
 * pixmap() runs paint() on a transparent canvas of the requested size.
 */
#include "grid/widget/drawn_icon.h"

#include <QIconEngine>
#include <QPixmap>

#include <utility>

namespace grid::widget {

namespace {

class DrawnIconEngine : public QIconEngine {
public:
    explicit DrawnIconEngine(IconDrawing draw) : draw_(std::move(draw)) {}
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->translate(rect.topLeft());
        // Each axis is scaled on its own: a 48 x 32 rectangle gives 2.0 across and about 1.33
        // down, so the drawing stretches to fill the rectangle.
        painter->scale(rect.width() / 24.0, rect.height() / 24.0);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.4);
        draw_(*painter);
        painter->restore();
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine *clone() const override { return new DrawnIconEngine(draw_); }

private:
    IconDrawing draw_;
};

} // namespace

QIcon drawnIcon(IconDrawing draw) { return QIcon(new DrawnIconEngine(std::move(draw))); }

} // namespace grid::widget
