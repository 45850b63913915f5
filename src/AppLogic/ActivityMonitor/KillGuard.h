#pragma once
// Whether the user may end a session, with which confirmation texts, and the batch that ends it.

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace orvek {

struct KillDecision {
    struct Confirmation {
        QString title;
        QString message;
        std::optional<QString> secondConfirmation; // asked after the first on production servers
        bool operator==(const Confirmation&) const = default;
    };
    struct Refuse {
        QString text;
        bool operator==(const Refuse&) const = default;
    };
    std::variant<Refuse, Confirmation> value;

    const Refuse* refusal() const { return std::get_if<Refuse>(&value); }
    const Confirmation* confirmation() const { return std::get_if<Confirmation>(&value); }
    bool operator==(const KillDecision&) const = default;
};

namespace KillGuard {
KillDecision decide(int target, bool isUserProcess, const QSet<int>& ownSessionIDs, bool isProduction,
                    const std::optional<QString>& targetProgram, const std::optional<QString>& ourAppName);
// "KILL 57;"
QString statement(int sessionID);
// The kill as one batch that ends the session only while the id still belongs to the session that
// logged in at `loginTimeMs` (milliseconds since 2000-01-01, as the sessions list reads it); the
// KILL is dynamic SQL built from the integer alone. Answers one row: killed 1, or 0 when that
// session has already ended. Without a login time only the id's existence is checked.
QString guardedStatement(int sessionID, std::optional<std::int64_t> loginTimeMs);
QString alreadyEndedText(int sessionID);
} // namespace KillGuard

} // namespace orvek
