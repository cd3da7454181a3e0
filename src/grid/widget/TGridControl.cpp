/*
 * Shows one sheet of the engine's workbook in a Qt scroll area and turns the workbook's change
 * notices into relayout, repaint and accessibility events through the nested Listener. The scroll
 * position lives in leftCol_ and topRow_ as the first scrollable column and row, and
 * gridGeometry() lays the view out again only when one of its inputs changed or geomDirty_ is set.
 * Keys become navigation, selection and clipboard calls, and every user write goes through gate_,
 * which is built with the same lock test (cellLocked) that the navigator uses. The constructor
 * hooks the listener and text measurer into the workbook and registers a numeric handle, and the
 * destructor undoes all three.
 */
#include "grid/widget/TGridControl.h"
#include "grid/widget/grid_accessible.h"
#include "grid/widget/type_editors.h"

#include "grid/core/cell_format.h"
#include "grid/widget/grid_painter.h"
#include "grid/widget/grid_units.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace grid::widget {

namespace {

// Maps each handle number to its live control so fromWindowHandle can find a control from the
// value that member WindowHandle reports; the constructor adds the entry and the destructor erases
// it, so a handle never resolves to a destroyed control.
std::map<int64_t, TGridControl *> &handleRegistry()
{
    static std::map<int64_t, TGridControl *> reg;
    return reg;
}
int64_t nextHandle()
{
    // Counts up by 4 from 0x1000, so the first control gets 0x1004 and the second 0x1008; a number
    // is not handed out twice during a run.
    static int64_t next = 0x1000;
    return next += 4;
}

} // namespace

// ---------------------------------------------------------------------------
// listening to the workbook

class TGridControl::Listener : public ChangeListener {
public:
    // Holds a reference to its control, which owns it and removes it from the workbook in its
    // destructor.
    explicit Listener(TGridControl &g) : g_(g) {}
    void cellsChanged(int sheet, const Rect &area) override
    {
        // Only the shown sheet is repainted; another sheet is laid out and drawn fresh when it
        // becomes active.
        if (sheet == g_.sheetIndex()) {
            g_.viewport()->update();
            accessibleCellsChanged(g_, area);
        }
    }
    void structureChanged(int sheet) override
    {
        if (sheet == g_.sheetIndex()) {
            // geomDirty_ forces gridGeometry() to lay out again even if none of the other inputs
            // it compares looks changed.
            g_.geomDirty_ = true;
            g_.relayout();
            accessibleLayoutChanged(g_);
        }
    }
    void sheetsChanged() override
    {
        g_.geomDirty_ = true;
        // The look cache is emptied because cached looks are keyed by sheet index, which may now
        // name another sheet.
        g_.looks_.clear();
        // An open editor is cancelled only when its sheet no longer exists; an edit on a surviving
        // sheet stays open.
        if (g_.editor_ && !g_.workbook().validSheet(g_.editSheet_))
            g_.cancelEditing();
        g_.updateTabs();
        g_.relayout();
        accessibleLayoutChanged(g_);
        emit g_.selectionChanged();
    }
    void settingsChanged() override
    {
        g_.geomDirty_ = true;
        g_.looks_.clear();
        g_.updateScrollBarPolicy();
        g_.updateTabs();
        g_.relayout();
    }
    void activeSheetChanged(int sheet) override
    {
        // The edit is committed first; if the editor is still there afterwards (the commit did not
        // close it), it is cancelled so no editor stays on the old sheet.
        if (g_.editor_)
            g_.commitEditing();
        if (g_.editor_)
            g_.cancelEditing();
        const int old = g_.lastSheet_;
        g_.lastSheet_ = sheet;
        g_.geomDirty_ = true;
        // The scroll position is reset before relayout so the new sheet starts at its top-left,
        // then ensureVisible brings its active cell into view.
        g_.leftCol_ = g_.topRow_ = 0;
        g_.updateTabs();
        g_.relayout();
        g_.ensureVisible(g_.sheet().activeCol(), g_.sheet().activeRow());
        accessibleLayoutChanged(g_);
        accessibleActiveCellMoved(g_);
        // Sheet numbers are reported 1-based: a switch from index 0 to index 2 emits (1, 3).
        emit g_.OnSheetChanged(old + 1, sheet + 1);
        emit g_.selectionChanged();
    }
    void activeCellChanged(int sheet, int col, int row) override
    {
        if (sheet == g_.sheetIndex()) {
            g_.ensureVisible(col, row);
            g_.viewport()->update();
            accessibleActiveCellMoved(g_);
        }
    }
    void selectionChanged(int sheet) override
    {
        if (sheet == g_.sheetIndex()) {
            g_.viewport()->update();
            accessibleSelectionChanged(g_);
            emit g_.selectionChanged();
        }
    }
    void redrawChanged(bool enabled) override
    {
        // The snapshot is rendered once here and paintEvent shows it for as long as redraw stays
        // off.
        if (!enabled) {
            // Keep showing what is on screen now until painting resumes.
            g_.frozen_ = QPixmap(g_.viewport()->size());
            g_.frozen_.fill(Qt::white);
            QPainter p(&g_.frozen_);
            g_.renderViewport(p, g_.frozen_.rect());
        } else {
            // Dropping the snapshot and relayouting repaints, because relayout updates the
            // viewport once redraw is on again.
            g_.frozen_ = QPixmap();
            g_.geomDirty_ = true;
            g_.relayout();
        }
    }

private:
    TGridControl &g_;
};

// ---------------------------------------------------------------------------
// construction

TGridControl::TGridControl(QWidget *parent)
    : QAbstractScrollArea(parent), engine_(std::make_unique<GridControl>()),
      listener_(std::make_unique<Listener>(*this)),
      gate_(engine_->workbook(), [this](int c, int r) { return cellLocked(c, r); })
{
    installGridAccessibility();
    // The workbook keeps pointers to the listener and to measurer_; the destructor removes both
    // before these members die.
    workbook().addListener(listener_.get());
    workbook().setTextMeasurer(&measurer_);
    // Remembered so the first activeSheetChanged can report which sheet was active before.
    lastSheet_ = workbook().activeSheet();
    handle_ = nextHandle();
    handleRegistry()[handle_] = this;

    installTypeEditors(*this);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    // Qt does not clear the viewport before painting, so every paint path must cover the whole
    // dirty rectangle (both renderViewport and the frozen snapshot path fill it).
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFrameShape(QFrame::StyledPanel);

    tabs_ = new QTabBar(this);
    tabs_->setAccessibleName(QStringLiteral("Листы"));
    tabs_->setShape(QTabBar::RoundedSouth);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    tabs_->setDocumentMode(true);
    // The tabs share the strip of the horizontal scroll bar: keep them as low.
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 0px 10px; margin: 0px; }"));
    // At least 18 pixels high, or the scroll bar's own hint if that is taller.
    tabs_->setFixedHeight(std::max(horizontalScrollBar()->sizeHint().height(), 18));
    addScrollBarWidget(tabs_, Qt::AlignLeft);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        // updateTabs removes and adds tabs, which fires currentChanged; updatingTabs_ keeps those
        // signals from switching sheets, and index -1 arrives when the last tab is removed.
        if (updatingTabs_ || index < 0)
            return;
        // The tab keeps its sheet index as data because hidden sheets have no tab, so tab index
        // and sheet index can differ.
        int s = tabs_->tabData(index).toInt();
        if (workbook().validSheet(s))
            workbook().setActiveSheet(s);
    });

    installHandlers();
    // updateTabs calls updateScrollBarPolicy again once it knows whether the tabs show, since that
    // decides the horizontal bar.
    updateScrollBarPolicy();
    updateTabs();
    relayout();
}

TGridControl::~TGridControl()
{
    // The handle is unregistered first, then the editors are destroyed while the workbook is still
    // hooked up, and only then are the listener and measurer taken out.
    handleRegistry().erase(handle_);
    editor_.reset();
    retiredEditors_.clear();
    workbook().removeListener(listener_.get());
    workbook().setTextMeasurer(nullptr);
}

TGridControl *TGridControl::fromWindowHandle(int64_t handle)
{
    // An unknown handle, or one of a destroyed control, gives nullptr.
    auto it = handleRegistry().find(handle);
    return it == handleRegistry().end() ? nullptr : it->second;
}

void TGridControl::installHandlers()
{
    GridControl &g = *engine_;
    // Any access other than a read, such as an attempt to set the handle, throws.
    g.setHandler(member::WindowHandle, [this](GridControl &, DispatchCall::Kind kind, std::span<Variant>) {
        if (kind != DispatchCall::Kind::Get)
            throw DispatchError(memberLabel(member::WindowHandle) + ": read only");
        return Variant(int64_t(handle_));
    });
    g.setHandler(member::HitTest, [this](GridControl &, DispatchCall::Kind, std::span<Variant> a) {
        // Arguments: a[2] and a[3] are x and y in twips in; a[0] and a[1] receive the column and
        // row as hitTest reports them. Fewer than four arguments throws.
        if (a.size() < 4)
            throw DispatchError(memberLabel(member::HitTest) + ": four arguments expected");
        int col = 0, row = 0;
        bool ok = hitTest(int(a[2].toInt()), int(a[3].toInt()), col, row);
        a[0] = Variant(col);
        a[1] = Variant(row);
        return Variant(ok);
    });
    // a[0] and a[1] are the 1-based column and row in; a[2] to a[5] receive left, top, width and
    // height in twips.
    g.setHandler(member::CellPosition, [this](GridControl &, DispatchCall::Kind, std::span<Variant> a) {
        if (a.size() < 6)
            throw DispatchError(memberLabel(member::CellPosition) + ": six arguments expected");
        int l = 0, t = 0, w = 0, h = 0;
        bool ok = cellPosition(int(a[0].toInt()), int(a[1].toInt()), l, t, w, h);
        a[2] = Variant(l);
        a[3] = Variant(t);
        a[4] = Variant(w);
        a[5] = Variant(h);
        return Variant(ok);
    });
    g.setHandler(member::Copy, [this](GridControl &, DispatchCall::Kind, std::span<Variant>) {
        return Variant(copySelection());
    });
    g.setHandler(member::Cut, [this](GridControl &, DispatchCall::Kind, std::span<Variant>) {
        return Variant(cutSelection());
    });
    g.setHandler(member::Paste, [this](GridControl &, DispatchCall::Kind, std::span<Variant>) {
        return Variant(pasteAtSelection());
    });
}

// ---------------------------------------------------------------------------
// layout and scrolling

ViewMetrics TGridControl::metrics() const
{
    ViewMetrics m;
    m.dpiX = logicalDpiX();
    m.dpiY = logicalDpiY();
    // Digit width of the font the workbook gives for (-1, -1) of the shown sheet; with the
    // resolution it is one of the inputs whose change makes gridGeometry() lay out again.
    m.digitWidthPt = measurer_.digitWidth(workbook().font(sheetIndex(), -1, -1));
    return m;
}

const GridGeometry &TGridControl::gridGeometry()
{
    // Laid out again only when something it depends on changed: the sheet
    // (every change of a sheet counts up its change counter), the
    // resolution or default font, the viewport's size or the scroll position.
    const Sheet &sh = sheet();
    const ViewMetrics m = metrics();
    const QSize size = viewport()->size();
    if (geomDirty_ || geom_.sheet() != &sh || geomCounter_ != sh.changeCounter() || geom_.metrics() != m ||
        geom_.viewport() != size || geom_.leftCol() != leftCol_ || geom_.topRow() != topRow_) {
        geom_.layout(sh, m, size, leftCol_, topRow_);
        geomCounter_ = sh.changeCounter();
        geomDirty_ = false;
    }
    // The position the layout settled on is taken back, so leftCol_ and topRow_ always match what
    // is drawn and what the scroll bars show.
    leftCol_ = geom_.leftCol();
    topRow_ = geom_.topRow();
    return geom_;
}

void TGridControl::relayout()
{
    updateScrollBars();
    placeEditor();
    // With redraw off nothing is repainted and the frozen snapshot stays on screen.
    if (workbook().redraw())
        viewport()->update();
}

void TGridControl::updateScrollBars()
{
    // Scroll bar values count columns and rows, not pixels: each value is the first scrollable
    // column or row.
    const GridGeometry &g = gridGeometry();
    const Sheet &sh = sheet();
    // At least the frozen count, so a sheet with no scrollable columns gets an empty range instead
    // of an inverted one.
    const int lastC = std::max(g.frozenColCount(), sh.colCount() - 1);
    const int lastR = std::max(g.frozenRowCount(), sh.rowCount() - 1);
    QScrollBar *h = horizontalScrollBar(), *v = verticalScrollBar();
    // Blocked so setRange and setValue do not reach scrollContentsBy and overwrite leftCol_ and
    // topRow_ mid-update.
    const QSignalBlocker bh(h), bv(v);
    // The range runs from the first unfrozen column to the left column from which the last column
    // ends at the right edge: with 3 frozen columns and leftColEndingAt(99) = 90 on a 100-column
    // sheet, the range is 3 to 90.
    h->setRange(g.frozenColCount(), std::max(g.frozenColCount(), g.leftColEndingAt(lastC)));
    v->setRange(g.frozenRowCount(), std::max(g.frozenRowCount(), g.topRowEndingAt(lastR)));
    // One page is the laid-out sections minus the frozen ones minus one (the last, possibly cut,
    // section): 25 row sections with 2 frozen give a step of 22.
    h->setPageStep(std::max(1, int(g.cols().size()) - g.frozenColSections() - 1));
    v->setPageStep(std::max(1, int(g.rows().size()) - g.frozenRowSections() - 1));
    h->setSingleStep(1);
    v->setSingleStep(1);
    h->setValue(leftCol_);
    v->setValue(topRow_);
    // Without tracking the grid only scrolls when the thumb is released.
    const bool track = workbook().setting(member::ScrollBarTrack).toInt() != 0;
    h->setTracking(track);
    v->setTracking(track);
}

void TGridControl::updateScrollBarPolicy()
{
    // Bit 1 asks for the horizontal bar and bit 2 for the vertical one, so 3 shows both and 2 only
    // the vertical.
    const int bars = int(workbook().setting(member::ScrollBars).toInt());
    const bool asNeeded = workbook().setting(member::ScrollBarsAsNeeded).toBool();
    const Qt::ScrollBarPolicy on = asNeeded ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    // The sheet tabs live beside the horizontal bar: it stays when they show.
    const bool tabsShown = tabs_ && !tabs_->isHidden();
    // With bit 1 clear the horizontal bar is still always on while tabs show, because the tabs sit
    // in its strip; tabs_ is checked since it may not exist yet.
    setHorizontalScrollBarPolicy((bars & 1) ? on : tabsShown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy((bars & 2) ? on : Qt::ScrollBarAlwaysOff);
}

// Walks from the shown sheet in steps of `step` to the first visible sheet, or -1 if there is
// none: with sheets 0 to 4, sheet 1 shown and sheet 2 hidden, step +1 gives 3.
int TGridControl::shownSheetBeside(int step) const
{
    const Workbook &wb = workbook();
    for (int s = sheetIndex() + step; wb.validSheet(s); s += step)
        if (wb.sheet(s).setting(member::SheetVisible).toBool())
            return s;
    return -1;
}

void TGridControl::updateTabs()
{
    const Workbook &wb = workbook();
    updatingTabs_ = true;
    // Tabs are rebuilt from scratch so hidden sheets, renames and order changes all come out
    // right.
    while (tabs_->count() > 0)
        tabs_->removeTab(0);
    int current = -1, shown = 0;
    for (int s = 0; s < wb.sheetCount(); ++s) {
        if (!wb.sheet(s).setting(member::SheetVisible).toBool())
            continue;
        int i = tabs_->addTab(QString::fromStdString(wb.sheet(s).name()));
        tabs_->setTabData(i, s);
        if (s == wb.activeSheet())
            current = i;
        ++shown;
    }
    if (current >= 0)
        tabs_->setCurrentIndex(current);
    Variant f = wb.setting(member::TabFont);
    // The tab font is only changed when the setting holds a font; any other value leaves the
    // current one.
    if (f.type() == Variant::Type::Font)
        tabs_->setFont(toQFont(f.toFont()));
    const int mode = int(wb.setting(member::SheetTabs).toInt());
    // Mode 1 always shows the tabs, mode 0 only with more than one visible sheet, and any other
    // mode hides them.
    tabs_->setVisible(mode == 1 || (mode == 0 && shown > 1));
    updatingTabs_ = false;
    updateScrollBarPolicy();
}

// The pixel deltas are ignored: the new position is read straight from the bars, whose values are
// column and row numbers.
void TGridControl::scrollContentsBy(int, int)
{
    hideTextTip();
    leftCol_ = horizontalScrollBar()->value();
    topRow_ = verticalScrollBar()->value();
    placeEditor();
    viewport()->update();
}

void TGridControl::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    // Scroll ranges depend on the viewport size, so they are recomputed after the base class has
    // resized it.
    updateScrollBars();
    placeEditor();
}

void TGridControl::showEvent(QShowEvent *e)
{
    QAbstractScrollArea::showEvent(e);
    // This is where the view catches up on the scrolling that ensureVisible skipped while the grid
    // was hidden.
    ensureVisible(sheet().activeCol(), sheet().activeRow());
}

void TGridControl::ensureVisible(int col, int row)
{
    // Before the grid is shown its viewport has no real size yet: scrolling
    // then would push cells out of a view that has room for them. The active
    // cell is brought into view when the grid is shown.
    if (!isVisible())
        return;
    const GridGeometry &g = gridGeometry();
    int left = leftCol_, top = topRow_;
    // Frozen columns and rows are always on screen, so they never move the scroll position.
    if (col >= g.frozenColCount()) {
        if (col < left)
            left = col;
        else {
            // A column not laid out (idx < 0) or one whose right edge passes the viewport is
            // brought in at the right edge, the left column becoming the one from which it ends
            // there; a column left of the view becomes the leftmost.
            int idx = g.visibleColIndex(col);
            if (idx < 0 || g.cols()[size_t(idx)].end() > viewport()->width())
                left = g.leftColEndingAt(col);
        }
    }
    if (row >= g.frozenRowCount()) {
        if (row < top)
            top = row;
        else {
            int idx = g.visibleRowIndex(row);
            if (idx < 0 || g.rows()[size_t(idx)].end() > viewport()->height())
                top = g.topRowEndingAt(row);
        }
    }
    // Scroll bars, editor and repaint are only touched when the position actually changed.
    if (left != leftCol_ || top != topRow_) {
        leftCol_ = left;
        topRow_ = top;
        updateScrollBars();
        placeEditor();
        viewport()->update();
    }
}

// ---------------------------------------------------------------------------
// painting

void TGridControl::renderViewport(QPainter &p, const QRect &dirty)
{
    const GridGeometry &g = gridGeometry();
    PaintOptions opt;
    // The grid also counts as focused while its editor widget holds the focus.
    opt.focused = hasFocus() || (editor_ && editor_->widget()->hasFocus());
    // The edited cell is only passed on when the editor belongs to the shown sheet.
    if (editor_ && editSheet_ == sheetIndex()) {
        opt.editCol = editCol_;
        opt.editRow = editRow_;
    }
    opt.pressedCol = pressedCol_;
    opt.pressedRow = pressedRow_;
    opt.ownerDraw = printOwnerDraw();
    looks_.trim();
    paintGrid(p, workbook(), sheetIndex(), g, looks_, dirty, opt);
}

// Each call returns a new handler; it holds a QPointer, so a handler kept by a preview or printout
// does nothing once the control is gone.
print::OwnerDraw TGridControl::printOwnerDraw()
{
    // One handler for the screen, the preview and paper: the handler draws
    // in the device's own pixels and is told the cell in twips of the
    // device's resolution.
    return [self = QPointer<TGridControl>(this)](int c, int r, QPainter &dc, const QRect &cell, int kind) {
        if (!self)
            return;
        // The cell is mapped through the painter's transform into device pixels and the transform
        // reset, so the handler draws in the device's own pixels; save and restore give the caller
        // its transform back.
        const QRect device = dc.transform().mapRect(cell);
        const double dx = dc.device() ? dc.device()->logicalDpiX() : 96;
        const double dy = dc.device() ? dc.device()->logicalDpiY() : 96;
        dc.save();
        dc.resetTransform();
        // Columns and rows are reported 1-based and the right and bottom edges as exclusive: at 96
        // dpi a cell over pixels 96 to 191 reports left 1440 and right 2880 twips. A painter
        // without a device is treated as 96 dpi.
        emit self->OnDrawItem(c + 1, r + 1, &dc, units::pixelsToTwips(device.left(), dx),
                              units::pixelsToTwips(device.top(), dy), units::pixelsToTwips(device.right() + 1, dx),
                              units::pixelsToTwips(device.bottom() + 1, dy), kind);
        dc.restore();
    };
}

void TGridControl::paintEvent(QPaintEvent *e)
{
    QPainter p(viewport());
    // While redraw is off and a snapshot exists, only the snapshot is shown; marks and the move
    // marker are not drawn over it.
    if (!workbook().redraw() && !frozen_.isNull()) {
        p.fillRect(e->rect(), Qt::white);
        p.drawPixmap(0, 0, frozen_);
        return;
    }
    renderViewport(p, e->rect());
    // Cell marks and the move marker are drawn after the grid so they lie on top of it.
    paintCellMarks(p);
    paintMoveMarker(p);
}

// ---------------------------------------------------------------------------
// state helpers

bool TGridControl::protectedBook() const
{
    return workbook().setting(member::Protect).toBool();
}

int TGridControl::operationMode() const
{
    return int(sheet().setting(member::OperationMode).toInt());
}

bool TGridControl::cellLocked(int col, int row) const
{
    // The look cache fills lazily, so even this const query has to write to it.
    auto &looks = const_cast<LookCache &>(looks_);
    return looks.look(workbook(), sheetIndex(), col, row).locked;
}

Navigator TGridControl::navigator() const
{
    return Navigator(workbook(), sheetIndex(), [this](int c, int r) { return cellLocked(c, r); });
}

Rect TGridControl::normalized(Rect b) const
{
    // Whole-column and whole-row blocks keep their markers; only real ranges are swapped so that
    // col1 <= col2 and row1 <= row2.
    if (!b.allColumns() && b.col1 > b.col2)
        std::swap(b.col1, b.col2);
    if (!b.allRows() && b.row1 > b.row2)
        std::swap(b.row1, b.row2);
    return b;
}

Rect TGridControl::selectionBlock() const
{
    const auto &sel = sheet().selection();
    // An empty selection stands for the active cell; otherwise the last block, the one added last,
    // is taken.
    if (sel.empty())
        return Rect::cell(sheet().activeCol(), sheet().activeRow());
    return sel.back();
}

Rect TGridControl::activeBlock() const
{
    Rect b = Rect::cell(sheet().activeCol(), sheet().activeRow());
    // When the active cell lies in a merged area the whole area is returned.
    if (auto m = sheet().merges().find(b.col1, b.row1))
        b = *m;
    return b;
}

// ---------------------------------------------------------------------------
// user writes through the gate

bool TGridControl::userCanWrite(int col, int row) const
{
    return gate_.canWrite(col, row);
}

bool TGridControl::userCanWriteBlock(const Rect &block) const
{
    return gate_.canWriteBlock(block);
}

bool TGridControl::userWriteText(int col, int row, const QString &input, QString *error)
{
    // The write is wrapped in one undo step; the error text is only filled in when the gate
    // refuses it.
    Workbook::UndoStep step(workbook());
    std::string err;
    if (gate_.writeText(col, row, input.toStdString(), &err))
        return true;
    if (error)
        *error = QString::fromStdString(err);
    return false;
}

int TGridControl::userClear(const Rect &block)
{
    Workbook &wb = workbook();
    Workbook::UndoStep step(wb);
    const int s = sheetIndex();
    std::vector<std::pair<int, int>> cells;
    // Cells holding a value or extras are gathered first and cleared after the walk, so the walk
    // never sees the sheet change under it.
    sheet().forEachCell(normalized(block), [&](int c, int r, const Cell &cell) {
        if (cell.kind() != ValueKind::Empty || cell.hasExtras())
            cells.emplace_back(c, r);
    });
    int cleared = 0;
    for (auto [c, r] : cells) {
        // Cells the gate refuses are skipped silently; the return value counts only the cells it
        // let through.
        if (!gate_.canWrite(c, r))
            continue;
        if (!wb.formula(s, c, r).empty())
            wb.setFormula(s, Rect::cell(c, r), "");
        if (!wb.value(s, c, r).isEmpty())
            wb.setValue(s, c, r, CellValue{});
        ++cleared;
    }
    return cleared;
}

bool TGridControl::userMoveBlock(const Rect &block, int destCol, int destRow)
{
    Rect b;
    // The gate may hand back an adjusted block in `b`, and that block, not the one asked for, is
    // moved.
    if (!gate_.canMoveBlock(normalized(block), destCol, destRow, &b))
        return false;
    Workbook::UndoStep step(workbook());
    return workbook().moveBlock(sheetIndex(), b, destCol, destRow);
}

bool TGridControl::userMoveColumns(int from, int count, int to)
{
    return userMoveSpan(true, from, count, to);
}

bool TGridControl::userMoveRows(int from, int count, int to)
{
    return userMoveSpan(false, from, count, to);
}

bool TGridControl::userMoveSpan(bool columns, int from, int count, int to)
{
    if (!gate_.canMoveSpan(columns, from, count, to))
        return false;
    // A move onto itself counts as success and records no undo step.
    if (from == to)
        return true;
    Workbook &wb = workbook();
    Workbook::UndoStep step(wb);
    const bool ok = columns ? wb.moveColumns(sheetIndex(), from, count, to) : wb.moveRows(sheetIndex(), from, count, to);
    if (ok) {
        // The moved span is selected at its new place: moving columns 2 to 4 (from 2, count 3) to
        // 7 selects columns 7 to 9 with the active cell in column 7 and its row unchanged.
        const Rect moved = columns ? Rect::columns(to, to + count - 1) : Rect::rows(to, to + count - 1);
        selectBlock(moved, columns ? to : sheet().activeCol(), columns ? sheet().activeRow() : to);
    }
    return ok;
}

// ---------------------------------------------------------------------------
// navigation

void TGridControl::selectBlock(const Rect &b, int activeCol, int activeRow, bool add)
{
    Rect blk = normalized(b);
    // In list modes the block always spans whole rows; a block that already covered all rows
    // shrinks to the active row.
    if (listMode()) {
        // List modes select whole rows.
        blk.col1 = blk.col2 = -1;
        if (blk.allRows())
            blk.row1 = blk.row2 = activeRow;
    }
    std::vector<Rect> sel;
    // With `add` the new block is appended to the existing ones; otherwise it replaces them.
    if (add)
        sel = sheet().selection();
    sel.push_back(blk);
    workbook().setSelection(sheetIndex(), std::move(sel), activeCol, activeRow);
}

void TGridControl::setActiveCell(int col, int row, bool extend)
{
    const Navigator nav = navigator();
    // Targets beyond the navigator's last column or row are clamped, so a page move past the end
    // stops on the last one.
    col = std::clamp(col, 0, nav.navLastCol());
    row = std::clamp(row, 0, nav.navLastRow());
    // Extending (except in operation mode 3) keeps the active cell where it is and moves only the
    // anchor, the free end of the block.
    if (extend && operationMode() != 3) {
        const int ac = sheet().activeCol(), ar = sheet().activeRow();
        // A block that touches a merged area takes all of it.
        const Rect b = nav.coverMerges(normalized(Rect{ac, ar, col, row}));
        anchorCol_ = col;
        anchorRow_ = row;
        selectBlock(b, ac, ar);
        ensureVisible(col, row);
        return;
    }
    // A plain move into a merged area lands on its top-left cell and selects the whole area.
    if (auto m = sheet().merges().find(col, row)) {
        col = m->col1;
        row = m->row1;
    }
    anchorCol_ = col;
    anchorRow_ = row;
    Rect b = Rect::cell(col, row);
    if (auto m = sheet().merges().find(col, row))
        b = *m;
    selectBlock(b, col, row);
    ensureVisible(col, row);
}

void TGridControl::moveBy(int dc, int dr, bool extend)
{
    // When extending, movement starts from the anchor, so repeated Shift+arrows grow the block
    // away from the fixed active cell.
    const int c = extend ? anchorCol_ : sheet().activeCol();
    const int r = extend ? anchorRow_ : sheet().activeRow();
    const CellPos p = navigator().moveBy(c, r, dc, dr, !extend);
    setActiveCell(p.col, p.row, extend);
}

void TGridControl::moveToEdge(int dc, int dr, bool extend)
{
    const int c = extend ? anchorCol_ : sheet().activeCol();
    const int r = extend ? anchorRow_ : sheet().activeRow();
    const CellPos p = navigator().moveToEdge(c, r, dc, dr);
    setActiveCell(p.col, p.row, extend);
}

QPoint TGridControl::nextCell(int col, int row, bool forward) const
{
    const CellPos p = navigator().nextCell(col, row, forward);
    return QPoint(p.col, p.row);
}

QPoint TGridControl::nextUnlockedCell(int col, int row, bool forward) const
{
    const CellPos p = navigator().nextUnlockedCell(col, row, forward);
    return QPoint(p.col, p.row);
}

void TGridControl::tabMove(bool forward)
{
    QPoint p = nextCell(sheet().activeCol(), sheet().activeRow(), forward);
    setActiveCell(p.x(), p.y());
}

void TGridControl::enterMove(Qt::KeyboardModifiers mods)
{
    const int action = int(workbook().setting(member::EnterAction).toInt());
    const bool back = mods & Qt::ShiftModifier;
    // When afterEnter gives no cell the active cell stays where it is.
    if (auto p = navigator().afterEnter(action, back, sheet().activeCol(), sheet().activeRow()))
        setActiveCell(p->col, p->row);
}

// ---------------------------------------------------------------------------
// keyboard

bool TGridControl::focusNextPrevChild(bool)
{
    // Tab moves between cells, never out of the grid.
    return false;
}

void TGridControl::keyPressEvent(QKeyEvent *e)
{
    hideTextTip();
    // While the editor is visible, keys that reach the grid are forwarded to it instead.
    if (editor_ && editor_->widget()->isVisible()) {
        // Keys that reach the grid while a cell is edited belong to the editor.
        QApplication::sendEvent(editor_->widget(), e);
        return;
    }
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const GridGeometry &g = gridGeometry();
    // The same page size as the vertical scroll bar's page step.
    const int pageRows = std::max(1, int(g.rows().size()) - g.frozenRowSections() - 1);
    // Clipboard shortcuts and Select All are checked before the key switch and the typing check,
    // so Ctrl+C and the like never start an edit.
    if (e->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (e->matches(QKeySequence::Cut)) {
        cutSelection();
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        pasteAtSelection();
        return;
    }
    if (e->matches(QKeySequence::SelectAll)) {
        selectBlock(Rect::wholeSheet(), sheet().activeCol(), sheet().activeRow());
        return;
    }
    switch (e->key()) {
    case Qt::Key_Left:
        ctrl ? moveToEdge(-1, 0, shift) : moveBy(-1, 0, shift);
        return;
    case Qt::Key_Right:
        ctrl ? moveToEdge(1, 0, shift) : moveBy(1, 0, shift);
        return;
    case Qt::Key_Up:
        ctrl ? moveToEdge(0, -1, shift) : moveBy(0, -1, shift);
        return;
    case Qt::Key_Down:
        ctrl ? moveToEdge(0, 1, shift) : moveBy(0, 1, shift);
        return;
    case Qt::Key_PageUp:
        if (ctrl) {
            // Ctrl+PageUp and Ctrl+PageDown switch to the nearest visible sheet, skipping hidden
            // ones, and do nothing at the ends.
            if (const int to = shownSheetBeside(-1); to >= 0)
                workbook().setActiveSheet(to);
        } else {
            moveBy(0, -pageRows, shift);
        }
        return;
    case Qt::Key_PageDown:
        if (ctrl) {
            if (const int to = shownSheetBeside(1); to >= 0)
                workbook().setActiveSheet(to);
        } else {
            moveBy(0, pageRows, shift);
        }
        return;
    case Qt::Key_Home: {
        const Navigator nav = navigator();
        if (ctrl)
            setActiveCell(nav.visibleNeighbourCol(-1, 1), nav.visibleNeighbourRow(-1, 1), shift);
        else
            setActiveCell(nav.visibleNeighbourCol(-1, 1), shift ? anchorRow_ : sheet().activeRow(), shift);
        return;
    }
    case Qt::Key_End: {
        // Ctrl+End goes to the last used cell; plain End to the end of the row, the anchor's row
        // when extending.
        const CellPos p = ctrl ? navigator().lastUsedCell() : navigator().rowEnd(shift ? anchorRow_ : sheet().activeRow());
        setActiveCell(p.col, p.row, shift);
        return;
    }
    case Qt::Key_Tab:
        tabMove(!shift);
        return;
    case Qt::Key_Backtab:
        tabMove(false);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        enterMove(e->modifiers());
        return;
    case Qt::Key_F2:
        startEditing();
        return;
    case Qt::Key_Menu:
        keyboardContextMenu();
        return;
    case Qt::Key_F10:
        if (shift && !ctrl) {
            keyboardContextMenu();
            return;
        }
        break;
    case Qt::Key_Space:
        // Space toggles a check box and presses a button cell; Ctrl+Space
        // selects the whole columns of the selection, Shift+Space its rows.
        if (ctrl != shift && !(e->modifiers() & Qt::AltModifier)) {
            const Rect b = normalized(selectionBlock());
            if (ctrl)
                selectBlock(b.allColumns() ? Rect::wholeSheet() : Rect::columns(b.col1, b.col2), sheet().activeCol(),
                            sheet().activeRow());
            else
                selectBlock(b.allRows() ? Rect::wholeSheet() : Rect::rows(b.row1, b.row2), sheet().activeCol(),
                            sheet().activeRow());
            return;
        }
        if (!shift && !ctrl && activateTypedCell(*this, sheet().activeCol(), sheet().activeRow(), nullptr))
            return;
        break;
    case Qt::Key_Delete:
        // A refusal on the active cell is announced for accessibility, yet every block is still
        // cleared, userClear skipping locked cells one by one.
        if (!shift) {
            if (!userCanWrite(sheet().activeCol(), sheet().activeRow()))
                accessibleWriteRefused(*this);
            Workbook::UndoStep step(workbook());
            // The selection is copied first so the loop walks a fixed list even if clearing
            // changes the sheet's selection; all blocks share one undo step.
            for (const Rect &b : std::vector<Rect>(sheet().selection()))
                userClear(b);
        } else
            cutSelection();
        return;
    case Qt::Key_Insert:
        if (ctrl)
            copySelection();
        else if (shift)
            pasteAtSelection();
        return;
    default: break;
    }
    const QString text = e->text();
    // Printable text without Ctrl or Alt starts an edit only when AutoEdit is set, and is consumed
    // either way.
    if (!ctrl && !(e->modifiers() & Qt::AltModifier) && !text.isEmpty() && text.at(0).isPrint()) {
        if (workbook().setting(member::AutoEdit).toBool())
            startEditing(text, workbook().setting(member::EditReplace).toBool());
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

// Example: with columns C to D wholly selected and C5 active, the event reports column 3 and row
// 0.
void TGridControl::keyboardContextMenu()
{
    // What a right click would report, at the active cell: whole columns
    // selected stand for their header (row 0), whole rows for theirs
    // (column 0), so the owner offers the same menu as for the mouse.
    const int ac = sheet().activeCol(), ar = sheet().activeRow();
    ensureVisible(ac, ar);
    const Rect b = selectionBlock();
    const GridGeometry &g = gridGeometry();
    QPoint at = g.areaRect(activeBlock()).center();
    // The point is clamped into the cell area of the viewport, so an active cell scrolled partly
    // out of view still gets a point on screen.
    at.setX(std::clamp(at.x(), g.cellsLeft(), std::max(g.cellsLeft(), viewport()->width() - 1)));
    at.setY(std::clamp(at.y(), g.cellsTop(), std::max(g.cellsTop(), viewport()->height() - 1)));
    const int col = b.allColumns() && !b.allRows() ? 0 : ac + 1;
    const int row = b.allRows() && !b.allColumns() ? 0 : ar + 1;
    emit OnRightClick(0, col, row, at.x(), at.y());
}

// ---------------------------------------------------------------------------
// geometry in twips

int TGridControl::pxToTwipsX(int px) const
{
    return units::pixelsToTwips(px, logicalDpiX());
}

int TGridControl::pxToTwipsY(int px) const
{
    return units::pixelsToTwips(px, logicalDpiY());
}

bool TGridControl::hitTest(int xTwips, int yTwips, int &col, int &row)
{
    const GridGeometry &g = gridGeometry();
    // Twips are converted to viewport pixels at the widget's resolution; colAt and rowAt then give
    // the 0-based position.
    const int x = units::twipsToPixels(xTwips, logicalDpiX());
    const int y = units::twipsToPixels(yTwips, logicalDpiY());
    const int c = g.colAt(x), r = g.rowAt(y);
    // A header (-1) becomes 0, other negative results become -1, cells become 1-based; true only
    // when both hit a cell.
    col = c >= 0 ? c + 1 : c == -1 ? 0 : -1;
    row = r >= 0 ? r + 1 : r == -1 ? 0 : -1;
    return c >= 0 && r >= 0;
}

bool TGridControl::cellPosition(int col, int row, int &left, int &top, int &width, int &height)
{
    const GridGeometry &g = gridGeometry();
    left = top = width = height = 0;
    // Positions are 1-based; out of range, all four results stay 0 and false is returned.
    if (col < 1 || row < 1 || col > sheet().colCount() || row > sheet().rowCount())
        return false;
    QRect r = g.cellRect(col - 1, row - 1);
    left = pxToTwipsX(r.left());
    top = pxToTwipsY(r.top());
    width = pxToTwipsX(r.width());
    height = pxToTwipsY(r.height());
    return true;
}

// ---------------------------------------------------------------------------
// tips, focus

void TGridControl::showTip(const QPoint &pos, const QPoint &global)
{
    const GridGeometry &g = gridGeometry();
    const int c = g.colAt(pos.x()), r = g.rowAt(pos.y());
    if (c < 0 || r < 0) {
        QToolTip::hideText();
        return;
    }
    // A cell's note takes precedence over the text tip and is shown as a normal tool tip over the
    // cell.
    if (const CellExtras *ex = sheet().extras(c, r); ex && !ex->note.empty()) {
        hideTextTip();
        QToolTip::showText(global, QString::fromStdString(ex->note), viewport(), g.cellRect(c, r));
        return;
    }
    QToolTip::hideText();
    // Text tips (277): 0 none; 1 and 3 beside the pointer, 2 and 4 over the
    // cell; 3 and 4 only while the grid has the focus.
    const int mode = int(workbook().setting(member::TextTips).toInt());
    // Any mode outside 1 to 4 counts as none.
    if (mode <= 0 || mode > 4 || ((mode == 3 || mode == 4) && !hasFocus())) {
        hideTextTip();
        return;
    }
    // The full text of a cell whose text is cut.
    const Workbook &wb = workbook();
    const QString text = QString::fromStdString(wb.displayText(sheetIndex(), c, r));
    const CellLook &l = looks_.look(wb, sheetIndex(), c, r);
    Rect area = Rect::cell(c, r);
    if (auto m = sheet().merges().find(c, r))
        area = *m;
    const QRect cell = g.areaRect(area);
    // A tip only shows when the text is wider than the cell less 6 pixels: in an 80-pixel cell, 76
    // pixels of text gets a tip and 74 does not.
    if (text.isEmpty() || l.font->fm->horizontalAdvance(text) <= cell.width() - 6) {
        hideTextTip();
        return;
    }
    if (!tip_) {
        tip_ = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
        tip_->setMargin(2);
        tip_->setFrameShape(QFrame::Box);
        tip_->setAutoFillBackground(true);
    }
    // The appearance set through 302; unset parts as 301 reports them.
    auto setting = [&](MemberId id, Variant fallback) {
        Variant v = wb.setting(id);
        return v.isNull() ? fallback : v;
    };
    QFont f(QString::fromStdString(setting(key::TextTipFontName, Variant("Arial")).toString()));
    // The size is taken as an absolute value and clamped to 1 to 400 points, so -10 gives 10.
    const int64_t size = std::abs(setting(key::TextTipFontSize, Variant(int64_t(8))).toInt());
    f.setPointSize(int(std::clamp<int64_t>(size, 1, 400)));
    f.setBold(wb.setting(key::TextTipBold).toBool());
    f.setItalic(wb.setting(key::TextTipItalic).toBool());
    QPalette pal = tip_->palette();
    pal.setColor(QPalette::Window, units::toQColor(setting(key::TextTipBackColor, Variant(int64_t(0x00E1FFFF))).toInt(),
                                                   QColor(255, 255, 225)));
    pal.setColor(QPalette::WindowText, units::toQColor(setting(key::TextTipForeColor, Variant(int64_t(0))).toInt(), Qt::black));
    tip_->setPalette(pal);
    tip_->setFont(f);
    tip_->setText(text);
    tip_->adjustSize();
    // Modes 2 and 4 put the tip over the cell's top-left corner, modes 1 and 3 12 pixels right and
    // 16 down from the pointer.
    const QPoint at = (mode == 2 || mode == 4) ? viewport()->mapToGlobal(cell.topLeft()) : global + QPoint(12, 16);
    tip_->move(at);
    tip_->show();
    tipRect_ = cell;
}

void TGridControl::hideTextTip()
{
    if (tip_)
        tip_->hide();
}

bool TGridControl::viewportEvent(QEvent *e)
{
    // Tool tip events are handled here and never reach the base class.
    if (e->type() == QEvent::ToolTip) {
        auto *he = static_cast<QHelpEvent *>(e);
        showTip(he->pos(), he->globalPos());
        return true;
    }
    // Leaving the viewport, pressing a button or turning the wheel takes the text tip away.
    if (e->type() == QEvent::Leave || e->type() == QEvent::MouseButtonPress || e->type() == QEvent::Wheel)
        hideTextTip();
    return QAbstractScrollArea::viewportEvent(e);
}

void TGridControl::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    viewport()->update();
    accessibleGridFocused(*this);
}

void TGridControl::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

void TGridControl::changeEvent(QEvent *e)
{
    QAbstractScrollArea::changeEvent(e);
    // A new widget font or style can change what the layout measures, so the view is laid out
    // again.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        relayout();
}

void TGridControl::setCellMarks(std::vector<CellMark> marks, const QColor &color)
{
    // Setting the same marks and colour again repaints nothing.
    if (marks == marks_ && color == markColor_)
        return;
    marks_ = std::move(marks);
    markColor_ = color;
    viewport()->update();
}

void TGridControl::paintCellMarks(QPainter &p)
{
    if (marks_.empty())
        return;
    const GridGeometry &g = gridGeometry();
    const QRect view = viewport()->rect();
    p.save();
    p.setPen(QPen(markColor_, 1));
    p.setBrush(Qt::NoBrush);
    for (const CellMark &m : marks_) {
        if (m.sheet != sheetIndex())
            continue;
        // A mark inside a merged area frames the whole area.
        const Rect area = workbook().mergeAt(m.sheet, m.col, m.row).value_or(Rect::cell(m.col, m.row));
        const QRect r = g.areaRect(area);
        // Areas under 6 pixels either way are skipped, since the nested frames would not fit, and
        // so are areas outside the view.
        if (r.width() < 6 || r.height() < 6 || !r.intersects(view))
            continue;
        // Two pixels wide, just inside the cell's own lines and borders.
        p.drawRect(r.adjusted(1, 1, -3, -3));
        // The second rectangle one pixel further in makes the frame two pixels wide: a 100 by 20
        // cell at (0, 0) gets outlines from (1, 1) to (96, 16) and from (2, 2) to (95, 15).
        p.drawRect(r.adjusted(2, 2, -4, -4));
    }
    p.restore();
}

} // namespace grid::widget
