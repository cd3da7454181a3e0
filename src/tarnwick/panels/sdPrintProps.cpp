/*
 * Defines the rows of the print settings panel and the two conversions only it uses: scale factor
 * to whole percent, and twips to centimetres. A refresh reads the rows in the fixed order of
 * kRefreshOrder. Applying a committed row writes it to the grid when it is bound to a member, then
 * asks the linked preview to repaginate. All reads and writes go through the spreadsheet that
 * LinkPreview stored, so that call must come before any refresh or edit. The ellipsis buttons of
 * the header and footer rows only open a help message.
 */
#include "tarnwick/panels/sdPrintProps.h"

#include "grid/print/pagination.h"
#include "objectmodel/ssApplication.h"
#include "objectmodel/ssComponents.h"
#include "objectmodel/ssConsts.h"
#include "tarnwick/panels/inspector_text.h"
#include "tarnwick/panels/panel_items.h"
#include "tarnwick/panels/sdPreview.h"

#include <QLocale>
#include <QMessageBox>

#include <QFontMetrics>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tarnwick {

// Holds a pointer the panel does not own; the destructor resets it only when it points at the
// panel being destroyed.
TfrmPrintProperties *frmPrintProperties = nullptr;

namespace {

namespace m = grid::member;
using K = EditorKind;

const RowButton kEllipsis[] = {RowButton::Ellipsis};

// 1440 twips to the inch divided by 2.54 cm to the inch, about 566.93 twips per centimetre.
constexpr double kTwipsPerCm = 1440.0 / 2.54;

// Rounds to the nearest whole number, an exact half to the even neighbour.
double roundHalfEven(double x)
{
    // std::round alone sends halves away from zero, so an exact half goes through the branch below
    // instead.
    const double r = std::round(x);
    // For an exact half, halving, rounding and doubling lands on the even neighbour: 2.5 gives
    // 2*round(1.25) = 2, 3.5 gives 2*round(1.75) = 4, and -2.5 gives -2.
    if (std::fabs(x - std::trunc(x)) == 0.5)
        return 2.0 * std::round(x / 2.0);
    return r;
}

QString rowText(const InspectorRow &row)
{
    // A null value gives the empty text, so the parsers below report the empty text rather than
    // failing in formatRowValue.
    return row.value().isNull() ? QString() : formatRowValue(row, row.value());
}

QVariant percentToRow(const InspectorRow &, const grid::Variant &v)
{
    // The factor is scaled to percent and rounded to even: 0.75 shows as 75 and 0.125 as 12 (12.5
    // rounds down to even). The value is clamped into int range before the cast, because casting
    // an out-of-range double to int is undefined.
    return int(std::clamp(roundHalfEven(v.toDouble() * 100.0), double(INT_MIN), double(INT_MAX)));
}
std::optional<grid::Variant> percentToGrid(const InspectorRow &row)
{
    // The typed percent goes through the Int32 conversion, which parses it and checks its range; a
    // nullopt from it passes straight through.
    const std::optional<grid::Variant> percent = conv::Int32.toGrid(row);
    if (!percent)
        return std::nullopt;
    // Whole percent back to a factor: 75 becomes 0.75.
    return grid::Variant(double(percent->toInt()) / 100.0);
}

QVariant centimetresToRow(const InspectorRow &, const grid::Variant &v)
{
    QLocale locale;
    // Without group separators, large margins show as plain digits.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Two decimals in the user's locale: 1440 twips show as 2.54 where the decimal mark is a
    // point.
    return locale.toString(double(v.toInt()) / kTwipsPerCm, 'f', 2);
}
std::optional<grid::Variant> centimetresToGrid(const InspectorRow &row)
{
    const QString text = rowText(row);
    // A text that does not parse as a number raises EConvertError with SInvalidNumber, quoting the
    // text.
    const std::optional<double> cm = parseNumber(text);
    if (!cm)
        throw ss::EConvertError(ss::formatMessage(SInvalidNumber, text.toUtf8().toStdString()));
    // Typed centimetres become whole twips: 1 cm is 566.93 twips, stored as 567, and 2.54 cm is
    // 1440.
    const double twips = roundHalfEven(*cm * kTwipsPerCm);
    // The range is checked on the double before narrowing, so an oversized margin raises
    // SIntegerRange and is never cast.
    if (twips < INT32_MIN || twips > INT32_MAX)
        throw ss::EConvertError(ss::formatMessage(SIntegerRange, text.toUtf8().toStdString()));
    return grid::Variant(int64_t(twips));
}

// The order in which a refresh reads the rows.
const char *const kRefreshOrder[] = {
    "irowPrintGrid",   "irowPrintBorder",  "irowColumnHeaders", "irowRowHeaders", "irowPrintShadow",
    "irowHeaderText",  "irowFooterText",   "irowOrientation",   "irowPageOrder",  "irowColorPrint",
    "irowHorizCenter", "irowVertCenter",   "irowScaleMode",     "irowPrintScale", "irowPagesWide",
    "irowPagesTall",   "irowMarginTop",    "irowMarginLeft",    "irowMarginRight", "irowMarginBottom",
};

} // namespace

namespace conv {
// Each conversion pairs the grid-to-row function with its row-to-grid inverse.
const Conversion Percent{percentToRow, percentToGrid};
const Conversion Centimetres{centimetresToRow, centimetresToGrid};
} // namespace conv

// The table keeps the panel's display order, which differs from kRefreshOrder. Category rows have
// no member, so ApplyProperty never writes them. The spin limits keep the scale between 1 and 500
// % and the page counts between 1 and 20.
std::span<const RowSpec> TfrmPrintProperties::Rows()
{
    static const RowSpec rows[] = {
        {.name = "catWhat", .caption = "Что печатать", .kind = K::Category},
        {.name = "irowPrintBorder", .parent = "catWhat", .caption = "Рамку", .kind = K::Check,
         .member = m::PrintBorder, .conv = &conv::Check},
        {.name = "irowPrintGrid", .parent = "catWhat", .caption = "Сетку", .kind = K::Check, .member = m::PrintGrid,
         .conv = &conv::Check},
        {.name = "irowColumnHeaders", .parent = "catWhat", .caption = "Заголовки столбцов", .kind = K::Check,
         .member = m::PrintColHeaders, .conv = &conv::Check},
        {.name = "irowRowHeaders", .parent = "catWhat", .caption = "Заголовки строк", .kind = K::Check,
         .member = m::PrintRowHeaders, .conv = &conv::Check},
        {.name = "irowHeaderText", .parent = "catWhat", .caption = "Верхний колонтитул", .kind = K::Text,
         .member = m::PrintHeader, .conv = &conv::AsIs, .buttons = kEllipsis},
        {.name = "irowFooterText", .parent = "catWhat", .caption = "Нижний колонтитул", .kind = K::Text,
         .member = m::PrintFooter, .conv = &conv::AsIs, .buttons = kEllipsis},

        {.name = "catHow", .caption = "Как печатать", .kind = K::Category},
        {.name = "irowOrientation", .parent = "catHow", .caption = "Ориентация", .kind = K::List,
         .items = items::PrintOrientation, .member = m::PrintOrientation, .conv = &conv::List},
        {.name = "irowHorizCenter", .parent = "catHow", .caption = "Центрировать по горизонтали", .kind = K::Check,
         .member = m::PrintCenterHoriz, .conv = &conv::Check},
        {.name = "irowVertCenter", .parent = "catHow", .caption = "Центрировать по вертикали", .kind = K::Check,
         .member = m::PrintCenterVert, .conv = &conv::Check},
        {.name = "irowColorPrint", .parent = "catHow", .caption = "В цвете", .kind = K::Check,
         .member = m::PrintColor, .conv = &conv::Check},
        {.name = "irowPrintShadow", .parent = "catHow", .caption = "Объемные заголовки", .kind = K::Check,
         .member = m::PrintShadow, .conv = &conv::Check},
        {.name = "irowPageOrder", .parent = "catHow", .caption = "Порядок страниц", .kind = K::List,
         .items = items::PageOrder, .member = m::PrintPageOrder, .conv = &conv::List, .acceptsText = true},

        {.name = "catScale", .caption = "Масштабирование", .kind = K::Category},
        {.name = "irowScaleMode", .parent = "catScale", .caption = "Режим масштабирования", .kind = K::List,
         .items = items::ScaleMode, .member = m::PrintScaleMode, .conv = &conv::List},
        {.name = "irowPrintScale", .parent = "catScale", .caption = "Масштаб, %", .kind = K::Spin,
         .member = m::PrintScale, .conv = &conv::Percent, .minimum = 1, .maximum = 500},
        {.name = "irowPagesWide", .parent = "catScale", .caption = "Число стр. по ширине", .kind = K::Spin,
         .member = m::PrintPagesWide, .conv = &conv::Int16, .minimum = 1, .maximum = 20},
        {.name = "irowPagesTall", .parent = "catScale", .caption = "Число стр. по высоте", .kind = K::Spin,
         .member = m::PrintPagesTall, .conv = &conv::Int16, .minimum = 1, .maximum = 20},

        {.name = "catMargins", .caption = "Поля", .kind = K::Category},
        {.name = "irowMarginTop", .parent = "catMargins", .caption = "Сверху, см", .kind = K::Text,
         .member = m::PrintMarginTop, .conv = &conv::Centimetres},
        {.name = "irowMarginLeft", .parent = "catMargins", .caption = "Слева, см", .kind = K::Text,
         .member = m::PrintMarginLeft, .conv = &conv::Centimetres},
        {.name = "irowMarginRight", .parent = "catMargins", .caption = "Справа, см", .kind = K::Text,
         .member = m::PrintMarginRight, .conv = &conv::Centimetres},
        {.name = "irowMarginBottom", .parent = "catMargins", .caption = "Снизу, см", .kind = K::Text,
         .member = m::PrintMarginBottom, .conv = &conv::Centimetres},
    };
    // The array is function-static, so the returned span stays valid for the life of the program.
    return rows;
}

TfrmPrintProperties::TfrmPrintProperties(QWidget *parent) : TfrmBaseProperties(parent)
{
    setWindowTitle(QStringLiteral("Параметры печати"));
    setAccessibleName(windowTitle());
    // Captions and list items are shown whole: the columns are as wide as
    // the panel's font needs, at least 161 and 92 pixels.
    const QFontMetrics fm(InspectorGrid->font());
    // 161 and 92 pixels are the floor widths. For example, a 150-pixel caption under a category,
    // with an indentation of 20, needs 150 + 20*2 + 12 = 202 pixels.
    int captionWidth = 161, valueWidth = 92;
    for (const RowSpec &spec : Rows()) {
        // Rows that have a parent sit one level deep, so they get one extra indentation step.
        const int depth = spec.parent ? 1 : 0;
        captionWidth = std::max(captionWidth, fm.horizontalAdvance(QString::fromUtf8(spec.caption)) +
                                                  InspectorGrid->indentation() * (depth + 1) + 12);
        // The value column is widened to fit the longest list item, plus 12 pixels of padding.
        for (const char *item : spec.items)
            valueWidth = std::max(valueWidth, fm.horizontalAdvance(QString::fromUtf8(item)) + 12);
    }
    SetRows(Rows(), captionWidth, valueWidth);
    // Every button click of every row lands in one handler, which ignores rows other than the
    // header and footer rows. The call runs through ss::RunShowingErrors.
    connect(InspectorGrid, &PropertyInspector::buttonClicked, this, [this](InspectorRow *row, int index) {
        ss::RunShowingErrors(this, [&] { irowHeaderTextButtonClick(row, index); });
    });
}

TfrmPrintProperties::~TfrmPrintProperties()
{
    // The pointer is reset only when it still points at this panel, so destroying any other
    // instance leaves the live panel's pointer in place.
    if (frmPrintProperties == this)
        frmPrintProperties = nullptr;
}

void TfrmPrintProperties::LinkPreview(TfrmPreview *preview)
{
    Preview = preview;
    // A null preview clears the spreadsheet too, leaving Control() null.
    PrintSpreadSheet = preview ? preview->SpreadSheet : nullptr;
}

ss::IGridControl *TfrmPrintProperties::Control() const
{
    // The base class reads and writes the print members through this spreadsheet, which is null
    // until LinkPreview is called.
    return PrintSpreadSheet;
}

void TfrmPrintProperties::RefreshProperties()
{
    // Reads only the named rows, in this fixed order; category rows are not listed.
    for (const char *name : kRefreshOrder)
        ReadRow(Row(name));
}

void TfrmPrintProperties::ApplyProperty(InspectorRow *row)
{
    for (const RowSpec &spec : Rows()) {
        // Only a row whose spec names a grid member is written, and the first matching spec stops
        // the search.
        if (spec.member != 0 && row == Row(spec.name)) {
            WriteRow(row);
            break;
        }
    }
    // The preview repaginates after every applied row, also when nothing was written. If WriteRow
    // throws, the exception skips this step.
    if (Preview)
        Preview->UpdatePreview();
}

QString TfrmPrintProperties::HeaderFooterHelpText()
{
    // A fixed heading followed by the pagination library's list of control sequences.
    return QStringLiteral("Управляющие символы колонтитулов:\n") +
           QString::fromStdString(grid::print::headerFooterHelp());
}

void TfrmPrintProperties::irowHeaderTextButtonClick(InspectorRow *row, int)
{
    // The button index is ignored; clicks on any other row do nothing.
    if (row != Row("irowHeaderText") && row != Row("irowFooterText"))
        return;
    QMessageBox box(QMessageBox::Information, ss::TApplication::Title(), HeaderFooterHelpText(), QMessageBox::Ok,
                    this);
    // The modal box blocks until it is dismissed, and it changes neither row.
    box.exec();
}

} // namespace tarnwick
