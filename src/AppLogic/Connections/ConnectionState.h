#pragma once
// The state of one server connection as the user sees it, with the tooltip of its status dot.

#include <QString>

namespace orvek {

struct ConnectionState {
    enum class Kind { failed, notConnected, connecting, connected };

    Kind kind = Kind::notConnected;
    QString message; // failed only: why the last attempt failed

    static ConnectionState failed(QString message) { return {Kind::failed, std::move(message)}; }
    static ConnectionState notConnected() { return {Kind::notConnected, {}}; }
    static ConnectionState connecting() { return {Kind::connecting, {}}; }
    static ConnectionState connected() { return {Kind::connected, {}}; }

    QString help() const;
    bool operator==(const ConnectionState&) const = default;
};

} // namespace orvek
