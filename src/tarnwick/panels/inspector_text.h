#pragma once
// How the inspector writes and reads the values of its rows as text: numbers
// by the user's locale (either decimal mark is read), dates as dd.MM.yyyy,
// times as HH:mm:ss, colours by name, memo texts with their line breaks.

#include <QString>
#include <QVariant>

#include <optional>

namespace tarnwick {

class InspectorRow;

// A value as a row of the given kind shows it.
QString formatRowValue(const InspectorRow &row, const QVariant &value);

// A number as the inspector shows it: up to 15 significant digits, the
// locale's decimal mark, no group separators.
QString formatNumber(double value);
// A decimal number typed by the user: the locale's decimal mark or a point,
// spaces around it allowed. Empty when the text is no number.
std::optional<double> parseNumber(const QString &text);
// A whole number typed by the user; empty when the text is none.
std::optional<qint64> parseInteger(const QString &text);

// Memo texts keep their lines separated by CR LF; editors use LF.
QString toEditorLines(const QString &text);
QString fromEditorLines(const QString &text);

} // namespace tarnwick
