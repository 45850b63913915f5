#pragma once
// How the assistant's side panel reaches the editor: every step that needs the current tab, its
// connection, the production confirmation or the window is one of these, filled by the window.

#include "AppLogic/AI/AIAction.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace orvek {

class AIChatModel;

struct AIPanelActions {
    // A prepared request on the current query tab, its chat put into the panel.
    std::function<void(AIAction)> run;
    // A free question; whether the current query goes along is the host's reading of the panel
    // model's switch. A host that declines puts the question back into the panel's draft.
    std::function<void(const QString& question)> send;
    // One line telling what table context a request would carry now.
    std::function<QString()> contextSummary;
    // The schemas offered for a chosen-schemas scope, in the order to list them.
    std::function<QStringList()> schemas;
    std::function<void()> openSettings;
    // The chat goes on in a tab of its own.
    std::function<void(std::shared_ptr<AIChatModel>)> openInTab;
};

} // namespace orvek
