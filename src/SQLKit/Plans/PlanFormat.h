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
// Rounded to a whole number, without a percent sign.
QString percent(double value);

} // namespace orvek::PlanFormat
