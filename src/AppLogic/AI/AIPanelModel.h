#pragma once
// The AI side panel of the editor window: the one chat it shows, the question being typed, and
// whether the current query goes with it. Owns no network or prompt logic. Main thread only.

#include "AppLogic/AI/AIChatModel.h"

#include <QObject>
#include <QString>

#include <memory>

namespace orvek {

class AIPanelModel : public QObject {
    Q_OBJECT
public:
    explicit AIPanelModel(QObject* parent = nullptr);

    const std::shared_ptr<AIChatModel>& chat() const { return m_chat; }
    const QString& draft() const { return m_draft; }
    void setDraft(const QString& draft);
    bool includeQuery() const { return m_includeQuery; }
    void setIncludeQuery(bool include);

    // Stops the reply of the chat shown (even when it is this chat), shows this one, and starts its
    // reply when asked.
    void show(std::shared_ptr<AIChatModel> chat, bool respond);
    // Stops the reply of the chat shown and empties the panel; draft and switch stay.
    void reset();
    // Empties the panel and gives its chat away; its reply runs on.
    std::shared_ptr<AIChatModel> handOff();

Q_SIGNALS:
    void chatChanged();
    void draftChanged();
    void includeQueryChanged();

private:
    std::shared_ptr<AIChatModel> m_chat;
    QString m_draft;
    bool m_includeQuery = true;
};

} // namespace orvek
