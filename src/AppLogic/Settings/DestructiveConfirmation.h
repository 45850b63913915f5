#pragma once
// What the confirmation before a destructive run shows and what it accepts.

#include "Persistence/ConnectionColorTag.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvek {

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

} // namespace orvek
