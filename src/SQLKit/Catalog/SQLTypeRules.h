#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

namespace orvek {

// Type-name rules behind sorting and large-object decisions.
namespace SQLTypeRules {
// The type lower-cased, cut before its first "(", horizontal blanks trimmed ("Decimal (18, 2)" →
// "decimal"). Line breaks are not trimmed.
QString base(QStringView type);
// False for the base types that can't stand in an ORDER BY.
bool isSortable(QStringView type);
// "xml", "text", "ntext", "image", "geography", "geometry".
const QSet<QString>& unsortable();
} // namespace SQLTypeRules

} // namespace orvek
