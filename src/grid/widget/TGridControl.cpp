#include "grid/widget/TGridControl.h"
#include "grid/widget/type_editors.h"

#include "grid/core/cell_format.h"
#include "grid/widget/grid_clipboard.h"
#include "grid/widget/grid_painter.h"
#include "grid/widget/grid_units.h"

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <set>

namespace grid {

namespace {

constexpr int kEdgeGrip = 3;        // pixels either side of a header edge that resize
constexpr int kMinSectionPx = 2;
constexpr int kWheelRows = 3;

std::map<int64_t, TGridControl *> &handleRegistry()
{
    static std::map<int64_t, TGridControl *> reg;
    return reg;
}
int64_t nextHandle()
{
    static int64_t next = 0x1000;
    return next += 4;
}

std::string toUtf8(const QString &s)
{
    return s.toStdString();
}

} // namespace

// ---------------------------------------------------------------------------
// listening to the workbook

class TGridControl::Listener : public ChangeListener {
public:
    explicit Listener(TGridControl &g) : g_(g) {}
    void cellsChanged(int sheet, const Rect &) override
    {
        if (sheet == g_.sheetIndex())
            g_.viewport()->update();
    }
    void structureChanged(int sheet) override
    {
        if (sheet == g_.sheetIndex())
            g_.relayout();
    }
    void sheetsChanged() override
    {
        g_.looks_.clear();
        if (g_.editor_ && !g_.workbook().validSheet(g_.editSheet_))
            g_.cancelEditing();
        g_.updateTabs();
        g_.relayout();
    }
    void settingsChanged() override
    {
        g_.looks_.clear();
        g_.updateScrollBarPolicy();
        g_.updateTabs();
        g_.relayout();
    }
    void activeSheetChanged(int sheet) override
    {
        if (g_.editor_)
            g_.commitEditing();
        if (g_.editor_)
            g_.cancelEditing();
        const int old = g_.lastSheet_;
        g_.lastSheet_ = sheet;
        g_.leftCol_ = g_.topRow_ = 0;
        g_.updateTabs();
        g_.relayout();
        g_.ensureVisible(g_.sheet().activeCol(), g_.sheet().activeRow());
        emit g_.OnSheetChanged(old + 1, sheet + 1);
    }
    void activeCellChanged(int sheet, int col, int row) override
    {
        if (sheet == g_.sheetIndex()) {
            g_.ensureVisible(col, row);
            g_.viewport()->update();
        }
    }
    void selectionChanged(int sheet) override
    {
        if (sheet == g_.sheetIndex())
            g_.viewport()->update();
    }
    void redrawChanged(bool enabled) override
    {
        if (!enabled) {
            // Keep showing what is on screen now until painting resumes.
            g_.frozen_ = QPixmap(g_.viewport()->size());
            g_.frozen_.fill(Qt::white);
            QPainter p(&g_.frozen_);
            g_.renderViewport(p, g_.frozen_.rect());
        } else {
            g_.frozen_ = QPixmap();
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
      listener_(std::make_unique<Listener>(*this))
{
    workbook().addListener(listener_.get());
    workbook().setTextMeasurer(&measurer_);
    lastSheet_ = workbook().activeSheet();
    handle_ = nextHandle();
    handleRegistry()[handle_] = this;

    installTypeEditors(*this);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFrameShape(QFrame::StyledPanel);

    tabs_ = new QTabBar(this);
    tabs_->setShape(QTabBar::RoundedSouth);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    tabs_->setDocumentMode(true);
    // The tabs share the strip of the horizontal scroll bar: keep them as low.
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 0px 10px; margin: 0px; }"));
    tabs_->setFixedHeight(std::max(horizontalScrollBar()->sizeHint().height(), 18));
    addScrollBarWidget(tabs_, Qt::AlignLeft);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (updatingTabs_ || index < 0)
            return;
        int s = tabs_->tabData(index).toInt();
        if (workbook().validSheet(s))
            workbook().setActiveSheet(s);
    });

    installHandlers();
    updateScrollBarPolicy();
    updateTabs();
    relayout();
}

TGridControl::~TGridControl()
{
    handleRegistry().erase(handle_);
    editor_.reset();
    workbook().removeListener(listener_.get());
    workbook().setTextMeasurer(nullptr);
}

TGridControl *TGridControl::fromWindowHandle(int64_t handle)
{
    auto it = handleRegistry().find(handle);
    return it == handleRegistry().end() ? nullptr : it->second;
}

void TGridControl::installHandlers()
{
    GridControl &g = *engine_;
    g.setHandler(member::WindowHandle, [this](GridControl &, DispatchCall::Kind kind, std::span<Variant>) {
        if (kind != DispatchCall::Kind::Get)
            throw DispatchError(memberLabel(member::WindowHandle) + ": read only");
        return Variant(int64_t(handle_));
    });
    g.setHandler(member::HitTest, [this](GridControl &, DispatchCall::Kind, std::span<Variant> a) {
        if (a.size() < 4)
            throw DispatchError(memberLabel(member::HitTest) + ": four arguments expected");
        int col = 0, row = 0;
        bool ok = hitTest(int(a[2].toInt()), int(a[3].toInt()), col, row);
        a[0] = Variant(col);
        a[1] = Variant(row);
        return Variant(ok);
    });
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
    m.digitWidthPt = measurer_.digitWidth(workbook().font(sheetIndex(), -1, -1));
    return m;
}

const GridGeometry &TGridControl::gridGeometry()
{
    geom_.layout(sheet(), metrics(), viewport()->size(), leftCol_, topRow_);
    leftCol_ = geom_.leftCol();
    topRow_ = geom_.topRow();
    return geom_;
}

void TGridControl::relayout()
{
    updateScrollBars();
    placeEditor();
    if (workbook().redraw())
        viewport()->update();
}

void TGridControl::updateScrollBars()
{
    const GridGeometry &g = gridGeometry();
    const Sheet &sh = sheet();
    const int lastC = std::max(g.frozenColCount(), sh.colCount() - 1);
    const int lastR = std::max(g.frozenRowCount(), sh.rowCount() - 1);
    QScrollBar *h = horizontalScrollBar(), *v = verticalScrollBar();
    const QSignalBlocker bh(h), bv(v);
    h->setRange(g.frozenColCount(), std::max(g.frozenColCount(), g.leftColEndingAt(lastC)));
    v->setRange(g.frozenRowCount(), std::max(g.frozenRowCount(), g.topRowEndingAt(lastR)));
    h->setPageStep(std::max(1, int(g.cols().size()) - g.frozenColSections() - 1));
    v->setPageStep(std::max(1, int(g.rows().size()) - g.frozenRowSections() - 1));
    h->setSingleStep(1);
    v->setSingleStep(1);
    h->setValue(leftCol_);
    v->setValue(topRow_);
    const bool track = workbook().setting(member::ScrollBarTrack).toInt() != 0;
    h->setTracking(track);
    v->setTracking(track);
}

void TGridControl::updateScrollBarPolicy()
{
    const int bars = int(workbook().setting(member::ScrollBars).toInt());
    const bool asNeeded = workbook().setting(member::ScrollBarsAsNeeded).toBool();
    const Qt::ScrollBarPolicy on = asNeeded ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    // The sheet tabs live beside the horizontal bar: it stays when they show.
    const bool tabsShown = tabs_ && !tabs_->isHidden();
    setHorizontalScrollBarPolicy((bars & 1) ? on : tabsShown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy((bars & 2) ? on : Qt::ScrollBarAlwaysOff);
}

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
    if (f.type() == Variant::Type::Font)
        tabs_->setFont(toQFont(f.toFont()));
    const int mode = int(wb.setting(member::SheetTabs).toInt());
    tabs_->setVisible(mode == 1 || (mode == 0 && shown > 1));
    updatingTabs_ = false;
    updateScrollBarPolicy();
}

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
    updateScrollBars();
    placeEditor();
}

void TGridControl::showEvent(QShowEvent *e)
{
    QAbstractScrollArea::showEvent(e);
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
    if (col >= g.frozenColCount()) {
        if (col < left)
            left = col;
        else {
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
    opt.focused = hasFocus() || (editor_ && editor_->widget()->hasFocus());
    if (editor_ && editSheet_ == sheetIndex()) {
        opt.editCol = editCol_;
        opt.editRow = editRow_;
    }
    opt.pressedCol = pressedCol_;
    opt.pressedRow = pressedRow_;
    opt.ownerDraw = [this](int c, int r, QPainter &dc, const QRect &rect, int kind) {
        const double dx = dc.device() ? dc.device()->logicalDpiX() : 96;
        const double dy = dc.device() ? dc.device()->logicalDpiY() : 96;
        emit OnDrawItem(c + 1, r + 1, &dc, units::pixelsToTwips(rect.left(), dx), units::pixelsToTwips(rect.top(), dy),
                        units::pixelsToTwips(rect.right() + 1, dx), units::pixelsToTwips(rect.bottom() + 1, dy), kind);
    };
    paintGrid(p, workbook(), sheetIndex(), g, looks_, dirty, opt);
}

void TGridControl::paintEvent(QPaintEvent *e)
{
    QPainter p(viewport());
    if (!workbook().redraw() && !frozen_.isNull()) {
        p.fillRect(e->rect(), Qt::white);
        p.drawPixmap(0, 0, frozen_);
        return;
    }
    renderViewport(p, e->rect());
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
    auto &looks = const_cast<LookCache &>(looks_);
    return looks.look(workbook(), sheetIndex(), col, row).locked;
}

int TGridControl::lastCol() const
{
    return std::max(0, sheet().colCount() - 1);
}

int TGridControl::lastRow() const
{
    return std::max(0, sheet().rowCount() - 1);
}

// With the column (row) restriction on (99, 100), the active cell goes no
// further than one past the last column (row) holding data, so a list can
// grow by one entry at a time but the user does not wander into the void.
int TGridControl::navLastCol() const
{
    if (!sheet().setting(member::RestrictCols).toBool())
        return lastCol();
    const Rect used = sheet().usedRange();
    return std::min(lastCol(), used.empty() ? 0 : used.col2 + 1);
}

int TGridControl::navLastRow() const
{
    if (!sheet().setting(member::RestrictRows).toBool())
        return lastRow();
    const Rect used = sheet().usedRange();
    return std::min(lastRow(), used.empty() ? 0 : used.row2 + 1);
}

bool TGridControl::hasValue(int c, int r) const
{
    return !sheet().value(c, r).isEmpty();
}

Rect TGridControl::normalized(Rect b) const
{
    if (!b.allColumns() && b.col1 > b.col2)
        std::swap(b.col1, b.col2);
    if (!b.allRows() && b.row1 > b.row2)
        std::swap(b.row1, b.row2);
    return b;
}

Rect TGridControl::selectionBlock() const
{
    const auto &sel = sheet().selection();
    if (sel.empty())
        return Rect::cell(sheet().activeCol(), sheet().activeRow());
    return sel.back();
}

Rect TGridControl::activeBlock() const
{
    Rect b = Rect::cell(sheet().activeCol(), sheet().activeRow());
    if (auto m = sheet().merges().find(b.col1, b.row1))
        b = *m;
    return b;
}

// ---------------------------------------------------------------------------
// the write gate

bool TGridControl::userCanWrite(int col, int row) const
{
    const int mode = operationMode();
    if (mode == 1 || mode >= 3)
        return false;
    if (col < 0 || row < 0 || col > lastCol() || row > lastRow())
        return false;
    return !(protectedBook() && cellLocked(col, row));
}

bool TGridControl::userCanWriteBlock(const Rect &block) const
{
    Rect b = clip::concreteBlock(workbook(), sheetIndex(), block);
    for (int r = b.row1; r <= b.row2; ++r)
        for (int c = b.col1; c <= b.col2; ++c)
            if (!userCanWrite(c, r))
                return false;
    return true;
}

bool TGridControl::userWriteText(int col, int row, const QString &input, QString *error)
{
    if (!userCanWrite(col, row))
        return false;
    Workbook &wb = workbook();
    const int s = sheetIndex();
    // The cell's type converts and checks the text (letter case, length,
    // allowed characters, dates, numbers, limits, lists, masks).
    std::string err;
    if (!wb.typeText(s, col, row, toUtf8(input), &err)) {
        if (error)
            *error = QString::fromStdString(err);
        return false;
    }
    return true;
}

int TGridControl::userClear(const Rect &block)
{
    Workbook &wb = workbook();
    const int s = sheetIndex();
    std::vector<std::pair<int, int>> cells;
    sheet().forEachCell(normalized(block), [&](int c, int r, const Cell &cell) {
        if (cell.kind() != ValueKind::Empty || cell.hasExtras())
            cells.emplace_back(c, r);
    });
    int cleared = 0;
    for (auto [c, r] : cells) {
        if (!userCanWrite(c, r))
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
    Rect b = clip::concreteBlock(workbook(), sheetIndex(), normalized(block));
    if (b.empty() || destCol < 0 || destRow < 0 || destCol + b.width() - 1 > lastCol() ||
        destRow + b.height() - 1 > lastRow())
        return false;
    Rect dest{destCol, destRow, destCol + b.width() - 1, destRow + b.height() - 1};
    if (!userCanWriteBlock(b) || !userCanWriteBlock(dest))
        return false;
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
    const int mode = operationMode();
    if (mode == 1 || mode >= 3 || count <= 0 || from < 0 || to < 0)
        return false;
    const int last = columns ? lastCol() : lastRow();
    if (from + count - 1 > last || to + count - 1 > last)
        return false;
    if (from == to)
        return true;
    if (protectedBook()) {
        // Every column (row) from the span to where it goes shifts: none of
        // them may hold a locked cell.
        const int lo = std::min(from, to), hi = std::max(from, to) + count - 1;
        const Workbook &wb = workbook();
        const int s = sheetIndex();
        for (int i = lo; i <= hi; ++i)
            if (wb.cellSetting(s, columns ? i : -1, columns ? -1 : i, member::Locked).toBool())
                return false;
        bool locked = false;
        const Rect span = columns ? Rect::columns(lo, hi) : Rect::rows(lo, hi);
        sheet().forEachCell(span, [&](int c, int r, const Cell &) {
            locked = locked || wb.cellSetting(s, c, r, member::Locked).toBool();
        });
        // Rows (columns) with settings of their own cross the span too.
        std::vector<int> styled;
        if (columns)
            sheet().rows().forRows(0, kMaxRows, [&](const RowEntry &re) {
                if (re.style != 0)
                    styled.push_back(re.row);
            });
        else
            for (const auto &[c, e] : sheet().columns())
                if (e.style != 0)
                    styled.push_back(c);
        for (int other : styled)
            for (int i = lo; i <= hi && !locked; ++i)
                locked = wb.cellSetting(s, columns ? i : other, columns ? other : i, member::Locked).toBool();
        if (locked)
            return false;
    }
    Workbook &wb = workbook();
    const bool ok = columns ? wb.moveColumns(sheetIndex(), from, count, to) : wb.moveRows(sheetIndex(), from, count, to);
    if (ok) {
        const Rect moved = columns ? Rect::columns(to, to + count - 1) : Rect::rows(to, to + count - 1);
        selectBlock(moved, columns ? to : sheet().activeCol(), columns ? sheet().activeRow() : to);
    }
    return ok;
}

// The boundary nearest to a point of the header strip: the column (row)
// before which a dragged span would land; one past the last visible one at
// the far end.
int TGridControl::dropGap(bool columns, const QPoint &pos) const
{
    const GridGeometry &g = geom_;
    const int v = columns ? pos.x() : pos.y();
    const auto &secs = columns ? g.cols() : g.rows();
    if (secs.empty())
        return -1;
    for (const Section &sec : secs)
        if (sec.size > 0 && v < sec.pos + sec.size / 2)
            return sec.index;
    return std::min(secs.back().index + 1, (columns ? lastCol() : lastRow()) + 1);
}

void TGridControl::paintMoveMarker(QPainter &p)
{
    if ((drag_ != Drag::MoveColumns && drag_ != Drag::MoveRows) || moveGap_ < 0)
        return;
    const GridGeometry &g = geom_;
    const bool columns = drag_ == Drag::MoveColumns;
    const int at = columns ? g.colX(moveGap_) : g.rowY(moveGap_);
    const QColor c = palette().color(QPalette::Highlight);
    if (columns)
        p.fillRect(QRect(at - 1, 0, 3, g.cellsBottom()), c);
    else
        p.fillRect(QRect(0, at - 1, g.cellsRight(), 3), c);
}

// ---------------------------------------------------------------------------
// clipboard

bool TGridControl::copySelection()
{
    if (workbook().setting(member::EditCommandsOff).toBool())
        return false;
    Rect b = normalized(selectionBlock());
    auto *mime = new QMimeData;
    mime->setText(clip::toTsv(workbook(), sheetIndex(), b));
    mime->setData(QString::fromLatin1(clip::kNativeMime), clip::toNative(clip::capture(workbook(), sheetIndex(), b)));
    QGuiApplication::clipboard()->setMimeData(mime);
    return true;
}

bool TGridControl::cutSelection()
{
    if (!copySelection())
        return false;
    userClear(normalized(selectionBlock()));
    return true;
}

bool TGridControl::pasteAtSelection()
{
    if (workbook().setting(member::EditCommandsOff).toBool())
        return false;
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return false;
    Rect target = clip::concreteBlock(workbook(), sheetIndex(), normalized(selectionBlock()));
    const QString native = QString::fromLatin1(clip::kNativeMime);
    if (mime->hasFormat(native) && pasteNative(mime->data(native), target))
        return true;
    if (mime->hasText())
        return pasteText(mime->text(), target);
    return false;
}

bool TGridControl::pasteNative(const QByteArray &bytes, const Rect &target)
{
    std::string err;
    std::optional<clip::ClipBlock> blk = clip::fromNative(bytes, &err);
    if (!blk)
        return false;
    Workbook &wb = workbook();
    const int s = sheetIndex();
    const bool guard = protectedBook();
    // A single copied cell fills a larger selected block.
    const bool fill = blk->cols == 1 && blk->rows == 1 && (target.width() > 1 || target.height() > 1);
    const int cols = fill ? target.width() : blk->cols;
    const int rows = fill ? target.height() : blk->rows;
    std::vector<const clip::ClipCell *> at(size_t(blk->cols) * size_t(blk->rows), nullptr);
    for (const clip::ClipCell &c : blk->cells)
        at[size_t(c.dr) * size_t(blk->cols) + size_t(c.dc)] = &c;
    bool any = false;
    {
        Workbook::Batch batch(wb);
        for (int dr = 0; dr < rows; ++dr)
            for (int dc = 0; dc < cols; ++dc) {
                const int c = target.col1 + dc, r = target.row1 + dr;
                if (c > lastCol() || r > lastRow() || !userCanWrite(c, r))
                    continue;
                const clip::ClipCell *src = fill ? at[0] : at[size_t(dr) * size_t(blk->cols) + size_t(dc)];
                StyleEntries style = src ? src->style : StyleEntries{};
                if (guard) {
                    // The lock state of a cell is the form's, not the clipboard's.
                    std::erase_if(style, [](const StyleEntry &e) { return e.first == member::Locked; });
                    style.emplace_back(member::Locked, Variant(false));
                }
                const bool hadFormula = !wb.formula(s, c, r).empty();
                wb.setCellRaw(s, c, r, src ? src->value() : CellValue{}, wb.styles().intern(std::move(style)));
                std::string formula = src ? src->formula : std::string();
                // Relative references move with the copy, as in any spreadsheet.
                if (!formula.empty() && blk->originCol >= 0 && wb.calculator())
                    formula = wb.calculator()->translate(formula, c - (blk->originCol + src->dc),
                                                         r - (blk->originRow + src->dr));
                if (hadFormula || !formula.empty())
                    wb.setFormula(s, Rect::cell(c, r), formula);
                any = true;
            }
        if (!guard && !fill)
            for (const Rect &m : blk->merges) {
                Rect t{target.col1 + m.col1, target.row1 + m.row1, target.col1 + m.col2, target.row1 + m.row2};
                if (t.col2 <= lastCol() && t.row2 <= lastRow())
                    wb.addMerge(s, t);
            }
    }
    if (any)
        wb.setModified(true);
    return any;
}

bool TGridControl::pasteText(const QString &text, const Rect &target)
{
    std::vector<QStringList> rows = clip::parseTsv(text);
    if (rows.empty())
        return false;
    Workbook &wb = workbook();
    const bool fill = rows.size() == 1 && rows[0].size() == 1 && (target.width() > 1 || target.height() > 1);
    bool any = false;
    // Texts a cell's type refuses leave that cell as it was; the first
    // reason is shown once the paste is done.
    QString firstRefusal;
    auto write = [&](int c, int r, const QString &t) {
        QString err;
        const bool ok = userWriteText(c, r, t, &err);
        if (!ok && firstRefusal.isEmpty())
            firstRefusal = err;
        return ok;
    };
    std::optional<Workbook::Batch> batch;
    if (fill || rows.size() > 1 || rows[0].size() > 1)
        batch.emplace(wb);
    if (fill) {
        for (int r = target.row1; r <= target.row2; ++r)
            for (int c = target.col1; c <= target.col2; ++c)
                any |= write(c, r, rows[0][0]);
    } else {
        for (size_t i = 0; i < rows.size(); ++i)
            for (qsizetype j = 0; j < rows[i].size(); ++j) {
                const int c = target.col1 + int(j), r = target.row1 + int(i);
                if (c <= lastCol() && r <= lastRow())
                    any |= write(c, r, rows[i][j]);
            }
    }
    batch.reset();
    reportRefusal(firstRefusal);
    if (any)
        wb.setModified(true);
    return any;
}

// ---------------------------------------------------------------------------
// navigation

int TGridControl::visibleNeighbourCol(int c, int step) const
{
    const Sheet &sh = sheet();
    const int last = navLastCol();
    for (int n = c + step; n >= 0 && n <= last; n += step)
        if (!sh.columnHidden(n))
            return n;
    return c;
}

int TGridControl::visibleNeighbourRow(int r, int step) const
{
    const Sheet &sh = sheet();
    const int last = navLastRow();
    for (int n = r + step; n >= 0 && n <= last; n += step)
        if (!sh.rowHidden(n))
            return n;
    return r;
}

void TGridControl::selectBlock(const Rect &b, int activeCol, int activeRow, bool add)
{
    Rect blk = normalized(b);
    if (listMode()) {
        // List modes select whole rows.
        blk.col1 = blk.col2 = -1;
        if (blk.allRows())
            blk.row1 = blk.row2 = activeRow;
    }
    std::vector<Rect> sel;
    if (add)
        sel = sheet().selection();
    sel.push_back(blk);
    workbook().setSelection(sheetIndex(), std::move(sel), activeCol, activeRow);
}

void TGridControl::setActiveCell(int col, int row, bool extend)
{
    col = std::clamp(col, 0, navLastCol());
    row = std::clamp(row, 0, navLastRow());
    if (extend && operationMode() != 3) {
        const int ac = sheet().activeCol(), ar = sheet().activeRow();
        Rect b = normalized(Rect{ac, ar, col, row});
        // A block that touches a merged area takes all of it.
        for (int guard = 0; guard < 8; ++guard) {
            Rect grown = b;
            for (const Rect &m : sheet().merges().overlapping(b)) {
                grown.col1 = std::min(grown.col1, m.col1);
                grown.row1 = std::min(grown.row1, m.row1);
                grown.col2 = std::max(grown.col2, m.col2);
                grown.row2 = std::max(grown.row2, m.row2);
            }
            if (grown == b)
                break;
            b = grown;
        }
        anchorCol_ = col;
        anchorRow_ = row;
        selectBlock(b, ac, ar);
        ensureVisible(col, row);
        return;
    }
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
    int c = extend ? anchorCol_ : sheet().activeCol();
    int r = extend ? anchorRow_ : sheet().activeRow();
    if (!extend)
        if (auto m = sheet().merges().find(c, r)) {
            // Step off the far side of a merged area.
            if (dc > 0)
                c = m->col2;
            if (dr > 0)
                r = m->row2;
        }
    const int step = std::max(std::abs(dc), std::abs(dr));
    for (int i = 0; i < step; ++i) {
        if (dc)
            c = visibleNeighbourCol(c, dc > 0 ? 1 : -1);
        if (dr)
            r = visibleNeighbourRow(r, dr > 0 ? 1 : -1);
    }
    setActiveCell(c, r, extend);
}

void TGridControl::moveToEdge(int dc, int dr, bool extend)
{
    int c = extend ? anchorCol_ : sheet().activeCol();
    int r = extend ? anchorRow_ : sheet().activeRow();
    auto next = [&](int cc, int rr, int &nc, int &nr) {
        nc = dc ? visibleNeighbourCol(cc, dc) : cc;
        nr = dr ? visibleNeighbourRow(rr, dr) : rr;
        return nc != cc || nr != rr;
    };
    int nc, nr;
    if (!next(c, r, nc, nr)) {
        setActiveCell(c, r, extend);
        return;
    }
    if (hasValue(c, r) && hasValue(nc, nr)) {
        // Run to the last filled cell of this block.
        while (hasValue(nc, nr)) {
            c = nc, r = nr;
            if (!next(c, r, nc, nr))
                break;
        }
    } else if (dr != 0) {
        // Jump to the next filled cell in the column, or to the edge.
        int target = dr > 0 ? lastRow() : 0;
        const int from = r;
        if (dr > 0)
            sheet().rows().forRows(from + 1, lastRow(), [&](const RowEntry &re) {
                if (target == lastRow() || re.row < target)
                    if (const Cell *cell = re.find(c); cell && cell->kind() != ValueKind::Empty)
                        target = std::min(target, re.row);
            });
        else
            sheet().rows().forRows(0, from - 1, [&](const RowEntry &re) {
                if (const Cell *cell = re.find(c); cell && cell->kind() != ValueKind::Empty)
                    target = std::max(target, re.row);
            });
        r = target;
    } else {
        c = nc;
        while (!hasValue(c, r)) {
            int n = visibleNeighbourCol(c, dc);
            if (n == c)
                break;
            c = n;
        }
    }
    setActiveCell(c, r, extend);
}

QPoint TGridControl::nextCell(int col, int row, bool forward) const
{
    if (protectedBook()) {
        QPoint p = nextUnlockedCell(col, row, forward);
        return p.x() < 0 ? QPoint(col, row) : p;
    }
    int c = col, r = row;
    if (auto m = sheet().merges().find(c, r); m && forward)
        c = m->col2;
    int n = visibleNeighbourCol(c, forward ? 1 : -1);
    if (n != c)
        return QPoint(n, r);
    // Past the end of the row: on to the next (previous) row.
    int nr = visibleNeighbourRow(r, forward ? 1 : -1);
    if (nr == r)
        nr = forward ? 0 : navLastRow();
    int first = forward ? -1 : navLastCol() + 1;
    int nc = visibleNeighbourCol(first, forward ? 1 : -1);
    if (nc == first)
        nc = c;
    return QPoint(nc, nr);
}

QPoint TGridControl::nextUnlockedCell(int col, int row, bool forward) const
{
    const Sheet &sh = sheet();
    const StyleTable &st = workbook().styles();
    auto setsLocked = [&](StyleId id, bool &v) {
        if (const Variant *p = st.find(id, member::Locked)) {
            v = p->toBool();
            return true;
        }
        return false;
    };
    bool sheetLocked = false;
    if (!setsLocked(sh.sheetStyle(), sheetLocked))
        sheetLocked = memberDefault(*findMember(member::Locked)).toBool();
    std::vector<int> unlockedCols;
    for (const auto &[c, e] : sh.columns()) {
        bool v = true;
        if (setsLocked(e.style, v) && !v)
            unlockedCols.push_back(c);
    }
    const int lc = lastCol(), lr = lastRow();
    auto usable = [&](int c, int r) {
        if (c < 0 || c > lc || sh.columnHidden(c))
            return false;
        if (auto m = sh.merges().find(c, r); m && (m->col1 != c || m->row1 != r))
            return false;
        return !cellLocked(c, r);
    };
    // First usable column of row r strictly after `from` in the direction.
    auto searchRow = [&](int r, int from) -> int {
        if (sh.rowHidden(r))
            return -1;
        bool rowVal = true;
        const bool rowSets = setsLocked(sh.rowStyle(r), rowVal);
        const bool dense = rowSets ? !rowVal : !sheetLocked;
        if (dense) {
            for (int c = forward ? from + 1 : from - 1; c >= 0 && c <= lc; c += forward ? 1 : -1)
                if (usable(c, r))
                    return c;
            return -1;
        }
        std::set<int> cand;
        if (const RowEntry *re = sh.rows().find(r))
            for (const Cell &cell : re->cells)
                cand.insert(cell.col());
        if (!rowSets)
            cand.insert(unlockedCols.begin(), unlockedCols.end());
        if (forward) {
            for (auto it = cand.upper_bound(from); it != cand.end(); ++it)
                if (usable(*it, r))
                    return *it;
        } else {
            for (auto it = std::make_reverse_iterator(cand.lower_bound(from)); it != cand.rend(); ++it)
                if (usable(*it, r))
                    return *it;
        }
        return -1;
    };
    if (int c = searchRow(row, col); c >= 0)
        return QPoint(c, row);
    const bool sparse = sheetLocked && unlockedCols.empty();
    const int restart = forward ? -1 : lc + 1;
    if (sparse) {
        // Only rows in use can hold an unlocked cell.
        std::vector<int> rowsInUse;
        sh.rows().forRows(0, lr, [&](const RowEntry &re) { rowsInUse.push_back(re.row); });
        auto it = std::upper_bound(rowsInUse.begin(), rowsInUse.end(), row);
        const size_t n = rowsInUse.size();
        size_t start = forward ? size_t(it - rowsInUse.begin())
                               : size_t(std::lower_bound(rowsInUse.begin(), rowsInUse.end(), row) - rowsInUse.begin());
        for (size_t k = 0; k < n + 1 && n > 0; ++k) {
            size_t i = forward ? (start + k) % n : (start + n - 1 - (k % n)) % n;
            int r = rowsInUse[i];
            int from = (r == row && k > 0) ? restart : restart;
            if (int c = searchRow(r, from); c >= 0)
                return QPoint(c, r);
        }
        return QPoint(-1, -1);
    }
    for (long long k = 1; k <= (long long)lr + 1; ++k) {
        int r = int(forward ? (row + k) % (lr + 1) : ((row - k) % (lr + 1) + (lr + 1)) % (lr + 1));
        if (int c = searchRow(r, restart); c >= 0)
            return QPoint(c, r);
    }
    return QPoint(-1, -1);
}

void TGridControl::tabMove(bool forward)
{
    QPoint p = nextCell(sheet().activeCol(), sheet().activeRow(), forward);
    setActiveCell(p.x(), p.y());
}

void TGridControl::enterMove(Qt::KeyboardModifiers mods)
{
    int action = int(workbook().setting(member::EnterAction).toInt());
    const bool back = mods & Qt::ShiftModifier;
    switch (action) {
    case 1: moveBy(0, back ? 1 : -1, false); break;
    case 2: moveBy(0, back ? -1 : 1, false); break;
    case 3: moveBy(back ? 1 : -1, 0, false); break;
    case 4: moveBy(back ? -1 : 1, 0, false); break;
    case 5: tabMove(!back); break;
    case 6: tabMove(back); break;
    case 8: {
        int r = visibleNeighbourRow(sheet().activeRow(), back ? -1 : 1);
        setActiveCell(visibleNeighbourCol(-1, 1), r);
        break;
    }
    default: break;   // 0 none, 7 the same cell
    }
}

// ---------------------------------------------------------------------------
// editing

void TGridControl::setRefusalHandler(std::function<void(const QString &)> handler)
{
    refusalHandler_ = std::move(handler);
}

void TGridControl::reportRefusal(const QString &message)
{
    if (message.isEmpty())
        return;
    if (refusalHandler_) {
        refusalHandler_(message);
        return;
    }
    QPoint at = viewport()->mapToGlobal(QPoint(0, 0));
    if (editor_)
        at = viewport()->mapToGlobal(editor_->widget()->geometry().bottomLeft());
    QToolTip::showText(at, message, this);
}

void TGridControl::setEditorFactory(int cellType, EditorFactory factory)
{
    if (factory)
        factories_[cellType] = std::move(factory);
    else
        factories_.erase(cellType);
}

bool TGridControl::startEditing(const QString &typed, bool replace)
{
    if (editor_)
        return true;
    Rect a = activeBlock();
    const int c = a.col1, r = a.row1;
    if (!userCanWrite(c, r))
        return false;
    Workbook &wb = workbook();
    const int s = sheetIndex();
    const int type = wb.cellType(s, c, r);
    if (!typeTakesTypedText(type))
        return false;   // check boxes, buttons, pictures, static text
    EditorRequest req{type, c, r, viewport()};
    auto it = factories_.find(type);
    editor_ = it != factories_.end() ? it->second(req) : nullptr;
    if (!editor_)
        editor_ = makePlainTextEditor(req);
    editCol_ = c;
    editRow_ = r;
    editSheet_ = s;
    editByTyping_ = !typed.isEmpty();
    const CellLook &l = looks_.look(wb, s, c, r);
    editor_->setLook(l.font, l.back, l.fore);
    QString current;
    std::string_view f = wb.formula(s, c, r);
    if (!f.empty())
        current = QString::fromStdString(f.front() == '=' ? std::string(f) : "=" + std::string(f));
    else
        current = QString::fromStdString(editTextOf(wb, s, c, r));
    editor_->setText(replace || current.isEmpty() ? typed : current + typed);
    if (auto *plain = dynamic_cast<PlainTextEditor *>(editor_.get()))
        plain->setArrowsLeave(editByTyping_);
    editor_->onCommit = [this](int key, Qt::KeyboardModifiers mods) {
        if (!commitEditing())
            return;
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: enterMove(mods); break;
        case Qt::Key_Tab: tabMove(!(mods & Qt::ShiftModifier)); break;
        case Qt::Key_Backtab: tabMove(false); break;
        case Qt::Key_Up: moveBy(0, -1, false); break;
        case Qt::Key_Down: moveBy(0, 1, false); break;
        case Qt::Key_Left: moveBy(-1, 0, false); break;
        case Qt::Key_Right: moveBy(1, 0, false); break;
        default: break;
        }
    };
    editor_->onCancel = [this] { cancelEditing(); };
    editor_->onTextChanged = [this] {
        placeEditor();
        emit OnEditChange(editCol_ + 1, editRow_ + 1);
    };
    placeEditor();
    editor_->widget()->show();
    editor_->widget()->setFocus(Qt::OtherFocusReason);
    viewport()->update();
    return true;
}

void TGridControl::placeEditor()
{
    if (!editor_)
        return;
    QWidget *w = editor_->widget();
    if (editSheet_ != sheetIndex()) {
        w->hide();
        return;
    }
    const GridGeometry &g = gridGeometry();
    Rect a = Rect::cell(editCol_, editRow_);
    if (auto m = sheet().merges().find(editCol_, editRow_))
        a = *m;
    QRect r = g.areaRect(a).adjusted(1, 1, -1, -1);
    if (workbook().setting(member::AllowEditOverflow).toBool())
        r.setWidth(std::clamp(editor_->preferredWidth(), r.width(), std::max(r.width(), viewport()->width() - r.left())));
    w->setGeometry(r);
    w->setVisible(r.intersects(viewport()->rect()));
}

void TGridControl::finishEditor()
{
    if (!editor_)
        return;
    editor_->onCommit = nullptr;
    editor_->onCancel = nullptr;
    editor_->onTextChanged = nullptr;
    QWidget *w = editor_->widget();
    const bool hadFocus = w->hasFocus();
    w->hide();
    // The editor may be deep in its own event handler: delete it later.
    std::shared_ptr<CellEditor> retired(std::move(editor_));
    QTimer::singleShot(0, this, [retired] {});
    editCol_ = editRow_ = editSheet_ = -1;
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

bool TGridControl::commitEditing()
{
    if (!editor_)
        return true;
    if (editSheet_ != sheetIndex() || !workbook().validSheet(editSheet_)) {
        finishEditor();
        return true;
    }
    QString err;
    const QString text = editor_->text();
    QString before;
    std::string_view f = workbook().formula(editSheet_, editCol_, editRow_);
    bool changed = true;
    if (f.empty() && QString::fromStdString(editTextOf(workbook(), editSheet_, editCol_, editRow_)) == text)
        changed = false;
    if (changed && !userWriteText(editCol_, editRow_, text, &err)) {
        reportRefusal(err);
        editor_->widget()->setFocus();
        return false;
    }
    finishEditor();
    return true;
}

void TGridControl::cancelEditing()
{
    finishEditor();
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
    if (editor_ && editor_->widget()->isVisible()) {
        // Keys that reach the grid while a cell is edited belong to the editor.
        QApplication::sendEvent(editor_->widget(), e);
        return;
    }
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const GridGeometry &g = gridGeometry();
    const int pageRows = std::max(1, int(g.rows().size()) - g.frozenRowSections() - 1);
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
    case Qt::Key_Home:
        if (ctrl)
            setActiveCell(visibleNeighbourCol(-1, 1), visibleNeighbourRow(-1, 1), shift);
        else
            setActiveCell(visibleNeighbourCol(-1, 1), shift ? anchorRow_ : sheet().activeRow(), shift);
        return;
    case Qt::Key_End: {
        Rect used = sheet().usedRange();
        if (ctrl) {
            setActiveCell(used.empty() ? 0 : used.col2, used.empty() ? 0 : used.row2, shift);
        } else {
            const int r = shift ? anchorRow_ : sheet().activeRow();
            int c = 0;
            if (const RowEntry *re = sheet().rows().find(r); re && !re->cells.empty())
                c = re->cells.back().col();
            setActiveCell(c, r, shift);
        }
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
    case Qt::Key_Space:
        // Space toggles a check box and presses a button cell.
        if (!shift && !ctrl && activateTypedCell(*this, sheet().activeCol(), sheet().activeRow(), nullptr))
            return;
        break;
    case Qt::Key_Delete:
        if (!shift)
            for (const Rect &b : std::vector<Rect>(sheet().selection()))
                userClear(b);
        else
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
    if (!ctrl && !(e->modifiers() & Qt::AltModifier) && !text.isEmpty() && text.at(0).isPrint()) {
        if (workbook().setting(member::AutoEdit).toBool())
            startEditing(text, workbook().setting(member::EditReplace).toBool());
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

// ---------------------------------------------------------------------------
// mouse

int TGridControl::pxToTwipsX(int px) const
{
    return units::pixelsToTwips(px, logicalDpiX());
}

int TGridControl::pxToTwipsY(int px) const
{
    return units::pixelsToTwips(px, logicalDpiY());
}

int TGridControl::columnEdgeAt(const QPoint &pos) const
{
    const GridGeometry &g = geom_;
    if (pos.y() < 0 || pos.y() >= g.headerHeight())
        return -1;
    for (const Section &s : g.cols())
        if (std::abs(pos.x() - s.end()) <= kEdgeGrip)
            return s.index;
    return -1;
}

int TGridControl::rowEdgeAt(const QPoint &pos) const
{
    const GridGeometry &g = geom_;
    if (pos.x() < 0 || pos.x() >= g.headerWidth())
        return -1;
    for (const Section &s : g.rows())
        if (std::abs(pos.y() - s.end()) <= kEdgeGrip)
            return s.index;
    return -1;
}

void TGridControl::mousePressEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    const GridGeometry &g = gridGeometry();
    const int c = g.colAt(pos.x()), r = g.rowAt(pos.y());
    if (editor_)
        commitEditing();
    if (editor_)
        return;   // the text was refused: stay in the editor
    setFocus(Qt::MouseFocusReason);
    pressPos_ = pos;
    if (e->button() == Qt::RightButton) {
        if (c != -2 && r != -2)
            emit OnRightClick(0, c + 1, r + 1, pos.x(), pos.y());
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier && operationMode() != 3;
    if (int ec = columnEdgeAt(pos); ec >= 0) {
        drag_ = Drag::ResizeCol;
        resizeIndex_ = ec;
        resizeStart_ = pos.x();
        resizeOrig_ = g.colWidthPx(ec);
        return;
    }
    if (int er = rowEdgeAt(pos); er >= 0) {
        drag_ = Drag::ResizeRow;
        resizeIndex_ = er;
        resizeStart_ = pos.y();
        resizeOrig_ = g.rowHeightPx(er);
        return;
    }
    if (c == -2 || r == -2)
        return;
    if (c == -1 && r == -1) {
        selectBlock(Rect::wholeSheet(), sheet().activeCol(), sheet().activeRow());
        return;
    }
    // Dragging already selected whole columns (rows) by their header moves them.
    if ((r == -1 || c == -1) && !shift && !ctrl) {
        const Rect sel = normalized(selectionBlock());
        const bool columns = r == -1;
        const bool allowed = sheet().setting(columns ? member::AllowColMove : member::AllowRowMove).toBool();
        if (allowed && sheet().selection().size() <= 1 &&
            (columns ? sel.allRows() && !sel.allColumns() && c >= sel.col1 && c <= sel.col2
                     : sel.allColumns() && !sel.allRows() && r >= sel.row1 && r <= sel.row2)) {
            drag_ = columns ? Drag::MoveColumns : Drag::MoveRows;
            moveSource_ = sel;
            moveGap_ = -1;
            return;
        }
    }
    if (r == -1) {   // column header
        const int from = shift ? anchorCol_ : c;
        drag_ = Drag::Columns;
        if (!shift)
            anchorCol_ = c;
        selectBlock(Rect::columns(std::min(from, c), std::max(from, c)), c, std::max(topRow_, 0), ctrl);
        return;
    }
    if (c == -1) {   // row header
        const int from = shift ? anchorRow_ : r;
        drag_ = Drag::Rows;
        if (!shift)
            anchorRow_ = r;
        selectBlock(Rect::rows(std::min(from, r), std::max(from, r)), visibleNeighbourCol(-1, 1), r, ctrl);
        return;
    }
    // Drag and drop of cells starts on the frame of the selected block.
    if (workbook().setting(member::AllowDragDrop).toBool() && !shift && !ctrl) {
        Rect b = normalized(selectionBlock());
        if (!b.allColumns() && !b.allRows()) {
            QRect br = g.areaRect(b);
            QRect outer = br.adjusted(-kEdgeGrip, -kEdgeGrip, kEdgeGrip, kEdgeGrip);
            QRect inner = br.adjusted(kEdgeGrip, kEdgeGrip, -kEdgeGrip, -kEdgeGrip);
            if (outer.contains(pos) && !inner.contains(pos)) {
                drag_ = Drag::MoveCells;
                moveSource_ = b;
                return;
            }
        }
    }
    drag_ = Drag::Cells;
    if (ctrl) {
        anchorCol_ = c;
        anchorRow_ = r;
        Rect b = Rect::cell(c, r);
        if (auto m = sheet().merges().find(c, r))
            b = *m;
        selectBlock(b, b.col1, b.row1, true);
    } else {
        setActiveCell(c, r, shift);
        // Check boxes, buttons, drop-down and spin buttons act on the click.
        if (!shift && activateTypedCell(*this, c, r, &pos)) {
            drag_ = Drag::None;
            if (workbook().cellType(sheetIndex(), c, r) == celltype::Button) {
                pressedCol_ = c;
                pressedRow_ = r;
                viewport()->update();
            }
        }
    }
}

void TGridControl::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    const GridGeometry &g = gridGeometry();
    switch (drag_) {
    case Drag::None:
        if (tip_ && tip_->isVisible() && !tipRect_.contains(pos))
            hideTextTip();
        if (columnEdgeAt(pos) >= 0)
            viewport()->setCursor(Qt::SplitHCursor);
        else if (rowEdgeAt(pos) >= 0)
            viewport()->setCursor(Qt::SplitVCursor);
        else
            viewport()->unsetCursor();
        return;
    case Drag::ResizeCol: {
        const int px = std::max(kMinSectionPx, resizeOrig_ + pos.x() - resizeStart_);
        const double pt = units::pixelsToPoints(px, g.metrics().dpiX);
        workbook().setColumnWidth(sheetIndex(), resizeIndex_, resizeIndex_,
                                  std::max(0.0, pointsToColumnWidth(pt, g.metrics().digitWidthPt)));
        return;
    }
    case Drag::ResizeRow: {
        const int px = std::max(kMinSectionPx, resizeOrig_ + pos.y() - resizeStart_);
        workbook().setRowHeight(sheetIndex(), resizeIndex_, resizeIndex_, units::pixelsToPoints(px, g.metrics().dpiY));
        return;
    }
    case Drag::Cells: {
        int c = g.colAt(pos.x()), r = g.rowAt(pos.y());
        if (c >= 0 && r >= 0 && (c != anchorCol_ || r != anchorRow_) &&
            !(e->modifiers() & Qt::ControlModifier))
            setActiveCell(c, r, true);
        return;
    }
    case Drag::Columns: {
        int c = g.colAt(pos.x());
        if (c >= 0)
            selectBlock(Rect::columns(std::min(anchorCol_, c), std::max(anchorCol_, c)), sheet().activeCol(),
                        sheet().activeRow());
        return;
    }
    case Drag::Rows: {
        int r = g.rowAt(pos.y());
        if (r >= 0)
            selectBlock(Rect::rows(std::min(anchorRow_, r), std::max(anchorRow_, r)), sheet().activeCol(),
                        sheet().activeRow());
        return;
    }
    case Drag::MoveCells:
        viewport()->setCursor(Qt::DragMoveCursor);
        return;
    case Drag::MoveColumns:
    case Drag::MoveRows: {
        const int gap = dropGap(drag_ == Drag::MoveColumns, pos);
        viewport()->setCursor(Qt::DragMoveCursor);
        if (gap != moveGap_) {
            moveGap_ = gap;
            viewport()->update();
        }
        return;
    }
    }
}

void TGridControl::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    const GridGeometry &g = gridGeometry();
    const Drag was = drag_;
    drag_ = Drag::None;
    viewport()->unsetCursor();
    if (pressedCol_ >= 0) {
        pressedCol_ = pressedRow_ = -1;
        viewport()->update();
    }
    if (e->button() != Qt::LeftButton)
        return;
    if (was == Drag::MoveCells) {
        const int c = g.colAt(pos.x()), r = g.rowAt(pos.y());
        const int pc = g.colAt(pressPos_.x()), pr = g.rowAt(pressPos_.y());
        if (c >= 0 && r >= 0 && pc >= 0 && pr >= 0 && (c != pc || r != pr)) {
            const int dc = moveSource_.col1 + (c - pc), dr = moveSource_.row1 + (r - pr);
            if (userMoveBlock(moveSource_, dc, dr))
                selectBlock(Rect{dc, dr, dc + moveSource_.width() - 1, dr + moveSource_.height() - 1}, dc, dr);
        }
    }
    if (was == Drag::MoveColumns || was == Drag::MoveRows) {
        const bool columns = was == Drag::MoveColumns;
        const int gap = dropGap(columns, pos);
        const int from = columns ? moveSource_.col1 : moveSource_.row1;
        const int count = columns ? moveSource_.width() : moveSource_.height();
        moveGap_ = -1;
        viewport()->update();
        if ((pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
            if (gap >= 0 && (gap < from || gap > from + count))
                userMoveSpan(columns, from, count, gap > from ? gap - count : gap);
            return;
        }
        // A plain click on a selected header selects that column (row) alone.
        const int pc = g.colAt(pressPos_.x()), pr = g.rowAt(pressPos_.y());
        if (columns && pc >= 0) {
            anchorCol_ = pc;
            selectBlock(Rect::columns(pc, pc), pc, std::max(topRow_, 0));
        } else if (!columns && pr >= 0) {
            anchorRow_ = pr;
            selectBlock(Rect::rows(pr, pr), visibleNeighbourCol(-1, 1), pr);
        }
    }
    if (was == Drag::ResizeCol || was == Drag::ResizeRow || was == Drag::None)
        return;
    const int c = g.colAt(pressPos_.x()), r = g.rowAt(pressPos_.y());
    if (c != -2 && r != -2)
        emit OnClick(c + 1, r + 1);
}

void TGridControl::mouseDoubleClickEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    const GridGeometry &g = gridGeometry();
    if (e->button() == Qt::RightButton) {
        const int c = g.colAt(pos.x()), r = g.rowAt(pos.y());
        if (c != -2 && r != -2)
            emit OnRightClick(1, c + 1, r + 1, pos.x(), pos.y());
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    // A double click on a header edge fits the column or row to its content.
    if (int ec = columnEdgeAt(pos); ec >= 0) {
        drag_ = Drag::None;
        double w = workbook().bestWidth(sheetIndex(), ec);
        workbook().setColumnWidth(sheetIndex(), ec, ec, w > 0 ? w : sheet().defaultColumnWidth());
        return;
    }
    if (int er = rowEdgeAt(pos); er >= 0) {
        drag_ = Drag::None;
        double h = workbook().bestHeight(sheetIndex(), er);
        workbook().setRowHeight(sheetIndex(), er, er, h > 0 ? h : sheet().defaultRowHeight());
        return;
    }
    const int c = g.colAt(pos.x()), r = g.rowAt(pos.y());
    if (c == -2 || r == -2)
        return;
    emit OnDblClick(c + 1, r + 1);
    if (c >= 0 && r >= 0) {
        drag_ = Drag::None;
        Rect a = activeBlock();
        if (!a.contains(c, r))
            setActiveCell(c, r);
        startEditing();
    }
}

void TGridControl::wheelEvent(QWheelEvent *e)
{
    const int steps = e->angleDelta().y() / 120;
    if (steps == 0) {
        QAbstractScrollArea::wheelEvent(e);
        return;
    }
    QScrollBar *v = verticalScrollBar();
    v->setValue(v->value() - steps * kWheelRows);
    e->accept();
}

// ---------------------------------------------------------------------------
// geometry in twips

bool TGridControl::hitTest(int xTwips, int yTwips, int &col, int &row)
{
    const GridGeometry &g = gridGeometry();
    const int x = units::twipsToPixels(xTwips, logicalDpiX());
    const int y = units::twipsToPixels(yTwips, logicalDpiY());
    const int c = g.colAt(x), r = g.rowAt(y);
    col = c >= 0 ? c + 1 : c == -1 ? 0 : -1;
    row = r >= 0 ? r + 1 : r == -1 ? 0 : -1;
    return c >= 0 && r >= 0;
}

bool TGridControl::cellPosition(int col, int row, int &left, int &top, int &width, int &height)
{
    const GridGeometry &g = gridGeometry();
    left = top = width = height = 0;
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
    if (const CellExtras *ex = sheet().extras(c, r); ex && !ex->note.empty()) {
        hideTextTip();
        QToolTip::showText(global, QString::fromStdString(ex->note), viewport(), g.cellRect(c, r));
        return;
    }
    QToolTip::hideText();
    // Text tips (277): 0 none; 1 and 3 beside the pointer, 2 and 4 over the
    // cell; 3 and 4 only while the grid has the focus.
    const int mode = int(workbook().setting(member::TextTips).toInt());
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
    if (text.isEmpty() || QFontMetrics(l.font).horizontalAdvance(text) <= cell.width() - 6) {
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
    if (e->type() == QEvent::ToolTip) {
        auto *he = static_cast<QHelpEvent *>(e);
        showTip(he->pos(), he->globalPos());
        return true;
    }
    if (e->type() == QEvent::Leave || e->type() == QEvent::MouseButtonPress || e->type() == QEvent::Wheel)
        hideTextTip();
    return QAbstractScrollArea::viewportEvent(e);
}

void TGridControl::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    viewport()->update();
}

void TGridControl::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

void TGridControl::changeEvent(QEvent *e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        relayout();
}

} // namespace grid
