#pragma once
// What the assistant's views may ask of the editor window: put an answer's code into the query tab
// a conversation came from, and open code in a new query tab. A plain value of two functions, so
// the views stay below the window; `of` fills it from a window model or from a tool tab's host.

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace orvek {

class AIChatHost;
class TabEditors;
class ToolTabs;

struct AIChatRoutes {
    // False when no query tab has that identifier any more; nothing changes then.
    std::function<bool(const QString& text, const QUuid& tabID)> insert;
    // A new query tab holding the text, on that saved connection and database, titled `title`.
    std::function<void(const QString& text, const QString& title, std::optional<QUuid> serverID,
                       std::optional<QString> database)>
        openScript;

    // Both through the window model, held weakly (inserting into the tabs' `editors`, which outlive
    // the routes): once the window is gone, inserting reports a closed tab and opening does nothing.
    static AIChatRoutes of(ToolTabs& window, TabEditors& editors);
    // Through the host of the tab that shows the chat, which outlives the tab's views.
    static AIChatRoutes of(AIChatHost& host);
};

} // namespace orvek
