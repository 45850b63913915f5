#pragma once
// One conversation with the assistant: the questions and the streamed answers cut into prose and
// code, Stop while an answer arrives, and under each code block of an answer Insert (into the
// query tab the conversation came from), Open in New Tab and Copy. The compact form sits in the
// side panel; the full form, with its header and what-is-sent caption, is a tool tab's content.
// The view owns nothing but its one-line notice; it never scrolls by itself. Main thread only.

#include "AppLogic/AI/AIChatModel.h"
#include "ToolsUI/AI/AIChatRoutes.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orvek {

class ChatMessageView;

class AIChatView : public QWidget {
    Q_OBJECT
public:
    AIChatView(std::shared_ptr<AIChatModel> chat, AIChatRoutes host, bool compact, QWidget* parent = nullptr);
    ~AIChatView() override;

    const std::shared_ptr<AIChatModel>& chat() const { return m_chat; }
    bool isCompact() const { return m_compact; }
    const std::optional<QString>& notice() const { return m_notice; }

    // The Insert, Open in New Tab and Copy steps of a code block.
    void insert(const QString& code);
    void open(const QString& code);
    void copy(const QString& code);

    QPlainTextEdit* followUpField() const { return m_field; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* stopButton() const { return m_stop; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The full form's header texts; null in the compact form.
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    // "Answering…" with its spinner: the compact form's streaming bar, the full header's phase.
    QWidget* streamingIndicator() const { return m_streaming; }
    QLabel* errorLabel() const { return m_error; }
    QLabel* noticeLabel() const { return m_noticeLabel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncMessages();
    void syncStreaming();
    void syncError();
    void syncDraft();
    void setNotice(const QString& text);

    std::shared_ptr<AIChatModel> m_chat;
    AIChatRoutes m_host;
    const bool m_compact;
    std::optional<QString> m_notice;

    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QWidget* m_streaming = nullptr;
    QPushButton* m_stop = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_list = nullptr;
    std::vector<ChatMessageView*> m_messages;
    QWidget* m_errorRow = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_noticeLabel = nullptr;
    QPlainTextEdit* m_field = nullptr;
    QPushButton* m_send = nullptr;
};

} // namespace orvek
