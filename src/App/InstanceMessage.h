#pragma once
// What a second start of the application hands to the running one: its arguments (links, and
// files as absolute paths) and the desktop's activation token, so the running window may take the
// focus. On the wire: a 32-bit big-endian length, then that many bytes of compact JSON.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvek {

struct InstanceMessage {
    QStringList arguments;
    QString activationToken;

    bool operator==(const InstanceMessage&) const = default;
};

namespace InstanceMessages {
// Larger messages are refused: a start never hands over more than a command line.
inline constexpr qsizetype maximumBytes = 1 << 20;

// Links stay as given; anything else is a path, made absolute against `workingDirectory`.
QStringList normalisedArguments(const QStringList& arguments, const QString& workingDirectory);
QByteArray encode(const InstanceMessage& message);
// The message once `buffer` holds all of it (taken out of the buffer); none while it is short.
// A malformed or oversized message yields an empty message with `failed` set.
struct Decoded {
    std::optional<InstanceMessage> message;
    bool failed = false;
};
Decoded take(QByteArray& buffer);
} // namespace InstanceMessages

} // namespace orvek
