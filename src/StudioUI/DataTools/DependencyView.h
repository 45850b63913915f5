#pragma once
// The dependency sheet: what one object references (its dependencies) or what uses it (its usages),
// followed to a depth the user picks, as a tree grouped by object type or as a graph. From an object
// the user opens its CREATE script in a new tab, reveals it in Object Explorer or copies its name.
// Window-modal over the editor window (open()); the mode ("tree" or "graph") is kept in the user
// defaults under "dependencyPanelMode". The model walks again on every depth change; only the
// newest walk publishes.

#include "AppLogic/DataTools/DependencyModel.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>
#include <stop_token>

class QButtonGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvek {

class DependencyGraphCanvas;
class UserDefaults;

struct DependencyViewContext {
    // Where the mode is kept; none: every sheet starts with the tree.
    UserDefaults* defaults = nullptr;
    // Open the object's CREATE script in a new tab, and reveal the object in Object Explorer; both
    // run after the sheet has closed and report their own failures.
    std::function<void(const DBObjectName& object, const QUuid& serverID)> openDefinition;
    std::function<void(const DBObjectName& object, const std::optional<QString>& typeCode,
                       const QUuid& serverID)>
        reveal;
    // None: the system beep.
    std::function<void()> beep;
};

class DependencyView : public QDialog {
    Q_OBJECT
public:
    static constexpr char16_t modeKey[] = u"dependencyPanelMode";
    enum class Content { progress, message, graph, tree };

    // Takes the model (it goes with the sheet).
    DependencyView(DependencyModel* model, QUuid serverID, DependencyViewContext context, QWidget* parent);
    ~DependencyView() override;

    // A sheet over `window`, deleted when it closes; walks at once.
    static DependencyView* present(DependencyModel* model, QUuid serverID, DependencyViewContext context,
                                   QWidget* window);

    DependencyModel& model() const { return *m_model; }
    const QString& mode() const { return m_mode; }
    void setMode(const QString& mode);
    std::optional<int> selected() const { return m_selected; }
    const std::optional<QString>& selectedItem() const { return m_selectedItem; }
    Content content() const { return m_content; }
    QString messageText() const;
    // The object part of the footer; empty while nothing valid is selected.
    QString footerName() const;
    bool isHeaderBusy() const;
    QSpinBox* depthBox() const { return m_depth; }
    QTreeWidget* tree() const { return m_tree; }
    DependencyGraphCanvas* canvas() const { return m_canvas; }
    QPushButton* scriptButton() const { return m_script; }
    QPushButton* revealButton() const { return m_reveal; }
    // The tree row of an item id.
    QTreeWidgetItem* row(const QString& itemID) const;
    // The context menu of a tree row; the caller owns it.
    QMenu* rowMenu(const QString& itemID, QWidget* parent);

    // Opens the node's CREATE script (closing the sheet), or beeps.
    void openNode(int node);
    void revealNode(int node);
    void copyQualifiedName(int node) const;
    // Whether Object Explorer shows objects of the node's type at all.
    static bool isRevealable(const DependencyGraph::Node& node);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildHeader(QWidget* header);
    void buildFooter(QWidget* footer);
    void startLoad();
    void refreshHeader();
    void refreshContent();
    void rebuildTree();
    void refreshFooter();
    void select(std::optional<int> node);
    const DependencyGraph::Node* validNode(std::optional<int> node) const;
    void beep() const;

    QPointer<DependencyModel> m_model;
    const QUuid m_serverID;
    DependencyViewContext m_context;
    QString m_mode;
    std::optional<int> m_selected;
    std::optional<QString> m_selectedItem;
    QHash<QString, int> m_itemNodes;
    Content m_content = Content::progress;
    std::stop_source m_stop;
    bool m_started = false;

    QLabel* m_directionIcon = nullptr;
    QLabel* m_title = nullptr;
    QProgressBar* m_headerBusy = nullptr;
    QSpinBox* m_depth = nullptr;
    QToolButton* m_treeButton = nullptr;
    QToolButton* m_graphButton = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_messageIcon = nullptr;
    QLabel* m_message = nullptr;
    QTreeWidget* m_tree = nullptr;
    QScrollArea* m_graphArea = nullptr;
    DependencyGraphCanvas* m_canvas = nullptr;
    QLabel* m_name = nullptr;
    QPushButton* m_script = nullptr;
    QPushButton* m_reveal = nullptr;
};

} // namespace orvek
