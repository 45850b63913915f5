#pragma once
// One message of a chat: its role label over its parts, prose as styled text and code in a
// rounded box with the answer's code buttons. Setting the content again cuts the whole message
// anew and touches only the parts that changed, so a streaming answer redraws its tail alone.

#include "AIClient/ChatMessage.h"
#include "ToolsUI/AI/AIAnswerPart.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace orvek {

struct ChatCodeActions {
    bool canInsert = false;
    std::function<void(const QString&)> insert;
    std::function<void(const QString&)> open;
    std::function<void(const QString&)> copy;
};

class ChatMessageView : public QWidget {
    Q_OBJECT
public:
    ChatMessageView(ChatCodeActions actions, QWidget* parent = nullptr);

    void setMessage(const ChatMessage& message);
    const std::vector<AIAnswerPart>& parts() const { return m_parts; }
    // The widget of each part, in order.
    const std::vector<QWidget*>& partWidgets() const { return m_partWidgets; }

private:
    QWidget* makePart(const AIAnswerPart& part);
    void updatePart(QWidget* widget, const AIAnswerPart& part);

    ChatCodeActions m_actions;
    ChatMessage::Role m_role = ChatMessage::Role::user;
    bool m_hasRole = false;
    QString m_content;
    std::vector<AIAnswerPart> m_parts;
    std::vector<QWidget*> m_partWidgets;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_roleLabel = nullptr;
};

} // namespace orvek
