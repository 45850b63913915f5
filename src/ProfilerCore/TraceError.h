#pragma once
// The failure to create a live trace, with the text the user reads.

#include "SQLClient/SQLError.h"

#include <QString>
#include <QStringList>

#include <variant>

namespace orvek {

struct TraceError {
    enum class Kind { missingPermission, sessionCreateFailed };

    Kind kind = Kind::sessionCreateFailed;
    QString login;           // missing permission only
    QStringList permissions; // missing permission only, in the order to grant them
    QString message;         // session create failed only: the server's message

    static TraceError missingPermission(QString login, QStringList permissions) {
        return {Kind::missingPermission, std::move(login), std::move(permissions), {}};
    }
    static TraceError sessionCreateFailed(QString message) {
        return {Kind::sessionCreateFailed, {}, {}, std::move(message)};
    }

    QString description() const;
    bool operator==(const TraceError&) const = default;
};

// What a trace step against the server can fail with: the connection's error or the trace's own.
using TraceFailure = std::variant<SQLError, TraceError>;

QString description(const TraceFailure& failure);

} // namespace orvek
