// The pieces the screen and paper share: colour numbers (system colours
// included), border lines on devices of different resolution, and which
// contents run into empty neighbours.

#include "grid/render/borders.h"
#include "grid/render/cell_rules.h"
#include "grid/render/colors.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace grid;
using namespace grid::render;

TEST(RenderColours, PlainAndSystemColoursResolveToWhatTheScreenShows)
{
    struct Case {
        int64_t code;
        QColor expected;
    } cases[] = {
        {0x000000FF, QColor(255, 0, 0)},
        {0x00FF0000, QColor(0, 0, 255)},
        {0x80000018, QColor(255, 255, 225)},   // tooltip background: light yellow, not near-black
        {0x80000005, QColor(255, 255, 255)},   // window background
        {0x80000008, QColor(0, 0, 0)},         // window text
        {0x8000000F, QColor(240, 240, 240)},   // button face
        {0x800000FE, QColor(128, 128, 128)},   // an index without a colour: grey
        {-1, QColor()},                        // no colour
        {0x01000000, QColor()},
        {0x7FFFFFFF, QColor()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(toQColor(c.code), c.expected) << std::hex << c.code;
        EXPECT_EQ(resolveColor(c.code, 0x123456), c.expected.isValid() ? fromQColor(c.expected) : 0x123456u)
            << std::hex << c.code;
    }
    EXPECT_EQ(toQColor(-1, Qt::white), QColor(Qt::white));
}

namespace {

// Pixels of a horizontal line of `pen` drawn across an image at 96 dpi, with
// the painter in reference pixels (the screen) or in points (paper).
struct Ink {
    int rows = 0;       // rows that hold ink
    int gaps = 0;       // runs of blank pixels along the line
    QColor colour;
};

Ink drawLine(const BorderLine &line, bool inPoints)
{
    QImage img(200, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        if (inPoints) {
            p.scale(96.0 / 72, 96.0 / 72);
            p.setPen(borderPen(line, 0.75, 0.75));
            p.drawLine(QPointF(0, 7.5), QPointF(150, 7.5));
        } else {
            p.setPen(borderPen(line));
            p.drawLine(QPointF(0, 10), QPointF(200, 10));
        }
    }
    Ink ink;
    int firstRow = -1;
    for (int y = 0; y < img.height(); ++y) {
        bool any = false;
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != QColor(Qt::white)) {
                any = true;
                ink.colour = img.pixelColor(x, y);
            }
        ink.rows += any;
        if (any && firstRow < 0)
            firstRow = y;
    }
    if (firstRow >= 0) {
        bool blank = false;
        for (int x = 20; x < 180; ++x) {
            const bool b = img.pixelColor(x, firstRow) == QColor(Qt::white);
            ink.gaps += b && !blank;
            blank = b;
        }
    }
    return ink;
}

} // namespace

// One table of line styles: width and dashes, and the same pixels on the
// screen and on a page painted at the screen's resolution.
TEST(RenderBorders, EveryStyleDrawsTheSameOnTheScreenAndOnPaper)
{
    struct Case {
        int style;
        double width;    // reference pixels
        bool dashed;
        int screenRows;  // rows of ink at 96 dpi
    } cases[] = {
        {0, 0, false, 0},   {6, 0, false, 0},   {1, 1, false, 1},  {2, 1, true, 1},    {3, 1, true, 1},
        {4, 1, true, 1},    {5, 1, true, 1},    {11, 0.5, false, 1}, {12, 0.5, true, 1}, {13, 0.5, true, 1},
        {14, 0.5, true, 1}, {15, 0.5, true, 1}, {7, 2, false, 2},  {8, 3, false, 3},   {9, 2, false, 2},
        {10, 2, false, 2},  {42, 1, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style));
        const BorderForm form = borderForm(c.style);
        EXPECT_EQ(form.width, c.width);
        EXPECT_EQ(!form.dashes.empty(), c.dashed);
        const BorderLine line{c.style, 0x80000010};   // button shadow, a system colour
        const Ink screen = drawLine(line, false), paper = drawLine(line, true);
        EXPECT_EQ(screen.rows, c.screenRows);
        EXPECT_EQ(paper.rows, screen.rows);
        EXPECT_EQ(screen.gaps > 0, c.dashed);
        EXPECT_NEAR(paper.gaps, screen.gaps, 1);   // the same dash lengths
        if (c.screenRows) {
            EXPECT_EQ(screen.colour, QColor(160, 160, 160));
            EXPECT_EQ(paper.colour, screen.colour);
        }
    }
    // The thin forms are thinner than the normal ones wherever the device can
    // show it (here 600 dpi paper), and keep their dashes at every size.
    for (int style = 1; style <= 5; ++style) {
        const QPen normal = borderPen({style, 0}, 0.75, 72.0 / 600), thin = borderPen({style + 10, 0}, 0.75, 72.0 / 600);
        EXPECT_DOUBLE_EQ(thin.widthF() * 2, normal.widthF()) << style;
    }
    const QPen grey = borderPen({1, 0x0000FF}, 1, 1, false);
    EXPECT_EQ(grey.color().red(), grey.color().green());
    EXPECT_EQ(borderPen({0, 0}).style(), Qt::NoPen);
    EXPECT_EQ(borderPen({6, 0x0000FF}).style(), Qt::NoPen);
}

TEST(RenderRules, OnlyTextsRunIntoEmptyNeighbours)
{
    struct Case {
        ValueKind kind;
        int type;
        bool wrap;
        int orientation;
        bool runs, number;
    } cases[] = {
        {ValueKind::Text, celltype::Edit, false, 0, true, false},
        {ValueKind::Text, celltype::StaticText, false, 0, true, false},
        {ValueKind::Text, celltype::Edit, true, 0, false, false},        // wrapped
        {ValueKind::Text, celltype::Edit, false, 2, false, false},       // rotated
        {ValueKind::Number, celltype::Edit, false, 0, false, true},      // a number in a text cell
        {ValueKind::Number, celltype::Number, false, 0, false, true},
        {ValueKind::Number, celltype::Date, false, 0, false, true},
        {ValueKind::Text, celltype::Currency, false, 0, false, false},   // a text the type cannot hold
        {ValueKind::Bool, celltype::Edit, false, 0, false, false},
        {ValueKind::Error, celltype::Edit, false, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("kind " + std::to_string(int(c.kind)) + " type " + std::to_string(c.type));
        EXPECT_EQ(runsIntoNeighbours(c.kind, c.type, c.wrap, c.orientation), c.runs);
        EXPECT_EQ(showsNumber(c.kind, c.type), c.number);
    }
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    const QFontMetricsF fm(font);
    const QString wide = "123456789012";
    const double w = fm.horizontalAdvance(wide);
    EXPECT_EQ(numberThatFits(wide, w, w, fm), wide);
    const QString hashes = numberThatFits(wide, w, w / 2, fm);
    EXPECT_FALSE(hashes.isEmpty());
    EXPECT_EQ(hashes, QString(hashes.size(), '#'));
    EXPECT_LE(fm.horizontalAdvance(hashes), w / 2);
    EXPECT_EQ(numberThatFits(wide, w, 0, fm), QString());
}
