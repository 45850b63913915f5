/*
 * Turns stored values into typed settings: integers are clamped, switches are read either strictly
 * through boolean() or leniently through storeBoolean, and the destructive-guard levels are parsed
 * from JSON bytes. Nothing is cached, so each call reads the store it is given.
 */
#include "AppLogic/Settings/AppSettings.h"

#include "Persistence/JsonWriter.h"
#include "Persistence/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace orvek::AppSettings {

namespace {

// The fallback is returned unclamped, so it must itself lie in the range. For maxRows, a stored
// 500 gives 1000, while a missing value gives 200000.
qint64 clampedInteger(const UserDefaults& defaults, const QString& key, qint64 fallback, IntRange range) {
    const auto stored = defaults.integer(key);
    if (!stored) return fallback;
    return std::clamp(*stored, range.lower, range.upper);
}

// Only the first character after the skipped prefix decides. " -007" stops at 7 and is true, "0.5"
// stops at the point and is false, and "000" runs out of text and is false.
bool textBoolean(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) ++i;
    while (i < text.size() && text.at(i) == u'0')
        ++i;
    if (i >= text.size()) return false;
    const QChar c = text.at(i);
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

} // namespace

bool storeBoolean(const UserDefaults& defaults, const QString& key) {
    const QVariant value = defaults.value(key);
    // The stored type picks the rule, because QVariant::toBool treats text differently: it would
    // read "no" as true, where textBoolean gives false. A missing key falls to the default branch.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong() != 0;
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble() != 0;
    case QMetaType::QString:
        return textBoolean(value.toString());
    default:
        return false;
    }
}

qint64 maxRows(const UserDefaults& defaults) {
    return clampedInteger(defaults, maxRowsKey(), defaultMaxRows, maxRowsRange);
}

qint64 editorRowCap(const UserDefaults& defaults) {
    return clampedInteger(defaults, editorRowCapKey(), defaultEditorRowCap, editorRowCapRange);
}

bool autoCompletion(const UserDefaults& defaults) {
    return defaults.boolean(autoCompletionKey()).value_or(true);
}

bool queryParameters(const UserDefaults& defaults) {
    return defaults.boolean(queryParametersKey()).value_or(true);
}

bool wordWrap(const UserDefaults& defaults) {
    // The contains() test separates a missing key, which means on, from a stored value that reads
    // as off; storeBoolean alone gives false for both.
    return !defaults.contains(wordWrapKey()) || storeBoolean(defaults, wordWrapKey());
}

bool showLineNumbers(const UserDefaults& defaults) {
    return !defaults.contains(showLineNumbersKey()) || storeBoolean(defaults, showLineNumbersKey());
}

bool includeActualPlan(const UserDefaults& defaults) {
    return storeBoolean(defaults, includeActualPlanKey());
}

DMLGuard dmlGuard(const UserDefaults& defaults) {
    const auto text = defaults.text(dmlGuardKey());
    if (text == QStringLiteral("productionOnly")) return DMLGuard::productionOnly;
    if (text == QStringLiteral("off")) return DMLGuard::off;
    // Missing and unrecognised texts both end here, in the choice that asks on the most
    // connections.
    return DMLGuard::everyConnection;
}

DestructiveGuardLevels destructiveGuard(const UserDefaults& defaults) {
    const auto bytes = defaults.bytes(destructiveGuardKey());
    if (!bytes) return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return {};
    // An object that fromJson rejects is dropped as a whole, so one bad level puts every tag back
    // at its default.
    return DestructiveGuardLevels::fromJson(document.object()).value_or(DestructiveGuardLevels{});
}

void setWordWrap(bool on, UserDefaults& defaults) {
    defaults.setBoolean(wordWrapKey(), on);
}

void setShowLineNumbers(bool on, UserDefaults& defaults) {
    defaults.setBoolean(showLineNumbersKey(), on);
}

void setIncludeActualPlan(bool on, UserDefaults& defaults) {
    defaults.setBoolean(includeActualPlanKey(), on);
}

void setDestructiveGuard(const DestructiveGuardLevels& levels, UserDefaults& defaults) {
    defaults.setBytes(destructiveGuardKey(), JsonWriter::compact(levels.toJson()));
}

} // namespace orvek::AppSettings
