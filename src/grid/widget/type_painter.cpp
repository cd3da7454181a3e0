#include "grid/widget/type_painter.h"

#include "grid/core/cell_type_rules.h"
#include "grid/core/cell_type_traits.h"
#include "grid/widget/grid_units.h"

#include <QFile>
#include <QPainterPath>

#include <list>
#include <unordered_map>

namespace grid::widget {

namespace {

constexpr int kPadX = 3;
constexpr int kBoxSize = 13;
constexpr int kButtonWidth = 16;
const QColor kButtonFace(225, 225, 225);
const QColor kButtonLight(255, 255, 255);
const QColor kButtonShadow(140, 140, 140);
const QColor kButtonDark(90, 90, 90);
const QColor kInvalidLine(210, 30, 30);
const QColor kInvalidTint(255, 0, 0, 26);

int hFlags(const CellLook &l)
{
    return l.hAlign == 1 ? Qt::AlignRight : l.hAlign == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
}

int vFlags(const CellLook &l)
{
    return l.vAlign == 1 ? Qt::AlignBottom : l.vAlign == 2 ? Qt::AlignVCenter : Qt::AlignTop;
}

// A text in the cell's font and alignment, cut with an ellipsis when it does
// not fit (typed cells never overflow into their neighbours).
void drawCellText(QPainter &p, const QRect &rect, const QString &text, const CellLook &l, const QColor &fore,
                  int extraFlags = 0)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    QRect r = rect.adjusted(kPadX, 1, -kPadX, -1);
    p.setFont(l.font);
    p.setPen(fore);
    if (l.wordWrap) {
        p.drawText(r, hFlags(l) | vFlags(l) | Qt::TextWordWrap | extraFlags, text);
        return;
    }
    const QFontMetrics fm(l.font, p.device());
    QString shown = text;
    if (fm.horizontalAdvance(text) > r.width() && !(extraFlags & Qt::TextShowMnemonic))
        shown = fm.elidedText(text, Qt::ElideRight, r.width());
    p.drawText(r, hFlags(l) | vFlags(l) | Qt::TextSingleLine | extraFlags, shown);
}

// A raised panel (pressed: sunken) filled with `face`.
void drawPanel(QPainter &p, const QRect &r, const QColor &face, bool pressed = false)
{
    p.fillRect(r, face);
    const QColor tl = pressed ? kButtonDark : kButtonLight, br = pressed ? kButtonLight : kButtonDark;
    p.setPen(tl);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(br);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    if (!pressed && r.width() > 4 && r.height() > 4) {
        p.setPen(kButtonShadow);
        p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
        p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
    }
}

void drawArrow(QPainter &p, const QRect &r, bool up)
{
    const int w = std::max(3, std::min(r.width() - 6, 7) | 1), h = (w + 1) / 2;
    const QPoint c = r.center();
    QPolygon tri;
    if (up)
        tri << QPoint(c.x() - w / 2, c.y() + h / 2) << QPoint(c.x() + w / 2, c.y() + h / 2)
            << QPoint(c.x(), c.y() - h / 2 - (h % 2 ? 0 : 1));
    else
        tri << QPoint(c.x() - w / 2, c.y() - h / 2) << QPoint(c.x() + w / 2, c.y() - h / 2)
            << QPoint(c.x(), c.y() + h / 2 + (h % 2 ? 0 : 1));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawPolygon(tri);
    p.setBrush(Qt::NoBrush);
}

void drawDropButton(QPainter &p, const QRect &area)
{
    QRect b = dropButtonRect(area);
    drawPanel(p, b, kButtonFace);
    drawArrow(p, b, false);
}

void drawSpinButtons(QPainter &p, const QRect &area)
{
    QRect b = spinButtonRect(area);
    QRect up(b.left(), b.top(), b.width(), b.height() / 2);
    QRect down(b.left(), up.bottom() + 1, b.width(), b.height() - up.height());
    drawPanel(p, up, kButtonFace);
    drawPanel(p, down, kButtonFace);
    drawArrow(p, up, true);
    drawArrow(p, down, false);
}

QRect boxIn(const QRect &area, int x, const CellLook &l)
{
    const int size = std::min({kBoxSize, area.height() - 2, area.width() - 2});
    int y = l.vAlign == 0 ? area.top() + 2 : l.vAlign == 1 ? area.bottom() - 1 - size
                                                            : area.top() + (area.height() - size) / 2;
    if (l.vAlign == 0 && area.height() < size + 4)
        y = area.top() + (area.height() - size) / 2;
    return QRect(x, y, size, size);
}

// Where the box and the caption of a check box go.
void checkBoxLayout(const QRect &area, const CellLook &l, const QString &caption, bool captionLeft,
                    const QFontMetrics &fm, QRect &box, QRect &text)
{
    const int size = std::min({kBoxSize, area.height() - 2, area.width() - 2});
    const QRect inner = area.adjusted(kPadX, 0, -kPadX, 0);
    if (caption.isEmpty()) {
        const int x = l.hAlign == 1 ? inner.right() + 1 - size
                      : l.hAlign == 2 ? inner.left() + (inner.width() - size) / 2 : inner.left();
        box = boxIn(area, x, l);
        text = QRect();
        return;
    }
    const int gap = 4;
    const int textW = std::min(fm.horizontalAdvance(caption), std::max(0, inner.width() - size - gap));
    const int total = size + gap + textW;
    int x = l.hAlign == 1 ? inner.right() + 1 - total : l.hAlign == 2 ? inner.left() + (inner.width() - total) / 2
                                                                       : inner.left();
    if (captionLeft) {
        text = QRect(x, area.top(), textW, area.height());
        box = boxIn(area, x + textW + gap, l);
    } else {
        box = boxIn(area, x, l);
        text = QRect(box.right() + 1 + gap, area.top(), textW, area.height());
    }
}

void drawCheckBox(QPainter &p, const QRect &box, int state)
{
    p.fillRect(box, Qt::white);
    p.setPen(QColor(110, 110, 110));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    if (state == 1) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        QPen pen(QColor(20, 20, 20), std::max(1.5, box.width() / 6.5));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        const QRectF b = QRectF(box).adjusted(2.5, 2.5, -2.5, -2.5);
        QPainterPath path;
        path.moveTo(b.left(), b.top() + b.height() * 0.55);
        path.lineTo(b.left() + b.width() * 0.38, b.bottom());
        path.lineTo(b.right(), b.top());
        p.drawPath(path);
        p.restore();
    } else if (state == 2) {
        p.fillRect(box.adjusted(3, 3, -3, -3), QColor(120, 120, 120));
    }
}

// Decoded pictures of the cells, by their bytes; a few dozen are kept.
class PictureCache {
public:
    const QImage *find(const Picture &pic)
    {
        const Key k = keyOf(pic);
        auto it = map_.find(k);
        if (it != map_.end() && it->second.bytes == pic.bytes)
            return &it->second.image;
        Entry e;
        e.bytes = pic.bytes;
        decodePicture(pic, e.image, nullptr);   // a broken picture is an empty image
        if (map_.size() >= 32) {
            map_.erase(order_.front());
            order_.pop_front();
        }
        if (it != map_.end())
            map_.erase(it);
        else
            order_.push_back(k);
        return &map_.emplace(k, std::move(e)).first->second.image;
    }

private:
    using Key = size_t;
    struct Entry {
        std::vector<uint8_t> bytes;
        QImage image;
    };
    static Key keyOf(const Picture &pic)
    {
        return qHashBits(pic.bytes.data(), pic.bytes.size());
    }
    std::unordered_map<Key, Entry> map_;
    std::list<Key> order_;
};

void drawPicture(QPainter &p, const TypeCellPaint &cell)
{
    const Picture pic = cell.wb.cellExtra(cell.s, cell.c, cell.r, member::Picture).toPicture();
    if (pic.empty())
        return;
    static PictureCache cache;
    const QImage *img = cache.find(pic);
    const QRect box = cell.area.adjusted(1, 1, -1, -1);
    if (!img || img->isNull()) {
        // A picture that cannot be shown: a crossed frame, so it is not
        // mistaken for an empty cell.
        p.setPen(QPen(kInvalidLine, 1, Qt::DashLine));
        p.drawRect(box.adjusted(0, 0, -1, -1));
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.bottomLeft(), box.topRight());
        return;
    }
    const bool stretch = cell.wb.cellSetting(cell.s, cell.c, cell.r, member::PictureStretch).toBool();
    const bool keep = cell.wb.cellSetting(cell.s, cell.c, cell.r, member::PictureKeepAspect).toBool();
    const QRect target = print::pictureTarget(QSizeF(img->size()), QRectF(box), stretch, keep).toRect();
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(target, *img);
    p.restore();
}

} // namespace

bool typePaintsEmptyCell(int type)
{
    return type == celltype::CheckBox || type == celltype::Button || type == celltype::ComboBox ||
           type == celltype::Date;
}

bool typeButtonsShown(const Workbook &wb, int s, int c, int r)
{
    const Sheet &sh = wb.sheet(s);
    switch (int(wb.setting(member::ButtonDrawMode).toInt())) {
    case 1: return c == sh.activeCol() && r == sh.activeRow();
    case 2: return c == sh.activeCol();
    case 4: return r == sh.activeRow();
    default: return true;
    }
}

QRect dropButtonRect(const QRect &area)
{
    const int w = std::min(kButtonWidth, area.width());
    return QRect(area.right() + 1 - w, area.top(), w, std::min(area.height(), 22));
}

QRect spinButtonRect(const QRect &area)
{
    const int w = std::min(kButtonWidth - 2, area.width());
    return QRect(area.right() + 1 - w, area.top(), w, std::min(area.height(), 22));
}

QRect checkBoxHitRect(const Workbook &wb, int s, int c, int r, const QRect &area, const QFontMetrics &fm)
{
    LookCache looks;
    const CellLook &l = looks.look(wb, s, c, r);
    const QString caption = QString::fromStdString(wb.cellSetting(s, c, r, member::CheckBoxText).toString());
    const bool captionLeft = wb.cellSetting(s, c, r, member::CheckBoxAlign).toInt() == 0;
    QRect box, text;
    checkBoxLayout(area, l, caption, captionLeft, fm, box, text);
    return (text.isNull() ? box : box.united(text)).adjusted(-3, -3, 3, 3).intersected(area);
}

TypePaint paintTypedCell(QPainter &p, const TypeCellPaint &cell)
{
    const Workbook &wb = cell.wb;
    const int s = cell.s, c = cell.c, r = cell.r, type = cell.look.cellType;
    const QRect &area = cell.area;
    auto setting = [&](MemberId m) { return wb.cellSetting(s, c, r, m); };

    TypePaint none = TypePaint::None;
    // Only types with rules can hold a value they do not accept; plain edit
    // cells (most of a sheet) skip the check.
    const bool checked = type == celltype::Edit ? cell.look.editRules
                                                : type != celltype::StaticText && type != celltype::Button &&
                                                      type != celltype::Picture && type != celltype::OwnerDrawn;
    if (checked && !valueFitsType(wb, s, c, r)) {
        p.fillRect(area, kInvalidTint);
        p.setPen(QPen(kInvalidLine, 1, Qt::DotLine));
        p.drawRect(area.adjusted(1, 1, -2, -2));
        none = TypePaint::Marked;
    }
    switch (type) {
    case celltype::CheckBox: {
        const QString caption = QString::fromStdString(setting(member::CheckBoxText).toString());
        const bool captionLeft = setting(member::CheckBoxAlign).toInt() == 0;
        QRect box, text;
        checkBoxLayout(area, cell.look, caption, captionLeft, QFontMetrics(cell.look.font, p.device()), box, text);
        const std::string v = wb.displayText(s, c, r);
        int state = checkBoxState(v);
        if (state < 0) {
            // A value a check box cannot hold: shown as it is beside the box.
            state = 0;
            if (caption.isEmpty())
                drawCellText(p, area.adjusted(box.right() + 2 - area.left(), 0, 0, 0), QString::fromStdString(v),
                             cell.look, cell.fore);
        }
        drawCheckBox(p, box, state);
        if (!text.isNull()) {
            CellLook l = cell.look;
            l.hAlign = 0;
            drawCellText(p, text.adjusted(-kPadX, 0, kPadX, 0), caption, l, cell.fore);
        }
        return TypePaint::Done;
    }
    case celltype::Button: {
        const QRect b = area.adjusted(1, 1, -1, -1);
        const QColor face = units::toQColor(setting(member::ButtonColor).toInt(), kButtonFace);
        drawPanel(p, b, face, cell.pressed);
        QString text = QString::fromStdString(setting(member::ButtonText).toString());
        if (text.isEmpty())
            text = QString::fromStdString(wb.displayText(s, c, r));
        CellLook l = cell.look;
        l.hAlign = 2;
        l.vAlign = 2;
        // A pressed button's caption sinks with it.
        drawCellText(p, cell.pressed ? b.translated(1, 1) : b, text, l,
                     units::toQColor(setting(member::ButtonTextColor).toInt(), Qt::black));
        return TypePaint::Done;
    }
    case celltype::Picture: drawPicture(p, cell); return TypePaint::Done;
    case celltype::StaticText: {
        const bool prefix = setting(member::TextShowPrefix).toBool();
        const bool raised = setting(member::TextRaised).toBool();
        const bool sunken = setting(member::TextLowered).toBool();
        if (!prefix && !raised && !sunken)
            return none;
        const QString text = QString::fromStdString(wb.displayText(s, c, r));
        const int flags = prefix ? Qt::TextShowMnemonic : 0;
        if (raised || sunken) {
            // A light copy a pixel above and left of the text lifts it; one
            // below and right presses it in.
            const int d = raised ? -1 : 1;
            drawCellText(p, area.translated(d, d), text, cell.look, QColor(255, 255, 255), flags);
            if (raised)
                drawCellText(p, area.translated(1, 1), text, cell.look, QColor(128, 128, 128), flags);
        }
        drawCellText(p, area, text, cell.look, cell.fore, flags);
        return TypePaint::Done;
    }
    case celltype::Edit: {
        if (!setting(member::EditPassword).toBool())
            return none;
        const std::string v = wb.displayText(s, c, r);
        const qsizetype n = QString::fromStdString(v).size();
        drawCellText(p, area, QString(n, QChar(0x2022)), cell.look, cell.fore);
        return TypePaint::Done;
    }
    default: break;
    }

    const CellTypeTraits &traits = cellTypeTraits(type);
    const bool drop = traits.dropDown;
    const bool spin = traits.spinButtons && wb.sheet(s).setting(member::ShowSpinButtons).toBool();
    if (!cell.buttons || (!drop && !spin) || area.width() < 3 * kButtonWidth / 2)
        return none;
    const QRect button = drop ? dropButtonRect(area) : spinButtonRect(area);
    const QString text = QString::fromStdString(wb.displayText(s, c, r));
    drawCellText(p, area.adjusted(0, 0, -button.width(), 0), text, cell.look, cell.fore);
    if (drop)
        drawDropButton(p, area);
    else
        drawSpinButtons(p, area);
    return TypePaint::Done;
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
    const QByteArray bytes = f.read(kMaxPictureFileBytes + 1);
    if (bytes.size() > kMaxPictureFileBytes) {
        if (error)
            *error = QStringLiteral("Файл рисунка слишком велик: %1").arg(path);
        return false;
    }
    Picture pic;
    pic.bytes.assign(bytes.begin(), bytes.end());
    QImage probe;
    if (!decodePicture(pic, probe, error))
        return false;
    out = std::move(pic);
    return true;
}

} // namespace grid::widget
