// The one number style of plan texts: "," groups whatever the locale, small fractions with at most
// two decimals.
#pragma once
#include <QString>

namespace orvek::PlanFormat {

QString count(double value);
// count + " row" or " rows".
QString rows(double value);
// Three significant digits below 100 (trailing zeros kept), else as count.
QString cost(double value);
// Three significant digits, trailing zeros kept, in the locale's decimal point: 1.00, 0.000158.
// `Exponent::farFromOne` writes values past seven digits either way as 1.78e+38 and 2.00e-07, which
// keeps a narrow column readable; `Exponent::never` writes every digit out.
enum class Exponent { never, farFromOne };
QString significant(double value, Exponent exponent);
// Rounded to a whole number, without a percent sign.
QString percent(double value);

} // namespace orvek::PlanFormat
