#pragma once
// The user-defaults keys of the editor and trace settings, read with their defaults and bounds.
// Readers never fail and never rewrite what is stored: a missing or unreadable value gives the
// default, a number out of range the nearest bound. Any thread.

#include "AppLogic/Settings/DMLGuard.h"
#include "AppLogic/Settings/DestructiveGuard.h"

#include <QString>

namespace orvek {

class UserDefaults;

namespace AppSettings {

inline QString maxRowsKey() {
    return QStringLiteral("maxRowsInMemory");
}
inline QString editorRowCapKey() {
    return QStringLiteral("editorRowCap");
}
inline QString autoCompletionKey() {
    return QStringLiteral("editorAutoCompletion");
}
inline QString queryParametersKey() {
    return QStringLiteral("editorQueryParameters");
}
inline QString wordWrapKey() {
    return QStringLiteral("editorWordWrap");
}
inline QString showLineNumbersKey() {
    return QStringLiteral("editorShowLineNumbers");
}
inline QString includeActualPlanKey() {
    return QStringLiteral("editorIncludeActualPlan");
}
inline QString dmlGuardKey() {
    return QStringLiteral("editorDMLGuard");
}
inline QString destructiveGuardKey() {
    return QStringLiteral("editorDestructiveGuard");
}

// Whether the object explorer groups object folders by schema.
inline QString groupBySchemaKey() {
    return QStringLiteral("explorerGroupBySchema");
}

inline constexpr qint64 defaultMaxRows = 200000;
struct IntRange {
    qint64 lower;
    qint64 upper;
};
inline constexpr IntRange maxRowsRange{1000, 5000000};
inline constexpr qint64 defaultEditorRowCap = 100000;
inline constexpr IntRange editorRowCapRange{100, 5000000};

// The capacity of a trace's event store.
qint64 maxRows(const UserDefaults& defaults);
// The rows each result set of a query tab keeps in memory.
qint64 editorRowCap(const UserDefaults& defaults);
// A stored Boolean, else true (a text is no Boolean).
bool autoCompletion(const UserDefaults& defaults);
bool queryParameters(const UserDefaults& defaults);
// True when missing, else the store's Boolean reading of whatever is stored.
bool wordWrap(const UserDefaults& defaults);
bool showLineNumbers(const UserDefaults& defaults);
// The store's Boolean reading; false when missing.
bool includeActualPlan(const UserDefaults& defaults);
// everyConnection unless exactly "productionOnly" or "off" is stored.
DMLGuard dmlGuard(const UserDefaults& defaults);
// The stored levels; an empty set (every tag at its default) when missing or unreadable.
DestructiveGuardLevels destructiveGuard(const UserDefaults& defaults);

void setWordWrap(bool on, UserDefaults& defaults);
void setShowLineNumbers(bool on, UserDefaults& defaults);
void setIncludeActualPlan(bool on, UserDefaults& defaults);
// Compact JSON, stored as bytes.
void setDestructiveGuard(const DestructiveGuardLevels& levels, UserDefaults& defaults);

// The store's reading of any value as a Boolean, the way settings bound to a switch read: a Boolean
// as it is; a number true when not zero; a text true when, after leading white space, an optional
// sign and leading zeros, it begins with Y, y, T, t or a digit 1-9; anything else false.
bool storeBoolean(const UserDefaults& defaults, const QString& key);

} // namespace AppSettings
} // namespace orvek
