/*
 * Turns a start's command line into a message, the message into a length-prefixed frame, and the
 * frame back into a message. The receiver appends incoming bytes to one buffer and calls take on
 * it, which removes at most one frame per call.
 */
#include "App/InstanceMessage.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace orvek::InstanceMessages {

namespace {

// The scheme alone does not decide: notes:v2.sql parses with the scheme "notes" but lacks "://",
// so it counts as a path. One-letter schemes and file URLs are not links either.
bool isLink(const QString& argument) {
    const QUrl url(argument);
    return url.isValid() && url.scheme().size() > 1 && argument.contains(u"://"_s) && !url.isLocalFile();
}

} // namespace

QStringList normalisedArguments(const QStringList& arguments, const QString& workingDirectory) {
    QStringList result;
    for (const QString& argument : arguments) {
        if (argument.isEmpty()) continue;
        if (isLink(argument)) {
            result << argument;
        } else if (argument.startsWith(u"file://"_s)) {
            result << QUrl(argument).toLocalFile();
        } else {
            // The receiving process may run in another folder, so ../b.sql given in /home/u/x is
            // sent as /home/u/b.sql.
            result << QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(argument));
        }
    }
    return result;
}

QByteArray encode(const InstanceMessage& message) {
    QJsonObject object;
    object.insert(u"arguments"_s, QJsonArray::fromStringList(message.arguments));
    object.insert(u"activationToken"_s, message.activationToken);
    const QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QByteArray frame(4, '\0');
    qToBigEndian(quint32(body.size()), frame.data());
    return frame + body;
}

Decoded take(QByteArray& buffer) {
    if (buffer.size() < 4) return {};
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    // Checked before waiting for the body, so an excessive length is refused at once instead of
    // letting the buffer grow towards it. The limit leaves out the four length bytes.
    if (length > quint32(maximumBytes)) return {std::nullopt, true};
    if (buffer.size() < 4 + qsizetype(length)) return {};
    const QByteArray body = buffer.mid(4, length);
    // The frame goes before its JSON is parsed, so a malformed body is consumed too; bytes of a
    // following frame stay.
    buffer.remove(0, 4 + qsizetype(length));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return {std::nullopt, true};
    const QJsonObject object = document.object();
    InstanceMessage message;
    for (const QJsonValue& value : object.value(u"arguments"_s).toArray())
        if (value.isString()) message.arguments << value.toString();
    message.activationToken = object.value(u"activationToken"_s).toString();
    return {message, false};
}

} // namespace orvek::InstanceMessages
