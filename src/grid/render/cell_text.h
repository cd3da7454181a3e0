#pragma once
// The text of a cell and the lines around it, laid out and drawn the same way
// on the screen, in the preview and on paper. Everything is in device pixels
// of the painter's device; sizes that the user sets are in reference pixels
// (1/96 inch: one screen pixel at 100 %) and are scaled by `scale`, the
// device pixels per reference pixel (1 on a 96-dpi screen at 100 %, 6.25 on
// a 600-dpi printer).
//
// A cell's `area` is its rectangle without its last column and row of
// pixels, which carry the lines between it and its right and bottom
// neighbours (the grid line or a border).

#include "grid/core/cell_types.h"
#include "grid/core/variant.h"

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QRect>
#include <QStaticText>
#include <QString>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <unordered_map>
#include <vector>

class QPainter;
class QPaintDevice;

namespace grid::render {

// Space between a cell's edges and its text, in reference pixels.
inline constexpr int kCellPadX = 3;
inline constexpr int kCellPadY = 1;

// `reference` reference pixels in whole device pixels.
inline int devicePixels(double reference, double scale) { return int(std::lround(reference * scale)); }

// A font as one device draws it, with what the text layout needs of it.
struct CellFont {
    QFont font;
    std::optional<QFontMetrics> fm;
    qreal ascent = 0;   // fm->ascent(), asked once
    // The font's glyphs for the text fast path (made on first use); invalid
    // when the font has none to offer.
    mutable std::optional<QRawFont> raw;
    // The font's glyph of each character and the box each glyph's bitmap
    // covers around its origin on the baseline (left > right for a glyph
    // without ink, as a space), asked of the font once each. Kept in pages
    // of 256 made when first used, as a text uses few characters (Latin,
    // Cyrillic, punctuation).
    struct GlyphBox {
        qreal left = 0, right = -1, top = 0, bottom = 0;
    };
    mutable std::vector<std::vector<quint32>> glyphOfChar;
    mutable std::vector<std::vector<GlyphBox>> boxOfGlyph;
    // The advance of each glyph followed by another (kerned) or by nothing,
    // asked of the font once each: a pair of glyphs recurs in text after text.
    mutable std::unordered_map<quint64, qreal> advanceOfPair;
    // Draws the fast-path texts of this font: its raw font and lines are set
    // once, and it is pointed at each text's glyphs in turn
    // (QGlyphRun::setRawData), so that a text needs no glyph run of its own.
    mutable QGlyphRun drawing;
};

// The font of `spec` drawn `pixelsPerPoint` device pixels per point on
// `device` (null: the screen's default resolution).
QFont deviceFont(const FontSpec &spec, double pixelsPerPoint, const QPaintDevice *device);
// Fills `f` with `font` (already made for `device`) and its metrics.
void setCellFont(CellFont &f, const QFont &font);

// A one-line text placed once and drawn on every repaint. Texts of simple
// characters that the font has take their glyphs and advances from the font
// directly, which spares the text shaper (most of the cost of a first
// paint); anything else (combining marks, right-to-left or complex scripts,
// characters from fallback fonts) is laid out by Qt's text engine.
struct TextRun {
    // The fast path, when not empty: the glyphs of `font` and their places
    // on the baseline from the line's start.
    std::vector<quint32> glyphIndexes;
    std::vector<QPointF> glyphPositions;
    const CellFont *font = nullptr;
    // Otherwise; made only then, as an empty one already costs an
    // allocation with a font in it.
    std::optional<QStaticText> laidOut;
    qreal ascent = 0;
    int width = 0;               // device pixels, rounded up
    qreal advance = 0;           // the exact width (fast path only)
    // Rows of the glyphs' ink, from the top of the line (fast path only;
    // inkTop > inkBottom when unknown).
    int inkTop = 0, inkBottom = -1;
    bool fast() const { return !glyphIndexes.empty(); }
    // (x, y): top left of the line.
    void draw(QPainter &p, const CellFont &font, int x, int y) const;
    // A fast-path run with its baseline starting at `at`.
    void drawGlyphs(QPainter &p, const QPointF &at) const;
};

// Parts of fast-path runs: the glyphs of a run that can show between two
// device columns, kept in arrays of its own (the glyphs wholly outside,
// which a clip would hide anyway, and those without ink are left out), and
// drawn through their font's one glyph run pointed into those arrays, so
// that no glyph run is made per text. Made for one paint: the fonts it draws
// with must outlive it.
class GlyphParts {
public:
    struct Part {
        const CellFont *font = nullptr;
        qsizetype first = 0, count = 0;
    };
    // The glyphs of fast-path `run` that can show between `left` and
    // `right`, counted from the line's start. The whole run when its font
    // draws lines (underline, strike-out) whose length follows its glyphs.
    Part keep(const TextRun &run, int left, int right);
    // Draws a part kept since the last clear() with its baseline starting at `at`.
    void draw(QPainter &p, const Part &part, const QPointF &at);
    void clear()
    {
        indexes_.clear();
        positions_.clear();
    }

private:
    std::vector<quint32> indexes_;
    std::vector<QPointF> positions_;
};

// Laid-out texts by font and text, and fonts by their spec and device for
// painters that keep no fonts of their own. Bounded: the texts are dropped
// when there are too many; fonts stay until clear().
class TextCache {
public:
    const TextRun &run(const CellFont &font, const QString &text);
    const CellFont &font(const FontSpec &spec, double pixelsPerPoint, const QPaintDevice *device);
    // Fonts handed out stay valid until clear(); clearTexts() keeps them.
    void clear()
    {
        texts_.clear();
        fonts_.clear();
    }
    void clearTexts() { texts_.clear(); }
    size_t textCount() const { return texts_.size(); }

private:
    struct TextKey {
        const CellFont *font;
        QString text;
        bool operator==(const TextKey &) const = default;
    };
    struct TextHash {
        size_t operator()(const TextKey &k) const { return qHash(k.text) ^ (size_t(k.font) * 0x9E3779B97F4A7C15ull); }
    };
    std::unordered_map<TextKey, TextRun, TextHash> texts_;
    using FontKey = std::tuple<std::string, double, bool, bool, bool, bool, double, int>;
    std::map<FontKey, std::unique_ptr<CellFont>> fonts_;
};

// How a cell's text flows: alignments (h: 0 left, 1 right, 2 centre;
// v: 0 top, 1 bottom, 2 centre), wrapping, ellipsis and orientation (0 none,
// 1 and 5 letters stacked, 2 turned by 90 degrees, 3 by 270, 4 by 180).
struct TextFlow {
    int hAlign = 0;
    int vAlign = 0;
    bool wordWrap = false;
    bool ellipsis = false;
    int orientation = 0;
};

// A one-line text placed in its cell: the run drawn (the text as it shows:
// '#'s or an ellipsis when it is cut), the top left of its line and whether
// it must be drawn clipped to the cell's clip rectangle.
struct PlacedLine {
    const TextRun *run = nullptr;
    int x = 0, y = 0;
    bool clipped = false;
    // The glyphs' ink lies between `top` and `bottom` (device rows).
    bool inkWithin(int top, int bottom) const
    {
        return run->inkTop <= run->inkBottom && y + run->inkTop >= top && y + run->inkBottom <= bottom;
    }
};

// Draws a placed line cut to `shown` (device pixels) under a clip of its
// own: only the glyphs that can show go to the painter.
void drawCutLine(QPainter &p, const CellFont &font, const PlacedLine &line, const QRect &shown);

// Places a one-line, unrotated text as drawCellText draws it (arguments as
// there); nothing when nothing shows. The run belongs to `cache`.
std::optional<PlacedLine> placeLine(TextCache &cache, const CellFont &font, const TextFlow &flow, const QRect &area,
                                    const QRect &clip, QString text, bool number, double scale);

// Draws `text` of a cell in `area` with the painter's pen. `clip` is `area`,
// or wider when the text runs into empty neighbours; a text clipped there is
// also kept inside `limit` (the pane or the page; the painter clips to it). `number`: the value is a number,
// which shows as '#'s when it does not fit. Changes the painter's font only
// when the text needs the shaper.
void drawCellText(QPainter &p, TextCache &cache, const CellFont &font, const TextFlow &flow, const QRect &area,
                  const QRect &clip, const QRect &limit, QString text, bool number, double scale);

// The clip of a one-line text of `textWidth` device pixels in `area` that
// runs into empty neighbours: `extent(k)` gives the k-th neighbour to the
// right (k > 0) or left (k < 0) as its first device column and the one past
// its last (where its right line ends), or nothing when it is not empty. `crossed(x)` is told each line
// column the text crosses, so that the painter can cover its grid line.
template <typename Extent, typename Crossed>
QRect overflowClip(const QRect &area, int hAlign, int textWidth, double scale, Extent extent, Crossed crossed)
{
    const int need = textWidth + 2 * devicePixels(kCellPadX, scale);
    int left = area.left(), right = area.right();
    if (need <= area.width())
        return area;
    const bool toRight = hAlign == 0 || hAlign == 2;
    const bool toLeft = hAlign == 1 || hAlign == 2;
    const int extra = hAlign == 2 ? (need - area.width() + 1) / 2 : need - area.width();
    if (toRight)
        for (int k = 1; right - area.right() < extra; ++k) {
            const std::optional<std::pair<int, int>> n = extent(k);
            if (!n)
                break;
            crossed(right + 1);
            right = n->second - 2;
        }
    if (toLeft)
        for (int k = -1; area.left() - left < extra; --k) {
            const std::optional<std::pair<int, int>> n = extent(k);
            if (!n)
                break;
            crossed(left - 1);
            left = n->first;
        }
    return QRect(QPoint(left, area.top()), QPoint(right, area.bottom()));
}

// The lines of a cell or merged area whose full rectangle in device pixels
// is `cell`: the right and bottom lines on its last column and row of
// pixels, the left and top ones on its neighbours' (kept inside `limit`), so
// that a line between two cells falls on the same pixels from either side.
// `colour` false prints lines in grey.
void drawCellBorders(QPainter &p, const QRect &cell, const BorderLine &left, const BorderLine &right,
                     const BorderLine &top, const BorderLine &bottom, const QRect &limit, double scale,
                     bool colour = true);

} // namespace grid::render
