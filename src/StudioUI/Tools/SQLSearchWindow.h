#pragma once
// The SQL Search window: the search of one connected explorer server, the one the user picked or,
// until then, the first connected one (on opening, the editor's selected tab's server when the
// explorer has it connected). Each server keeps its own search for the whole run. Without a connected
// server it says so and offers to bring up the Object Explorer. Main thread only.

#include "StudioUI/Tools/SQLSearchView.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace orvek {

class EditorTabList;
class ObjectExplorerModel;
class SQLSearchHub;

struct SQLSearchWindowContext {
    SQLSearchHub* hub = nullptr;
    ObjectExplorerModel* explorer = nullptr;
    EditorTabList* editor = nullptr;
    SQLSearchActions actions;
    std::chrono::milliseconds debounce = std::chrono::milliseconds(250);
};

class SQLSearchWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{980, 680};

    explicit SQLSearchWindow(SQLSearchWindowContext context, QWidget* parent = nullptr);

    const std::optional<QUuid>& pickedServer() const { return m_serverID; }
    // The server searched now: the picked one, else the first connected one.
    std::optional<QUuid> effectiveServer() const;
    // None while the empty state shows.
    SQLSearchView* view() const { return m_view; }
    QWidget* emptyState() const { return m_empty; }
    QPushButton* openExplorerButton() const { return m_openExplorer; }
    void pickServer(const QUuid& id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<ExplorerServerNode> servers() const;
    void follow();

    SQLSearchWindowContext m_context;
    std::optional<QUuid> m_serverID;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_empty = nullptr;
    QPushButton* m_openExplorer = nullptr;
    QPointer<SQLSearchView> m_view;
    QUuid m_viewServer;
    bool m_following = false;
};

} // namespace orvek
