/*
 * Defines the sheet property rows and the way each reaches the grid. Most rows are bound to one
 * grid member and are read and written one at a time through the base class. The four odd and even
 * row colours have no member: they are read together through the grid's GetRowColors call and
 * written together through SetRowColors. A refresh reads the general rows, then the colours, then
 * the column and row settings. Restoring any colour row re-reads all four colours from the grid.
 */
#include "tarnwick/panels/sdSheetProps.h"

#include "grid/core/cell_types.h"
#include "objectmodel/ssComponents.h"
#include "tarnwick/panels/panel_items.h"

namespace tarnwick {

// Holds a pointer the panel does not own; the destructor resets it only when it points at the
// panel being destroyed.
TfrmSheetProperties *frmSheetProperties = nullptr;

namespace {

namespace m = grid::member;
using K = EditorKind;

// The row colours in the order the grid's methods take them.
const char *const kRowColors[] = {"irowOddBackColor", "irowOddForeColor", "irowEvenBackColor", "irowEvenForeColor"};

} // namespace

std::span<const RowSpec> TfrmSheetProperties::Rows()
{
    // The colour rows have no .member, so only ReadRowColors and the colour branch of
    // ApplyProperty touch them. catColumns and catRows are nested under catGeneral, and catColors
    // starts collapsed.
    static const RowSpec rows[] = {
        {.name = "catGeneral", .caption = "Общие", .kind = K::Category},
        {.name = "irowName", .parent = "catGeneral", .caption = "Имя", .kind = K::Text, .member = m::SheetName,
         .conv = &conv::AsIs},
        {.name = "irowVisible", .parent = "catGeneral", .caption = "Видимый", .kind = K::Check,
         .member = m::SheetVisible, .conv = &conv::Check},
        {.name = "irowOperationMode", .parent = "catGeneral", .caption = "Режим работы", .kind = K::List,
         .items = items::OperationMode, .member = m::OperationMode, .conv = &conv::List},
        {.name = "irowShowSpinButtons", .parent = "catGeneral", .caption = "Кнопки управления", .kind = K::Check,
         .member = m::ShowSpinButtons, .conv = &conv::Check},

        {.name = "catColumns", .parent = "catGeneral", .caption = "Столбцы", .kind = K::Category},
        {.name = "irowColumnCount", .parent = "catColumns", .caption = "Количество столбцов", .kind = K::Spin,
         .member = m::MaxCol, .conv = &conv::Int32, .minimum = 1, .maximum = grid::kMaxColumns},
        {.name = "irowFrozenColumnCount", .parent = "catColumns", .caption = "Зафиксированные столбцы",
         .kind = K::Spin, .member = m::FrozenCols, .conv = &conv::Int32, .maximum = grid::kMaxColumns},
        {.name = "irowColumnMoving", .parent = "catColumns", .caption = "Перемещение столбцов", .kind = K::Check,
         .member = m::AllowColMove, .conv = &conv::Check},
        {.name = "irowRestrictColumns", .parent = "catColumns", .caption = "Ограничение столбцов", .kind = K::Check,
         .member = m::RestrictCols, .conv = &conv::Check},

        {.name = "catRows", .parent = "catGeneral", .caption = "Строки", .kind = K::Category},
        {.name = "irowRowCount", .parent = "catRows", .caption = "Количество строк", .kind = K::Spin,
         .member = m::MaxRow, .conv = &conv::Int32, .minimum = 1, .maximum = grid::kMaxRows},
        {.name = "irowFrozenRowCount", .parent = "catRows", .caption = "Зафиксированные строки", .kind = K::Spin,
         .member = m::FrozenRows, .conv = &conv::Int32, .maximum = grid::kMaxRows},
        {.name = "irowRowMoving", .parent = "catRows", .caption = "Перемещение строк", .kind = K::Check,
         .member = m::AllowRowMove, .conv = &conv::Check},
        {.name = "irowRestrictRows", .parent = "catRows", .caption = "Ограничение строк", .kind = K::Check,
         .member = m::RestrictRows, .conv = &conv::Check},

        {.name = "catColHeaders", .caption = "Заголовки столбцов", .kind = K::Category},
        {.name = "irowColumnHeadersVisible", .parent = "catColHeaders", .caption = "Отображать", .kind = K::Check,
         .member = m::ColHeadersVisible, .conv = &conv::Check},
        {.name = "irowColumnHeaderContent", .parent = "catColHeaders", .caption = "Содержимое", .kind = K::List,
         .items = items::HeaderContent, .member = m::ColHeaderContent, .conv = &conv::List},
        {.name = "irowColHeaderRows", .parent = "catColHeaders", .caption = "Количество строк", .kind = K::Spin,
         .member = m::ColHeaderRows, .conv = &conv::Int32, .minimum = 1, .maximum = 255},
        {.name = "irowColHeaderLabelRow", .parent = "catColHeaders", .caption = "Строка с метками", .kind = K::Spin,
         .member = m::ColHeaderLabelRow, .conv = &conv::Int32, .maximum = 255},

        {.name = "catRowHeaders", .caption = "Заголовки строк", .kind = K::Category},
        {.name = "irowRowHeadersVisible", .parent = "catRowHeaders", .caption = "Отображать", .kind = K::Check,
         .member = m::RowHeadersVisible, .conv = &conv::Check},
        {.name = "irowRowHeaderContent", .parent = "catRowHeaders", .caption = "Содержимое", .kind = K::List,
         .items = items::HeaderContent, .member = m::RowHeaderContent, .conv = &conv::List},
        {.name = "irowRowHeadersColumns", .parent = "catRowHeaders", .caption = "Количество столбцов",
         .kind = K::Spin, .member = m::RowHeaderCols, .conv = &conv::Int32, .minimum = 1, .maximum = 255},
        {.name = "irowRowHeaderLabelColumn", .parent = "catRowHeaders", .caption = "Столбец с метками",
         .kind = K::Spin, .member = m::RowHeaderLabelCol, .conv = &conv::Int32, .maximum = 255},

        // The four colours pass through the grid's row-colour methods together.
        {.name = "catColors", .caption = "Цвета", .kind = K::Category, .collapsed = true},
        {.name = "irowOddForeColor", .parent = "catColors", .caption = "Цвет текста нечетных строк",
         .kind = K::Color, .conv = &conv::Color},
        {.name = "irowOddBackColor", .parent = "catColors", .caption = "Фон нечетных строк", .kind = K::Color,
         .conv = &conv::Color},
        {.name = "irowEvenForeColor", .parent = "catColors", .caption = "Цвет текста четных строк",
         .kind = K::Color, .conv = &conv::Color},
        {.name = "irowEvenBackColor", .parent = "catColors", .caption = "Фон четных строк", .kind = K::Color,
         .conv = &conv::Color},
    };
    // The array is function-static, so the span stays valid for the life of the program.
    return rows;
}

TfrmSheetProperties::TfrmSheetProperties(QWidget *parent) : TfrmBaseProperties(parent)
{
    setWindowTitle(QStringLiteral("Свойства листа"));
    // Fixed column widths of 207 and 40 pixels, unlike the print panel, which measures its
    // captions.
    SetRows(Rows(), 207, 40);
}

TfrmSheetProperties::~TfrmSheetProperties()
{
    if (frmSheetProperties == this)
        frmSheetProperties = nullptr;
}

bool TfrmSheetProperties::IsRowColor(const InspectorRow *row) const
{
    // Compares row pointers against the four colour rows, so it also serves as the check that
    // decides which path a row takes.
    for (const char *name : kRowColors)
        if (row == Row(name))
            return true;
    return false;
}

void TfrmSheetProperties::ReadRowColors()
{
    // Four placeholders for GetRowColors; after the call, each entry is read back as the colour in
    // that position.
    grid::VariantList args{0, 0, 0, 0};
    Control()->invoke(m::GetRowColors, args);
    // Entry i goes to row kRowColors[i]: odd background, odd text, even background, even text.
    for (size_t i = 0; i < 4; ++i) {
        InspectorRow *row = Row(kRowColors[i]);
        // Each colour passes through conv::Color, so -1 stays -1 and any other number shows as an
        // unsigned 32-bit value.
        row->setValue(conv::Color.toRow(*row, args[i]));
    }
}

void TfrmSheetProperties::RefreshProperties()
{
    // General rows first, then the four colours in a single grid call.
    for (const char *name : {"irowName", "irowVisible", "irowOperationMode", "irowShowSpinButtons"})
        ReadRow(Row(name));
    ReadRowColors();
    // Column and row settings are read after the colours; within each group, the counts and frozen
    // counts come after the header rows.
    for (const char *name : {"irowColumnHeadersVisible", "irowColumnMoving", "irowColumnHeaderContent",
                             "irowColHeaderRows", "irowColHeaderLabelRow", "irowRestrictColumns", "irowColumnCount",
                             "irowFrozenColumnCount", "irowRowHeadersVisible", "irowRowMoving",
                             "irowRowHeaderContent", "irowRowHeadersColumns", "irowRowHeaderLabelColumn",
                             "irowRestrictRows", "irowRowCount", "irowFrozenRowCount"})
        ReadRow(Row(name));
}

void TfrmSheetProperties::ApplyProperty(InspectorRow *row)
{
    if (!IsRowColor(row)) {
        // A non-colour row is written only when bound to a member, so category rows are skipped.
        if (row->spec().member != 0)
            WriteRow(row);
        return;
    }
    // A change of one colour writes all four, the others as their rows show
    // them; nothing is written unless all four convert.
    grid::VariantList args;
    // The arguments follow the kRowColors order. For example, changing odd text to 255 sends odd
    // background, 255, even background, even text.
    for (const char *name : kRowColors) {
        InspectorRow *r = Row(name);
        // colorToGrid returns a value or throws, never nullopt, so the dereference is reached only
        // with a value. A null or non-numeric colour throws before SetRowColors runs.
        args.push_back(*r->spec().conv->toGrid(*r));
    }
    Control()->invoke(m::SetRowColors, args);
}

void TfrmSheetProperties::RestoreRow(InspectorRow *row)
{
    // A colour row cannot be re-read alone, so restoring one re-reads all four from the grid.
    if (IsRowColor(row))
        ReadRowColors();
    else
        TfrmBaseProperties::RestoreRow(row);
}

} // namespace tarnwick
