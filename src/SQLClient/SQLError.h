#pragma once
// The failure of the connection layer, with the text shown to the user.

#include <QString>

namespace orvek {

struct SQLError {
    enum class Kind { LoginFailed, Server, ConnectionLost, Driver, Cancelled, TimedOut };

    Kind kind = Kind::Driver;
    int number = 0;   // server errors only
    int severity = 0; // server errors only
    QString message;  // empty for cancelled and timed out

    static SQLError loginFailed(QString message) { return {Kind::LoginFailed, 0, 0, std::move(message)}; }
    static SQLError server(int number, int severity, QString message) {
        return {Kind::Server, number, severity, std::move(message)};
    }
    static SQLError connectionLost(QString message) {
        return {Kind::ConnectionLost, 0, 0, std::move(message)};
    }
    static SQLError driver(QString message) { return {Kind::Driver, 0, 0, std::move(message)}; }
    static SQLError cancelled() { return {Kind::Cancelled, 0, 0, {}}; }
    static SQLError timedOut() { return {Kind::TimedOut, 0, 0, {}}; }

    // The user-facing text.
    QString description() const;

    bool operator==(const SQLError&) const = default;
};

} // namespace orvek
