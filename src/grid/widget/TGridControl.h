#pragma once
// The grid control as a Qt widget: the on-screen face of one engine grid
// control (workbook, addressing state, dispatch table). It paints the
// active sheet of the workbook, moves the active cell and the selection,
// edits cells in place, serves the clipboard and reports clicks, right
// clicks, owner-drawn cells and sheet changes to its owner.
//
// Every change a user makes (typing, paste, cut, clearing, dragging cells,
// moving columns or rows) goes through one gate (writeGate(), write_gate.h),
// which on a protected workbook never touches a locked cell; a window may add
// rules of its own to it. Programmatic writes through dispatch() are not
// gated: the object model and the data files write field values whatever the
// protection.
//
// The pieces: TGridControl.cpp (construction, layout, painting, selection,
// keys, tips), grid_editing.cpp (in-place editors), grid_navigation.* (where
// keys take the active cell, without a widget), write_gate.* (the write
// policy), grid_clipboard.cpp (copy, cut, paste), grid_mouse.* (the mouse
// and its drag states).

#include "grid/core/grid_control.h"
#include "grid/widget/cell_editor.h"
#include "grid/widget/cell_look.h"
#include "grid/widget/grid_geometry.h"
#include "grid/widget/grid_mouse.h"
#include "grid/widget/grid_navigation.h"
#include "grid/widget/qt_text_measurer.h"
#include "grid/widget/write_gate.h"
#include "grid/print/sheet_painter.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QLabel;
class QTabBar;

namespace grid::widget {

class TGridControl : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TGridControl(QWidget *parent = nullptr);
    ~TGridControl() override;

    GridControl &engine() { return *engine_; }
    const GridControl &engine() const { return *engine_; }
    Dispatch &dispatch() { return *engine_; }
    Workbook &workbook() { return engine_->workbook(); }
    const Workbook &workbook() const { return engine_->workbook(); }

    // The grid that owns a window handle (member -515), or null.
    static TGridControl *fromWindowHandle(int64_t handle);
    int64_t gridHandle() const { return handle_; }

    // --- cell editors ---
    // Installs the editor factory of a cell type (null: back to the plain
    // text editor).
    void setEditorFactory(int cellType, EditorFactory factory);
    bool isEditing() const { return editor_ != nullptr; }
    CellEditor *editor() const { return editor_.get(); }
    // Starts editing the active cell. `typed`: the text that started it.
    bool startEditing(const QString &typed = QString(), bool replace = false);
    bool commitEditing();
    void cancelEditing();

    // --- assistive technology (grid_accessible.h) ---
    // What is said of a cell besides its text and position, such as the name
    // of the report-form field it holds; empty for nothing. The owner sets it
    // (sheet, column and row 0-based).
    using CellDescriber = std::function<QString(int sheet, int col, int row)>;
    void setCellDescriber(CellDescriber describer) { describer_ = std::move(describer); }
    QString cellDescription(int sheet, int col, int row) const
    {
        return describer_ ? describer_(sheet, col, row) : QString();
    }

    // --- the write gate (0-based cells of the active sheet) ---
    // The policy every user write asks; a window adds its own rules here.
    WriteGate &writeGate() { return gate_; }
    // Whether the user may change the cell: not in view-only mode, and on a
    // protected workbook only an unlocked cell.
    bool userCanWrite(int col, int row) const;
    bool userCanWriteBlock(const Rect &block) const;
    // A text typed into a cell: converted and validated by the cell's type.
    // False (with a message) when refused.
    bool userWriteText(int col, int row, const QString &text, QString *error = nullptr);
    // Shows why a typed text was refused (the cell keeps its value). The
    // default shows the message as a tool tip under the editor; tests and
    // owners may replace it.
    void setRefusalHandler(std::function<void(const QString &message)> handler);
    void reportRefusal(const QString &message);
    // Clears the unlocked cells of a block; returns how many cells were cleared.
    int userClear(const Rect &block);
    // Moves a block (drag and drop of cells): refused as a whole when the
    // source or the destination holds a locked cell.
    bool userMoveBlock(const Rect &block, int destCol, int destRow);
    // Moves columns or rows (397, 398), refused as a whole under protection
    // when a locked cell is among them.
    bool userMoveColumns(int from, int count, int to);
    bool userMoveRows(int from, int count, int to);

    // --- clipboard (members 466, 467, 468) ---
    bool copySelection();
    bool cutSelection();
    bool pasteAtSelection();

    // --- navigation ---
    // Where keys take the active cell on the displayed sheet.
    Navigator navigator() const;
    void setActiveCell(int col, int row, bool extend = false);
    // Next (previous) cell for Tab and Enter's "next cell"; on a protected
    // workbook the next unlocked one (Navigator::nextCell).
    QPoint nextCell(int col, int row, bool forward) const;
    // The next cell whose lock state lets the user change it, in reading
    // order, wrapping around; (-1, -1) when there is none.
    QPoint nextUnlockedCell(int col, int row, bool forward) const;
    void ensureVisible(int col, int row);

    // --- marks: frames over cells, not stored in the workbook ---
    // Drawn on top of what the sheet paints; the data editor marks the
    // required fields that are still empty. Marks of sheets other than the
    // displayed one show when their sheet is displayed.
    struct CellMark {
        int sheet = 0;
        int col = 0;
        int row = 0;
        friend bool operator==(const CellMark &, const CellMark &) = default;
    };
    void setCellMarks(std::vector<CellMark> marks, const QColor &color);
    const std::vector<CellMark> &cellMarks() const { return marks_; }

    // --- geometry in twips (members 238, 239) ---
    // The cell under a point of the viewport given in twips: 1-based, 0 for
    // the header strips. False outside the cells.
    bool hitTest(int xTwips, int yTwips, int &col, int &row);
    bool cellPosition(int col, int row, int &left, int &top, int &width, int &height);

    // Paints the active sheet as the viewport would show it (used by the
    // benchmark and screenshots).
    void renderViewport(QPainter &p, const QRect &dirty);
    const GridGeometry &gridGeometry();
    // Drops the cached cell looks and laid-out texts (the benchmark's cold paint).
    void clearPaintCaches() { looks_.clear(); }
    size_t cachedLooks() const { return looks_.size(); }
    int activeSheetIndex() const { return workbook().activeSheet(); }
    // The window that shows the whole text of a cut cell (277), null before
    // the first tip.
    QLabel *textTip() const { return tip_; }

    // Owner-drawn cells on paper and in the preview: raises OnDrawItem with
    // the cell's rectangle in twips of the painter's device, the painter set
    // to device pixels, as on the screen.
    print::OwnerDraw printOwnerDraw();

signals:
    // The active cell or the selection of the displayed sheet changed, or
    // another sheet (or a whole new workbook) is displayed. Tool bars and
    // panels that show the selection's state refresh from it.
    void selectionChanged();
    // 1-based column and row; 0 stands for the header strips.
    void OnClick(int Col, int Row);
    void OnDblClick(int Col, int Row);
    // ClickType 0 for a single right click, 1 for a double one; MouseX and
    // MouseY in viewport pixels.
    void OnRightClick(int ClickType, int Col, int Row, int MouseX, int MouseY);
    // An owner-drawn cell: the painter stands for the device context; the
    // rectangle is in twips of the painter's device; Style is the owner-draw
    // kind (173).
    void OnDrawItem(int Col, int Row, QPainter *hDC, int Left, int Top, int Right, int Bottom, int Style);
    // 1-based sheet numbers.
    void OnSheetChanged(int OldSheet, int NewSheet);
    void OnEditChange(int Col, int Row);
    // A button cell was pressed (ButtonDown 1) or a check box toggled
    // (ButtonDown 1 when it is now checked, else 0), by a click or Space.
    void OnButtonClicked(int Col, int Row, int ButtonDown);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent *e) override;

private:
    class Listener;
    friend class Listener;

    int sheetIndex() const { return workbook().activeSheet(); }
    const Sheet &sheet() const { return workbook().sheet(sheetIndex()); }
    ViewMetrics metrics() const;
    void relayout();
    void updateScrollBars();
    void updateTabs();
    // The nearest sheet before (step -1) or after (step 1) the displayed one
    // that the tabs show; -1 when there is none.
    int shownSheetBeside(int step) const;
    void updateScrollBarPolicy();
    void placeEditor();
    void finishEditor();
    bool protectedBook() const;
    int operationMode() const;
    bool listMode() const { int m = operationMode(); return m >= 2 && m <= 5; }
    bool cellLocked(int col, int row) const;
    Rect activeBlock() const;
    Rect selectionBlock() const;
    Rect normalized(Rect b) const;
    void selectBlock(const Rect &b, int activeCol, int activeRow, bool add = false);
    void moveBy(int dc, int dr, bool extend);
    void moveToEdge(int dc, int dr, bool extend);
    void enterMove(Qt::KeyboardModifiers mods);
    void tabMove(bool forward);
    // The menu key and Shift+F10: OnRightClick at the active cell.
    void keyboardContextMenu();
    // Mouse helpers: the header edge under a point (resizing), -1 when none.
    int columnEdgeAt(const QPoint &pos) const;
    int rowEdgeAt(const QPoint &pos) const;
    int pxToTwipsX(int px) const;
    int pxToTwipsY(int px) const;
    bool pasteNative(const QByteArray &bytes, const Rect &target);
    bool pasteText(const QString &text, const Rect &target);
    void installHandlers();
    void showTip(const QPoint &pos, const QPoint &global);
    bool userMoveSpan(bool columns, int from, int count, int to);
    int dropGap(bool columns, const QPoint &pos) const;
    void paintMoveMarker(QPainter &p);
    void paintCellMarks(QPainter &p);

    std::unique_ptr<GridControl> engine_;
    std::unique_ptr<Listener> listener_;
    QtTextMeasurer measurer_;
    LookCache looks_;
    WriteGate gate_;
    GridGeometry geom_;
    bool geomDirty_ = true;        // set by the listener; see gridGeometry()
    uint64_t geomCounter_ = 0;     // the sheet's change counter when laid out
    int leftCol_ = 0, topRow_ = 0;
    int lastSheet_ = 0;
    std::map<int, EditorFactory> factories_;
    std::function<void(const QString &)> refusalHandler_;
    CellDescriber describer_;
    std::unique_ptr<CellEditor> editor_;
    std::vector<std::unique_ptr<CellEditor>> retiredEditors_;   // ended, deleted on the next turn of the event loop
    int editCol_ = -1, editRow_ = -1, editSheet_ = -1;
    bool editByTyping_ = false;
    QTabBar *tabs_ = nullptr;
    QLabel *tip_ = nullptr;
    QRect tipRect_;   // the cell the text tip stands for, viewport pixels
    int pressedCol_ = -1, pressedRow_ = -1;   // a button cell held down by the mouse
    void hideTextTip();
    bool updatingTabs_ = false;
    QPixmap frozen_;   // what shows while painting is suspended (98)
    std::vector<CellMark> marks_;
    QColor markColor_;

    MouseDrag drag_;
    // The moving corner of an extended selection (Shift+keys, Shift+click).
    int anchorCol_ = 0, anchorRow_ = 0;
    int64_t handle_ = 0;
};

} // namespace grid::widget
