#pragma once
// The property inspector: a vertical grid of two columns (caption, value)
// whose rows sit under category rows that collapse and expand, categories
// nested in categories. Each editor row has an in-place editor of its kind
// (check box, list, spin edit, text, memo, calculator, date, time, colour,
// buttons). A value the user commits is stored in the row and then reported
// once through edited(); a value set from code (a panel's refresh) is only
// shown.
//
// The rows come from a panel's table (inspector_rows.h). The view is a
// QTreeView over a model of the rows, so screen readers and tests reach every
// category, caption and value through Qt's accessible tree.
//
// Keys: Up and Down move between rows, Left and Right collapse and expand a
// category, F2, Enter or typing opens the row's editor, Space toggles a check
// box. In an editor Enter and Tab commit and go to the next row (Shift+Tab to
// the previous one), Escape drops the edit; in one-line editors Up and Down
// commit and move too.

#include "tarnwick/panels/inspector_rows.h"

#include <QColor>
#include <QStringList>
#include <QTreeView>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarnwick {

class PropertyInspector;
class InspectorModel;

// One row of the inspector: a category or an editor row. Its value is a
// QVariant: null (no value), bool, int, double, QString, QDate, QTime, or a
// colour number (qint64).
class InspectorRow {
public:
    const RowSpec &spec() const { return *spec_; }
    QString name() const { return QString::fromUtf8(spec_->name); }
    QString caption() const { return caption_; }
    EditorKind kind() const { return spec_->kind; }
    bool isCategory() const { return spec_->kind == EditorKind::Category; }
    const QStringList &items() const { return items_; }

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    InspectorRow *parent() const { return parent_; }
    const std::vector<InspectorRow *> &children() const { return children_; }
    // Number of categories the row is nested in.
    int depth() const;

    bool visible() const { return visible_; }
    void setVisible(bool visible);
    bool expanded() const;
    void setExpanded(bool expanded);

    const QVariant &value() const { return value_; }
    // Shows a value; no edited notification.
    void setValue(const QVariant &value);

    PropertyInspector *inspector() const { return inspector_; }

private:
    friend class PropertyInspector;
    friend class InspectorModel;
    const RowSpec *spec_ = nullptr;
    PropertyInspector *inspector_ = nullptr;
    QString caption_;
    QStringList items_;
    int tag_ = 0;
    bool visible_ = true;
    QVariant value_;
    InspectorRow *parent_ = nullptr;
    std::vector<InspectorRow *> children_;
    int position_ = 0;   // among the parent's children (or the top rows)
};

class PropertyInspector : public QTreeView {
    Q_OBJECT
public:
    explicit PropertyInspector(QWidget *parent = nullptr);
    ~PropertyInspector() override;

    // Builds the rows of a table (replacing any rows there were). The table
    // must outlive the inspector.
    void setRows(std::span<const RowSpec> table);
    // Caption column width, the value column's preferred width, the least
    // row height and how many text lines a value shows at most.
    void setMetrics(int captionWidth, int valueWidth, int rowHeight = 21, int maxLines = 3);
    int captionWidth() const { return captionWidth_; }
    int rowHeight() const { return rowHeight_; }
    int maxLines() const { return maxLines_; }

    // Every row, categories and nested rows included, in table order.
    const std::vector<InspectorRow *> &rows() const { return flat_; }
    InspectorRow *row(QStringView name) const;
    // The first row with this caption, inside the category of the given
    // caption when one is given.
    InspectorRow *findRow(const QString &caption, const QString &category = {}) const;

    // Suspends painting and layout while rows are filled; nests.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return updateDepth_ > 0; }

    InspectorRow *currentRow() const;
    void setCurrentRow(InspectorRow *row);
    // Opens the editor of a row and gives it the focus; false for rows
    // without an editor (categories, check boxes, hidden rows).
    bool editRow(InspectorRow *row);
    // The open editor, or null.
    QWidget *rowEditor() const;

    // What the user commits: stores the value and reports edited() once,
    // unless the value is the one the row already holds.
    void postValue(InspectorRow *row, const QVariant &value);
    // Presses a button of a row (button rows, ellipsis buttons).
    void pressButton(InspectorRow *row, int index);

    // The value as the row shows it, and as a screen reader reads it.
    QString displayText(const InspectorRow *row) const;
    QString accessibleText(const InspectorRow *row) const;

    // Picks "another colour" for a colour row; empty when cancelled. The
    // default runs Qt's colour dialog.
    using ColorPicker = std::function<std::optional<QColor>(const QColor &initial, QWidget *parent)>;
    void setColorPicker(ColorPicker picker) { colorPicker_ = std::move(picker); }
    std::optional<QColor> pickColor(const QColor &initial);

    QSize sizeHint() const override;

    // Row helpers of the model and the editors.
    QModelIndex indexOf(const InspectorRow *row, int column = 0) const;
    InspectorRow *rowAt(const QModelIndex &index) const;
    void rowValueChanged(InspectorRow *row);

signals:
    void edited(tarnwick::InspectorRow *row);
    void buttonClicked(tarnwick::InspectorRow *row, int index);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void drawBranches(QPainter *p, const QRect &rect, const QModelIndex &index) const override;
    bool focusNextPrevChild(bool next) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    friend class InspectorRow;
    InspectorRow *neighbourRow(InspectorRow *from, int step) const;
    void moveToRow(int step, bool openEditor);
    void toggleCheck(InspectorRow *row);
    void applyVisibility(InspectorRow *row);
    void fitColumns();

    std::unique_ptr<InspectorModel> model_;
    std::vector<std::unique_ptr<InspectorRow>> store_;
    std::vector<InspectorRow *> flat_;
    std::vector<InspectorRow *> top_;
    int captionWidth_ = 160;
    int valueWidth_ = 120;
    int rowHeight_ = 21;
    int maxLines_ = 3;
    int updateDepth_ = 0;
    bool posting_ = false;
    bool resizing_ = false;   // the caption column's edge is being dragged
    bool onColumnEdge(const QPoint &viewportPos) const;
    ColorPicker colorPicker_;
};

// The name of a colour number as the inspector shows it: the name of a
// standard or system colour, else "#RRGGBB".
QString colorNumberName(qint64 color);
// An RGB value or a system-colour code; anything else (the grid's -1) is no colour.
bool isColorNumber(qint64 color);
QColor colorNumberToQColor(qint64 color);

} // namespace tarnwick
