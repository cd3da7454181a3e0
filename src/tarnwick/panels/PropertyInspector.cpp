/*
 * Shows a two-column property list: captions on the left and values on the right, grouped under
 * category rows that can be folded. setRows turns a static RowSpec table into InspectorRow objects
 * that the inspector owns, linked by parent and sibling position. InspectorModel hands them to
 * QTreeView by storing each row's pointer in its indexes. InspectorDelegate paints the rows and
 * opens RowEditor widgets. Every committed value, whether from an editor, a click, Space or an
 * assistive tool, goes through postValue, which stores it and emits edited. Keyboard and mouse
 * handlers move between value rows and skip categories, and they let the caption column be resized
 * by dragging.
 */
#include "tarnwick/panels/PropertyInspector.h"

#include "grid/widget/grid_units.h"
#include "tarnwick/panels/inspector_editors.h"
#include "tarnwick/panels/inspector_text.h"

#include <QApplication>
#include <QColorDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTime>

namespace tarnwick {

// ---------------------------------------------------------------------------
// rows

int InspectorRow::depth() const
{
    // Counts the ancestors: a top-level row gives 0, and a row inside one category gives 1.
    int d = 0;
    for (const InspectorRow *p = parent_; p; p = p->parent_)
        ++d;
    return d;
}

// Hides or shows only this row within its parent. Its children keep their own flags.
void InspectorRow::setVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    inspector_->applyVisibility(this);
}

bool InspectorRow::expanded() const
{
    // The expanded state lives in the view, not in the row.
    return inspector_->isExpanded(inspector_->indexOf(this));
}

void InspectorRow::setExpanded(bool expanded)
{
    inspector_->setExpanded(inspector_->indexOf(this), expanded);
}

void InspectorRow::setValue(const QVariant &value)
{
    // A change of type or of nullness counts as a change even where QVariant's == would call the
    // two equal. Only a real change signals the value cell.
    if (value_.isNull() == value.isNull() && value_.typeId() == value.typeId() && value_ == value)
        return;
    value_ = value;
    inspector_->rowValueChanged(this);
}

// ---------------------------------------------------------------------------
// model

class InspectorModel : public QAbstractItemModel {
public:
    explicit InspectorModel(PropertyInspector &inspector) : inspector_(inspector) {}

    // The rows themselves belong to the inspector. The model keeps only the top-level pointers.
    void reset(const std::vector<InspectorRow *> &top)
    {
        beginResetModel();
        top_ = top;
        endResetModel();
    }

    QModelIndex index(int r, int c, const QModelIndex &parent = {}) const override
    {
        // Each index carries its InspectorRow as the internal pointer. Only columns 0 and 1 exist.
        const std::vector<InspectorRow *> &list = parent.isValid() ? rowAt(parent)->children_ : top_;
        if (r < 0 || r >= int(list.size()) || c < 0 || c > 1)
            return {};
        return createIndex(r, c, list[size_t(r)]);
    }
    QModelIndex indexOf(const InspectorRow *row, int column) const
    {
        // Relies on position_ being the row's place among its siblings. A null row gives the
        // invalid root index, which is the parent of top-level rows.
        return row ? createIndex(row->position_, column, const_cast<InspectorRow *>(row)) : QModelIndex();
    }
    QModelIndex parent(const QModelIndex &child) const override
    {
        if (!child.isValid())
            return {};
        InspectorRow *p = rowAt(child)->parent_;
        // The parent index is always in column 0.
        return p ? createIndex(p->position_, 0, p) : QModelIndex();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Only column 0 has children.
        if (parent.column() > 0)
            return 0;
        return int(parent.isValid() ? rowAt(parent)->children_.size() : top_.size());
    }
    int columnCount(const QModelIndex & = {}) const override { return 2; }

    static InspectorRow *rowAt(const QModelIndex &index)
    {
        return static_cast<InspectorRow *>(index.internalPointer());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const InspectorRow *row = rowAt(index);
        const bool value = index.column() == 1;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            if (!value)
                return row->caption();
            // Category rows have no value text. The tooltip gives the full value, which painting
            // may wrap or cut with an ellipsis.
            return row->isCategory() ? QString() : inspector_.displayText(row);
        case Qt::AccessibleTextRole:
            if (!value)
                return row->caption();
            return row->isCategory() ? QString() : inspector_.accessibleText(row);
        case Qt::ToolTipRole:
            if (!value)
                return row->caption();
            return row->isCategory() ? QVariant() : QVariant(inspector_.displayText(row));
        case Qt::CheckStateRole:
            // The check state is reported only in the value column.
            if (value && row->kind() == EditorKind::Check)
                return row->value().toBool() ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::DecorationRole:
            // The swatch appears only for a non-null number in the ranges isColorNumber accepts.
            if (value && row->kind() == EditorKind::Color && !row->value().isNull() &&
                isColorNumber(row->value().toLongLong()))
                return colorNumberToQColor(row->value().toLongLong());
            return {};
        default:
            return {};
        }
    }

    bool setData(const QModelIndex &index, const QVariant &v, int role) override
    {
        // Assistive tools toggle check boxes through the check state.
        InspectorRow *row = rowAt(index);
        // Only the check state of check rows is accepted. The change goes through postValue, so it
        // emits edited like a click would.
        if (role != Qt::CheckStateRole || !row || row->kind() != EditorKind::Check)
            return false;
        inspector_.postValue(row, v.toInt() == Qt::Checked);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return {};
        const InspectorRow *row = rowAt(index);
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Check rows are never edited, only toggled in the value column. Category rows can be
        // selected but not edited.
        if (row->kind() == EditorKind::Check) {
            if (index.column() == 1)
                f |= Qt::ItemIsUserCheckable;
        } else if (!row->isCategory()) {
            f |= Qt::ItemIsEditable;
        }
        return f;
    }

    QModelIndex buddy(const QModelIndex &index) const override
    {
        // Editing a caption edits its value.
        return index.column() == 0 ? index.siblingAtColumn(1) : index;
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // The header is hidden, but these texts are still given for accessibility.
        if (o != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
            return {};
        return section == 0 ? QStringLiteral("Свойство") : QStringLiteral("Значение");
    }

    void changed(const InspectorRow *row)
    {
        // Only the value column changes, so only that cell is signalled.
        const QModelIndex i = indexOf(row, 1);
        emit dataChanged(i, i);
    }

private:
    PropertyInspector &inspector_;
    std::vector<InspectorRow *> top_;
};

// ---------------------------------------------------------------------------
// painting and editors

namespace {

// Horizontal padding in pixels on each side of a cell's text.
const int kPad = 4;

// Lays a value's text out in at most `maxLines` lines of `width` pixels; a
// text that does not fit ends with an ellipsis.
QStringList valueLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList out;
    if (text.isEmpty() || width <= 0)
        return out;
    const QFontMetrics fm(font);
    QStringList paragraphs = text.split(QLatin1Char('\n'));
    // The line break that ends the last line opens no line of its own.
    while (paragraphs.size() > 1 && paragraphs.back().isEmpty())
        paragraphs.removeLast();
    bool cut = false;
    for (int p = 0; p < paragraphs.size() && !cut; ++p) {
        QTextLayout layout(paragraphs[p], font);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            // The limit is tested only after a further line exists, so text that fills exactly
            // maxLines is not marked as cut.
            if (int(out.size()) == maxLines) {
                cut = true;
                break;
            }
            out << paragraphs[p].mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        // An empty paragraph between others adds an empty line while room is left.
        if (paragraphs[p].isEmpty() && int(out.size()) < maxLines)
            out << QString();
        if (int(out.size()) == maxLines && p + 1 < paragraphs.size())
            cut = true;
    }
    // When text was cut, an ellipsis is added and the line is elided to the width, so it always
    // ends with "…". Otherwise only a last line wider than the width is elided, such as one long
    // unbreakable word.
    if (cut && !out.isEmpty())
        out.back() = fm.elidedText(out.back() + QStringLiteral("\u2026"), Qt::ElideRight, width);
    else if (!out.isEmpty() && fm.horizontalAdvance(out.back()) > width)
        out.back() = fm.elidedText(out.back(), Qt::ElideRight, width);
    return out;
}

QColor gridLineColor(const QPalette &pal) { return pal.color(QPalette::Dark); }
QColor gutterColor(const QPalette &pal) { return pal.color(QPalette::Button); }

} // namespace

class InspectorDelegate : public QStyledItemDelegate {
public:
    explicit InspectorDelegate(PropertyInspector &inspector)
        : QStyledItemDelegate(&inspector), inspector_(inspector)
    {
    }

    // QPointer turns null when the editor is deleted, so rowEditor never sees a destroyed widget.
    QPointer<RowEditor> open;   // the editor shown, if any

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const InspectorRow *row = InspectorModel::rowAt(index);
        // A value can grow taller than rowHeight to fit its wrapped lines, up to maxLines. For
        // example, a line spacing of 16 with 3 lines gives 54 pixels.
        int h = inspector_.rowHeight();
        if (!row->isCategory() && index.column() == 1) {
            const int width = inspector_.columnWidth(1) - 2 * kPad;
            const QStringList lines = valueLines(inspector_.displayText(row), option.font, width, inspector_.maxLines());
            h = std::max(h, int(lines.size()) * QFontMetrics(option.font).lineSpacing() + 6);
        }
        return {index.column() == 0 ? inspector_.captionWidth() : 80, h};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const InspectorRow *row = InspectorModel::rowAt(index);
        const QPalette &pal = option.palette;
        const QRect r = option.rect;
        p->save();
        // Categories span both columns, so they are painted once as a bold band in the button
        // colour.
        if (row->isCategory()) {
            p->fillRect(r, gutterColor(pal));
            QFont f = option.font;
            f.setBold(true);
            p->setFont(f);
            p->setPen(pal.color(QPalette::ButtonText));
            const QRect tr = r.adjusted(kPad, 0, -kPad, 0);
            p->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(f).elidedText(row->caption(), Qt::ElideRight, tr.width()));
        } else if (index.column() == 0) {
            // Only the caption cell shows the selection. The value cell keeps the base colour.
            const bool selected = option.state & QStyle::State_Selected;
            const bool active = option.state & QStyle::State_Active;
            p->fillRect(r, selected ? pal.color(active ? QPalette::Active : QPalette::Inactive, QPalette::Highlight)
                                    : pal.color(QPalette::Base));
            p->setPen(selected ? pal.color(active ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText)
                               : pal.color(QPalette::Text));
            const QRect tr = r.adjusted(kPad, 0, -kPad, 0);
            p->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter,
                        option.fontMetrics.elidedText(row->caption(), Qt::ElideRight, tr.width()));
            p->setPen(gridLineColor(pal));
            // A vertical line divides caption and value, and every cell gets a grid line along its
            // bottom.
            p->drawLine(r.topRight(), r.bottomRight());
        } else {
            p->fillRect(r, pal.color(QPalette::Base));
            paintValue(p, option, row);
        }
        p->setPen(gridLineColor(pal));
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->restore();
    }

    void paintValue(QPainter *p, const QStyleOptionViewItem &option, const InspectorRow *row) const
    {
        const QRect r = option.rect.adjusted(kPad, 0, -kPad, 0);
        p->setPen(option.palette.color(QPalette::Text));
        const int lineH = option.fontMetrics.lineSpacing();
        // The check box is the style's indicator, centred within the first rowHeight pixels, so a
        // tall row keeps it at the top.
        if (row->kind() == EditorKind::Check) {
            QStyleOptionButton box;
            box.state = QStyle::State_Enabled | (row->value().toBool() ? QStyle::State_On : QStyle::State_Off);
            const int side = inspector_.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &inspector_);
            box.rect = QRect(r.left(), r.top() + (std::min(r.height(), inspector_.rowHeight()) - side) / 2, side, side);
            inspector_.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, &inspector_);
            return;
        }
        int left = r.left();
        if (row->kind() == EditorKind::Color && !row->value().isNull() && isColorNumber(row->value().toLongLong())) {
            // A 20×12 swatch is drawn, and the text starts 6 pixels after it.
            const QRect sw(left, r.top() + (inspector_.rowHeight() - 12) / 2, 20, 12);
            p->fillRect(sw, colorNumberToQColor(row->value().toLongLong()));
            p->setPen(option.palette.color(QPalette::Dark));
            p->drawRect(sw.adjusted(0, 0, -1, -1));
            p->setPen(option.palette.color(QPalette::Text));
            left = sw.right() + 6;
        }
        const QString text = inspector_.displayText(row);
        // Button rows and rows with fixed text are painted in the disabled colour.
        if (row->kind() == EditorKind::Buttons || row->spec().fixedText)
            p->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
        const QStringList lines = valueLines(text, option.font, r.right() - left, inspector_.maxLines());
        const int total = int(lines.size()) * lineH;
        int y = r.top() + std::max(0, (r.height() - total) / 2);
        // Several lines are centred in the cell. A single line is placed like the check box,
        // within the first rowHeight pixels.
        if (lines.size() <= 1)
            y = r.top() + (std::min(r.height(), inspector_.rowHeight()) - lineH) / 2;
        for (const QString &line : lines) {
            p->drawText(QRect(left, y, r.right() - left + 1, lineH), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineH;
        }
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        InspectorRow *row = InspectorModel::rowAt(index);
        RowEditor *ed = RowEditor::create(*row, parent);
        // When RowEditor::create gives null, the view opens no editor for the row.
        if (!ed)
            return nullptr;
        // createEditor is const, yet the delegate must record the editor and emit signals from
        // itself.
        auto *self = const_cast<InspectorDelegate *>(this);
        self->open = ed;
        // A positive move commits and asks for the next row, and a negative move for the previous
        // one. The inspector's closeEditor turns these hints into moveToRow.
        QObject::connect(ed, &RowEditor::commitRequested, self, [self, ed](int move) {
            emit self->commitData(ed);
            emit self->closeEditor(ed, move > 0   ? QAbstractItemDelegate::EditNextItem
                                       : move < 0 ? QAbstractItemDelegate::EditPreviousItem
                                                  : QAbstractItemDelegate::NoHint);
        });
        // Cancelling closes without committing.
        QObject::connect(ed, &RowEditor::cancelRequested, self,
                         [self, ed] { emit self->closeEditor(ed, QAbstractItemDelegate::RevertModelCache); });
        PropertyInspector *insp = &inspector_;
        QObject::connect(ed, &RowEditor::buttonClicked, insp, [insp, row](int i) { insp->pressButton(row, i); });
        return ed;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<RowEditor *>(editor)->setValue(InspectorModel::rowAt(index)->value());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        // The model is bypassed: the value goes straight to postValue.
        inspector_.postValue(InspectorModel::rowAt(index), static_cast<RowEditor *>(editor)->value());
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        QRect r = option.rect;
        // The editor is one pixel shorter than the cell so the bottom grid line shows. It is never
        // shorter than its own minimum, even if that overlaps the next row.
        r.setHeight(std::max(r.height() - 1, editor->minimumSizeHint().height()));
        editor->setGeometry(r);
    }

    bool eventFilter(QObject *, QEvent *) override
    {
        // The editors watch their own keys and focus (RowEditor).
        return false;
    }

    bool editorEvent(QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &, const QModelIndex &) override
    {
        // Check boxes toggle in the view's mouse and key handling.
        return false;
    }

private:
    PropertyInspector &inspector_;
};

// ---------------------------------------------------------------------------
// the view

PropertyInspector::PropertyInspector(QWidget *parent)
    : QTreeView(parent), model_(std::make_unique<InspectorModel>(*this))
{
    setModel(model_.get());
    setItemDelegate(new InspectorDelegate(*this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Only key presses start editing here. Clicks open editors in mousePressEvent.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    setUniformRowHeights(false);
    setAllColumnsShowFocus(true);
    setIndentation(14);
    setRootIsDecorated(true);
    setExpandsOnDoubleClick(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    header()->setVisible(false);
    // The last section stretches, so the value column takes all width left after the caption
    // column.
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(QStringLiteral("Свойства"));
    // Mouse tracking lets mouseMoveEvent change the cursor over the column edge with no button
    // pressed.
    viewport()->setMouseTracking(true);
}

PropertyInspector::~PropertyInspector()
{
    // The model goes before the rows it points into.
    setModel(nullptr);
}

void PropertyInspector::setRows(std::span<const RowSpec> table)
{
    // A category must come before its rows in the table, because the parent is looked up by spec
    // name among rows already made; with repeated names the last match wins. Each row keeps a
    // pointer into the table, so the table must outlive the rows.
    std::vector<std::unique_ptr<InspectorRow>> store;
    std::vector<InspectorRow *> flat, top;
    for (const RowSpec &spec : table) {
        auto row = std::make_unique<InspectorRow>();
        row->spec_ = &spec;
        row->inspector_ = this;
        row->caption_ = QString::fromUtf8(spec.caption);
        for (const char *item : spec.items)
            row->items_ << QString::fromUtf8(item);
        row->tag_ = spec.tag;
        if (spec.fixedText)
            row->value_ = QString::fromUtf8(spec.fixedText);
        InspectorRow *parent = nullptr;
        if (spec.parent) {
            for (InspectorRow *r : flat)
                if (r->isCategory() && qstrcmp(r->spec_->name, spec.parent) == 0)
                    parent = r;
            Q_ASSERT(parent);
        }
        row->parent_ = parent;
        std::vector<InspectorRow *> &siblings = parent ? parent->children_ : top;
        row->position_ = int(siblings.size());
        siblings.push_back(row.get());
        flat.push_back(row.get());
        store.push_back(std::move(row));
    }
    // The model is reset while the old rows still exist, and they are freed only when store_ is
    // replaced. Spanning and expanding come after the reset, because they need the new indexes.
    model_->reset(top);
    store_ = std::move(store);
    flat_ = std::move(flat);
    top_ = std::move(top);
    for (InspectorRow *row : flat_) {
        if (row->isCategory()) {
            setFirstColumnSpanned(row->position_, indexOf(row->parent_), true);
            setExpanded(indexOf(row), !row->spec_->collapsed);
        }
    }
    fitColumns();
}

void PropertyInspector::setMetrics(int captionWidth, int valueWidth, int rowHeight, int maxLines)
{
    captionWidth_ = captionWidth;
    valueWidth_ = valueWidth;
    rowHeight_ = rowHeight;
    // maxLines is at least 1. Row heights depend on these values, so the layout is redone.
    maxLines_ = std::max(1, maxLines);
    fitColumns();
    updateGeometry();
    scheduleDelayedItemsLayout();
}

void PropertyInspector::fitColumns()
{
    setColumnWidth(0, captionWidth_);
}

QSize PropertyInspector::sizeHint() const
{
    const int frame = 2 * frameWidth();
    // The preferred height gives room for 24 rows.
    return {captionWidth_ + valueWidth_ + frame, 24 * rowHeight_ + frame};
}

void PropertyInspector::resizeEvent(QResizeEvent *e)
{
    QTreeView::resizeEvent(e);
    // Wrapped values change their height with the value column's width.
    scheduleDelayedItemsLayout();
}

InspectorRow *PropertyInspector::row(QStringView name) const
{
    // A linear search that returns the first row with the name, or null.
    for (InspectorRow *r : flat_)
        if (r->name() == name)
            return r;
    return nullptr;
}

InspectorRow *PropertyInspector::findRow(const QString &caption, const QString &category) const
{
    // category may be any ancestor. An empty category returns the first row with the caption.
    for (InspectorRow *r : flat_) {
        if (r->caption() != caption)
            continue;
        if (category.isEmpty())
            return r;
        for (InspectorRow *p = r->parent_; p; p = p->parent_)
            if (p->caption() == category)
                return r;
    }
    return nullptr;
}

void PropertyInspector::beginUpdate()
{
    // The calls nest. Updates stop at the first beginUpdate and resume, with a repaint, at the
    // matching last endUpdate. An extra endUpdate is ignored.
    if (updateDepth_++ == 0)
        setUpdatesEnabled(false);
}

void PropertyInspector::endUpdate()
{
    if (updateDepth_ > 0 && --updateDepth_ == 0) {
        setUpdatesEnabled(true);
        viewport()->update();
    }
}

QModelIndex PropertyInspector::indexOf(const InspectorRow *row, int column) const
{
    return model_->indexOf(row, column);
}

InspectorRow *PropertyInspector::rowAt(const QModelIndex &index) const
{
    return index.isValid() ? InspectorModel::rowAt(index) : nullptr;
}

void PropertyInspector::rowValueChanged(InspectorRow *row)
{
    model_->changed(row);
}

void PropertyInspector::applyVisibility(InspectorRow *row)
{
    setRowHidden(row->position_, indexOf(row->parent_), !row->visible_);
}

InspectorRow *PropertyInspector::currentRow() const
{
    return rowAt(currentIndex());
}

void PropertyInspector::setCurrentRow(InspectorRow *row)
{
    setCurrentIndex(indexOf(row, 0));
}

bool PropertyInspector::editRow(InspectorRow *row)
{
    // Categories, check rows and rows hidden themselves or under a hidden ancestor are refused.
    if (!row || row->isCategory() || row->kind() == EditorKind::Check || isRowHidden(row->position_, indexOf(row->parent_)))
        return false;
    for (InspectorRow *p = row->parent_; p; p = p->parent_)
        if (!p->visible_)
            return false;
    setCurrentIndex(indexOf(row, 0));
    scrollTo(indexOf(row, 1));
    // When some editor is already shown, no new one is opened and the result is true.
    if (!rowEditor())
        edit(indexOf(row, 1));
    return rowEditor() != nullptr;
}

QWidget *PropertyInspector::rowEditor() const
{
    auto *d = static_cast<InspectorDelegate *>(itemDelegate());
    RowEditor *ed = d->open.data();
    // An editor counts only while it is visible.
    return ed && ed->isVisible() ? ed : nullptr;
}

void PropertyInspector::postValue(InspectorRow *row, const QVariant &value)
{
    // A commit while the previous one is still being handled (an error box
    // taking the focus from the editor) is dropped.
    if (posting_ || !row)
        return;
    const QVariant &old = row->value_;
    if (old.isNull() == value.isNull() && old.typeId() == value.typeId() && old == value)
        return;
    // The row shows the new value before edited is emitted.
    row->setValue(value);
    posting_ = true;
    struct Reset {
        bool &b;
        ~Reset() { b = false; }
    } reset{posting_};
    emit edited(row);
}

void PropertyInspector::pressButton(InspectorRow *row, int index)
{
    if (row && index >= 0)
        emit buttonClicked(row, index);
}

std::optional<QColor> PropertyInspector::pickColor(const QColor &initial)
{
    // A picker that has been set replaces the dialog. A cancelled dialog gives an invalid colour,
    // which becomes nullopt.
    if (colorPicker_)
        return colorPicker_(initial, this);
    const QColor c = QColorDialog::getColor(initial, this, QStringLiteral("Цвет"));
    if (!c.isValid())
        return std::nullopt;
    return c;
}

QString PropertyInspector::displayText(const InspectorRow *row) const
{
    return formatRowValue(*row, row->value_);
}

QString PropertyInspector::accessibleText(const InspectorRow *row) const
{
    if (row->kind() == EditorKind::Check)
        return row->value_.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    const QString text = displayText(row);
    // An empty value reads as a placeholder, so assistive tools still say something.
    return text.isEmpty() ? QStringLiteral("(пусто)") : text;
}

void PropertyInspector::toggleCheck(InspectorRow *row)
{
    postValue(row, !row->value().toBool());
}

InspectorRow *PropertyInspector::neighbourRow(InspectorRow *from, int step) const
{
    QModelIndex i = indexOf(from, 0);
    if (!i.isValid())
        return nullptr;
    for (;;) {
        // indexBelow and indexAbove follow only expanded, unhidden rows. Categories are skipped,
        // and null comes back past either end or for a null start.
        i = step > 0 ? indexBelow(i) : indexAbove(i);
        if (!i.isValid())
            return nullptr;
        InspectorRow *r = rowAt(i);
        if (!r->isCategory())
            return r;
    }
}

void PropertyInspector::moveToRow(int step, bool openEditor)
{
    InspectorRow *next = neighbourRow(currentRow(), step);
    if (!next)
        return;
    setCurrentRow(next);
    if (openEditor)
        editRow(next);
}

void PropertyInspector::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool next = hint == QAbstractItemDelegate::EditNextItem;
    const bool previous = hint == QAbstractItemDelegate::EditPreviousItem;
    // Qt's own next and previous hints would move by its own rules. They are replaced by NoHint
    // and by moveToRow, which skips categories and opens the next editor.
    QTreeView::closeEditor(editor, next || previous ? QAbstractItemDelegate::NoHint : hint);
    if (next || previous)
        moveToRow(next ? 1 : -1, true);
}

bool PropertyInspector::focusNextPrevChild(bool next)
{
    // Tab with no editor open moves between value rows. At the first or last row, focus leaves the
    // widget as usual.
    if (hasFocus() && !rowEditor()) {
        if (InspectorRow *r = neighbourRow(currentRow(), next ? 1 : -1)) {
            setCurrentRow(r);
            return true;
        }
    }
    return QTreeView::focusNextPrevChild(next);
}

void PropertyInspector::focusInEvent(QFocusEvent *e)
{
    QTreeView::focusInEvent(e);
    // Arriving by the keyboard, the first visible row is the current one.
    if (!currentIndex().isValid() || isIndexHidden(currentIndex())) {
        // The point (0, 0) hits the top row shown in the viewport, which may be a category.
        const QModelIndex first = indexAt(QPoint(0, 0));
        if (first.isValid())
            setCurrentIndex(first.siblingAtColumn(0));
    }
}

void PropertyInspector::keyPressEvent(QKeyEvent *e)
{
    InspectorRow *row = currentRow();
    // Only keys without modifiers are handled here. Other keys reach QTreeView, where
    // AnyKeyPressed starts editing with the key.
    if (row && e->modifiers() == Qt::NoModifier) {
        switch (e->key()) {
        case Qt::Key_Space:
            if (row->kind() == EditorKind::Check) {
                toggleCheck(row);
                return;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Return toggles a category, moves on from a check row without opening an editor, and
            // opens the editor of any other row.
            if (row->isCategory())
                row->setExpanded(!row->expanded());
            else if (row->kind() == EditorKind::Check)
                moveToRow(1, false);
            else
                editRow(row);
            return;
        default:
            break;
        }
    }
    QTreeView::keyPressEvent(e);
}

bool PropertyInspector::onColumnEdge(const QPoint &pos) const
{
    // Within 3 pixels of the caption column's right edge, and only over a row.
    return std::abs(pos.x() - columnWidth(0)) <= 3 && indexAt(pos).isValid();
}

void PropertyInspector::mouseMoveEvent(QMouseEvent *e)
{
    // The line between captions and values can be dragged, as in a header.
    const QPoint pos = e->position().toPoint();
    if (resizing_) {
        // The width is clamped between 60 and the viewport width minus 40, never below 60. For
        // example, a 300-pixel viewport allows 60 to 260.
        captionWidth_ = std::clamp(pos.x(), 60, std::max(60, viewport()->width() - 40));
        setColumnWidth(0, captionWidth_);
        scheduleDelayedItemsLayout();
        return;
    }
    if (e->buttons() == Qt::NoButton)
        viewport()->setCursor(onColumnEdge(pos) ? Qt::SplitHCursor : Qt::ArrowCursor);
    QTreeView::mouseMoveEvent(e);
}

void PropertyInspector::mouseReleaseEvent(QMouseEvent *e)
{
    // Ending a drag is not passed on, just as the press that started it was not.
    if (resizing_) {
        resizing_ = false;
        return;
    }
    QTreeView::mouseReleaseEvent(e);
}

void PropertyInspector::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && onColumnEdge(e->position().toPoint())) {
        resizing_ = true;
        return;
    }
    const QModelIndex index = indexAt(e->position().toPoint());
    // The base class selects first. Then a check row toggles only from its value column, and any
    // other non-category row opens its editor from either column.
    QTreeView::mousePressEvent(e);
    if (e->button() != Qt::LeftButton || !index.isValid())
        return;
    InspectorRow *row = rowAt(index);
    if (row->kind() == EditorKind::Check) {
        if (index.column() == 1)
            toggleCheck(row);
    } else if (!row->isCategory()) {
        editRow(row);
    }
}

void PropertyInspector::drawBranches(QPainter *p, const QRect &rect, const QModelIndex &index) const
{
    const InspectorRow *row = rowAt(index);
    // The style's branch indicators are replaced: the gutter is filled, and categories get a
    // triangle about 8 pixels across.
    p->fillRect(rect, gutterColor(palette()));
    if (row && row->isCategory()) {
        // The arrow of a category: right when collapsed, down when expanded.
        const int s = 4;
        const QPoint c(rect.right() - indentation() / 2, rect.center().y());
        QPolygon tri;
        if (isExpanded(index))
            tri << QPoint(c.x() - s, c.y() - s / 2) << QPoint(c.x() + s, c.y() - s / 2) << QPoint(c.x(), c.y() + s / 2 + 1);
        else
            tri << QPoint(c.x() - s / 2, c.y() - s) << QPoint(c.x() - s / 2, c.y() + s) << QPoint(c.x() + s / 2 + 1, c.y());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(palette().color(QPalette::ButtonText));
        p->drawPolygon(tri);
        p->restore();
    }
    p->save();
    p->setPen(gridLineColor(palette()));
    // The grid line is continued under the gutter.
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    p->restore();
}


// ---------------------------------------------------------------------------
// colours

QColor colorNumberToQColor(qint64 color)
{
    return grid::widget::units::toQColor(color, QColor(Qt::black));
}

bool isColorNumber(qint64 color)
{
    // Accepts 0 to 0xFFFFFF and 0x80000000 to 0x800000FF. 0x00FF00 and 0x80000005 pass, and
    // 0x01000000 does not.
    return (color >= 0 && color <= 0xFFFFFF) || (color >= 0x80000000LL && color <= 0x800000FFLL);
}

QString colorNumberName(qint64 color)
{
    // The first entry in the named-colour table wins. Otherwise the name is the upper-case hex
    // form, such as "#FF8000".
    for (const NamedColor &c : namedColors())
        if (c.number == color)
            return QString::fromUtf8(c.name);
    return colorNumberToQColor(color).name(QColor::HexRgb).toUpper();
}

} // namespace tarnwick
