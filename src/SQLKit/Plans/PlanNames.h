// Name helpers shared by the plan code: bracketed names, text cuts by user-perceived characters.
#pragma once
#include <QString>
#include <QStringList>

namespace orvek::PlanNames {

// Parts of a bracketed multi-part name ("[dbo].[Orders]" gives dbo, Orders); anything that is
// not such a name comes back whole as the only part. Never empty.
QStringList parts(const QString& text);
// "[" + name with "]" doubled + "]".
QString bracket(const QString& name);
// One name part without its white space, one pair of brackets ("]]" undoubled) and one pair of
// double quotes.
QString unquote(const QString& part);
// Cut at dots outside brackets and double quotes; the parts keep their quotes. Never empty.
QStringList splitName(const QString& text);
// Extended grapheme clusters.
qsizetype graphemeCount(const QString& text);
QString graphemePrefix(const QString& text, qsizetype count);

} // namespace orvek::PlanNames
