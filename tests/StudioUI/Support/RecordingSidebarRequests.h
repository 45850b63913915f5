#pragma once
// The editor window as the sidebar's panes see it in a view test: nothing changes; every script
// run, text inserted, connection edited or made and browser opened is recorded in order.

#include "SQLKit/Catalog/TableDetail.h"
#include "StudioUI/Sidebar/SidebarRequests.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace orvek::testing {

class RecordingSidebarRequests final : public SidebarRequests {
public:
    void insertIntoCurrent(const QString& text) override { inserted << text; }
    void runScript(EditorTabModel& tab, const QString& text) override { ran.emplace_back(&tab, text); }
    void connectionEdited(const QUuid& id) override { edited.push_back(id); }
    void connectionMade(const QUuid& id) override { made.push_back(id); }
    void openBrowser(const TableDetail& table, const QUuid&, const std::optional<QString>&) override {
        browsed.push_back(table);
    }

    QStringList inserted;
    std::vector<std::pair<EditorTabModel*, QString>> ran;
    std::vector<QUuid> edited;
    std::vector<QUuid> made;
    std::vector<TableDetail> browsed;
};

} // namespace orvek::testing
