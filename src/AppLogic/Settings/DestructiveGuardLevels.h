#pragma once
// The guard level of each connection colour tag, as the user set it.

#include "AppLogic/Settings/GuardLevel.h"
#include "Persistence/ConnectionColorTag.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <expected>

namespace orvek {

// The levels the user set, by colour tag raw value; a tag never set takes its default.
struct DestructiveGuardLevels {
    QMap<QString, GuardLevel> levels;

    // none and development off, test and staging ask, production typeName.
    static GuardLevel defaultLevel(ConnectionColorTag tag);
    static QMap<ConnectionColorTag, GuardLevel> defaults();

    GuardLevel level(ConnectionColorTag tag) const;
    void set(GuardLevel level, ConnectionColorTag tag);

    bool operator==(const DestructiveGuardLevels&) const = default;

    // {"levels": {tag: level, ...}}.
    QJsonObject toJson() const;
    // Fails when "levels" is missing or not an object, or a level is not one of the raw values.
    static std::expected<DestructiveGuardLevels, QString> fromJson(const QJsonObject& object);
};

} // namespace orvek
