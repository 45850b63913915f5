// Strict attribute numbers and C-locale number texts for the plan code.
#pragma once
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace orvek::PlanNumbers {

// The whole text as a finite double (optional sign, digits, fraction, exponent); else none.
std::optional<double> finiteNumber(QStringView text);
// The whole text as a signed 64-bit decimal integer (optional sign, digits); else none.
std::optional<qint64> integer(QStringView text);
// printf's "%.<decimals>f" of the exact binary value, whatever the locale.
QString fixed(double value, int decimals);
// Nearest integer, halves away from zero (value must fit in 64 bits).
qint64 roundHalfAway(double value);
// a + b, held at the limits of a signed 64-bit integer.
qint64 saturatingAdd(qint64 a, qint64 b);

} // namespace orvek::PlanNumbers
