#pragma once
// The failure of the connection layer, with the text shown to the user.

#include <QString>

namespace orvek {

struct SQLError {
    // `unreachable`: no session came about and the server said nothing (nothing answered, or it
    // would not speak the encryption asked for); `loginFailed`: the server refused the login.
    enum class Kind { loginFailed, server, connectionLost, driver, cancelled, timedOut, unreachable };

    Kind kind = Kind::driver;
    int number = 0;   // server errors only
    int severity = 0; // server errors only
    QString message;  // empty for cancelled and timed out
    // A cancelled or timed-out stream whose stop ended in its session being closed (the server did
    // not acknowledge the attention in time, or went on sending): whatever the session held, an open
    // transaction among it, is gone, and the stream's messages have said why.
    bool sessionClosed = false;

    static SQLError loginFailed(QString message) { return {Kind::loginFailed, 0, 0, std::move(message)}; }
    static SQLError server(int number, int severity, QString message) {
        return {Kind::server, number, severity, std::move(message)};
    }
    static SQLError connectionLost(QString message) {
        return {Kind::connectionLost, 0, 0, std::move(message)};
    }
    static SQLError driver(QString message) { return {Kind::driver, 0, 0, std::move(message)}; }
    static SQLError unreachable(QString message) { return {Kind::unreachable, 0, 0, std::move(message)}; }
    static SQLError cancelled() { return {Kind::cancelled, 0, 0, {}}; }
    static SQLError timedOut() { return {Kind::timedOut, 0, 0, {}}; }

    // The user-facing text, a whole sentence.
    QString description() const;
    // A failure to open a session: the server could not be reached or refused the login.
    bool isConnectFailure() const { return kind == Kind::loginFailed || kind == Kind::unreachable; }

    bool operator==(const SQLError&) const = default;
};

} // namespace orvek
