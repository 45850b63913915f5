// Reading SQL Server showplan XML, estimated or actual, into the plan model.
#pragma once
#include "SQLKit/Plans/PlanStatement.h"
#include "SQLKit/Plans/ShowPlanError.h"
#include <QByteArray>
#include <QString>
#include <expected>
#include <optional>
#include <vector>

namespace orvek::ShowPlan {

// The result column in which the server returns a plan.
inline constexpr char16_t columnName[] = u"Microsoft SQL Server 2005 XML Showplan";
// The most operators that may be nested inside one another.
inline constexpr int maxOperatorDepth = 1000;

bool isShowPlanXML(QStringView text);
std::expected<std::vector<PlanStatement>, ShowPlanError> parse(const QString& text);
// The same for a text held as UTF-8: read from the bytes, never widened whole when the server's
// plain form is all it holds. The statements' texts are mostly slices of `utf8`, sharing its buffer.
std::expected<std::vector<PlanStatement>, ShowPlanError> parseUtf8(const QByteArray& utf8);
// parse()'s two ways of reading. The direct one scans the text itself and reads the plain XML the
// server writes; it gives none for anything else (comments, prefixes, text, any fault), which the
// stream reader then reads or names the fault of. Both give the same statements for a text the
// direct one reads.
std::optional<std::expected<std::vector<PlanStatement>, ShowPlanError>> parseDirect(const QString& text);
std::expected<std::vector<PlanStatement>, ShowPlanError> parseWithStreamReader(const QString& text);
// "[db].[dbo].[T].[c] as [t].[c]" becomes "[t].[c]"; other text stays.
QString shortenNames(const QString& text);
// The tree with operatorCostPercent set on every operator.
PlanNode withCostPercents(PlanNode root, double statementCost);
std::optional<double> finiteNumber(const std::optional<QString>& text);

} // namespace orvek::ShowPlan
