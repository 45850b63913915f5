#pragma once
// The two ways outside text reaches a T-SQL statement: as a bracketed identifier or as a Unicode
// string literal. Every statement built from names or values quotes them here.

#include <QString>
#include <QStringView>

namespace orvek::SQLQuote {

// "[" + the name with every "]" doubled + "]".
QString identifier(QStringView name);
// "N'" + the text with every "'" doubled + "'".
QString unicodeLiteral(QStringView text);
// The text with every "'" doubled, for a literal whose quotes are written around it elsewhere.
QString doubledQuotes(QStringView text);

} // namespace orvek::SQLQuote
