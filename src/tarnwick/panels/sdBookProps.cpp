/*
 * Defines the workbook panel's row table and moves the panel's values between the inspector and
 * the grid. Most rows are table-driven: RefreshProperties reads them by name, and ApplyProperty
 * hands any row that has a member to WriteRow. The named-variables memo is parsed, checked against
 * the formula parser and then replaces the workbook's names as a whole. The text tip colour and
 * font are written together through FontDialogFont, which GetTextTipFont refills before each
 * write. The two font rows open a font dialog from their ellipsis button.
 */
#include "tarnwick/panels/sdBookProps.h"

#include "grid/calc/parser.h"
#include "objectmodel/ssApplication.h"
#include "objectmodel/ssComponents.h"
#include "tarnwick/panels/inspector_text.h"
#include "tarnwick/panels/panel_items.h"

#include <QFontDialog>

namespace tarnwick {

TfrmBookProperties *frmBookProperties = nullptr;

namespace {

namespace m = grid::member;
using K = EditorKind;

// This is the button set shared by both font rows; a click on either arrives through the same
// buttonClicked connection.
const RowButton kEllipsis[] = {RowButton::Ellipsis};
// This is shown as the font rows' fixed text, which formatRowValue prefers to any value, so those
// rows never show a font name.
const char *const SChooseFont = "(выберите шрифт)";

std::string utf8(const QString &s) { return s.toUtf8().toStdString(); }
// Passing the length explicitly keeps the whole std::string, embedded zero bytes included.
QString qstr(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QFont toQFont(const std::string &name, double size, bool bold, bool italic, bool underline, bool strikeOut)
{
    QFont f(qstr(name));
    // A size of zero or less falls back to 8 points. For example, a spec size of 0 opens the
    // dialog at 8 pt.
    f.setPointSizeF(size > 0 ? size : 8.0);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    return f;
}

double pointSize(const QFont &f)
{
    // QFont reports -1 when a size was set in pixels, and 8 points is used then, matching
    // toQFont's fallback.
    return f.pointSizeF() > 0 ? f.pointSizeF() : 8.0;
}

// Formulas see no sheets while a name is checked: a name is one word.
class NoSheets : public grid::calc::SheetLookup {
public:
    int findSheet(std::string_view) const override { return -1; }
    std::string sheetName(int) const override { return {}; }
};

} // namespace

std::span<const RowSpec> TfrmBookProperties::Rows()
{
    // Each row's .parent names a category defined earlier in the table, and .name is the key that
    // Row() looks up. The rows without a member are irowCustomNames, irowTextTipFont,
    // irowTextTipBkColor and irowTabsFont. They are read and written by hand below, not through
    // ReadRow and WriteRow.
    static const RowSpec rows[] = {
        {.name = "catGeneral", .caption = "Общие", .kind = K::Category, .collapsed = true},
        {.name = "irowShowButtonMode", .parent = "catGeneral", .caption = "Отображение кнопок", .kind = K::List,
         .items = items::ButtonDrawMode, .member = m::ButtonDrawMode, .conv = &conv::List,
         .values = items::ButtonDrawModeValues},
        {.name = "irowAllowEditOverflow", .parent = "catGeneral", .caption = "Перетекание при редактировании",
         .kind = K::Check, .member = m::AllowEditOverflow, .conv = &conv::Check},
        {.name = "irowCellOverflow", .parent = "catGeneral", .caption = "Перетекание текста", .kind = K::Check,
         .member = m::CellOverflow, .conv = &conv::Check},
        {.name = "irowAutoRecalc", .parent = "catGeneral", .caption = "Автопересчет формул", .kind = K::Check,
         .member = m::AutoRecalc, .conv = &conv::Check},
        {.name = "irowCustomNames", .parent = "catGeneral", .caption = "Именованные переменные", .kind = K::Memo},
        {.name = "irowGrayAreaBackColor", .parent = "catGeneral", .caption = "Цвет фона", .kind = K::Color,
         .member = m::GrayAreaColor, .conv = &conv::Color},

        {.name = "catNotes", .caption = "Примечания к ячейкам", .kind = K::Category, .collapsed = true},
        {.name = "irowCellNoteIndicator", .parent = "catNotes", .caption = "Отображать индикаторы", .kind = K::Check,
         .member = m::NoteIndicator, .conv = &conv::NoteIndicator},
        {.name = "irowTextTip", .parent = "catNotes", .caption = "Всплывающие подсказки", .kind = K::List,
         .items = items::TextTips, .member = m::TextTips, .conv = &conv::List},
        {.name = "irowTextTipFont", .parent = "catNotes", .caption = "Шрифт", .kind = K::Text, .buttons = kEllipsis,
         .fixedText = SChooseFont},
        {.name = "irowTextTipBkColor", .parent = "catNotes", .caption = "Цвет", .kind = K::Color,
         .conv = &conv::Color},

        {.name = "catEditing", .caption = "Редактирование", .kind = K::Category, .collapsed = true},
        {.name = "irowAutoEdit", .parent = "catEditing", .caption = "Редактировать сразу", .kind = K::Check,
         .member = m::AutoEdit, .conv = &conv::Check},
        {.name = "irowEditReplace", .parent = "catEditing", .caption = "Замена при вводе", .kind = K::Check,
         .member = m::EditReplace, .conv = &conv::Check},
        {.name = "irowEnterAction", .parent = "catEditing", .caption = "Действие при нажатии Enter", .kind = K::List,
         .items = items::EnterAction, .member = m::EnterAction, .conv = &conv::List},
        {.name = "irowAllowDragDrop", .parent = "catEditing", .caption = "Перетаскивание ячеек", .kind = K::Check,
         .member = m::AllowDragDrop, .conv = &conv::Check},
        {.name = "irowAllowColMove", .parent = "catEditing", .caption = "Перетаскивание столбцов", .kind = K::Check,
         .member = m::AllowColMove, .conv = &conv::Check},
        {.name = "irowAllowRowMove", .parent = "catEditing", .caption = "Перетаскивание строк", .kind = K::Check,
         .member = m::AllowRowMove, .conv = &conv::Check},

        {.name = "catTabs", .caption = "Ярлыки листов", .kind = K::Category},
        {.name = "irowTabsVisibility", .parent = "catTabs", .caption = "Отображать", .kind = K::List,
         .items = items::SheetTabs, .member = m::SheetTabs, .conv = &conv::List},
        {.name = "irowTabsFont", .parent = "catTabs", .caption = "Шрифт", .kind = K::Text, .buttons = kEllipsis,
         .fixedText = SChooseFont},

        {.name = "catScrollBars", .caption = "Полосы прокрутки", .kind = K::Category},
        {.name = "irowScrollBarShow", .parent = "catScrollBars", .caption = "Отображение", .kind = K::List,
         .items = items::ScrollBars, .member = m::ScrollBars, .conv = &conv::List},
        {.name = "irowScrollBarMode", .parent = "catScrollBars", .caption = "Отображать при необходимости",
         .kind = K::Check, .member = m::ScrollBarsAsNeeded, .conv = &conv::Check},
        {.name = "irowScrollBarTrack", .parent = "catScrollBars", .caption = "Немедленная прокрутка", .kind = K::List,
         .items = items::ScrollBarTrack, .member = m::ScrollBarTrack, .conv = &conv::List},
    };
    return rows;
}

TfrmBookProperties::TfrmBookProperties(QWidget *parent) : TfrmBaseProperties(parent)
{
    setWindowTitle(QStringLiteral("Свойства книги"));
    SetRows(Rows(), 211, 92);
    connect(InspectorGrid, &PropertyInspector::buttonClicked, this, [this](InspectorRow *row, int index) {
        // Both font rows have the same button, so the handler tells them apart by comparing the
        // row pointer with the named rows.
        ss::RunShowingErrors(this, [&] {
            if (row == Row("irowTextTipFont"))
                irowTextTipFontButtonClick(index);
            else if (row == Row("irowTabsFont"))
                irowTabsFontButtonClick(index);
        });
    });
}

TfrmBookProperties::~TfrmBookProperties()
{
    // The global is cleared only while it still points here, so destroying some other instance
    // leaves the live panel's pointer alone.
    if (frmBookProperties == this)
        frmBookProperties = nullptr;
}

bool TfrmBookProperties::IsValidVariableName(const QString &name)
{
    // The name is what a formula made of it alone reads as a name.
    const std::string text = "=" + utf8(name);
    grid::calc::Formula f;
    grid::calc::ParseError error;
    // An empty name, a text the parser rejects, or a parse with no root node fails. "Rate" parses
    // to a lone Name node and passes, while "x+1" has an operator at its root and fails.
    if (name.isEmpty() || !grid::calc::parseFormula(text, NoSheets(), f, error) || f.root == grid::calc::kNoNode)
        return false;
    const grid::calc::Node &root = f.nodes[f.root];
    // The parsed name's text must equal the input exactly, so a name the parser stores differently
    // from how it was typed is refused.
    return root.kind == grid::calc::NodeKind::Name && f.strings[root.str] == utf8(name);
}

void TfrmBookProperties::ReadCustomNames()
{
    QString text;
    // Each name becomes one "name=value" line ending in CR LF, the stored memo line break. A
    // workbook with no names gives an empty memo.
    for (const std::string &name : ss::GetCustomNames(*Control()))
        text += qstr(name) + QLatin1Char('=') + qstr(ss::GetCustomName(*Control(), name)) + QStringLiteral("\r\n");
    Row("irowCustomNames")->setValue(text);
}

void TfrmBookProperties::ApplyCustomNames(const QString &text)
{
    // Every line is checked before anything changes: a text with a name the
    // formula engine does not take leaves the workbook's names as they were.
    std::vector<std::pair<QString, QString>> defs;
    // toEditorLines comes first, so CR LF, a lone CR and LF each end exactly one line. The error
    // message numbers the lines from 1, blank lines included.
    const QStringList lines = toEditorLines(text).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;   // defines nothing
        // Only the first '=' splits a line, so "Rate=A1=2" gives the name "Rate" and the value
        // "A1=2". The name is trimmed, while the value is kept as typed, spaces included.
        const QString name = line.left(eq).trimmed();
        if (name.isEmpty())
            continue;
        if (!IsValidVariableName(name))
            throw ss::ESpreadSheetError(
                utf8(QStringLiteral("Строка %1: «%2» не может быть именем переменной").arg(i + 1).arg(name)));
        // Of two lines with one name the first gives the value.
        const bool seen = std::any_of(defs.begin(), defs.end(), [&](const auto &d) {
            // Names are compared without regard to case, so "rate=1" followed by "Rate=2" keeps
            // "rate" with the value 1.
            return d.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!seen)
            defs.emplace_back(name, line.mid(eq + 1));
    }
    // Clearing before setting makes the memo the whole set, so a name deleted from the memo is
    // removed from the workbook.
    ss::ClearCustomNames(*Control());
    for (const auto &[name, value] : defs)
        ss::SetCustomName(*Control(), utf8(name), utf8(value));
}

void TfrmBookProperties::ReadTextTipColor()
{
    // GetTextTipFont fills both the shared font scratch and the background. Only the background
    // goes to the row, converted as a 64-bit integer through the Color converter.
    ss::TColor back = 0;
    ss::GetTextTipFont(*Control(), FontDialogFont, back);
    InspectorRow *row = Row("irowTextTipBkColor");
    row->setValue(conv::Color.toRow(*row, grid::Variant(int64_t(back))));
}

void TfrmBookProperties::RefreshProperties()
{
    // Named variables and the tip colour have no member, so each has its own reader. The font rows
    // show fixed text and are not read at all.
    ReadCustomNames();
    for (const char *name : {"irowAutoRecalc", "irowAutoEdit", "irowAllowDragDrop", "irowAllowColMove",
                             "irowAllowRowMove", "irowGrayAreaBackColor", "irowEditReplace", "irowCellOverflow",
                             "irowAllowEditOverflow", "irowCellNoteIndicator", "irowEnterAction",
                             "irowTabsVisibility", "irowTextTip", "irowShowButtonMode"})
        ReadRow(Row(name));
    ReadTextTipColor();
    for (const char *name : {"irowScrollBarTrack", "irowScrollBarMode", "irowScrollBarShow"})
        ReadRow(Row(name));
}

void TfrmBookProperties::ApplyProperty(InspectorRow *row)
{
    if (row == Row("irowCustomNames")) {
        ApplyCustomNames(row->value().toString());
        ReadCustomNames();   // the row shows what the workbook now holds
    } else if (row == Row("irowTextTipBkColor")) {
        // A new background keeps the text tip's font and text colour.
        ss::TColor dropped = 0;
        // Reading first refreshes FontDialogFont, so the font written back is the current one. The
        // background read here is discarded in favour of the row's.
        ss::GetTextTipFont(*Control(), FontDialogFont, dropped);
        const grid::Variant back = *conv::Color.toGrid(*row);
        ss::SetTextTipFont(*Control(), FontDialogFont, ss::TColor(back.toInt()));
    } else if (row->spec().member != 0) {
        WriteRow(row);
    }
}

void TfrmBookProperties::RestoreRow(InspectorRow *row)
{
    // This mirrors the hand-read rows of RefreshProperties; every other row restores through its
    // member and converter.
    if (row == Row("irowCustomNames"))
        ReadCustomNames();
    else if (row == Row("irowTextTipBkColor"))
        ReadTextTipColor();
    else
        TfrmBaseProperties::RestoreRow(row);
}

void TfrmBookProperties::irowTextTipFontButtonClick(int)
{
    ss::TColor back = 0;
    // The current font and background are read first, so cancelling changes nothing and accepting
    // keeps the background.
    ss::GetTextTipFont(*Control(), FontDialogFont, back);
    // Underline and strike-out are passed as false and never read back, so only the family, size,
    // bold and italic reach the text tip.
    QFont font = toQFont(FontDialogFont.Name, FontDialogFont.Size, FontDialogFont.Bold, FontDialogFont.Italic,
                         false, false);
    if (!ExecuteFontDialog(font))
        return;
    FontDialogFont.Name = utf8(font.family());
    // The text tip stores whole points, and lround rounds halves away from zero. For example, 10.5
    // pt becomes 11.
    FontDialogFont.Size = int(std::lround(pointSize(font)));
    FontDialogFont.Bold = font.bold();
    FontDialogFont.Italic = font.italic();
    ss::SetTextTipFont(*Control(), FontDialogFont, back);
}

void TfrmBookProperties::irowTabsFontButtonClick(int)
{
    // Unlike the text tip, the tab font keeps fractional sizes and all six attributes read back
    // from the dialog.
    grid::FontSpec spec = Control()->getProperty(m::TabFont).toFont();
    QFont font = toQFont(spec.name, spec.size, spec.bold, spec.italic, spec.underline, spec.strikeOut);
    if (!ExecuteFontDialog(font))
        return;
    spec.name = utf8(font.family());
    spec.size = pointSize(font);
    spec.bold = font.bold();
    spec.italic = font.italic();
    spec.underline = font.underline();
    spec.strikeOut = font.strikeOut();
    Control()->setProperty(m::TabFont, grid::Variant(spec));
}

bool TfrmBookProperties::ExecuteFontDialog(QFont &font)
{
    bool ok = false;
    // getFont hands back the initial font on cancel, so the ok flag alone decides whether the
    // caller's font is replaced.
    const QFont chosen = QFontDialog::getFont(&ok, font, this, QStringLiteral("Шрифт"));
    if (ok)
        font = chosen;
    return ok;
}

} // namespace tarnwick
