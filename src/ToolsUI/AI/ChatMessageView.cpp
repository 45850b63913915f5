/*
 * Shows one chat message as a role label above a column of prose and code widgets, and updates it
 * in place while the message grows. setMessage splits the content into parts and compares them by
 * index with those on show: equal parts stay, changed ones are refilled, others are replaced,
 * added or removed. m_parts and m_partWidgets therefore have to keep the same length and order
 * between calls.
 */
#include "ToolsUI/AI/ChatMessageView.h"

#include "OrvekUI/Style/ExplorerColors.h"
#include "ToolsUI/AI/AssistantStyle.h"
#include "ToolsUI/AI/ChatProse.h"
#include "ToolsUI/AI/ChatTextBlock.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// A prose part: its text as styled runs.
class ChatProsePart : public ChatTextBlock {
public:
    explicit ChatProsePart(QWidget* parent)
        : ChatTextBlock(parent) {
        setObjectName(u"chatProse"_s);
    }
    void present(const QString& text) {
        // Unchanged text is not laid out again, which matters when only a later part of the
        // message grows.
        if (text == m_text) return;
        m_text = text;
        refill([this] { ChatProse::fill(*document(), m_text); });
    }

private:
    QString m_text;
};

// A code part: the code in a rounded box, and under an answer's code its buttons.
class ChatCodePart : public QWidget {
public:
    ChatCodePart(const ChatCodeActions& actions, bool answer, QWidget* parent)
        : QWidget(parent) {
        setObjectName(u"chatCode"_s);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        m_box = new QWidget(this);
        m_box->setObjectName(u"chatCodeBox"_s);
        auto* inset = new QVBoxLayout(m_box);
        inset->setContentsMargins(8, 8, 8, 8);
        m_text = new ChatTextBlock(m_box);
        m_text->setObjectName(u"chatCodeText"_s);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The code is set slightly smaller than the text around it: 10 points become 9.5. If this
        // widget's font is sized in pixels, its point size is -1 and the fixed font keeps its own.
        mono.setPointSizeF(font().pointSizeF() > 0 ? font().pointSizeF() * 0.95 : mono.pointSizeF());
        m_text->setFont(mono);
        m_text->document()->setDefaultFont(mono);
        m_text->setLineWrapMode(QTextEdit::WidgetWidth);
        inset->addWidget(m_text);
        column->addWidget(m_box);
        // The box is a plain widget without a paint method of its own; its background is drawn in
        // eventFilter.
        m_box->installEventFilter(this);
        if (!answer) return;
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        const auto button = [&](const QString& title, const QString& name,
                                const std::function<void(const QString&)>& step) {
            auto* b = new QPushButton(title, this);
            b->setObjectName(name);
            b->setFont(AssistantStyle::caption(b->font()));
            b->setAutoDefault(false);
            // The callback is held by value, but the code is read from m_code at the click, so the
            // buttons act on the latest text even if it grew after they were made.
            connect(b, &QPushButton::clicked, this, [this, step] {
                if (step) step(m_code);
            });
            row->addWidget(b);
        };
        if (actions.canInsert) button(u"Insert"_s, u"chatInsert"_s, actions.insert);
        button(u"Open in New Tab"_s, u"chatOpen"_s, actions.open);
        button(u"Copy"_s, u"chatCopy"_s, actions.copy);
        row->addStretch(1);
        column->addLayout(row);
    }

    void present(const QString& code) {
        // The second condition lets a first call with empty code through, since m_code starts out
        // empty as well.
        if (code == m_code && !m_text->document()->isEmpty()) return;
        m_code = code;
        m_text->refill([this] { m_text->setPlainText(m_code); });
    }
    const QString& code() const { return m_code; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Draws a rounded tint at 10 percent opacity and then lets the event go on, so the box is
        // still painted as usual. The text block is a child and appears on top.
        if (watched == m_box && event->type() == QEvent::Paint) {
            QPainter painter(m_box);
            painter.setRenderHint(QPainter::Antialiasing);
            QColor fill = ExplorerColors::secondary(palette());
            fill.setAlphaF(0.10);
            QPainterPath path;
            path.addRoundedRect(QRectF(m_box->rect()), 6, 6);
            painter.fillPath(path, fill);
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QWidget* m_box = nullptr;
    ChatTextBlock* m_text = nullptr;
    QString m_code;
};

} // namespace

ChatMessageView::ChatMessageView(ChatCodeActions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions)) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    m_roleLabel = new QLabel(this);
    m_roleLabel->setObjectName(u"chatRole"_s);
    QFont bold = AssistantStyle::caption(font());
    bold.setBold(true);
    m_roleLabel->setFont(bold);
    AssistantStyle::makeSecondary(*m_roleLabel);
    m_column->addWidget(m_roleLabel);
}

void ChatMessageView::setMessage(const ChatMessage& message) {
    if (m_hasRole && message.role != m_role) {
        // The buttons depend on the role: start over.
        for (QWidget* w : m_partWidgets)
            delete w;
        // Both lists are emptied together, so the loop below finds nothing to compare with and
        // makes every part anew for the new role.
        m_partWidgets.clear();
        m_parts.clear();
    } else if (m_hasRole && message.content == m_content) {
        return;
    }
    // False until the first message. Without it, an empty first message would equal the initial
    // content and return before the role label is set.
    m_hasRole = true;
    m_role = message.role;
    m_content = message.content;
    m_roleLabel->setText(message.role == ChatMessage::Role::user ? u"You"_s : u"Assistant"_s);
    std::vector<AIAnswerPart> parts = AIAnswerPart::parts(message.content);
    for (size_t i = 0; i < parts.size(); ++i) {
        // If text and code are shown and the new content splits into text, longer code and text,
        // the first widget stays, the second is refilled and a third is added. A part whose kind
        // changed falls through and gets a new widget.
        if (i < m_parts.size() && m_parts[i].kind == parts[i].kind) {
            if (m_parts[i].content != parts[i].content) updatePart(m_partWidgets[i], parts[i]);
            continue;
        }
        QWidget* fresh = makePart(parts[i]);
        if (i < m_partWidgets.size()) {
            m_column->replaceWidget(m_partWidgets[i], fresh);
            delete m_partWidgets[i];
            m_partWidgets[i] = fresh;
        } else {
            m_column->addWidget(fresh);
            m_partWidgets.push_back(fresh);
        }
    }
    // The message now has fewer parts than before, so the surplus is taken off the end; a deleted
    // widget leaves the layout by itself.
    while (m_partWidgets.size() > parts.size()) {
        delete m_partWidgets.back();
        m_partWidgets.pop_back();
    }
    // Moved only after the loops, which still need the old parts for comparing and the new ones
    // for their count.
    m_parts = std::move(parts);
}

// Reads m_role to decide whether code gets buttons, so setMessage has to store the role before it
// makes parts.
QWidget* ChatMessageView::makePart(const AIAnswerPart& part) {
    QWidget* widget = nullptr;
    if (part.kind == AIAnswerPart::Kind::text)
        widget = new ChatProsePart(this);
    else
        widget = new ChatCodePart(m_actions, m_role == ChatMessage::Role::assistant, this);
    updatePart(widget, part);
    return widget;
}

// The casts are unchecked. They hold because setMessage passes an existing widget only when the
// kind at its index is unchanged.
void ChatMessageView::updatePart(QWidget* widget, const AIAnswerPart& part) {
    if (part.kind == AIAnswerPart::Kind::text)
        static_cast<ChatProsePart*>(widget)->present(part.content);
    else
        static_cast<ChatCodePart*>(widget)->present(part.content);
}

} // namespace orvek
