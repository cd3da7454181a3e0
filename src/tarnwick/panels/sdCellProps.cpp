/*
 * Defines the cell panel, which has one category of rows per cell type plus a common category, and
 * shows only the categories that apply to the addressed cell. RefreshProperties reads the cell
 * type and shows the common category and the one tagged with the type code plus 1, reading only
 * those two. ApplyProperty writes the four common rows at any time, and any other row only while
 * its category still matches the cell's current type. The picture row has no member: its three
 * buttons open, save or clear the cell's picture through file dialogs and the grid's picture
 * member.
 */
#include "tarnwick/panels/sdCellProps.h"

#include "grid/widget/type_painter.h"
#include "objectmodel/ssApplication.h"
#include "objectmodel/ssComponents.h"
#include "tarnwick/panels/panel_items.h"

#include <QBuffer>
#include <QFileDialog>
#include <QImageReader>
#include <QMessageBox>

namespace tarnwick {

TfrmCellProperties *frmCellProperties = nullptr;

namespace {

namespace m = grid::member;
using K = EditorKind;

// The switch in irowPictureImageButtonClick handles indexes 0, 1 and 2 in this order: open, save
// and clear.
const RowButton kPictureButtons[] = {RowButton::Open, RowButton::Save, RowButton::Clear};

// The picture row shows one of these two captions, chosen in RefreshProperties by whether the
// cell's picture is empty.
const char *const SNoPicture = "(нет)";
const char *const SPicture = "(рисунок)";

} // namespace

// catPicture has tag 10, so it shows for type code 9, and catDate with tag 1 shows for type 0.
// Tags must stay within 0..31 to fit SetRowsVisibility's mask. irowEditMaxLen and
// irowComboBoxMaxLen both write EditMaxLength; only one of them is ever visible, since they sit in
// different type categories.
std::span<const RowSpec> TfrmCellProperties::Rows()
{
    // Category tags are the cell type code plus 1; the common category is 0.
    static const RowSpec rows[] = {
        {.name = "catCommon", .caption = "Общие", .kind = K::Category, .tag = 0},
        {.name = "irowCellNote", .parent = "catCommon", .caption = "Примечание", .kind = K::Memo, .member = m::Note,
         .conv = &conv::AsIs},
        {.name = "irowUserTag", .parent = "catCommon", .caption = "Пользовательские данные", .kind = K::Text,
         .member = m::UserTag, .conv = &conv::AsIs},
        {.name = "irowEllipses", .parent = "catCommon", .caption = "Отображать многоточие", .kind = K::Check,
         .member = m::ShowEllipsis, .conv = &conv::Check},
        {.name = "irowOrientation", .parent = "catCommon", .caption = "Ориентация текста", .kind = K::List,
         .items = items::Orientation, .member = m::Orientation, .conv = &conv::List},

        {.name = "catEdit", .caption = "Текстовое поле", .kind = K::Category, .tag = 2},
        {.name = "irowEditMaxLen", .parent = "catEdit", .caption = "Максимальная длина", .kind = K::Spin,
         .member = m::EditMaxLength, .conv = &conv::Int16},
        {.name = "irowEditCharCase", .parent = "catEdit", .caption = "Регистр символов", .kind = K::List,
         .items = items::CharCase, .member = m::EditCharCase, .conv = &conv::List},
        {.name = "irowEditCharSet", .parent = "catEdit", .caption = "Допустимые символы", .kind = K::List,
         .items = items::CharSet, .member = m::EditCharSet, .conv = &conv::List},
        {.name = "irowEditMultiline", .parent = "catEdit", .caption = "Многострочный текст", .kind = K::Check,
         .member = m::WordWrap, .conv = &conv::Check},
        {.name = "irowEditPassword", .parent = "catEdit", .caption = "Ввод пароля", .kind = K::Check,
         .member = m::EditPassword, .conv = &conv::Check},

        {.name = "catStatic", .caption = "Статический текст", .kind = K::Category, .tag = 6},
        {.name = "irowTextShowPrefix", .parent = "catStatic", .caption = "Отображать префикс", .kind = K::Check,
         .member = m::TextShowPrefix, .conv = &conv::Check},
        {.name = "irowTextShadow", .parent = "catStatic", .caption = "Выпуклый текст", .kind = K::Check,
         .member = m::TextRaised, .conv = &conv::Check},
        {.name = "irowTextShadowLowered", .parent = "catStatic", .caption = "Утопленный текст", .kind = K::Check,
         .member = m::TextLowered, .conv = &conv::Check},

        {.name = "catMask", .caption = "Поле с маской", .kind = K::Category, .tag = 5},
        {.name = "irowPicDefaultText", .parent = "catMask", .caption = "Текст по умолчанию", .kind = K::Text,
         .member = m::MaskDefaultText, .conv = &conv::AsIs},
        {.name = "irowPicMask", .parent = "catMask", .caption = "Маска ввода", .kind = K::Text, .member = m::Mask,
         .conv = &conv::AsIs},

        {.name = "catNumber", .caption = "Числовое значение", .kind = K::Category, .tag = 14},
        {.name = "irowNumberMaxValue", .parent = "catNumber", .caption = "Максимальное значение", .kind = K::Calc,
         .member = m::NumberMax, .conv = &conv::NumberText},
        {.name = "irowNumberMinValue", .parent = "catNumber", .caption = "Минимальное значение", .kind = K::Text,
         .member = m::NumberMin, .conv = &conv::NumberText},
        {.name = "irowNumberDecPlaces", .parent = "catNumber", .caption = "Число десятичных знаков", .kind = K::Spin,
         .member = m::StyleCode, .conv = &conv::Int16, .maximum = 15},
        {.name = "irowNumberLeadingZero", .parent = "catNumber", .caption = "Отображение ведущих нулей",
         .kind = K::List, .items = items::LeadingZero, .member = m::NumberLeadingZero, .conv = &conv::List},
        {.name = "irowNumberDecimalSep", .parent = "catNumber", .caption = "Разделитель дробной части",
         .kind = K::Text, .member = m::NumberDecimalSep, .conv = &conv::AsIs},
        {.name = "irowNumberThousandSep", .parent = "catNumber", .caption = "Разделитель тысяч", .kind = K::Text,
         .member = m::NumberThousandSep, .conv = &conv::AsIs},
        {.name = "irowNumberShowThousandSep", .parent = "catNumber", .caption = "Отображать разделитель",
         .kind = K::Check, .member = m::NumberShowThousandSep, .conv = &conv::Check},
        {.name = "irowNumberNegFormat", .parent = "catNumber", .caption = "Формат отрицательных значений",
         .kind = K::List, .items = items::NumberNegFormat, .member = m::NumberNegFormat, .conv = &conv::List},

        {.name = "catPercent", .caption = "Процентное значение", .kind = K::Category, .tag = 15},
        {.name = "irowPercentMaxValue", .parent = "catPercent", .caption = "Максимальное значение", .kind = K::Calc,
         .member = m::PercentMax, .conv = &conv::NumberVariant},
        {.name = "irowPercentMinValue", .parent = "catPercent", .caption = "Минимальное значение", .kind = K::Text,
         .member = m::PercentMin, .conv = &conv::NumberVariant},
        {.name = "irowPercentDecPlaces", .parent = "catPercent", .caption = "Число десятичных знаков",
         .kind = K::Spin, .member = m::PercentDecPlaces, .conv = &conv::Int16, .maximum = 15},
        {.name = "irowPercentLeadingZero", .parent = "catPercent", .caption = "Отображение ведущих нулей",
         .kind = K::List, .items = items::LeadingZero, .member = m::PercentLeadingZero, .conv = &conv::List},
        {.name = "irowPercentDecimalSep", .parent = "catPercent", .caption = "Разделитель дробной части",
         .kind = K::Text, .member = m::PercentDecimalSep, .conv = &conv::AsIs},
        {.name = "irowPercentNegFormat", .parent = "catPercent", .caption = "Формат отрицательных значений",
         .kind = K::List, .items = items::PercentNegFormat, .member = m::PercentNegFormat, .conv = &conv::List},

        {.name = "catCurrency", .caption = "Денежное значение", .kind = K::Category, .tag = 13},
        {.name = "irowCurrencyMaxValue", .parent = "catCurrency", .caption = "Максимальное значение",
         .kind = K::Text, .member = m::CurrencyMax, .conv = &conv::NumberVariant},
        {.name = "irowCurrencyMinValue", .parent = "catCurrency", .caption = "Минимальное значение",
         .kind = K::Text, .member = m::CurrencyMin, .conv = &conv::NumberVariant},
        {.name = "irowCurrencyDecPlaces", .parent = "catCurrency", .caption = "Число десятичных знаков",
         .kind = K::Spin, .member = m::CurrencyDecPlaces, .conv = &conv::Int16, .maximum = 14},
        {.name = "irowCurrencyLeadingZero", .parent = "catCurrency", .caption = "Отображение ведущих нулей",
         .kind = K::List, .items = items::LeadingZero, .member = m::CurrencyLeadingZero, .conv = &conv::List},
        {.name = "irowCurrencyPosStyle", .parent = "catCurrency", .caption = "Формат положительных значений",
         .kind = K::List, .items = items::CurrencyPosFormat, .member = m::CurrencyPosFormat, .conv = &conv::List},
        {.name = "irowCurrencyNegStyle", .parent = "catCurrency", .caption = "Формат отрицательных значений",
         .kind = K::List, .items = items::CurrencyNegFormat, .member = m::CurrencyNegFormat, .conv = &conv::List},
        {.name = "irowCurrencySymbol", .parent = "catCurrency", .caption = "Символ валюты", .kind = K::Text,
         .member = m::CurrencySymbol, .conv = &conv::AsIs},
        {.name = "irowCurrencyShowSymbol", .parent = "catCurrency", .caption = "Отображать символ валюты",
         .kind = K::Check, .member = m::CurrencyShowSymbol, .conv = &conv::Check},
        {.name = "irowCurrencySeparator", .parent = "catCurrency", .caption = "Разделитель тысяч", .kind = K::Text,
         .member = m::CurrencyThousandSep, .conv = &conv::AsIs},
        {.name = "irowCurrencyShowSep", .parent = "catCurrency", .caption = "Отображать разделитель",
         .kind = K::Check, .member = m::CurrencyShowThousandSep, .conv = &conv::Check},

        {.name = "catScientific", .caption = "Научный формат", .kind = K::Category, .tag = 16},
        {.name = "irowScientificMax", .parent = "catScientific", .caption = "Максимальное значение", .kind = K::Text,
         .member = m::ScientificMax, .conv = &conv::NumberVariant},
        {.name = "irowScientificMin", .parent = "catScientific", .caption = "Минимальное значение", .kind = K::Calc,
         .member = m::ScientificMin, .conv = &conv::NumberVariant},
        {.name = "irowScientificDecPlaces", .parent = "catScientific", .caption = "Число десятичных знаков",
         .kind = K::Spin, .member = m::ScientificDecPlaces, .conv = &conv::Int16, .maximum = 15},
        {.name = "irowScientificDecimalSep", .parent = "catScientific", .caption = "Разделитель дробной части",
         .kind = K::Text, .member = m::ScientificDecimalSep, .conv = &conv::AsIs, .maxLength = 1},

        {.name = "catDate", .caption = "Дата", .kind = K::Category, .tag = 1},
        {.name = "irowMaxDate", .parent = "catDate", .caption = "Максимальное значение", .kind = K::Date,
         .member = m::DateMax, .conv = &conv::Date},
        {.name = "irowMinDate", .parent = "catDate", .caption = "Минимальное значение", .kind = K::Date,
         .member = m::DateMin, .conv = &conv::Date},
        {.name = "irowDateFormat", .parent = "catDate", .caption = "Формат даты", .kind = K::List,
         .items = items::DateFormat, .member = m::DateFormat, .conv = &conv::List,
         .values = items::DateFormatValues},
        {.name = "irowDateCentury", .parent = "catDate", .caption = "Формат года", .kind = K::List,
         .items = items::YearFormat, .member = m::DateCentury, .conv = &conv::YearFormat},
        {.name = "irowDateSeparator", .parent = "catDate", .caption = "Символ разделитель", .kind = K::Text,
         .member = m::DateSeparator, .conv = &conv::Character, .maxLength = 1},

        {.name = "catTime", .caption = "Время", .kind = K::Category, .tag = 7},
        {.name = "irowMaxTime", .parent = "catTime", .caption = "Максимальное значение", .kind = K::Time,
         .member = m::TimeMax, .conv = &conv::Time},
        {.name = "irowMinTime", .parent = "catTime", .caption = "Минимальное значение", .kind = K::Time,
         .member = m::TimeMin, .conv = &conv::Time},
        {.name = "irowTimeFormat", .parent = "catTime", .caption = "Формат времени", .kind = K::List,
         .items = items::TimeFormat, .member = m::TimeFormat, .conv = &conv::List,
         .values = items::TimeFormatValues},
        {.name = "irowTimeShowSeconds", .parent = "catTime", .caption = "Отображать секунды", .kind = K::Check,
         .member = m::TimeShowSeconds, .conv = &conv::Check},
        {.name = "irowTimeSeparator", .parent = "catTime", .caption = "Символ разделитель", .kind = K::Text,
         .member = m::TimeSeparator, .conv = &conv::Character, .maxLength = 1},

        {.name = "catComboBox", .caption = "Выпадающий список", .kind = K::Category, .tag = 9},
        {.name = "irowComboBoxStrings", .parent = "catComboBox", .caption = "Строки списка", .kind = K::Memo,
         .member = m::ComboItems, .conv = &conv::ListText},
        {.name = "irowComboBoxMaxLen", .parent = "catComboBox", .caption = "Максимальная длина", .kind = K::Spin,
         .member = m::EditMaxLength, .conv = &conv::Int16},
        {.name = "irowComboBoxEditable", .parent = "catComboBox", .caption = "Редактируемый", .kind = K::Check,
         .member = m::ComboEditable, .conv = &conv::Check},
        {.name = "irowComboBoxAutoSearch", .parent = "catComboBox", .caption = "Поиск при вводе", .kind = K::List,
         .items = items::AutoSearch, .member = m::ComboAutoSearch, .conv = &conv::List},
        {.name = "irowComboBoxDropDownCount", .parent = "catComboBox", .caption = "Число элементов",
         .kind = K::Spin, .member = m::ComboDropDownCount, .conv = &conv::Int16},
        {.name = "irowComboBoxWidth", .parent = "catComboBox", .caption = "Ширина списка", .kind = K::Spin,
         .member = m::ComboWidth, .conv = &conv::Int16, .step = 5, .largeStep = 20},

        {.name = "catButton", .caption = "Кнопка", .kind = K::Category, .tag = 8},
        {.name = "irowButtonText", .parent = "catButton", .caption = "Текст", .kind = K::Text,
         .member = m::ButtonText, .conv = &conv::AsIs},
        {.name = "irowButtonTextColor", .parent = "catButton", .caption = "Цвет текста", .kind = K::Color,
         .member = m::ButtonTextColor, .conv = &conv::Color},
        {.name = "irowButtonBackColor", .parent = "catButton", .caption = "Цвет фона", .kind = K::Color,
         .member = m::ButtonColor, .conv = &conv::Color},

        {.name = "catCheckBox", .caption = "Переключатель", .kind = K::Category, .tag = 11},
        {.name = "irowCheckBoxText", .parent = "catCheckBox", .caption = "Подпись", .kind = K::Text,
         .member = m::CheckBoxText, .conv = &conv::AsIs},
        {.name = "irowCheckBoxAlignment", .parent = "catCheckBox", .caption = "Расположение подписи",
         .kind = K::List, .items = items::CheckBoxAlign, .member = m::CheckBoxAlign, .conv = &conv::List},
        {.name = "irowCheckBoxType", .parent = "catCheckBox", .caption = "Тип переключателя", .kind = K::List,
         .items = items::CheckBoxType, .member = m::CheckBoxType, .conv = &conv::List},

        {.name = "catPicture", .caption = "Рисунок", .kind = K::Category, .tag = 10},
        {.name = "irowPictureImage", .parent = "catPicture", .caption = "Изображение", .kind = K::Buttons,
         .buttons = kPictureButtons},
        {.name = "irowPictureStretch", .parent = "catPicture", .caption = "Растягивать", .kind = K::Check,
         .member = m::PictureStretch, .conv = &conv::Check},
        {.name = "irowPictureKeepAspectRatio", .parent = "catPicture", .caption = "Сохранять пропорции",
         .kind = K::Check, .member = m::PictureKeepAspect, .conv = &conv::Check},
    };
    return rows;
}

TfrmCellProperties::TfrmCellProperties(QWidget *parent) : TfrmBaseProperties(parent)
{
    setWindowTitle(QStringLiteral("Свойства ячейки"));
    SetRows(Rows(), 208, 142);
    connect(InspectorGrid, &PropertyInspector::buttonClicked, this, [this](InspectorRow *row, int index) {
        // In this table only the picture row has buttons; clicks reported for any other row are
        // ignored.
        if (row == Row("irowPictureImage"))
            ss::RunShowingErrors(this, [&] { irowPictureImageButtonClick(index); });
    });
}

TfrmCellProperties::~TfrmCellProperties()
{
    // The global is cleared only while it still points at this panel, as in the workbook panel.
    if (frmCellProperties == this)
        frmCellProperties = nullptr;
}

int TfrmCellProperties::CellType() const
{
    // The type is read from the grid on each call, so it reflects the cell addressed now and not
    // the one at the last refresh.
    return int(Control()->getProperty(grid::member::CellType).toInt());
}

InspectorRow *TfrmCellProperties::CategoryOf(int cellType) const
{
    // A negative code has no category. Without this guard, type -1 would give tag 0 and match
    // catCommon.
    if (cellType < 0)
        return nullptr;
    for (InspectorRow *row : InspectorGrid->rows())
        if (row->depth() == 0 && row->isCategory() && row->tag() == cellType + 1)
            return row;
    return nullptr;
}

void TfrmCellProperties::RefreshProperties()
{
    // Only the common category and the one of the cell's type show.
    const int shown = CellType() + 1;
    // Bit 0 keeps catCommon visible, and the type's bit is added only when it fits the 32-bit
    // mask. For example, type 9 gives shown = 10 and a mask of 1 | 1024 = 1025.
    SetRowsVisibility(1u | (shown >= 0 && shown <= 31 ? 1u << shown : 0u));
    // The common rows are read whatever the cell's type.
    ReadCategory(Row("catCommon"));
    // Rows of the other categories keep what they held; they are hidden.
    InspectorRow *category = CategoryOf(CellType());
    // A type with no category of its own shows only the common rows.
    if (!category)
        return;
    ReadCategory(category);
    // The picture row has no member, so its caption is set here from whether the cell's picture is
    // empty.
    if (category == Row("catPicture")) {
        const bool has = !Control()->getProperty(grid::member::Picture).toPicture().empty();
        Row("irowPictureImage")->setValue(QString::fromUtf8(has ? SPicture : SNoPicture));
    }
}

void TfrmCellProperties::ApplyProperty(InspectorRow *row)
{
    // The four common rows are found by name and written straight away, whatever the current type.
    for (const char *common : {"irowCellNote", "irowOrientation", "irowEllipses", "irowUserTag"}) {
        if (row == Row(common)) {
            WriteRow(row);
            return;
        }
    }
    // A row of another type's category (the type changed since the last
    // refresh) writes nothing.
    InspectorRow *category = CategoryOf(CellType());
    // Rows without a member, such as irowPictureImage, are skipped here; that row changes only
    // through its buttons.
    if (category && IsIn(row, category) && row->spec().member != 0)
        WriteRow(row);
}

void TfrmCellProperties::irowPictureImageButtonClick(int buttonIndex)
{
    namespace m = grid::member;
    switch (buttonIndex) {
    case 0: {
        // An empty file name means the dialog was cancelled, and the cell is left as it was.
        const QString file = ExecuteOpenPictureDialog();
        if (file.isEmpty())
            return;
        grid::Picture picture;
        QString error;
        // A load failure throws with the loader's message, and the exception goes up to the click
        // handler's RunShowingErrors call.
        if (!grid::widget::loadPictureFile(file, picture, &error))
            throw ss::ESpreadSheetError(error.toStdString());
        Control()->setProperty(m::Picture, grid::Variant(std::move(picture)));
        break;
    }
    case 1: {
        // The picture is copied out of the grid, so an empty result here means the cell has no
        // picture and nothing is saved.
        grid::Picture picture = Control()->getProperty(m::Picture).toPicture();
        if (picture.empty()) {
            QMessageBox::information(this, windowTitle(), QStringLiteral("В ячейке нет рисунка."));
            return;
        }
        // The picture keeps the bytes of the file it came from: it is saved
        // in its own format.
        QByteArray bytes(reinterpret_cast<const char *>(picture.bytes.data()), qsizetype(picture.bytes.size()));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // imageFormat looks at the bytes in the buffer rather than at a file name, so a PNG
        // picture offers the suffix png. An unknown format gives an empty suffix, and the save
        // dialog then sets no filter or default suffix.
        const QString suffix = QString::fromLatin1(QImageReader::imageFormat(&buffer));
        const QString file = ExecuteSavePictureDialog(suffix);
        if (file.isEmpty())
            return;
        // The picture, the target path and the argument 1 are passed to the grid's SavePicture
        // method. A false result throws with the write-error text followed by the path.
        grid::VariantList args{grid::Variant(std::move(picture)), grid::Variant(file.toStdString()), grid::Variant(1)};
        if (!Control()->invoke(m::SavePicture, args).toBool())
            throw ss::ESpreadSheetError(std::string(ss::SWriteFileError) + file.toStdString());
        break;
    }
    case 2:
        // Changing the type drops the cell's picture; the cell stays a picture cell.
        Control()->setProperty(m::CellType, 1);
        Control()->setProperty(m::CellType, 9);
        break;
    // Any other button index does nothing.
    default:
        break;
    }
}

namespace {

QString pictureFilter()
{
    QStringList patterns;
    // Every format Qt can read becomes a *.format pattern, for example *.png and *.bmp, joined
    // with spaces into one filter ahead of the all-files filter.
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("Рисунки (%1);;Все файлы (*)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

QString TfrmCellProperties::ExecuteOpenPictureDialog()
{
    // An empty string comes back on cancel, and the caller treats it as no action.
    return QFileDialog::getOpenFileName(this, QStringLiteral("Открыть рисунок"), QString(), pictureFilter());
}

QString TfrmCellProperties::ExecuteSavePictureDialog(const QString &suffix)
{
    QFileDialog dialog(this, QStringLiteral("Сохранить рисунок"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Turning DontConfirmOverwrite off makes the dialog ask before replacing an existing file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (!suffix.isEmpty()) {
        dialog.setNameFilter(QStringLiteral("Рисунок (*.%1);;Все файлы (*)").arg(suffix));
        // A name typed without an extension gets the picture's own format appended, so "logo"
        // becomes "logo.png" for a PNG picture.
        dialog.setDefaultSuffix(suffix);
    }
    // Cancelling, or accepting with no selection, yields an empty string, just as the open dialog
    // does.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace tarnwick
