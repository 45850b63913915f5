/*
 * Holds one chat at most and signals each change of it; `show` and `reset` stop the old chat's
 * reply before letting go of it, while `handOff` leaves it running.
 */
#include "AppLogic/AI/AIPanelModel.h"
#include "AppLogic/Async/MainThread.h"

#include <QCoreApplication>
#include <QThread>

namespace orvek {

AIPanelModel::AIPanelModel(QObject* parent)
    : QObject(parent) {}

void AIPanelModel::setDraft(const QString& draft) {
    assertMainThread();
    if (draft == m_draft) return;
    m_draft = draft;
    Q_EMIT draftChanged();
}

void AIPanelModel::setIncludeQuery(bool include) {
    assertMainThread();
    if (include == m_includeQuery) return;
    m_includeQuery = include;
    Q_EMIT includeQueryChanged();
}

void AIPanelModel::show(std::shared_ptr<AIChatModel> chat, bool respond) {
    assertMainThread();
    if (m_chat) m_chat->stop();
    m_chat = std::move(chat);
    Q_EMIT chatChanged();
    // The task can be dropped, since a running reply holds its own pointer to the chat.
    if (respond && m_chat) (void)m_chat->respond();
}

void AIPanelModel::reset() {
    assertMainThread();
    if (m_chat) m_chat->stop();
    m_chat.reset();
    Q_EMIT chatChanged();
}

std::shared_ptr<AIChatModel> AIPanelModel::handOff() {
    assertMainThread();
    // Emptied before the signal, so a slot that asks for the chat finds none.
    std::shared_ptr<AIChatModel> chat = std::exchange(m_chat, {});
    Q_EMIT chatChanged();
    return chat;
}

} // namespace orvek
