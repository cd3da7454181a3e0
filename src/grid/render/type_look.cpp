/*
 * Paints cells that have a cell type over their area: check boxes, buttons, pictures, raised,
 * sunken or prefixed static text, password edits, and the drop-down or spin buttons of the types
 * that have them. paintTypedCell reads the cell's settings from the workbook and may first tint a
 * value its type does not accept. It then hands the drawing to small helpers that share a Units of
 * scale and colour mode. It returns Done when it drew the cell's content, and None or Marked when
 * it left the value's text undrawn. Decoded pictures are kept in one function-static cache of at
 * most 32 images.
 */
#include "grid/render/type_look.h"

#include "grid/core/cell_type_rules.h"
#include "grid/core/cell_type_traits.h"
#include "grid/core/workbook.h"
#include "grid/render/colors.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <list>
#include <unordered_map>

namespace grid::render {

namespace {

// Sizes in reference pixels, turned into device pixels by Units::px or devicePixels; button
// colours pass through Units::tone.
constexpr int kPadX = 3;
constexpr int kBoxSize = 13;
constexpr int kButtonWidth = 16;
constexpr int kButtonHeight = 22;
const QColor kButtonFace(225, 225, 225);
const QColor kButtonLight(255, 255, 255);
const QColor kButtonShadow(140, 140, 140);
const QColor kButtonDark(90, 90, 90);
const QColor kInvalidLine(210, 30, 30);
const QColor kInvalidTint(255, 0, 0, 26);

// Sizes of one drawing: reference pixels in device pixels, colours in grey
// when printing without colour.
struct Units {
    // Device pixels per reference pixel.
    double scale;
    // False when printing without colour: tone() then turns colours grey.
    bool colour;
    int px(double reference) const { return devicePixels(reference, scale); }
    // Never thinner than one device pixel: at scale 0.4, px(1) is 0, so a line is 1; at scale 6.25
    // it is 6.
    int line() const { return std::max(1, px(1)); }
    QColor tone(const QColor &c) const { return colour ? c : toGrey(c); }
};

// Any hAlign other than 1 or 2 aligns left.
int hFlags(const TextFlow &f)
{
    return f.hAlign == 1 ? Qt::AlignRight : f.hAlign == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
}

// Any vAlign other than 1 or 2 aligns to the top.
int vFlags(const TextFlow &f)
{
    return f.vAlign == 1 ? Qt::AlignBottom : f.vAlign == 2 ? Qt::AlignVCenter : Qt::AlignTop;
}

// A text in the cell's font and alignment, cut with an ellipsis when it does
// not fit (typed cells never overflow into their neighbours).
void typeText(QPainter &p, const QRect &rect, const QString &text, const CellFont &font, const TextFlow &flow,
              const QColor &fore, const Units &u, int extraFlags = 0)
{
    // Nothing is drawn for an empty text or a rectangle with no width.
    if (text.isEmpty() || rect.width() <= 0)
        return;
    // Inset by the padding on every side: at scale 1 a 64-pixel-wide rectangle leaves 58 for the
    // text.
    const QRect r = rect.adjusted(u.px(kPadX), u.px(kCellPadY), -u.px(kPadX), -u.px(kCellPadY));
    p.setFont(font.font);
    p.setPen(u.tone(fore));
    // Wrapped text is laid out by QPainter::drawText and gets no ellipsis.
    if (flow.wordWrap) {
        p.drawText(r, hFlags(flow) | vFlags(flow) | Qt::TextWordWrap | extraFlags, text);
        return;
    }
    const QFontMetrics &fm = *font.fm;
    QString shown = text;
    // Only a text wider than the room is cut. A text drawn with mnemonics is never cut here, so
    // its '&' markers reach drawText whole.
    if (fm.horizontalAdvance(text) > r.width() && !(extraFlags & Qt::TextShowMnemonic))
        shown = fm.elidedText(text, Qt::ElideRight, r.width());
    p.drawText(r, hFlags(flow) | vFlags(flow) | Qt::TextSingleLine | extraFlags, shown);
}

// A frame of `w` pixels inside `r`, in two colours: top and left, then
// bottom and right.
void frame(QPainter &p, const QRect &r, int w, const QColor &topLeft, const QColor &bottomRight)
{
    p.fillRect(QRect(r.left(), r.top(), r.width(), w), topLeft);
    p.fillRect(QRect(r.left(), r.top(), w, r.height()), topLeft);
    // The bottom and right strips are drawn last, so the bottom-left and top-right corners take
    // the `bottomRight` colour.
    p.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), bottomRight);
    p.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), bottomRight);
}

// A raised panel (pressed: sunken) filled with `face`.
void drawPanel(QPainter &p, const QRect &r, const QColor &face, const Units &u, bool pressed = false)
{
    p.fillRect(r, u.tone(face));
    const int w = u.line();
    // Pressing swaps the light and dark edges, so the panel looks sunken.
    const QColor tl = pressed ? kButtonDark : kButtonLight, br = pressed ? kButtonLight : kButtonDark;
    frame(p, r, w, u.tone(tl), u.tone(br));
    // A raised panel gets a second, grey shadow line just inside its bottom and right edges. This
    // happens only when the panel is wider and taller than four lines, so the shadow cannot cover
    // the face.
    if (!pressed && r.width() > 4 * w && r.height() > 4 * w) {
        p.fillRect(QRect(r.left() + w, r.bottom() - 2 * w + 1, r.width() - 2 * w, w), u.tone(kButtonShadow));
        p.fillRect(QRect(r.right() - 2 * w + 1, r.top() + w, w, r.height() - 2 * w), u.tone(kButtonShadow));
    }
}

void drawArrow(QPainter &p, const QRect &r, bool up, const Units &u)
{
    // The arrow's width is odd, so it has a middle column. It is at most 7 reference pixels,
    // leaves 6 beside it and is never below 3; its height is half the width, rounded up. At scale
    // 1 in a 16-wide button, w = 7 and h = 4.
    const int w = std::max(3, std::min(r.width() - u.px(6), u.px(7)) | 1), h = (w + 1) / 2;
    const QPoint c = r.center();
    QPolygon tri;
    // The base lies h/2 on one side of the centre and the apex on the other. An even h pushes the
    // apex one more pixel out: with h = 4, an up arrow has its base at c.y + 2 and its apex at c.y
    // - 3.
    if (up)
        tri << QPoint(c.x() - w / 2, c.y() + h / 2) << QPoint(c.x() + w / 2, c.y() + h / 2)
            << QPoint(c.x(), c.y() - h / 2 - (h % 2 ? 0 : 1));
    else
        tri << QPoint(c.x() - w / 2, c.y() - h / 2) << QPoint(c.x() + w / 2, c.y() - h / 2)
            << QPoint(c.x(), c.y() + h / 2 + (h % 2 ? 0 : 1));
    // The triangle is filled without an outline. The brush is cleared afterwards, but the pen is
    // left as NoPen.
    p.setPen(Qt::NoPen);
    p.setBrush(u.tone(QColor(40, 40, 40)));
    p.drawPolygon(tri);
    p.setBrush(Qt::NoBrush);
}

void drawDropButton(QPainter &p, const QRect &area, const Units &u)
{
    const QRect b = dropButtonRect(area, u.scale);
    drawPanel(p, b, kButtonFace, u);
    drawArrow(p, b, false, u);
}

void drawSpinButtons(QPainter &p, const QRect &area, const Units &u)
{
    const QRect b = spinButtonRect(area, u.scale);
    // The upper half gets the height rounded down and the lower one the rest: 21 rows split into
    // 10 and 11.
    const QRect up(b.left(), b.top(), b.width(), b.height() / 2);
    const QRect down(b.left(), up.bottom() + 1, b.width(), b.height() - up.height());
    drawPanel(p, up, kButtonFace, u);
    drawPanel(p, down, kButtonFace, u);
    drawArrow(p, up, true, u);
    drawArrow(p, down, false, u);
}

int boxSize(const QRect &area, double scale)
{
    // The box is 13 reference pixels, shrunk so that 2 remain beside it in a small cell. An area
    // 12 high at scale 1 gives 10, and a tiny area can give zero or less.
    const int two = devicePixels(2, scale);
    return std::min({devicePixels(kBoxSize, scale), area.height() - two, area.width() - two});
}

QRect boxIn(const QRect &area, int x, const TextFlow &flow, double scale)
{
    const int size = boxSize(area, scale);
    const int two = devicePixels(2, scale), one = devicePixels(1, scale);
    // At scale 1, in an area with top 0 and height 20 and a box of 13: top alignment puts y at 2,
    // bottom alignment at 5 (rows 5 to 17), and centring at 3.
    int y = flow.vAlign == 0 ? area.top() + two : flow.vAlign == 1 ? area.bottom() - one - size
                                                                   : area.top() + (area.height() - size) / 2;
    // A top-aligned box in an area too short for a two-pixel margin on both sides is centred
    // instead: with height 16 and a box of 13, y becomes 1.
    if (flow.vAlign == 0 && area.height() < size + 2 * two)
        y = area.top() + (area.height() - size) / 2;
    return QRect(x, y, size, size);
}

void drawCheckBox(QPainter &p, const QRect &box, int state, const Units &u)
{
    // The face is white in both colour modes, since white stays white in grey.
    p.fillRect(box, Qt::white);
    const QColor edge = u.tone(QColor(110, 110, 110));
    frame(p, box, u.line(), edge, edge);
    // State 1 draws an antialiased tick, state 2 a grey square inset by 3 reference pixels, and
    // any other state leaves the box empty.
    if (state == 1) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        // The tick's pen is the wider of 1.5 reference pixels and a sixth or so of the box: a
        // 13-pixel box at scale 1 gives 2.
        QPen pen(u.tone(QColor(20, 20, 20)), std::max(1.5 * u.scale, box.width() / 6.5));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        const double in = 2.5 * u.scale;
        const QRectF b = QRectF(box).adjusted(in, in, -in, -in);
        // The tick starts at the left edge 55 % down, dips to the bottom 38 % across, then rises
        // to the top right corner of the inset box.
        QPainterPath path;
        path.moveTo(b.left(), b.top() + b.height() * 0.55);
        path.lineTo(b.left() + b.width() * 0.38, b.bottom());
        path.lineTo(b.right(), b.top());
        p.drawPath(path);
        p.restore();
    } else if (state == 2) {
        const int in = u.px(3);
        p.fillRect(box.adjusted(in, in, -in, -in), u.tone(QColor(120, 120, 120)));
    }
}

// Decoded pictures of the cells, by their bytes; a few dozen are kept.
class PictureCache {
public:
    // Looks a picture up by a hash of its bytes. It counts as found only when the stored bytes are
    // equal too, so two pictures whose hashes collide never share an image. The pointer stays
    // valid until a later find erases that entry.
    const QImage *find(const Picture &pic)
    {
        const Key k = keyOf(pic);
        auto it = map_.find(k);
        if (it != map_.end() && it->second.bytes == pic.bytes)
            return &it->second.image;
        Entry e;
        e.bytes = pic.bytes;
        decodePicture(pic, e.image, nullptr);   // a broken picture is an empty image
        // Same hash but different bytes: the old entry is replaced and its key keeps its place in
        // the eviction order.
        if (it != map_.end()) {
            map_.erase(it);
        } else {
            // Eviction is first in, first out: a hit does not move a key to the back.
            if (map_.size() >= 32) {
                map_.erase(order_.front());
                order_.pop_front();
            }
            order_.push_back(k);
        }
        return &map_.emplace(k, std::move(e)).first->second.image;
    }

private:
    using Key = size_t;
    struct Entry {
        std::vector<uint8_t> bytes;
        QImage image;
    };
    static Key keyOf(const Picture &pic) { return qHashBits(pic.bytes.data(), pic.bytes.size()); }
    std::unordered_map<Key, Entry> map_;
    std::list<Key> order_;
};

void drawPicture(QPainter &p, const TypeCell &cell, const Units &u)
{
    // The picture comes from the cell's extra data, not from its value.
    const Picture pic = cell.wb.cellExtra(cell.s, cell.c, cell.r, member::Picture).toPicture();
    if (pic.empty())
        return;
    // One cache serves every call, whatever painter or sheet draws the cell.
    static PictureCache cache;
    const QImage *img = cache.find(pic);
    const int one = u.px(1);
    // The picture is kept one reference pixel inside the cell's area.
    const QRect box = cell.area.adjusted(one, one, -one, -one);
    if (!img || img->isNull()) {
        // A picture that cannot be shown: a crossed frame, so it is not
        // mistaken for an empty cell.
        p.setPen(QPen(u.tone(kInvalidLine), u.line(), Qt::DashLine));
        // Shrunk by one, so the outline's right and bottom edges stay inside `box`.
        p.drawRect(box.adjusted(0, 0, -1, -1));
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.bottomLeft(), box.topRight());
        return;
    }
    const bool stretch = cell.wb.cellSetting(cell.s, cell.c, cell.r, member::PictureStretch).toBool();
    const bool keep = cell.wb.cellSetting(cell.s, cell.c, cell.r, member::PictureKeepAspect).toBool();
    // At its own size a picture takes its pixels at 96 per inch.
    const QRect target = pictureTarget(QSizeF(img->size()) * u.scale, QRectF(box), stretch, keep).toRect();
    p.save();
    // The clip keeps any rounding spill of `target` inside the box.
    p.setClipRect(box, Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // When printing without colour, the image is converted to 8-bit grey for this drawing only;
    // the cached image stays in colour.
    p.drawImage(target, u.colour ? *img : img->convertToFormat(QImage::Format_Grayscale8));
    p.restore();
}

} // namespace

// True for the types that draw something even when the cell's value is empty.
bool typePaintsEmptyCell(int type)
{
    return type == celltype::CheckBox || type == celltype::Button || type == celltype::ComboBox ||
           type == celltype::Date;
}

QRect dropButtonRect(const QRect &area, double scale)
{
    // The button sits at the area's right edge, 16 reference pixels wide and at most 22 high, and
    // shrinks to fit a smaller area. In a 64×20 area at scale 1 it is 16×20.
    const int w = std::min(devicePixels(kButtonWidth, scale), area.width());
    return QRect(area.right() + 1 - w, area.top(), w, std::min(area.height(), devicePixels(kButtonHeight, scale)));
}

QRect spinButtonRect(const QRect &area, double scale)
{
    // Same as dropButtonRect but 2 reference pixels narrower.
    const int w = std::min(devicePixels(kButtonWidth - 2, scale), area.width());
    return QRect(area.right() + 1 - w, area.top(), w, std::min(area.height(), devicePixels(kButtonHeight, scale)));
}

// Gives the box and caption rectangles of a check box. Without a caption, the box alone is aligned
// by hAlign and `text` is a null rectangle. With one, box, a 4-pixel gap and caption are aligned
// as a group, and the caption is cut to the room that is left.
void checkBoxLayout(const QRect &area, const TextFlow &flow, const QString &caption, bool captionLeft,
                    const QFontMetrics &fm, double scale, QRect &box, QRect &text)
{
    const int size = boxSize(area, scale);
    const int pad = devicePixels(kPadX, scale);
    const QRect inner = area.adjusted(pad, 0, -pad, 0);
    if (caption.isEmpty()) {
        const int x = flow.hAlign == 1 ? inner.right() + 1 - size
                      : flow.hAlign == 2 ? inner.left() + (inner.width() - size) / 2 : inner.left();
        box = boxIn(area, x, flow, scale);
        text = QRect();
        return;
    }
    const int gap = devicePixels(4, scale);
    // The caption's width never goes below zero. With an inner width of 58, a box of 13 and an
    // 80-pixel caption, textW is 41 and the group fills the inner width.
    const int textW = std::min(fm.horizontalAdvance(caption), std::max(0, inner.width() - size - gap));
    const int total = size + gap + textW;
    const int x = flow.hAlign == 1 ? inner.right() + 1 - total
                  : flow.hAlign == 2 ? inner.left() + (inner.width() - total) / 2 : inner.left();
    // With `captionLeft`, the caption comes first and the box follows it after the gap. The
    // caption always takes the area's full height.
    if (captionLeft) {
        text = QRect(x, area.top(), textW, area.height());
        box = boxIn(area, x + textW + gap, flow, scale);
    } else {
        box = boxIn(area, x, flow, scale);
        text = QRect(box.right() + 1 + gap, area.top(), textW, area.height());
    }
}

TypePaint paintTypedCell(QPainter &p, const TypeCell &cell)
{
    const Workbook &wb = cell.wb;
    const int s = cell.s, c = cell.c, r = cell.r, type = cell.cellType;
    const QRect &area = cell.area;
    const Units u{cell.scale, cell.colour};
    // Reads one of this cell's settings from the workbook.
    auto setting = [&](MemberId m) { return wb.cellSetting(s, c, r, m); };

    // Starts as None and becomes Marked once an unfit value is shaded, so a type that then draws
    // nothing still reports the mark.
    TypePaint none = TypePaint::None;
    // Only types with rules can hold a value they do not accept; plain edit
    // cells (most of a sheet) skip the check.
    const bool checked = type == celltype::Edit ? cell.editRules
                                                : type != celltype::StaticText && type != celltype::Button &&
                                                      type != celltype::Picture && type != celltype::OwnerDrawn;
    // An unfit value gets a faint red tint and a dotted frame. The frame is inset 1 pixel at the
    // left and top and 2 at the right and bottom, so its outline stays inside the area.
    if (cell.invalidMarks && checked && !valueFitsType(wb, s, c, r)) {
        p.fillRect(area, kInvalidTint);
        p.setPen(QPen(kInvalidLine, u.line(), Qt::DotLine));
        p.drawRect(area.adjusted(u.px(1), u.px(1), -u.px(2), -u.px(2)));
        none = TypePaint::Marked;
    }
    switch (type) {
    case celltype::CheckBox: {
        const QString caption = QString::fromStdString(setting(member::CheckBoxText).toString());
        // CheckBoxAlign 0 puts the caption to the left of the box.
        const bool captionLeft = setting(member::CheckBoxAlign).toInt() == 0;
        QRect box, text;
        checkBoxLayout(area, cell.flow, caption, captionLeft, *cell.font.fm, cell.scale, box, text);
        const std::string v = wb.displayText(s, c, r);
        int state = checkBoxState(v);
        if (state < 0) {
            // A value a check box cannot hold: shown as it is beside the box.
            state = 0;
            // The raw value is written only when there is no caption, starting 2 reference pixels
            // after the box.
            if (caption.isEmpty())
                typeText(p, area.adjusted(box.right() + u.px(2) - area.left(), 0, 0, 0), QString::fromStdString(v),
                         cell.font, cell.flow, cell.fore, u);
        }
        drawCheckBox(p, box, state, u);
        // The caption is left-aligned in its slot. The slot is widened by the padding because
        // typeText insets it again.
        if (!text.isNull()) {
            TextFlow f = cell.flow;
            f.hAlign = 0;
            typeText(p, text.adjusted(-u.px(kPadX), 0, u.px(kPadX), 0), caption, cell.font, f, cell.fore, u);
        }
        return TypePaint::Done;
    }
    case celltype::Button: {
        const int one = u.px(1);
        const QRect b = area.adjusted(one, one, -one, -one);
        // The face colour comes from the ButtonColor setting, or light grey when that names no
        // colour; the edges follow `pressed`.
        drawPanel(p, b, toQColor(setting(member::ButtonColor).toInt(), kButtonFace), u, cell.pressed);
        QString text = QString::fromStdString(setting(member::ButtonText).toString());
        // Without its own caption, a button shows the cell's display text.
        if (text.isEmpty())
            text = QString::fromStdString(wb.displayText(s, c, r));
        TextFlow f = cell.flow;
        f.hAlign = 2;
        f.vAlign = 2;
        // A pressed button's caption sinks with it.
        typeText(p, cell.pressed ? b.translated(one, one) : b, text, cell.font, f,
                 toQColor(setting(member::ButtonTextColor).toInt(), Qt::black), u);
        return TypePaint::Done;
    }
    case celltype::Picture: drawPicture(p, cell, u); return TypePaint::Done;
    case celltype::StaticText: {
        const bool prefix = setting(member::TextShowPrefix).toBool();
        const bool raised = setting(member::TextRaised).toBool();
        const bool sunken = setting(member::TextLowered).toBool();
        // Plain static text is left undrawn here.
        if (!prefix && !raised && !sunken)
            return none;
        const QString text = QString::fromStdString(wb.displayText(s, c, r));
        const int flags = prefix ? Qt::TextShowMnemonic : 0;
        if (raised || sunken) {
            // A light copy a pixel above and left of the text lifts it; one
            // below and right presses it in.
            const int d = raised ? -u.px(1) : u.px(1);
            typeText(p, area.translated(d, d), text, cell.font, cell.flow, QColor(255, 255, 255), u, flags);
            // A raised text gets a white copy up and to the left and a grey copy down and to the
            // right. A sunken one gets only the white copy down and to the right. The text itself
            // is drawn last, on top.
            if (raised)
                typeText(p, area.translated(u.px(1), u.px(1)), text, cell.font, cell.flow, QColor(128, 128, 128), u,
                         flags);
        }
        typeText(p, area, text, cell.font, cell.flow, cell.fore, u, flags);
        return TypePaint::Done;
    }
    case celltype::Edit: {
        // A non-negative `cell.password` decides (0 off, anything else on); a negative one defers
        // to the EditPassword setting.
        if (!(cell.password >= 0 ? cell.password != 0 : setting(member::EditPassword).toBool()))
            return none;
        // One bullet for each UTF-16 unit of the display text: "abc" shows three, and a surrogate
        // pair shows two.
        const qsizetype n = QString::fromStdString(wb.displayText(s, c, r)).size();
        typeText(p, area, QString(n, QChar(0x2022)), cell.font, cell.flow, cell.fore, u);
        return TypePaint::Done;
    }
    default: break;
    }

    const CellTypeTraits &traits = cellTypeTraits(type);
    const bool drop = traits.dropDown;
    // Spin buttons also need the sheet's ShowSpinButtons setting.
    const bool spin = traits.spinButtons && wb.sheet(s).setting(member::ShowSpinButtons).toBool();
    // No button is drawn when buttons are off, when the type has neither kind, or when the area is
    // narrower than 24 reference pixels (one and a half button widths).
    if (!cell.buttons || (!drop && !spin) || area.width() < u.px(3 * kButtonWidth / 2))
        return none;
    // A drop-down button wins when a type has both kinds.
    const QRect button = drop ? dropButtonRect(area, cell.scale) : spinButtonRect(area, cell.scale);
    // The text is narrowed by the button, so an ellipsis cuts it before the button.
    typeText(p, area.adjusted(0, 0, -button.width(), 0), QString::fromStdString(wb.displayText(s, c, r)), cell.font,
             cell.flow, cell.fore, u);
    if (drop)
        drawDropButton(p, area, u);
    else
        drawSpinButtons(p, area, u);
    return TypePaint::Done;
}

bool decodePicture(const Picture &pic, QImage &out, QString *error)
{
    // `out` is emptied first, so every failure leaves an empty image. `error` is written only when
    // it is given.
    out = QImage();
    auto fail = [&](const QString &msg) {
        if (error)
            *error = msg;
        out = QImage();
        return false;
    };
    if (pic.empty())
        return fail(QStringLiteral("Рисунок пуст"));
    // The array wraps the picture's bytes without copying them, so `pic` must outlive the reader.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(pic.bytes.data()),
                                               qsizetype(pic.bytes.size()));
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    // This limit is static in QImageReader and applies to every reader in the process.
    QImageReader::setAllocationLimit(kPictureAllocationLimitMb);
    QImageReader reader(&buf);
    // The format is judged from the bytes, not from any file name.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return fail(QStringLiteral("Не удалось прочитать рисунок: формат не распознан"));
    auto tooLarge = [](QSize sz) {
        return sz.width() > kMaxPictureSide || sz.height() > kMaxPictureSide ||
               qint64(sz.width()) * sz.height() > kMaxPicturePixels;
    };
    const QSize size = reader.size();
    // The size in the header is checked before decoding when the reader can tell it.
    if (size.isValid() && tooLarge(size))
        return fail(QStringLiteral("Рисунок слишком велик: %1 × %2 точек").arg(size.width()).arg(size.height()));
    QImage img;
    if (!reader.read(&img) || img.isNull())
        return fail(QStringLiteral("Не удалось прочитать рисунок: %1").arg(reader.errorString()));
    // Checked again after decoding, for formats whose size was unknown beforehand. The pixel count
    // is multiplied in 64 bits, so a 50000×50000 image cannot overflow.
    if (tooLarge(img.size()))
        return fail(QStringLiteral("Рисунок слишком велик: %1 × %2 точек").arg(img.width()).arg(img.height()));
    out = std::move(img);
    return true;
}

QRectF pictureTarget(const QSizeF &image, const QRectF &box, bool stretch, bool keepAspect)
{
    // Stretching without keeping the aspect fills the box exactly.
    if (stretch && !keepAspect)
        return box;
    QSizeF s = image;
    // Stretching with the aspect kept scales up or down to fit. Without stretching, only an image
    // larger than the box is shrunk. A 200×100 image in a 100×100 box becomes 100×50, centred 25
    // below the box's top.
    if (stretch || s.width() > box.width() || s.height() > box.height())
        s = image.scaled(box.size(), Qt::KeepAspectRatio);
    QRectF t(QPointF(0, 0), s);
    t.moveCenter(box.center());
    return t;
}

} // namespace grid::render
