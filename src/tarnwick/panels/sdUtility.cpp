/*
 * Converts values between the grid's Variants and the row values the property inspector edits.
 * Each conv:: constant pairs a toRow function with its toGrid inverse. A toGrid function returns
 * nullopt when the grid should keep its value, and throws EConvertError with a formatted message
 * when the row's text cannot be converted. GetComboRowIndex and SetComboRowIndex map a list row's
 * text to its item position and back; the list conversions rely on them.
 */
#include "tarnwick/panels/sdUtility.h"

#include "objectmodel/ssConsts.h"
#include "objectmodel/ssObjects.h"
#include "streaming/text_encoding.h"
#include "tarnwick/panels/PropertyInspector.h"
#include "tarnwick/panels/inspector_text.h"

#include <QDate>
#include <QTime>

#include <cmath>

namespace tarnwick {

int GetComboRowIndex(const InspectorRow &row)
{
    // A null value is taken as the empty text, so it matches only an empty item.
    const QString text = row.value().isNull() ? QString() : row.value().toString();
    const QStringList &items = row.items();
    // The first item equal to the text, ignoring case, gives the index; -1 means no item matches.
    for (int i = 0; i < items.size(); ++i)
        if (items[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void SetComboRowIndex(InspectorRow &row, int index)
{
    const QStringList &items = row.items();
    // An index outside the item list clears the row to null rather than failing.
    row.setValue(index >= 0 && index < items.size() ? QVariant(items[index]) : QVariant());
}

namespace {

using grid::Variant;
using ss::EConvertError;

std::string utf8(const QString &s) { return s.toUtf8().toStdString(); }
// The explicit length keeps the whole byte string, including any embedded NUL.
QString qstr(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

[[noreturn]] void fail(const char *pattern, const QString &text)
{
    // Always throws: the pattern is filled with the offending text.
    throw EConvertError(ss::formatMessage(pattern, utf8(text)));
}

// The row's value as text; null is the empty text.
QString rowText(const InspectorRow &row)
{
    return row.value().isNull() ? QString() : formatRowValue(row, row.value());
}

// --- as is, check -------------------------------------------------------------

QVariant asIsToRow(const InspectorRow &, const Variant &v) { return qstr(v.toString()); }
std::optional<Variant> asIsToGrid(const InspectorRow &row)
{
    // Null is written as the empty string.
    return Variant(utf8(row.value().isNull() ? QString() : row.value().toString()));
}

QVariant checkToRow(const InspectorRow &, const Variant &v) { return v.toBool(); }
// Any value that QVariant::toBool reads as false writes false.
std::optional<Variant> checkToGrid(const InspectorRow &row) { return Variant(row.value().toBool()); }

// --- lists --------------------------------------------------------------------

QVariant listToRow(const InspectorRow &row, const Variant &v)
{
    // With a values table, the grid value is looked up in it: for values {0, 2, 5}, a grid 5 shows
    // items[2]. Without a table, the grid value is the item position itself.
    const int64_t value = v.toInt();
    const auto values = row.spec().values;
    int64_t pos = value;
    if (!values.empty()) {
        pos = -1;
        // The loop does not stop at the first hit, so a repeated value maps to its last position.
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i] == value)
                pos = int64_t(i);
    }
    // A value with no item shows as null.
    if (pos < 0 || pos >= row.items().size())
        return {};
    return row.items()[int(pos)];
}
std::optional<Variant> listToGrid(const InspectorRow &row)
{
    // A null row returns nullopt, and the grid keeps its value.
    if (row.value().isNull())
        return std::nullopt;   // no item chosen: the grid keeps its value
    const int pos = GetComboRowIndex(row);
    const auto values = row.spec().values;
    if (values.empty())
        return Variant(pos);
    // Text that matches no item returns nullopt when a values table is in use.
    if (pos < 0 || size_t(pos) >= values.size())
        return std::nullopt;
    return Variant(values[size_t(pos)]);
}

QVariant yearToRow(const InspectorRow &row, const Variant &v)
{
    // false shows item 0 and true shows item 1.
    return row.items().value(v.toBool() ? 1 : 0);
}
std::optional<Variant> yearToGrid(const InspectorRow &row)
{
    // A null value or unmatched text gives -1, and then the grid keeps its value.
    const int pos = row.value().isNull() ? -1 : GetComboRowIndex(row);
    if (pos < 0)
        return std::nullopt;
    // Only item 1 writes true; any other matched item writes false.
    return Variant(pos == 1);
}

QVariant noteToRow(const InspectorRow &, const Variant &v)
{
    const int64_t n = v.toInt();
    // The box is checked for grid 0 or 1 and cleared for anything else.
    return n == 0 || n == 1;
}
// A checked box writes 0 and a cleared one writes 2, so a grid 1 comes back as 0.
std::optional<Variant> noteToGrid(const InspectorRow &row) { return Variant(row.value().toBool() ? 0 : 2); }

// --- numbers ------------------------------------------------------------------

int64_t rowInteger(const InspectorRow &row, int64_t lo, int64_t hi)
{
    const QVariant &v = row.value();
    int64_t n = 0;
    // Integer-typed values are taken as they are; anything else, such as text, is formatted and
    // then parsed.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        n = v.toLongLong();
        break;
    default: {
        const std::optional<qint64> parsed = parseInteger(rowText(row));
        if (!parsed)
            fail(SInvalidInteger, rowText(row));
        n = *parsed;
    }
    }
    // The range check runs after parsing, so "40000" on an Int16 row raises SIntegerRange quoting
    // 40000.
    if (n < lo || n > hi)
        fail(SIntegerRange, QString::number(n));
    return n;
}

// Grid integers beyond int range are clamped before narrowing.
QVariant intToRow(const InspectorRow &, const Variant &v) { return int(std::clamp<int64_t>(v.toInt(), INT_MIN, INT_MAX)); }
std::optional<Variant> int16ToGrid(const InspectorRow &row) { return Variant(rowInteger(row, INT16_MIN, INT16_MAX)); }
std::optional<Variant> int32ToGrid(const InspectorRow &row) { return Variant(rowInteger(row, INT32_MIN, INT32_MAX)); }

QVariant numberToRow(const InspectorRow &, const Variant &v) { return v.toDouble(); }
std::optional<Variant> numberVariantToGrid(const InspectorRow &row)
{
    const QVariant &v = row.value();
    // Numeric values are read directly; only other types go through the text parser.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return Variant(v.toDouble());
    default:
        break;
    }
    if (std::optional<double> d = parseNumber(rowText(row)))
        return Variant(*d);
    // fail is [[noreturn]], so no return statement follows.
    fail(SInvalidNumber, rowText(row));
}
std::optional<Variant> numberTextToGrid(const InspectorRow &row)
{
    // Always parses the displayed text, even when the row holds a number.
    if (std::optional<double> d = parseNumber(rowText(row)))
        return Variant(*d);
    fail(SInvalidNumber, rowText(row));
}

// --- colours, characters --------------------------------------------------------

// Colour numbers are unsigned 32-bit values; the grid's -1 (no colour) stays -1.
qint64 colorNumber(int64_t n) { return n == -1 ? -1 : qint64(uint32_t(n)); }

QVariant colorToRow(const InspectorRow &, const Variant &v) { return colorNumber(v.toInt()); }
std::optional<Variant> colorToGrid(const InspectorRow &row)
{
    const QVariant &v = row.value();
    // A missing colour is an error, not a kept value.
    if (v.isNull())
        throw EConvertError(SNoColor);
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok)
        fail(SInvalidInteger, v.toString());
    // The colour is normalised like the grid's: -2 becomes 4294967294, and -1 stays -1.
    return Variant(int64_t(colorNumber(n)));
}

QVariant charToRow(const InspectorRow &, const Variant &v)
{
    // Only the low byte counts: 0x141 shows as the character of byte 0x41, and 0 shows as empty
    // text.
    const int64_t code = v.toInt() & 0xFF;
    if (code == 0)
        return QString();
    return qstr(streaming::decodeWindows1251(std::string(1, char(code))));
}
std::optional<Variant> charToGrid(const InspectorRow &row)
{
    const QString text = rowText(row);
    // Empty text writes the code 0, the inverse of the empty display above.
    if (text.isEmpty())
        return Variant(0);
    // Only the first character is kept, taking both halves of a surrogate pair; "AB" writes 65.
    const QString first = text.left(text.at(0).isHighSurrogate() ? 2 : 1);
    std::string bytes;
    // The character must encode in Windows-1251 as exactly one nonzero byte, or SInvalidCharacter
    // is raised.
    if (!streaming::encodeWindows1251(utf8(first), bytes) || bytes.size() != 1 || bytes[0] == 0)
        fail(SInvalidCharacter, first);
    return Variant(int(uint8_t(bytes[0])));
}

// --- dates and times --------------------------------------------------------------

const QDate kDayZero(1899, 12, 30);

QVariant dateToRow(const InspectorRow &, const Variant &v)
{
    // A date that is not of the fixed form shows as no date.
    try {
        // The date is a day count from 30 Dec 1899, with the time part floored away: 2.75 shows as
        // 1 Jan 1900.
        return kDayZero.addDays(qint64(std::floor(ss::DateFromControl(v.toString()))));
    } catch (const EConvertError &) {
        return {};
    }
}
std::optional<Variant> dateToGrid(const InspectorRow &row)
{
    const QVariant &v = row.value();
    // Anything other than a valid QDate, text included, raises SInvalidDate.
    if (v.typeId() != QMetaType::QDate || !v.toDate().isValid())
        fail(ss::SInvalidDate, rowText(row));
    // The day count goes back to the grid's form: 1 Jan 1900 is 2.
    return Variant(ss::DateToControl(double(kDayZero.daysTo(v.toDate()))));
}

QVariant timeToRow(const InspectorRow &, const Variant &v)
{
    try {
        const double day = ss::TimeFromControl(v.toString());
        // A fraction of a day becomes milliseconds: 0.5 is 43200000, or 12:00:00. The modulo turns
        // a value rounded up to a full day into 00:00.
        return QTime::fromMSecsSinceStartOfDay(int(std::lround(day * 86400000.0)) % 86400000);
    } catch (const EConvertError &) {
        return {};
    }
}
std::optional<Variant> timeToGrid(const InspectorRow &row)
{
    const QVariant &v = row.value();
    QTime t;
    if (v.typeId() == QMetaType::QTime)
        t = v.toTime();
    else if (!v.isNull())
        t = QTime::fromString(v.toString().trimmed(), QStringLiteral("H:m:s"));
    // A null value, or text that does not parse, raises SInvalidTime.
    if (!t.isValid())
        fail(ss::SInvalidTime, rowText(row));
    // The time is stored as a fraction of a day: 07:05:03 is 25503000 / 86400000.
    return Variant(ss::TimeToControl(t.msecsSinceStartOfDay() / 86400000.0));
}

// --- list items ------------------------------------------------------------------

QVariant listTextToRow(const InspectorRow &, const Variant &v)
{
    // The grid keeps list items tab-separated; the row shows one item per line.
    return qstr(v.toString()).replace(QLatin1Char('\t'), QStringLiteral("\r\n"));
}
std::optional<Variant> listTextToGrid(const InspectorRow &row)
{
    QString text = toEditorLines(row.value().toString());
    // Each line break the editor leaves becomes a tab again, the form listTextToRow reads.
    text.replace(QLatin1Char('\n'), QLatin1Char('\t'));
    return Variant(utf8(text));
}

} // namespace

namespace conv {
// The names in the conv namespace are what the panels' RowSpec tables refer to as .conv.
const Conversion AsIs{asIsToRow, asIsToGrid};
const Conversion Check{checkToRow, checkToGrid};
const Conversion List{listToRow, listToGrid};
const Conversion Int16{intToRow, int16ToGrid};
const Conversion Int32{intToRow, int32ToGrid};
const Conversion NumberVariant{numberToRow, numberVariantToGrid};
const Conversion NumberText{numberToRow, numberTextToGrid};
const Conversion Color{colorToRow, colorToGrid};
const Conversion Character{charToRow, charToGrid};
const Conversion Date{dateToRow, dateToGrid};
const Conversion Time{timeToRow, timeToGrid};
const Conversion ListText{listTextToRow, listTextToGrid};
const Conversion YearFormat{yearToRow, yearToGrid};
const Conversion NoteIndicator{noteToRow, noteToGrid};
} // namespace conv

} // namespace tarnwick
