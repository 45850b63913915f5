#pragma once

#include <QString>
#include <QStringView>

namespace orvek {

// Identifier quoting and the single-line form of free text, shared by every script writer.
namespace ObjectScripter {
// "[" + the identifier with every "]" doubled + "]".
QString quote(QStringView identifier);
// quote(schema) + "." + quote(name).
QString qualified(QStringView schema, QStringView name);
// The text with every line-break scalar (LF, VT, FF, CR, NEL, LS, PS) replaced by one space, so it
// can follow "--" on one script line.
QString commentSafe(QStringView text);
} // namespace ObjectScripter

} // namespace orvek
