/*
 * Presents the grid to Qt accessibility as a table. A factory, installed once, gives each grid
 * control a table object. Its children are the grid's own widgets followed by cell objects for the
 * cells the viewport shows, plus the active cell. Cell and header objects are made on demand,
 * registered with QAccessible and cached under a key built from kind, column and row. The cache is
 * pruned past a limit and emptied on any table model change other than a data change. The free
 * functions below turn the grid's focus, selection, content, layout, editing and refusal news into
 * events for an optional observer and for Qt. A refusal made while no editor is open is held on
 * the table, so the refused cell's description carries the reason until the user moves away or the
 * cell changes.
 */
#include "grid/widget/grid_accessible.h"

#include "grid/core/cell_format.h"
#include "grid/core/cell_type_rules.h"
#include "grid/widget/TGridControl.h"
#include "grid/widget/grid_painter.h"
#include "grid/widget/type_editors.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace grid::widget {

namespace {

// Cell objects beyond this many are dropped when they are neither visible
// nor active: a tool that walks a huge sheet by row and column does not
// keep a million objects alive.
constexpr size_t kCellCacheLimit = 4096;

// Headers listed for one merged cell at most (an area may span whole
// columns of a large sheet).
constexpr qsizetype kHeaderListLimit = 256;

// The kind sits in the top bits of a cache key, so a cell, a column header and a row header at the
// same position never share a key.
enum class Kind : uint64_t { Cell = 0, ColumnHeader = 1, RowHeader = 2 };

// Packs the kind into bits 60 and up, the row into bits 24 to 55 and the column into the low 24
// bits. For example, Cell at column 3, row 5 gives (5 << 24) | 3 = 83886083. existingCellsIn and
// prune unpack keys with the same shifts and masks, so all three must change together.
uint64_t cacheKey(Kind kind, int col, int row)
{
    return (uint64_t(kind) << 60) | (uint64_t(uint32_t(row)) << 24) | uint64_t(uint32_t(col) & 0xFFFFFF);
}

class GridTableAccessible;

// Declared ahead because cell objects reach their table's header cache and held refusal through
// it.
GridTableAccessible *tableOf(TGridControl *grid);

// The text a header shows, or the column letter and row number when the
// header shows nothing (or is hidden): a position is always named.
QString columnHeaderText(const Sheet &sh, int col)
{
    QString t = headerLabel(col, int(sh.setting(member::ColHeaderContent).toInt()));
    return t.isEmpty() ? QString::fromStdString(columnName(col + 1)) : t;
}

QString rowHeaderText(const Sheet &sh, int row)
{
    QString t = headerLabel(row, int(sh.setting(member::RowHeaderContent).toInt()));
    // Positions are 0-based and names 1-based, so row 0 is read out as 1, just as col + 1 is
    // passed above.
    return t.isEmpty() ? QString::number(row + 1) : t;
}

// ---------------------------------------------------------------------------
// a column or row header

class GridHeaderAccessible : public QAccessibleInterface {
public:
    // Keeps the sheet active at creation. The object stops being valid as soon as another sheet
    // becomes active, rather than following the new sheet.
    GridHeaderAccessible(TGridControl *grid, int sheet, bool column, int index)
        : grid_(grid), sheet_(sheet), column_(column), index_(index) {}

    // Valid while the grid lives, its captured sheet is still active, and the index lies inside
    // that sheet's column or row count; text() checks this before it touches the sheet.
    bool isValid() const override
    {
        if (!grid_ || grid_->activeSheetIndex() != sheet_)
            return false;
        const Sheet &sh = grid_->workbook().sheet(sheet_);
        return index_ >= 0 && index_ < (column_ ? sh.colCount() : sh.rowCount());
    }
    // No QObject stands behind a header; the table's header() creates it and registers it with Qt.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    // The parent is Qt's interface for the grid, which gridFactory makes a GridTableAccessible.
    QAccessibleInterface *parent() const override { return grid_ ? QAccessible::queryAccessibleInterface(grid_) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        const Sheet &sh = grid_->workbook().sheet(sheet_);
        return column_ ? columnHeaderText(sh, index_) : rowHeaderText(sh, index_);
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return column_ ? QAccessible::ColumnHeader : QAccessible::RowHeader; }
    // Headers are only ever reported as read-only.
    QAccessible::State state() const override
    {
        QAccessible::State st;
        st.readOnly = true;
        return st;
    }

private:
    // QPointer becomes null when the grid is destroyed; isValid, window and parent test it for
    // that reason.
    QPointer<TGridControl> grid_;
    int sheet_;
    bool column_;
    int index_;
};

// ---------------------------------------------------------------------------
// a cell

class GridCellAccessible : public QAccessibleInterface,
                           public QAccessibleTableCellInterface,
                           public QAccessibleActionInterface {
public:
    // Bound to one sheet, column and row; merged positions are mapped to the area's first cell
    // before construction by cellAt and visibleCells.
    GridCellAccessible(TGridControl *grid, int sheet, int col, int row)
        : grid_(grid), sheet_(sheet), col_(col), row_(row) {}

    int col() const { return col_; }
    int row() const { return row_; }

    // Turns invalid when the grid is gone, another sheet is active, or the sheet has shrunk below
    // this position, for example after rows are removed.
    bool isValid() const override
    {
        if (!grid_ || grid_->activeSheetIndex() != sheet_)
            return false;
        const Sheet &sh = grid_->workbook().sheet(sheet_);
        return col_ < sh.colCount() && row_ < sh.rowCount();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return grid_ ? QAccessible::queryAccessibleInterface(grid_) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const Workbook &wb = grid_->workbook();
        switch (t) {
        // The name follows the cell type: a check box uses its caption setting, a button its
        // caption when that is non-empty, and everything else the displayed text.
        case QAccessible::Name: {
            const int type = wb.cellType(sheet_, col_, row_);
            if (type == celltype::CheckBox)
                return QString::fromStdString(wb.cellSetting(sheet_, col_, row_, member::CheckBoxText).toString());
            if (type == celltype::Button) {
                const std::string caption = wb.cellSetting(sheet_, col_, row_, member::ButtonText).toString();
                if (!caption.empty())
                    return QString::fromStdString(caption);
            }
            const QString shown = QString::fromStdString(wb.displayText(sheet_, col_, row_));
            // A password is never read out, only how long it is.
            if (type == celltype::Edit && wb.cellSetting(sheet_, col_, row_, member::EditPassword).toBool())
                return QString(shown.size(), QChar(0x2022));
            return shown;
        }
        // Joins the grid's description, a note when the value does not fit the type, and any held
        // refusal, with ". " between non-empty parts. For example, "Total" plus a refusal "Locked"
        // gives "Total. Locked".
        case QAccessible::Description: {
            QString d = grid_->cellDescription(sheet_, col_, row_);
            auto add = [&d](const QString &note) {
                if (note.isEmpty())
                    return;
                if (!d.isEmpty())
                    d += QStringLiteral(". ");
                d += note;
            };
            if (!fitsType())
                add(QStringLiteral("Значение не соответствует типу ячейки"));
            add(refusalNote());
            return d;
        }
        // Only check boxes have a value: the number checkBoxState derives from the shown text.
        // state() treats 1 as checked and 2 as mixed.
        case QAccessible::Value: {
            if (wb.cellType(sheet_, col_, row_) == celltype::CheckBox)
                return QString::number(checkBoxState(wb.displayText(sheet_, col_, row_)));
            return {};
        }
        default: return {};
        }
    }

    // The whole merged area, when there is one, is clipped to the viewport and moved to global
    // coordinates. A cell scrolled fully out of view gets an empty rectangle.
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const GridGeometry &g = grid_->gridGeometry();
        const QRect r = g.areaRect(area()).intersected(grid_->viewport()->rect());
        if (r.isEmpty())
            return {};
        return QRect(grid_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override { return QAccessible::Cell; }

    // An invalid object reports only invalid. Focus means the active cell while the grid has focus
    // and no editor is open. A zero-width or zero-height cell is invisible, and one outside the
    // viewport is offscreen.
    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        const Workbook &wb = grid_->workbook();
        const Sheet &sh = wb.sheet(sheet_);
        st.focusable = true;
        st.selectable = true;
        const bool active = sh.activeCol() == col_ && sh.activeRow() == row_;
        st.active = active;
        st.focused = active && grid_->hasFocus() && !grid_->isEditing();
        st.selected = isSelected();
        st.readOnly = !grid_->userCanWrite(col_, row_);
        st.editable = grid_->writeGate().canEdit(col_, row_);
        const GridGeometry &g = grid_->gridGeometry();
        if (g.colWidthPx(col_) <= 0 || g.rowHeightPx(row_) <= 0)
            st.invisible = true;
        else if (!g.areaRect(area()).intersects(grid_->viewport()->rect()))
            st.offscreen = true;
        const int type = wb.cellType(sheet_, col_, row_);
        if (type == celltype::CheckBox) {
            st.checkable = true;
            const int v = checkBoxState(wb.displayText(sheet_, col_, row_));
            st.checked = v == 1;
            st.checkStateMixed = v == 2;
        }
        return st;
    }

    // Offers the table-cell and action interfaces; any other type gives null.
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override
    {
        // Selected when any rectangle of the sheet's selection contains the position.
        if (!isValid())
            return false;
        for (const Rect &b : grid_->workbook().sheet(sheet_).selection())
            if (b.contains(col_, row_))
                return true;
        return false;
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return headerCells(true); }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return headerCells(false); }
    int columnIndex() const override { return col_; }
    int rowIndex() const override { return row_; }
    // Extents come from area(), so a merged cell reports the span of its area and a plain cell the
    // span of a single cell.
    int columnExtent() const override { return area().width(); }
    int rowExtent() const override { return area().height(); }
    // The table is the parent: the grid's GridTableAccessible.
    QAccessibleInterface *table() const override { return parent(); }

    // QAccessibleActionInterface: a check box toggles, a button presses,
    // any other cell takes the focus (becomes the active cell).
    QStringList actionNames() const override
    {
        // An invalid cell offers no actions. Toggle or press comes first for check boxes and
        // buttons, and focus comes in every list.
        if (!isValid())
            return {};
        const int type = grid_->workbook().cellType(sheet_, col_, row_);
        if (type == celltype::CheckBox)
            return {toggleAction(), setFocusAction()};
        if (type == celltype::Button)
            return {pressAction(), setFocusAction()};
        return {setFocusAction()};
    }
    // Every action first makes the cell active and focuses the grid, unless it already has focus
    // or an editor is open. Toggle and press then pass the cell to activateTypedCell.
    void doAction(const QString &name) override
    {
        if (!isValid())
            return;
        if (name == setFocusAction() || name == toggleAction() || name == pressAction()) {
            grid_->setActiveCell(col_, row_);
            if (!grid_->hasFocus() && !grid_->isEditing())
                grid_->setFocus(Qt::OtherFocusReason);
        }
        if (name == toggleAction() || name == pressAction())
            activateTypedCell(*grid_, col_, row_, nullptr);
    }
    // Space is advertised only for toggle and press; the focus action has no key.
    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (name == toggleAction() || name == pressAction())
            return {QStringLiteral("Space")};
        return {};
    }

private:
    // Why the user's last change of this cell was refused, while it is news.
    QString refusalNote() const;
    QList<QAccessibleInterface *> headerCells(bool columns) const;
    // The merged area that contains the cell, or a one-cell rectangle. Once the grid is gone, only
    // the one-cell form is returned.
    Rect area() const
    {
        if (grid_)
            if (auto m = grid_->workbook().sheet(sheet_).merges().find(col_, row_))
                return *m;
        return Rect::cell(col_, row_);
    }
    // Whether the value is one the cell's type can hold (the grid paints the
    // others marked); types without rules always fit.
    bool fitsType() const
    {
        const Workbook &wb = grid_->workbook();
        const int type = wb.cellType(sheet_, col_, row_);
        if (type == celltype::StaticText || type == celltype::Button || type == celltype::Picture ||
            type == celltype::OwnerDrawn)
            return true;
        return valueFitsType(wb, sheet_, col_, row_);
    }

    QPointer<TGridControl> grid_;
    int sheet_, col_, row_;
};

// ---------------------------------------------------------------------------
// the table

class GridTableAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    // QAccessibleWidget supplies the widget parts (geometry, own child widgets, focus); this class
    // adds cells as further children and the table interface.
    explicit GridTableAccessible(TGridControl *grid) : QAccessibleWidget(grid, QAccessible::Table), grid_(grid) {}
    // Destroying the table unregisters every cached cell and header object along with it.
    ~GridTableAccessible() override { clearCache(); }

    TGridControl *grid() const { return grid_; }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // Falls back to the active sheet's name when the widget has no accessible name of its own.
    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty() && grid_)
            s = QString::fromStdString(grid_->workbook().sheet(grid_->activeSheetIndex()).name());
        return s;
    }

    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        st.multiSelectable = true;
        st.extSelectable = true;
        return st;
    }

    // Children: the grid's own widgets first, then the visible cells (and
    // the active one when it is scrolled away).
    int childCount() const override
    {
        // Cells follow the widgets: with 2 widget children and 30 visible cells the count is 32,
        // and index 2 is the first cell.
        return QAccessibleWidget::childCount() + int(visibleCells().size());
    }
    QAccessibleInterface *child(int index) const override
    {
        // Indexes below the widget count go to QAccessibleWidget; indexes past both lists give
        // null.
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const auto &cells = visibleCells();
        const size_t i = size_t(index - widgets);
        if (i >= cells.size())
            return nullptr;
        return cell(cells[i].first, cells[i].second);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        // A cell object's index is its place in visibleCells after the widgets. A cell no longer
        // in that list gives -1 while its object stays in the cache. Any other child is looked up
        // by QAccessibleWidget.
        if (child->role() == QAccessible::Cell) {
            if (auto *c = dynamic_cast<const GridCellAccessible *>(child)) {
                const auto &cells = visibleCells();
                auto it = std::find(cells.begin(), cells.end(), std::make_pair(c->col(), c->row()));
                if (it == cells.end())
                    return -1;
                return QAccessibleWidget::childCount() + int(it - cells.begin());
            }
        }
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (grid_) {
            // Maps the global point into the viewport. Points outside the viewport, points over an
            // open editor, and points where colAt or rowAt is negative are left to
            // QAccessibleWidget::childAt. Note that cellAt takes the row first.
            const QPoint p = grid_->viewport()->mapFromGlobal(QPoint(x, y));
            if (grid_->viewport()->rect().contains(p) &&
                !(grid_->isEditing() && grid_->editor()->widget()->geometry().contains(p))) {
                const GridGeometry &g = grid_->gridGeometry();
                const int c = g.colAt(p.x()), r = g.rowAt(p.y());
                if (c >= 0 && r >= 0)
                    return cellAt(r, c);
            }
        }
        return QAccessibleWidget::childAt(x, y);
    }
    QAccessibleInterface *focusChild() const override
    {
        // The active cell is the focus child only while the grid has focus and nothing is being
        // edited; otherwise the widget base answers.
        if (grid_ && grid_->hasFocus() && !grid_->isEditing()) {
            const Sheet &sh = sheet();
            return cellAt(sh.activeRow(), sh.activeCol());
        }
        return QAccessibleWidget::focusChild();
    }

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        // Takes (row, column) as Qt's interface does, unlike the (col, row) order of the helpers.
        // Out-of-range positions give null. Any position inside a merge maps to the area's first
        // cell, so the whole area shares one object.
        if (!grid_ || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return nullptr;
        if (auto m = sheet().merges().find(column, row)) {
            column = m->col1;
            row = m->row1;
        }
        return cell(column, row);
    }
    int selectedCellCount() const override
    {
        // Whole rows and whole columns are clamped to the sheet before multiplying. The sum is
        // kept in 64 bits and capped, so 100000 by 100000 cells (10^10) reports 2147483647.
        int64_t n = 0;
        for (const Rect &b : sheet().selection()) {
            const Rect c = clampToSheet(b);
            n += int64_t(c.width()) * c.height();
        }
        return int(std::min<int64_t>(n, std::numeric_limits<int>::max()));
    }
    // The selected cells that are visible or active: a selection of whole
    // columns of a large sheet is not turned into millions of objects.
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> out;
        // Each visible or active cell is tested against the selection rectangles; the break lists
        // a cell once even when several rectangles cover it.
        for (auto [c, r] : visibleCells()) {
            for (const Rect &b : sheet().selection())
                if (b.contains(c, r)) {
                    out.append(cell(c, r));
                    break;
                }
        }
        return out;
    }
    QString columnDescription(int column) const override
    {
        // Out-of-range columns, or a destroyed grid, give an empty string; otherwise the header
        // text or the column's letter.
        return grid_ && column >= 0 && column < columnCount() ? columnHeaderText(sheet(), column) : QString();
    }
    QString rowDescription(int row) const override
    {
        return grid_ && row >= 0 && row < rowCount() ? rowHeaderText(sheet(), row) : QString();
    }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return grid_ ? sheet().colCount() : 0; }
    int rowCount() const override { return grid_ ? sheet().rowCount() : 0; }
    // Whole columns (rows) in the selection, up to the sheet's size.
    QList<int> selectedColumns() const override { return wholeSpans(true); }
    QList<int> selectedRows() const override { return wholeSpans(false); }
    bool isColumnSelected(int column) const override
    {
        // A column counts as selected only when a rectangle spans every row and covers the column
        // (or every column). A rectangle over only some rows of the column does not count.
        for (const Rect &b : sheet().selection())
            if (b.allRows() && (b.allColumns() || (column >= b.col1 && column <= b.col2)))
                return true;
        return false;
    }
    bool isRowSelected(int row) const override
    {
        // The same test as isColumnSelected, with rows and columns swapped.
        for (const Rect &b : sheet().selection())
            if (b.allColumns() && (b.allRows() || (row >= b.row1 && row <= b.row2)))
                return true;
        return false;
    }
    bool selectRow(int row) override
    {
        if (!grid_ || row < 0 || row >= rowCount())
            return false;
        // Replaces the whole selection with one whole-row rectangle and moves the active cell into
        // that row, keeping its column.
        grid_->workbook().setSelection(grid_->activeSheetIndex(), {Rect::rows(row, row)}, sheet().activeCol(), row);
        return true;
    }
    bool selectColumn(int column) override
    {
        if (!grid_ || column < 0 || column >= columnCount())
            return false;
        // The active cell moves into the column and keeps its row.
        grid_->workbook().setSelection(grid_->activeSheetIndex(), {Rect::columns(column, column)}, column,
                                       sheet().activeRow());
        return true;
    }
    // The selection always holds the active cell: a row or column is left
    // by selecting something else.
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *event) override
    {
        // A data change leaves positions meaning what they did, so cached objects stay. Inserts,
        // removals and resets drop them all, because each object is bound to a column and row.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
            clearCache();
    }

    // --- used by the grid's notifications ---
    QAccessibleInterface *cell(int col, int row) const
    {
        // A cached object is reused only while Qt still has its id registered. Otherwise a new
        // object is made for the active sheet, registered with Qt and cached; Qt's registry owns
        // it until deleteAccessibleInterface.
        const uint64_t key = cacheKey(Kind::Cell, col, row);
        if (auto it = cache_.find(key); it != cache_.end())
            if (QAccessibleInterface *iface = QAccessible::accessibleInterface(it->second))
                return iface;
        // cells_ counts cell objects only, so headers never trigger pruning, though a prune drops
        // them too.
        if (cells_ >= kCellCacheLimit)
            prune();
        auto *iface = new GridCellAccessible(grid_, grid_->activeSheetIndex(), col, row);
        cache_[key] = QAccessible::registerAccessibleInterface(iface);
        ++cells_;
        return iface;
    }
    QAccessibleInterface *header(bool column, int index) const
    {
        // A column header is keyed by its column with row 0, and a row header by its row with
        // column 0. The kind bits keep both apart from the cell at the same place.
        const uint64_t key = cacheKey(column ? Kind::ColumnHeader : Kind::RowHeader, column ? index : 0,
                                      column ? 0 : index);
        if (auto it = cache_.find(key); it != cache_.end())
            if (QAccessibleInterface *iface = QAccessible::accessibleInterface(it->second))
                return iface;
        auto *iface = new GridHeaderAccessible(grid_, grid_->activeSheetIndex(), column, index);
        cache_[key] = QAccessible::registerAccessibleInterface(iface);
        return iface;
    }
    // The cell object of a position if one was made, else null.
    QAccessibleInterface *existingCell(int col, int row) const
    {
        // Never creates an object, so notifications reach only objects someone has already been
        // handed.
        auto it = cache_.find(cacheKey(Kind::Cell, col, row));
        return it == cache_.end() ? nullptr : QAccessible::accessibleInterface(it->second);
    }
    std::vector<QAccessibleInterface *> existingCellsIn(const Rect &area) const
    {
        std::vector<QAccessibleInterface *> out;
        // Walks the whole cache rather than the area, because an area may span whole columns of a
        // large sheet.
        for (const auto &[key, id] : cache_) {
            if (Kind(key >> 60) != Kind::Cell)
                continue;
            const int col = int(key & 0xFFFFFF), row = int((key >> 24) & 0xFFFFFFFF);
            if (area.contains(col, row))
                if (QAccessibleInterface *iface = QAccessible::accessibleInterface(id))
                    out.push_back(iface);
        }
        return out;
    }
    void clearCache() const
    {
        // Unregisters every cached object with Qt. It also forgets the visible-cell list and the
        // held refusal; everything is mutable, so const Qt methods can call it.
        for (const auto &[key, id] : cache_)
            QAccessible::deleteAccessibleInterface(id);
        cache_.clear();
        cells_ = 0;
        visibleStamp_.valid = false;
        refusal_ = {};
    }
    // A change of a cell refused while no editor was open: the reason is
    // part of the cell's description until the active cell moves on or
    // the cell changes, so a screen reader reading the cell again hears it.
    void setRefusal(int col, int row, const QString &message) const { refusal_ = {col, row, message}; }
    void clearRefusal() const { refusal_ = {}; }
    void clearRefusalIn(const Rect &area) const
    {
        // A held refusal has col >= 0; the default Refusal uses -1 to mean none is held.
        if (refusal_.col >= 0 && area.contains(refusal_.col, refusal_.row))
            refusal_ = {};
    }
    QString refusalAt(int col, int row) const
    {
        // Only the cell at the held position gets the message; every other cell gets an empty
        // string.
        return refusal_.col == col && refusal_.row == row ? refusal_.message : QString();
    }
    size_t cachedCellCount() const { return cells_; }

private:
    // Always the grid's active sheet, the same sheet every new cell and header object is made for.
    const Sheet &sheet() const { return grid_->workbook().sheet(grid_->activeSheetIndex()); }

    Rect clampToSheet(Rect b) const
    {
        // Whole columns or rows become 0 to count - 1, and other ends are cut at the last column
        // and row. On a 10-column sheet, columns 8 to 15 become 8 to 9. A rectangle wholly past
        // the sheet becomes the empty {0, 0, -1, -1}.
        const Sheet &sh = sheet();
        if (b.allColumns()) {
            b.col1 = 0;
            b.col2 = sh.colCount() - 1;
        }
        if (b.allRows()) {
            b.row1 = 0;
            b.row2 = sh.rowCount() - 1;
        }
        b.col2 = std::min(b.col2, sh.colCount() - 1);
        b.row2 = std::min(b.row2, sh.rowCount() - 1);
        if (b.col2 < b.col1 || b.row2 < b.row1)
            return Rect{0, 0, -1, -1};
        return b;
    }

    QList<int> wholeSpans(bool columns) const
    {
        // Only rectangles spanning every row (for columns) or every column (for rows) count. The
        // set removes duplicates from overlapping rectangles and returns the indices sorted.
        std::set<int> idx;
        const int limit = columns ? sheet().colCount() : sheet().rowCount();
        for (const Rect &b : sheet().selection()) {
            if (columns ? !b.allRows() : !b.allColumns())
                continue;
            const bool all = columns ? b.allColumns() : b.allRows();
            const int from = all ? 0 : (columns ? b.col1 : b.row1);
            const int to = all ? limit - 1 : std::min(limit - 1, columns ? b.col2 : b.row2);
            // Whole sheets of whole columns are many: at most a screenful
            // past the first is listed.
            for (int i = from; i <= to && idx.size() < 4096; ++i)
                idx.insert(i);
        }
        return QList<int>(idx.begin(), idx.end());
    }

    // Drops the cell objects that are neither visible nor active, and the
    // headers (made again when asked).
    void prune() const
    {
        // Keeps exactly the current visibleCells positions. cells_ drops by one for each erased
        // cell, so it keeps matching the number of cached cell objects.
        const auto &vis = visibleCells();
        const std::set<std::pair<int, int>> keep(vis.begin(), vis.end());
        for (auto it = cache_.begin(); it != cache_.end();) {
            const uint64_t key = it->first;
            const int col = int(key & 0xFFFFFF), row = int((key >> 24) & 0xFFFFFFFF);
            // Headers are always dropped here; header() makes them again on request.
            if (Kind(key >> 60) != Kind::Cell) {
                QAccessible::deleteAccessibleInterface(it->second);
                it = cache_.erase(it);
            } else if (!keep.count({col, row})) {
                QAccessible::deleteAccessibleInterface(it->second);
                it = cache_.erase(it);
                --cells_;
            } else {
                ++it;
            }
        }
    }

    // The cells the viewport shows, row by row (a merged area once, by its
    // first cell), and the active cell when it is not among them.
    const std::vector<std::pair<int, int>> &visibleCells() const
    {
        // With the grid gone the list is empty, so childCount reports only widgets.
        if (!grid_) {
            visible_.clear();
            return visible_;
        }
        const GridGeometry &g = grid_->gridGeometry();
        const Sheet &sh = sheet();
        const QSize vp = grid_->viewport()->size();
        // The list is rebuilt only when the sheet, its change counter, the scroll position, the
        // viewport size or the active cell changes. Repeated child() and indexOfChild() calls
        // otherwise reuse the stored vector.
        const Stamp now{true, grid_->activeSheetIndex(), sh.changeCounter(), g.leftCol(), g.topRow(), vp,
                        sh.activeCol(), sh.activeRow()};
        if (now == visibleStamp_)
            return visible_;
        visibleStamp_ = now;
        visible_.clear();
        // Several visible positions of one merged area collapse into a single entry.
        std::set<std::pair<int, int>> seen;
        auto add = [&](int c, int r) {
            if (auto m = sh.merges().find(c, r)) {
                c = m->col1;
                r = m->row1;
            }
            if (seen.insert({c, r}).second)
                visible_.emplace_back(c, r);
        };
        for (const Section &rs : g.rows()) {
            // A section is skipped when hidden (size 0 or less), when it ends before the cell area
            // starts at cellsTop or cellsLeft, or when it starts beyond the viewport.
            if (rs.size <= 0 || rs.end() <= g.cellsTop() || rs.pos >= vp.height())
                continue;
            for (const Section &cs : g.cols()) {
                if (cs.size <= 0 || cs.end() <= g.cellsLeft() || cs.pos >= vp.width())
                    continue;
                add(cs.index, rs.index);
            }
        }
        // Added last, so the active cell is listed even when scrolled away; when it is already
        // visible, the set skips it.
        add(sh.activeCol(), sh.activeRow());
        return visible_;
    }

    // A default stamp has valid false, so it never equals a computed one. The first call, and the
    // first after clearCache, always builds the list.
    struct Stamp {
        bool valid = false;
        int sheet = -1;
        uint64_t counter = 0;
        int left = 0, top = 0;
        QSize size;
        int activeCol = 0, activeRow = 0;
        bool operator==(const Stamp &) const = default;
    };

    // The single refusal the table holds; col -1 means none.
    struct Refusal {
        int col = -1, row = -1;
        QString message;
    };

    QPointer<TGridControl> grid_;
    // Maps a packed cacheKey to Qt's id for the registered object; mutable because Qt's const
    // queries fill it.
    mutable std::map<uint64_t, QAccessible::Id> cache_;
    mutable Refusal refusal_;
    // The number of cell entries in cache_, compared against kCellCacheLimit.
    mutable size_t cells_ = 0;
    mutable std::vector<std::pair<int, int>> visible_;
    mutable Stamp visibleStamp_;
};

// The header cells over the columns (or rows) the cell spans; a merged
// area names each of its headers, up to a bound.
QList<QAccessibleInterface *> GridCellAccessible::headerCells(bool columns) const
{
    GridTableAccessible *t = grid_ ? tableOf(grid_) : nullptr;
    if (!t)
        return {};
    QList<QAccessibleInterface *> out;
    const Rect a = area();
    // A cell merged over columns 2 to 4 gets the column headers 2, 3 and 4; the loop also stops at
    // kHeaderListLimit entries.
    const int first = columns ? a.col1 : a.row1;
    const int last = columns ? a.col2 : a.row2;
    for (int i = first; i <= last && out.size() < kHeaderListLimit; ++i)
        out.append(t->header(columns, i));
    return out;
}

QString GridCellAccessible::refusalNote() const
{
    // The refusal lives on the table, not on this object, so a fresh object for the same cell
    // still reports it.
    GridTableAccessible *t = grid_ ? tableOf(grid_) : nullptr;
    return t ? t->refusalAt(col_, row_) : QString();
}

GridTableAccessible *tableOf(TGridControl *grid)
{
    // Null when Qt's interface for the grid is not a GridTableAccessible, for example before
    // installGridAccessibility has run.
    return dynamic_cast<GridTableAccessible *>(QAccessible::queryAccessibleInterface(grid));
}

QAccessibleInterface *gridFactory(const QString &, QObject *object)
{
    // Only TGridControl instances get a table; for any other object this factory returns null.
    if (auto *grid = qobject_cast<TGridControl *>(object))
        return new GridTableAccessible(grid);
    return nullptr;
}

std::function<void(QAccessibleEvent *)> &eventObserver()
{
    // A function-local static, so it exists on first use; it stays empty until
    // setAccessibleEventObserver fills it.
    static std::function<void(QAccessibleEvent *)> observer;
    return observer;
}

// Whether anyone hears the grid's events: Qt's accessibility is on (a
// bridge or a tool listens) or an observer is installed.
bool listening()
{
    return QAccessible::isActive() || bool(eventObserver());
}

void send(QAccessibleEvent *ev)
{
    // The observer sees each event first, even when Qt accessibility is off.
    if (eventObserver())
        eventObserver()(ev);
    QAccessible::updateAccessibility(ev);
}

void updateAccessibility(QAccessibleInterface *iface, QAccessible::Event type)
{
    // A null interface, such as cellAt's answer for an out-of-range position, sends nothing.
    if (!iface)
        return;
    QAccessibleEvent ev(iface, type);
    send(&ev);
}

QAccessibleInterface *activeCellOf(TGridControl &grid, GridTableAccessible *t)
{
    const Sheet &sh = grid.workbook().sheet(grid.activeSheetIndex());
    // Null when the active position is outside the sheet.
    return t->cellAt(sh.activeRow(), sh.activeCol());
}

} // namespace

void setAccessibleEventObserver(std::function<void(QAccessibleEvent *)> observer)
{
    // Replaces any earlier observer; an empty function removes it.
    eventObserver() = std::move(observer);
}

void installGridAccessibility()
{
    // The static initialiser runs once, so repeated calls install the factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    (void)installed;
}

QString accessibleCellAddress(int col, int row)
{
    // Both numbers become 1-based: column 0, row 4 gives the first column's name followed by 5.
    return QString::fromStdString(columnName(col + 1)) + QString::number(row + 1);
}

void accessibleActiveCellMoved(TGridControl &grid)
{
    // Returns early, building no objects, when no one is listening.
    if (!listening())
        return;
    GridTableAccessible *t = tableOf(&grid);
    if (!t)
        return;
    // A refusal is news only while the user stays on its cell.
    QAccessibleInterface *active = activeCellOf(grid, t);
    QAccessibleTableCellInterface *ci = active ? active->tableCellInterface() : nullptr;
    // The refusal is kept only when the new active cell is the refused one.
    if (!ci || t->refusalAt(ci->columnIndex(), ci->rowIndex()).isEmpty())
        t->clearRefusal();
    // Focus is announced only while the grid itself holds focus; during editing the editor has it.
    if (grid.hasFocus() && !grid.isEditing())
        updateAccessibility(active, QAccessible::Focus);
}

void accessibleGridFocused(TGridControl &grid)
{
    if (!listening())
        return;
    // Qt announces the grid widget itself after its focus-in handler has
    // run; the active cell is announced after that, so that it is what a
    // screen reader ends on.
    QPointer<TGridControl> g(&grid);
    // The zero-delay timer runs after the current focus handling. The QPointer skips the call if
    // the grid has been destroyed by then.
    QTimer::singleShot(0, &grid, [g] {
        if (g)
            accessibleActiveCellMoved(*g);
    });
}

void accessibleSelectionChanged(TGridControl &grid)
{
    if (!listening())
        return;
    // Sent for the grid as a whole; a reader then asks for selectedCells and the selected rows and
    // columns.
    QAccessibleEvent ev(&grid, QAccessible::SelectionWithin);
    send(&ev);
}

void accessibleCellsChanged(TGridControl &grid, const Rect &area)
{
    if (!listening())
        return;
    GridTableAccessible *t = tableOf(&grid);
    if (!t)
        return;
    // A changed cell drops a refusal held for it, since its content is new.
    t->clearRefusalIn(area);
    // Only objects someone holds can have told anyone their old text.
    for (QAccessibleInterface *cell : t->existingCellsIn(area)) {
        updateAccessibility(cell, QAccessible::NameChanged);
        // A state change needs its own event class, naming the states that
        // a new value or format can change.
        QAccessible::State changed;
        changed.checked = true;
        changed.checkStateMixed = true;
        changed.readOnly = true;
        changed.editable = true;
        QAccessibleStateChangeEvent ev(cell, changed);
        send(&ev);
    }
    // Whole-row or whole-column areas send no ranged model event. Cached objects were notified
    // above, and DataChanged keeps the cache in modelChange.
    if (!area.allColumns() && !area.allRows()) {
        QAccessibleTableModelChangeEvent ev(&grid, QAccessibleTableModelChangeEvent::DataChanged);
        ev.setFirstColumn(area.col1);
        ev.setLastColumn(area.col2);
        ev.setFirstRow(area.row1);
        ev.setLastRow(area.row2);
        send(&ev);
    }
}

void accessibleLayoutChanged(TGridControl &grid)
{
    if (!listening())
        return;
    GridTableAccessible *t = tableOf(&grid);
    if (!t)
        return;
    // The reset is sent while the old objects still exist; the cache is emptied afterwards, so
    // every position is made again for the new layout.
    QAccessibleTableModelChangeEvent ev(&grid, QAccessibleTableModelChangeEvent::ModelReset);
    send(&ev);
    t->clearCache();
}

void accessibleEditingStarted(TGridControl &grid)
{
    CellEditor *ed = grid.editor();
    if (!ed)
        return;
    // The editor is named after its cell whether or not anyone listens now:
    // a screen reader started later still finds the name.
    const int s = grid.activeSheetIndex();
    const Sheet &sh = grid.workbook().sheet(s);
    const int c = sh.activeCol(), r = sh.activeRow();
    QString name = grid.cellDescription(s, c, r);
    const QString address = accessibleCellAddress(c, r);
    // The description and the address, joined by ", ": "Price" at column 1, row 0 gives "Price, "
    // followed by that cell's address.
    name = name.isEmpty() ? address : name + QStringLiteral(", ") + address;
    ed->widget()->setAccessibleName(name);
    // Clears any reason that accessibleRefusal left on the editor during an earlier edit.
    ed->widget()->setAccessibleDescription(QString());
    if (!listening())
        return;
    // Only a cell object someone already holds is told about the change of state.
    if (GridTableAccessible *t = tableOf(&grid))
        if (QAccessibleInterface *cell = t->existingCell(c, r)) {
            QAccessible::State changed;
            changed.focused = true;
            changed.editable = true;
            QAccessibleStateChangeEvent ev(cell, changed);
            send(&ev);
        }
}

void accessibleEditingEnded(TGridControl &grid)
{
    if (!listening())
        return;
    if (GridTableAccessible *t = tableOf(&grid)) {
        const Sheet &sh = grid.workbook().sheet(grid.activeSheetIndex());
        // After a commit or cancel the cell's text may differ, so its holders re-read the name.
        if (QAccessibleInterface *cell = t->existingCell(sh.activeCol(), sh.activeRow()))
            updateAccessibility(cell, QAccessible::NameChanged);
    }
}

void accessibleRefusal(TGridControl &grid, const QString &message)
{
    if (grid.isEditing()) {
        // The editor keeps the focus: the reason becomes its description.
        QWidget *editor = grid.editor()->widget();
        editor->setAccessibleDescription(message);
        if (!listening())
            return;
        QAccessibleEvent changed(editor, QAccessible::DescriptionChanged);
        send(&changed);
        QAccessibleEvent alert(editor, QAccessible::Alert);
        send(&alert);
        return;
    }
    // No editor: the active cell, where a screen reader is, carries the
    // reason in its description; the change of the description is what the
    // desktop's accessibility bus passes on, the alert what others hear.
    if (!listening())
        return;
    GridTableAccessible *t = tableOf(&grid);
    if (!t)
        return;
    QAccessibleInterface *cell = activeCellOf(grid, t);
    if (!cell)
        return;
    QAccessibleTableCellInterface *ci = cell->tableCellInterface();
    // The held refusal is cleared when the active cell moves off it, when its cell changes, or
    // when the cache is cleared.
    t->setRefusal(ci->columnIndex(), ci->rowIndex(), message);
    updateAccessibility(cell, QAccessible::DescriptionChanged);
    updateAccessibility(cell, QAccessible::Alert);
}

void accessibleWriteRefused(TGridControl &grid)
{
    if (!listening())
        return;
    // In a selection list the keys choose rows and write nothing.
    const Sheet &sh = grid.workbook().sheet(grid.activeSheetIndex());
    // Operation modes of 3 and above return without a refusal event.
    if (sh.setting(member::OperationMode).toInt() >= 3)
        return;
    accessibleRefusal(grid, QString::fromUtf8(kProtectedCellMessage));
}

} // namespace grid::widget
