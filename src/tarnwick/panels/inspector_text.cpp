/*
 * Turns inspector row values into display text and reads typed numbers back. Numbers use the
 * user's locale with grouping off, so a shown number parses back to itself. parseNumber then
 * retries with the C locale, after turning commas into points. formatRowValue chooses a row's text
 * by its fixed text first, then by its editor kind, then by the value's type.
 */
#include "tarnwick/panels/inspector_text.h"

#include "tarnwick/panels/PropertyInspector.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cmath>

namespace tarnwick {

namespace {

QLocale userLocale()
{
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc;
}

} // namespace

QString formatNumber(double value)
{
    // Format 'g' with precision 15 keeps at most 15 significant digits and drops trailing zeros,
    // so 0.1 shows as 0.1 and not as 0.100000000000000.
    return userLocale().toString(value, 'g', 15);
}

std::optional<double> parseNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    double v = userLocale().toDouble(t, &ok);
    // The fallback lets a point work under a comma locale: "2.5" fails in a Russian locale, and
    // the C locale reads it as 2.5. A text with both marks, such as "1.234,5", becomes "1.234.5"
    // and still fails.
    if (!ok) {
        QString c = t;
        c.replace(QLatin1Char(','), QLatin1Char('.'));
        v = QLocale::c().toDouble(c, &ok);
    }
    // Infinity and NaN, which a locale may read from texts like "inf", are refused, so only finite
    // numbers come back.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<qint64> parseInteger(const QString &text)
{
    bool ok = false;
    // toLongLong reads base 10 and fails on an empty text, a fraction such as "2.5", or a number
    // outside the qint64 range.
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString toEditorLines(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // This runs after the CR LF pass, so "a\r\nb" becomes "a\nb" and not "a\n\nb".
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QString fromEditorLines(const QString &text)
{
    // Normalising first keeps an existing CR LF from becoming CR CR LF: "a\r\nb\nc" gives
    // "a\r\nb\r\nc".
    QString t = toEditorLines(text);
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

QString formatRowValue(const InspectorRow &row, const QVariant &value)
{
    if (row.spec().fixedText)
        return QString::fromUtf8(row.spec().fixedText);
    switch (row.kind()) {
    case EditorKind::Category:
    case EditorKind::Check:
        return {};
    case EditorKind::Color:
        // A null value, or a number that isColorNumber rejects, shows the "no colour chosen"
        // caption instead of a colour name.
        return value.isNull() || !isColorNumber(value.toLongLong()) ? QStringLiteral("Цвет не выбран")
                                                                     : colorNumberName(value.toLongLong());
    case EditorKind::Memo:
        return toEditorLines(value.toString());
    default:
        break;
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return formatNumber(value.toDouble());
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return value.toString();
    }
}

} // namespace tarnwick
