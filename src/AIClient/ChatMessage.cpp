/*
 * Maps chat messages to JSON objects and back. toJson writes what fromJson accepts, so roleText
 * and roleFromText must change together: a role name known to just one of them would no longer
 * survive the round trip.
 */
#include "AIClient/ChatMessage.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString ChatMessage::roleText(Role role) {
    switch (role) {
    case Role::system:
        return u"system"_s;
    case Role::user:
        return u"user"_s;
    case Role::assistant:
        return u"assistant"_s;
    }
    // Reached only by a value outside the enum, since each named role returns above.
    return {};
}

std::optional<ChatMessage::Role> ChatMessage::roleFromText(QStringView text) {
    if (text == u"system") return Role::system;
    if (text == u"user") return Role::user;
    if (text == u"assistant") return Role::assistant;
    return std::nullopt;
}

QJsonObject ChatMessage::toJson() const {
    return QJsonObject{{u"role"_s, roleText(role)}, {u"content"_s, content}};
}

std::optional<ChatMessage> ChatMessage::fromJson(const QJsonObject& object) {
    const QJsonValue role = object.value(u"role"_s);
    const QJsonValue content = object.value(u"content"_s);
    if (!role.isString() || !content.isString()) return std::nullopt;
    const auto parsed = roleFromText(role.toString());
    if (!parsed) return std::nullopt;
    return ChatMessage(*parsed, content.toString());
}

} // namespace orvek
