#pragma once
// One message of a conversation with an AI server; its JSON form is {"role": ..., "content": ...}.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvek {

struct ChatMessage {
    enum class Role { system, user, assistant };

    Role role = Role::user;
    QString content;

    ChatMessage() = default;
    ChatMessage(Role role, QString content)
        : role(role)
        , content(std::move(content)) {}

    // "system", "user" or "assistant".
    static QString roleText(Role role);
    // Exact and case-sensitive; any other text is none.
    static std::optional<Role> roleFromText(QStringView text);

    QJsonObject toJson() const;
    // Both members must be strings and the role one of the three.
    static std::optional<ChatMessage> fromJson(const QJsonObject& object);

    bool operator==(const ChatMessage&) const = default;
};

} // namespace orvek
