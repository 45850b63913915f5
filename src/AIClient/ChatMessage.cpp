#include "AIClient/ChatMessage.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString ChatMessage::roleText(Role role) {
    switch (role) {
    case Role::System:
        return u"system"_s;
    case Role::User:
        return u"user"_s;
    case Role::Assistant:
        return u"assistant"_s;
    }
    return {};
}

std::optional<ChatMessage::Role> ChatMessage::roleFromText(QStringView text) {
    if (text == u"system") return Role::System;
    if (text == u"user") return Role::User;
    if (text == u"assistant") return Role::Assistant;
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
