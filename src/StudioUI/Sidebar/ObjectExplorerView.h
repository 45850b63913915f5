#pragma once
// The object explorer pane of the editor sidebar: its toolbar and Connect menu, the filter field,
// the banner of the last connection error, and the tree of connected servers (or "No servers
// connected." with the Connect menu). It also hosts everything its menus, toolbar and keys open:
// the connection form, the properties and folder filter sheets, the maintenance sheet, the
// confirmation that deletes a saved connection and the alert of a failed action. Each of those is
// one optional field of view state: setting it presents, closing the presentation clears it.
// The tree, its expansion, loading and filters belong to the explorer model.

#include "AppLogic/Environment/TraceWindowRequest.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Explorer/ProfilerTemplate.h"
#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/DataEdit/DBObjectName.h"
#include "StudioUI/DatabaseMaintenance/MaintenanceRequest.h"
#include "StudioUI/Hubs/StudioNavigator.h"
#include "StudioUI/Sidebar/ConnectionFormMode.h"
#include "StudioUI/Sidebar/ConnectionSheetHost.h"
#include "StudioUI/Sidebar/SidebarRequests.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace orvek {

class CodeAnalysisService;
class ConnectionsViewModel;
class DockerControlling;
class EditorTabModel;
class ExplorerTreeView;
class ObjectActions;
class ProgressRing;
class StudioTools;
class StudioWindows;
class ToolTabs;
class UserDefaults;

// What the explorer view works with; all must outlive the view.
struct ObjectExplorerContext {
    // What the explorer asks of the editor window: running scripts in its tabs, telling them about
    // edited and new connections, opening data browser tabs.
    SidebarRequests& requests;
    ToolTabs* editor = nullptr;
    ObjectExplorerModel* explorer = nullptr;
    ConnectionsViewModel* connections = nullptr;
    StudioNavigator* navigator = nullptr;
    ObjectActions* actions =
        nullptr;                  // may be null: the dependency and quick documentation entries do nothing
    StudioTools* tools = nullptr; // may be null: the database tool entries do nothing
    // The windows the explorer opens: live traces and activity monitors; may be null: those entries
    // do nothing.
    StudioWindows* windows = nullptr;
    // The server reports the server menu's "Analyze Server…" starts; may be null: that entry does
    // nothing.
    CodeAnalysisService* analysis = nullptr;
    // The settings the backup and restore forms read (the guard levels of a restore over an existing
    // database); may be null: their defaults.
    const UserDefaults* defaults = nullptr;
    // The container tool the backup and restore forms copy files in and out of a local server's
    // container with; none: they use the server's own folders.
    std::shared_ptr<DockerControlling> docker = nullptr;
};

class ObjectExplorerView : public QWidget, private ConnectionSheetHost {
    Q_OBJECT
public:
    enum class ScriptKind { create, drop, dropAndCreate };

    explicit ObjectExplorerView(ObjectExplorerContext context, QWidget* parent = nullptr);
    ~ObjectExplorerView() override;

    const ObjectExplorerContext& context() const { return m_context; }
    ObjectExplorerModel& explorer() const { return *m_context.explorer; }

    // --- View state ---
    QStringList selection() const;
    // The node of the single selected row; none for several rows, none, or a placeholder.
    std::optional<ExplorerNode> selectedNode() const;
    const std::optional<ConnectionFormMode>& connectionSheet() const { return m_connectionSheet; }
    void setConnectionSheet(std::optional<ConnectionFormMode> mode);
    const std::optional<SavedConnection>& pendingDelete() const { return m_pendingDelete; }
    void setPendingDelete(std::optional<SavedConnection> connection);
    const std::optional<ExplorerNode>& filterTarget() const { return m_filterTarget; }
    void setFilterTarget(std::optional<ExplorerNode> node);
    const std::optional<ExplorerItem>& properties() const { return m_properties; }
    void setProperties(std::optional<ExplorerItem> item);
    const std::optional<MaintenanceRequest>& maintenance() const { return m_maintenance; }
    void setMaintenance(std::optional<MaintenanceRequest> request);
    const std::optional<QString>& actionError() const { return m_actionError; }
    void setActionError(std::optional<QString> text);
    const std::optional<QString>& quickDocNode() const { return m_quickDocNode; }
    void setQuickDocNode(std::optional<QString> id);
    void focusFilter();

    // --- Parts, for the window and tests ---
    ExplorerTreeView* tree() const { return m_tree; }
    QLineEdit* filterField() const { return m_filter; }
    QWidget* banner() const { return m_banner; }
    QLabel* bannerText() const { return m_bannerText; }
    QToolButton* bannerEditButton() const { return m_bannerEdit; }
    QToolButton* bannerCloseButton() const { return m_bannerClose; }
    QWidget* emptyState() const { return m_empty; }
    QToolButton* connectButton() const { return m_connectButton; }
    QWidget* connectingIndicator() const { return m_connectingIndicator; }
    // Shown with the indicator: ends every connect under way (as Escape in the tree does).
    QToolButton* stopConnectingButton() const { return m_stopConnectingButton; }
    QToolButton* disconnectButton() const { return m_disconnectButton; }
    QToolButton* refreshButton() const { return m_refreshButton; }
    QToolButton* filterButton() const { return m_filterButton; }
    QWidget* presented() const { return m_presented; }

    // --- Menus (built anew on every opening) ---
    // The Connect menu: one submenu per saved connection, then "New Connection…".
    void fillConnectMenu(QMenu* menu);
    // The context menu for the ids it opens on; false when there is none (a placeholder alone).
    bool fillContextMenu(QMenu* menu, const QStringList& ids);
    void fillMenu(QMenu* menu, const ExplorerNode& node);
    void fillMultiMenu(QMenu* menu, const QStringList& ids);
    // The primary action on the first id (a double click or Return).
    void primaryAction(const QStringList& ids);
    void defaultAction(const ExplorerNode& node);

    // --- Actions shared by the menus and keys ---
    EditorTabModel* open(const QString& text, const QString& title, const ExplorerNode& node);
    void script(const ExplorerItem& item, const ExplorerNode& node, ScriptKind kind,
                std::optional<QString> title = std::nullopt, bool toClipboard = false);
    void withTable(const ExplorerItem& item, const ExplorerNode& node,
                   std::function<void(const TableDetail&)> action);
    void withParameters(const ExplorerItem& item, const ExplorerNode& node,
                        std::function<void(const std::vector<ParameterDetail>&)> action);
    void rename(const ExplorerItem& item, const ExplorerNode& node);
    void startProfiler(const QUuid& serverID, std::optional<ProfilerTemplate> templ);
    // The name the dependency tools use for an object; none for other kinds or without a database.
    static std::optional<DBObjectName> dependencyObject(const ExplorerItem& item);

    // Performs one explorer command (as the sidebar's header sends them).
    void handle(StudioNavigator::ExplorerCommand command);
    // The list's keys; true when handled.
    bool handleKey(QKeyEvent* event);

protected:
    void changeEvent(QEvent* event) override;
    // The list's key presses go to handleKey before the list.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar(QWidget* bar);
    void refreshState();
    void updateToolbar();
    void applyReveal();
    void present(QWidget* dialog, std::function<void()> onClosed);
    // The connection form's save: connects a new connection (or the failed one edited) and answers
    // how that went.
    QCoro::Task<std::optional<QString>> connectionSaved(SavedConnection connection,
                                                        ConnectionFormMode mode) override;
    void confirmDelete(SavedConnection connection);
    void showActionError(QString text);

    ObjectExplorerContext m_context;
    std::optional<ConnectionFormMode> m_connectionSheet;
    // The connection the sheet waits to see connected after its save; its Cancel stops that connect.
    std::optional<QUuid> m_sheetConnect;
    std::optional<SavedConnection> m_pendingDelete;
    std::optional<ExplorerNode> m_filterTarget;
    std::optional<ExplorerItem> m_properties;
    std::optional<MaintenanceRequest> m_maintenance;
    std::optional<QString> m_actionError;
    std::optional<QString> m_quickDocNode;
    std::optional<int> m_seenSerial;
    bool m_bannerClosed = false; // the banner's message was closed; a new failure opens it again

    QLineEdit* m_filter = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerIcon = nullptr;
    QLabel* m_bannerText = nullptr;
    QToolButton* m_bannerEdit = nullptr;
    QToolButton* m_bannerClose = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_empty = nullptr;
    QToolButton* m_emptyConnect = nullptr;
    ExplorerTreeView* m_tree = nullptr;
    QToolButton* m_connectButton = nullptr;
    QWidget* m_connectingIndicator = nullptr;
    QToolButton* m_stopConnectingButton = nullptr;
    QToolButton* m_disconnectButton = nullptr;
    QToolButton* m_refreshButton = nullptr;
    QToolButton* m_filterButton = nullptr;
    QPointer<QWidget> m_presented;
};

} // namespace orvek
