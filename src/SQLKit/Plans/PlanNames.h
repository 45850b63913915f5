// Bracketed multi-part names as plans write them.
#pragma once
#include <QString>
#include <QStringList>

namespace orvek::PlanNames {

// Parts of a bracketed multi-part name ("[dbo].[Orders]" gives dbo, Orders); anything that is
// not such a name comes back whole as the only part. Never empty.
QStringList parts(const QString& text);
// "[" + name with "]" doubled + "]".
QString bracket(const QString& name);

} // namespace orvek::PlanNames
