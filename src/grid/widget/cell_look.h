#pragma once
// What a cell looks like, resolved once per combination of the four style
// levels (cell, row, column, sheet) and kept in a cache: painting a screen of
// cells then costs a few lookups per cell, not one per setting.

#include "grid/core/resolved_style.h"
#include "grid/core/workbook.h"
#include "grid/render/cell_text.h"

#include <QColor>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace grid::widget {

// The look's font (with its metrics and the glyphs of the text fast path) is
// a render::CellFont, so the screen lays texts out with the code paper uses;
// looks with the same font share it.
struct CellLook {
    const render::CellFont *font = nullptr;
    QColor back;                 // white when no level sets one
    bool backSet = false;        // some level sets the background
    QColor fore;
    FontSpec fontSpec;
    int hAlign = 0;              // 0 left, 1 right, 2 centre
    int vAlign = 0;              // 0 top, 1 bottom, 2 centre
    bool wordWrap = false;
    bool ellipsis = false;
    int orientation = 0;
    int cellType = celltype::Edit;
    bool editRules = false;      // an edit cell with a length limit or a character set
    bool password = false;       // an edit cell that shows dots
    bool locked = false;
    int ownerDrawKind = 0;
    BorderLine border[4];        // left, right, top, bottom
    render::TextFlow flow() const { return {hAlign, vAlign, wordWrap, ellipsis, orientation}; }
};

using render::TextRun;

// Keyed by the style ids of the four levels; style ids never change their
// meaning while the style table lives, so only a cleared table (new
// workbook) invalidates the cache.
class LookCache {
public:
    const CellLook &look(const Workbook &wb, StyleId cell, StyleId row, StyleId col, StyleId sheet);
    const CellLook &look(const Workbook &wb, int s, int c, int r);
    void clear()
    {
        map_.clear();
        texts_.clear();
        shown_.clear();
    }
    // The text the cell at s,c,r (`cell`, of the look `look`) shows, kept
    // from earlier paints while its value, its look and the workbook's
    // number settings stay the same: a repaint does not format it again.
    QString shownText(const Workbook &wb, int s, int c, int r, const Cell &cell, const CellLook &look);
    // The headers' font on the device painted: their labels are laid out
    // once, as the cells' texts are.
    const render::CellFont &headerFont(const QFont &font);
    // The text laid out once in the look's font; repaints of the same cells
    // draw the prepared glyphs. Bounded: the cache is dropped when full.
    const TextRun &textRun(const CellLook &look, const QString &text) { return texts_.run(*look.font, text); }
    render::TextCache &texts() { return texts_; }
    size_t size() const { return map_.size(); }
    // Called between paints, when no look is referred to: a cache grown past
    // kMaxLooks style combinations (each holds its font and glyph pages)
    // starts afresh, so a richly formatted workbook cannot make it grow
    // without end.
    static constexpr size_t kMaxLooks = 4096;
    void trim()
    {
        if (map_.size() > kMaxLooks)
            clear();
    }

private:
    std::unordered_map<StyleKey, CellLook, StyleKey::Hash> map_;
    render::TextCache texts_;
    size_t styleCount_ = 0;
    // Keyed by the cell's place in memory only to find the entry: what is
    // shown depends on the value and the look, which the entry keeps and
    // compares (looks live until clear(), which empties this too).
    struct Shown {
        const CellLook *look = nullptr;
        ValueKind kind = ValueKind::Empty;
        uint64_t number = 0;   // the value's bits
        std::string text;
        QString shown;
    };
    std::unordered_map<const Cell *, Shown> shown_;
    render::CellFont header_;
    NumberLocale shownLocale_;
};

QFont toQFont(const FontSpec &f);

} // namespace grid::widget
