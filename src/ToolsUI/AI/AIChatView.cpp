#include "ToolsUI/AI/AIChatView.h"

#include "AppLogic/AI/AIAction.h"
#include "OrvekUI/Commands/ViewChord.h"
#include "ToolsUI/AI/AssistantStyle.h"
#include "ToolsUI/AI/ChatMessageView.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QWidget* chatSpinner(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(36, 6);
    return bar;
}

// Spaces and tabs only: a draft of line breaks alone still enables Send, which then ignores it.
bool chatDraftBlank(const QString& draft) {
    for (QChar c : draft)
        if (c != u' ' && c != u'\t') return false;
    return true;
}

// Grows with its text from one line to `maxLines`, then scrolls.
void chatFitField(QPlainTextEdit& field, int maxLines) {
    const int lines = std::clamp(int(field.document()->size().height()), 1, maxLines);
    const QMargins m = field.contentsMargins();
    const int h = lines * field.fontMetrics().lineSpacing() + int(2 * field.document()->documentMargin()) +
                  m.top() + m.bottom() + 2 * field.frameWidth();
    field.setFixedHeight(h);
}

} // namespace

AIChatView::AIChatView(std::shared_ptr<AIChatModel> chat, AIChatRoutes host, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_chat(std::move(chat))
    , m_host(std::move(host))
    , m_compact(compact) {
    setObjectName(u"aiChatView"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_stop = new QPushButton(u"Stop"_s, this);
    m_stop->setAutoDefault(false);
    connect(m_stop, &QPushButton::clicked, this, [this] { m_chat->stop(); });
    if (m_compact) {
        m_streaming = new QWidget(this);
        auto* bar = new QHBoxLayout(m_streaming);
        bar->setContentsMargins(8, 4, 8, 4);
        bar->addWidget(chatSpinner(m_streaming));
        auto* answering = new QLabel(u"Answering\u2026"_s, m_streaming);
        answering->setFont(AssistantStyle::caption(font()));
        AssistantStyle::makeSecondary(*answering);
        bar->addWidget(answering);
        bar->addStretch(1);
        m_stop->setParent(m_streaming);
        bar->addWidget(m_stop);
        column->addWidget(m_streaming);
    } else {
        auto* header = new QWidget(this);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(12, 10, 12, 6);
        row->setSpacing(10);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title = new QLabel(m_chat->title(), header);
        QFont titleFont = font();
        titleFont.setBold(true);
        if (titleFont.pointSizeF() > 0) titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
        m_title->setFont(titleFont);
        texts->addWidget(m_title);
        m_subtitle =
            new QLabel(m_chat->database() ? u"Database "_s + *m_chat->database() : QString(), header);
        AssistantStyle::makeSecondary(*m_subtitle);
        texts->addWidget(m_subtitle);
        row->addLayout(texts);
        m_streaming = new QWidget(header);
        auto* phase = new QHBoxLayout(m_streaming);
        phase->setContentsMargins(0, 0, 0, 0);
        phase->addWidget(chatSpinner(m_streaming));
        auto* answering = new QLabel(u"Answering\u2026"_s, m_streaming);
        AssistantStyle::makeSecondary(*answering);
        phase->addWidget(answering);
        row->addWidget(m_streaming);
        row->addStretch(1);
        m_stop->setParent(header);
        row->addWidget(m_stop);
        column->addWidget(header);
        auto* sent =
            new QLabel(u"Sent: your SQL, the definitions of the tables it uses, your SQL rules when on "
                       u"and, for errors, the message with its values taken out. Result rows are never "
                       u"sent."_s,
                       this);
        sent->setObjectName(u"chatSentCaption"_s);
        sent->setWordWrap(true);
        sent->setFont(AssistantStyle::caption(font()));
        AssistantStyle::makeSecondary(*sent);
        sent->setContentsMargins(12, 0, 12, 8);
        column->addWidget(sent);
        column->addWidget(AssistantStyle::divider(this));
    }

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget(m_scroll);
    content->setObjectName(u"chatContent"_s);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(12, 12, 12, 12);
    m_list->setSpacing(14);
    m_errorRow = new QWidget(content);
    auto* errorRow = new QHBoxLayout(m_errorRow);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(6);
    const QColor red = AssistantStyle::failure(*this);
    errorRow->addWidget(AssistantStyle::symbol(u"exclamationmark.triangle.fill"_s, red, 14, m_errorRow), 0,
                        Qt::AlignTop);
    m_error = new QLabel(m_errorRow);
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, red);
    m_error->setPalette(errorPalette);
    errorRow->addWidget(m_error, 1);
    m_list->addWidget(m_errorRow);
    m_noticeLabel = new QLabel(content);
    m_noticeLabel->setObjectName(u"chatNotice"_s);
    m_noticeLabel->setTextFormat(Qt::PlainText);
    m_noticeLabel->setFont(AssistantStyle::caption(font()));
    AssistantStyle::makeSecondary(*m_noticeLabel);
    m_noticeLabel->hide();
    m_list->addWidget(m_noticeLabel);
    m_list->addStretch(1);
    m_scroll->setWidget(content);
    column->addWidget(m_scroll, 1);
    column->addWidget(AssistantStyle::divider(this));

    auto* follow = new QHBoxLayout;
    follow->setContentsMargins(10, 10, 10, 10);
    follow->setSpacing(8);
    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(u"chatFollowUp"_s);
    m_field->setPlaceholderText(u"Ask a follow-up\u2026"_s);
    m_field->setTabChangesFocus(true);
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_field->installEventFilter(this);
    follow->addWidget(m_field, 1, Qt::AlignVCenter);
    m_send = new QPushButton(u"Send"_s, this);
    m_send->setAutoDefault(false);
    m_send->setToolTip(u"Send (Ctrl+Return)"_s);
    follow->addWidget(m_send, 0, Qt::AlignVCenter);
    column->addLayout(follow);
    connect(m_send, &QPushButton::clicked, this, [this] { (void)m_chat->send(); });
    ViewChord::bind(this, QKeySequence(Qt::CTRL | Qt::Key_Return), m_send);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        chatFitField(*m_field, 4);
        if (m_field->toPlainText() != m_chat->draft()) m_chat->setDraft(m_field->toPlainText());
    });

    connect(m_chat.get(), &AIChatModel::messagesChanged, this, [this] { syncMessages(); });
    connect(m_chat.get(), &AIChatModel::isStreamingChanged, this, [this] { syncStreaming(); });
    connect(m_chat.get(), &AIChatModel::errorChanged, this, [this] { syncError(); });
    connect(m_chat.get(), &AIChatModel::draftChanged, this, [this] { syncDraft(); });
    syncMessages();
    syncStreaming();
    syncError();
    syncDraft();
    chatFitField(*m_field, 4);
}

AIChatView::~AIChatView() = default;

bool AIChatView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
            // Return submits; send() itself ignores a blank question and a streaming answer.
            (void)m_chat->send();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AIChatView::syncMessages() {
    const std::vector<ChatMessage> visible = m_chat->visible();
    while (m_messages.size() > visible.size()) {
        delete m_messages.back();
        m_messages.pop_back();
    }
    QPointer<AIChatView> self(this);
    for (size_t i = 0; i < visible.size(); ++i) {
        if (i == m_messages.size()) {
            ChatCodeActions actions;
            actions.canInsert = m_chat->originTabID().has_value();
            actions.insert = [self](const QString& code) {
                if (self) self->insert(code);
            };
            actions.open = [self](const QString& code) {
                if (self) self->open(code);
            };
            actions.copy = [self](const QString& code) {
                if (self) self->copy(code);
            };
            auto* view = new ChatMessageView(std::move(actions), m_list->parentWidget());
            m_list->insertWidget(int(i), view);
            m_messages.push_back(view);
        }
        m_messages[i]->setMessage(visible[i]);
    }
}

void AIChatView::syncStreaming() {
    const bool streaming = m_chat->isStreaming();
    m_streaming->setVisible(streaming);
    m_stop->setVisible(streaming);
    syncDraft();
}

void AIChatView::syncError() {
    m_errorRow->setVisible(m_chat->error().has_value());
    m_error->setText(m_chat->error().value_or(QString()));
}

void AIChatView::syncDraft() {
    if (m_field->toPlainText() != m_chat->draft()) {
        const QSignalBlocker block(m_field);
        m_field->setPlainText(m_chat->draft());
        m_field->moveCursor(QTextCursor::End);
        chatFitField(*m_field, 4);
    }
    m_send->setEnabled(!m_chat->isStreaming() && !chatDraftBlank(m_chat->draft()));
}

void AIChatView::setNotice(const QString& text) {
    m_notice = text;
    m_noticeLabel->setText(text);
    m_noticeLabel->show();
}

void AIChatView::insert(const QString& code) {
    const std::optional<QUuid>& tab = m_chat->originTabID();
    if (!tab) return;
    const bool inserted = m_host.insert && m_host.insert(code, *tab);
    setNotice(inserted ? u"Inserted into the query tab."_s
                       : u"That query tab is closed; use Open in New Tab."_s);
}

void AIChatView::open(const QString& code) {
    if (m_host.openScript)
        m_host.openScript(code, u"AI: "_s + AIActions::title(m_chat->action()), m_chat->serverID(),
                          m_chat->database());
}

void AIChatView::copy(const QString& code) {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(code);
    setNotice(u"Copied."_s);
}

} // namespace orvek
