#pragma once
// The check before every run: destructive statements, by the guard level of the connection's colour
// tag, and UPDATE or DELETE without WHERE, by the DML guard. The result carries what the
// confirmation dialog shows.

#include "AppLogic/Settings/DMLGuard.h"
#include "Persistence/ConnectionColorTag.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <expected>
#include <optional>

namespace orvek {

enum class GuardLevel { off, ask, typeName };

namespace GuardLevels {

inline constexpr std::array allCases{GuardLevel::off, GuardLevel::ask, GuardLevel::typeName};

// "off", "ask", "typeName"; also the JSON form.
QString rawValue(GuardLevel level);
// Exactly the three raw values, case-sensitive.
std::optional<GuardLevel> fromRawValue(const QString& raw);
// "Don't ask", "Ask", "Type the database name".
QString title(GuardLevel level);

} // namespace GuardLevels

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

struct DestructiveConfirmation {
    QString server;                  // the server as the user knows it
    std::optional<QString> database; // none: the login's default database
    ConnectionColorTag environment = ConnectionColorTag::none;
    QStringList statements;              // descriptions of the destructive statements, in text order
    QStringList unfilteredWrites;        // first non-empty line of each piece writing without WHERE
    std::optional<QString> requiredText; // what the user must type; typeName only

    bool operator==(const DestructiveConfirmation&) const = default;

    // "server / database (Environment)".
    QString target() const;
    QString title() const;
    QString message() const;
    // The plain yes-or-no form where no dialog is installed.
    QString question() const;
    // Whether the typed text allows the run: the required text, ignoring surrounding white space,
    // brackets and letter case.
    bool accepts(const QString& typed) const;
};

namespace DestructiveGuard {

// Nothing when the run may go ahead. Pure.
std::optional<DestructiveConfirmation> check(const QStringList& pieces, const QString& server,
                                             const std::optional<QString>& database,
                                             ConnectionColorTag environment, DMLGuard dmlGuard,
                                             const DestructiveGuardLevels& levels);

} // namespace DestructiveGuard
} // namespace orvek
