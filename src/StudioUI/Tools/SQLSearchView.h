#pragma once
// The SQL search of one server: the search field with its options, the ranked results, a preview of
// the selected result's text with every match marked, a menu on each row (open, reveal, usages, copy
// the name) and a footer with the status and the problems. Typing searches after a quiet interval;
// Return, the options, the object types and the database search at once. The view drives the
// server's search model and keeps only its selection, its preview and the pending start. Main thread
// only.

#include "AppLogic/Explorer/ExplorerServerNode.h"
#include "AppLogic/Tools/SQLSearchModel.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QSplitter;
class QStackedWidget;
class QTableView;
class QTimer;
class QToolButton;

namespace orvek {

class HighlightedTextView;
class SQLSearchHitsModel;

// What a search result leads to.
struct SQLSearchActions {
    // Brings the editor window forward.
    std::function<void()> showEditor;
    // Opens an object's definition in a new tab (says so when it can't).
    std::function<void(const DBObjectName& object, const QUuid& serverID)> openDefinition;
    // Shows the object in the explorer tree.
    std::function<void(const DBObjectName& object, const QString& typeCode, const QUuid& serverID)> reveal;
    // The dependency panel of what uses the object.
    std::function<void(const DBObjectName& object, const QUuid& serverID)> usages;
    // Opens a query tab on the server and database holding the text, titled so.
    std::function<void(const QUuid& serverID, const QString& database, const QString& text,
                       const QString& title)>
        openText;
};

class SQLSearchView : public QWidget {
    Q_OBJECT
public:
    SQLSearchView(SQLSearchModel& model, QUuid serverID, std::vector<ExplorerServerNode> servers,
                  std::function<void(const QUuid&)> onServer, SQLSearchActions actions,
                  std::chrono::milliseconds debounce = std::chrono::milliseconds(250),
                  QWidget* parent = nullptr);
    ~SQLSearchView() override;

    // "All object types", or "<n> object types".
    static QString typesLabel(const QSet<SQLSearchObjectType>& types);
    // The bracketed two-part name with closing brackets doubled; a job's bare name.
    static QString copyName(const SQLSearchHit& hit);
    static QString typeColumnText(SQLSearchObjectType type);
    static QString typeSymbol(SQLSearchObjectType type);

    SQLSearchModel& model() const { return *m_model; }
    const QUuid& serverID() const { return m_serverID; }
    QLineEdit* field() const { return m_field; }
    QComboBox* serverBox() const { return m_serverBox; }
    QComboBox* databaseBox() const { return m_databaseBox; }
    QCheckBox* matchCase() const { return m_matchCase; }
    QCheckBox* wholeWord() const { return m_wholeWord; }
    QCheckBox* wildcards() const { return m_wildcards; }
    QToolButton* typesButton() const { return m_types; }
    QToolButton* reloadButton() const { return m_reload; }
    QTableView* table() const { return m_table; }
    QLabel* emptyTitle() const { return m_emptyTitle; }
    QLabel* emptyDescription() const { return m_emptyDescription; }
    HighlightedTextView* previewText() const { return m_previewText; }
    QLabel* previewNote() const { return m_previewNote; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* problemsLabel() const { return m_problems; }
    QWidget* busy() const { return m_busy; }
    bool previewShown() const { return m_preview.has_value(); }
    const std::optional<QString>& selection() const { return m_selection; }
    bool searchPending() const;

    // The servers the picker offers.
    void setServers(const std::vector<ExplorerServerNode>& servers);
    // The row menu of a hit, filled into `menu`.
    void fillMenu(QMenu* menu, const SQLSearchHit& hit);
    void open(const SQLSearchHit& hit);
    void select(const QString& id);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildHeader(const std::vector<ExplorerServerNode>& servers);
    QWidget* buildSearchRow(QWidget* header);
    QHBoxLayout* buildOptions(QWidget* header, const std::vector<ExplorerServerNode>& servers);
    QToolButton* buildTypesButton(QWidget* header, const QFont& small);
    QSplitter* buildResults();
    QWidget* buildEmptyState();
    QTableView* buildTable();
    QWidget* buildFooter();
    void wireControls();
    void wireTable();
    void wireModel(SQLSearchModel& model);
    void schedule();
    void loadPreview();
    void followHits();
    void followDatabases();
    void followStatus();
    void followOptions();
    void setTypeTicked(SQLSearchObjectType type, bool on);
    const SQLSearchHit* hitOf(const QString& id) const;

    QPointer<SQLSearchModel> m_model;
    QUuid m_serverID;
    std::function<void(const QUuid&)> m_onServer;
    SQLSearchActions m_actions;
    std::optional<QString> m_selection;
    std::optional<SQLSearchModel::Preview> m_preview;
    QString m_previewTerm;
    QTimer* m_debounce = nullptr;
    bool m_focused = false;

    QLineEdit* m_field = nullptr;
    QWidget* m_busy = nullptr;
    QComboBox* m_serverBox = nullptr;
    QComboBox* m_databaseBox = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QCheckBox* m_wholeWord = nullptr;
    QCheckBox* m_wildcards = nullptr;
    QToolButton* m_types = nullptr;
    QToolButton* m_reload = nullptr;
    QStackedWidget* m_results = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyDescription = nullptr;
    QTableView* m_table = nullptr;
    SQLSearchHitsModel* m_hits = nullptr;
    QStackedWidget* m_previewStack = nullptr;
    HighlightedTextView* m_previewText = nullptr;
    QLabel* m_previewNote = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_problems = nullptr;
    QLabel* m_problemsIcon = nullptr;
};

} // namespace orvek
