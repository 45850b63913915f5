#pragma once
// The state of one server connection as the user sees it, with the tooltip of its status dot.

#include <QString>

namespace orvek {

struct ConnectionState {
    enum class Kind { Failed, NotConnected, Connecting, Connected };

    Kind kind = Kind::NotConnected;
    QString message; // failed only: why the last attempt failed

    static ConnectionState failed(QString message) { return {Kind::Failed, std::move(message)}; }
    static ConnectionState notConnected() { return {Kind::NotConnected, {}}; }
    static ConnectionState connecting() { return {Kind::Connecting, {}}; }
    static ConnectionState connected() { return {Kind::Connected, {}}; }

    QString help() const;
    bool operator==(const ConnectionState&) const = default;
};

} // namespace orvek
