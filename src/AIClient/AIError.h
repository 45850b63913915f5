#pragma once
// The failure of an exchange with an AI server, with the text shown to the user.

#include <QString>

#include <optional>

namespace orvek {

struct AIError {
    enum class Kind {
        http,            // a status outside 200-299, or a streamed event carrying an error object
        invalidResponse, // the answer was not HTTP or could not be read
        transport,       // the server is out of reach or the transfer failed
        encoding,        // the request body could not be written (a temperature that isn't finite)
    };

    Kind kind = Kind::transport;
    int status = 0;                 // Http
    std::optional<QString> message; // Http: the server's message
    QString detail;                 // InvalidResponse, Transport

    static AIError http(int status, std::optional<QString> message) {
        return {Kind::http, status, std::move(message), {}};
    }
    static AIError invalidResponse(QString detail) {
        return {Kind::invalidResponse, 0, {}, std::move(detail)};
    }
    static AIError transport(QString detail) { return {Kind::transport, 0, {}, std::move(detail)}; }
    static AIError encoding(QString detail) { return {Kind::encoding, 0, {}, std::move(detail)}; }

    QString description() const;

    bool operator==(const AIError&) const = default;
};

} // namespace orvek
