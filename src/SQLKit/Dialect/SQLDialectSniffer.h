#pragma once
#include "SQLKit/Dialect/DialectGuess.h"
#include <QString>
#include <QStringView>

namespace orvek {

// Guesses the SQL dialect of a text by scoring fixed regular-expression markers of T-SQL, PostgreSQL,
// MySQL, SQLite and Oracle over the text with its comments and string contents removed.
namespace SQLDialectSniffer {

inline constexpr double confidentThreshold = 0.5; // a foreign dialect is adopted from here
inline constexpr double releaseThreshold = 0.25;  // and kept down to here

// Pure and thread-safe; never fails. Callers pass at most the first 200,000 characters. Markers
// whose literal pieces the text lacks are not searched for.
DialectGuess detect(QStringView text);
// The same judgement searching for every marker, the slow way `detect` must always agree with.
DialectGuess detectWithEveryMarker(QStringView text);

// The text with string contents and comments removed, line feeds kept: what the markers look at.
QString stripped(QStringView text);

// The number of markers that compiled (all of them, unless a pattern is broken).
int markerCount();

} // namespace SQLDialectSniffer

} // namespace orvek
