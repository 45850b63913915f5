#pragma once
// What the sidebar's panes ask of the editor window beside them: the history's texts and the
// explorer's scripts put into its tabs, its tabs told about connections the explorer's form edited
// or made, and data browser tabs opened on tables. The studio implements it over the editor's hub;
// tests hand in one that records what was asked. Main thread only.

#include <QString>
#include <QUuid>

#include <optional>

namespace orvek {

class EditorTabModel;
struct TableDetail;

class SidebarRequests {
public:
    // Inserts a text (from the history) into the current tab.
    virtual void insertIntoCurrent(const QString& text) = 0;
    // Puts the script into the tab's editor and runs it ("Select Top 1000 Rows").
    virtual void runScript(EditorTabModel& tab, const QString& text) = 0;
    // Restarts the live checks of the query tabs on a saved connection whose settings changed.
    virtual void connectionEdited(const QUuid& connectionID) = 0;
    // A connection made in the form and connected: the editor's tabs without a connection take it.
    virtual void connectionMade(const QUuid& connectionID) = 0;
    // Opens a data browser tab on a table of that server and database.
    virtual void openBrowser(const TableDetail& table, const QUuid& serverID,
                             const std::optional<QString>& database) = 0;

protected:
    ~SidebarRequests() = default;
};

} // namespace orvek
