#pragma once
// What the connection form is opened for: editing one saved connection, or a new one. Its identity
// ("new", or the connection's UUID text) tells one presentation from another.

#include <QString>
#include <QUuid>

#include <optional>

namespace orvek {

struct ConnectionFormMode {
    std::optional<QUuid> editing; // none: a new connection

    static ConnectionFormMode newConnection() { return {}; }
    static ConnectionFormMode edit(QUuid id) { return {id}; }
    bool isNew() const { return !editing; }
    QString identity() const {
        return editing ? editing->toString(QUuid::WithoutBraces).toUpper() : QStringLiteral("new");
    }
    bool operator==(const ConnectionFormMode&) const = default;
};

} // namespace orvek
