#pragma once
// The content of a server report tab: the analysis while it runs, its failure with Try Again, or
// the finished report (severity counts, the findings of each section as cards, the notes), with
// Run Again, "Show passed checks" and Export. It changes nothing on a server: a fix script only
// ever opens, unrun, in a new query tab.

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace orvek {

class FindingCard;
class ServerReportModel;
class ToolTabs;
struct ServerReport;

class ServerReportView : public QWidget {
    Q_OBJECT
public:
    ServerReportView(ToolTabs& editor, std::shared_ptr<ServerReportModel> model, QWidget* parent = nullptr);
    ~ServerReportView() override;

    // The tab handed a new model (a new analysis of the same server): the view follows it and keeps
    // its own choices.
    void setModel(std::shared_ptr<ServerReportModel> model);
    const std::shared_ptr<ServerReportModel>& model() const { return m_model; }

    bool showPassed() const { return m_showPassed; }

    // What the tests and the grab read.
    QLabel* titleLabel() const { return m_title; }
    QLabel* dateLabel() const { return m_date; }
    QCheckBox* showPassedBox() const { return m_showPassedBox; }
    QPushButton* runAgainButton() const { return m_runAgain; }
    QToolButton* exportButton() const { return m_export; }
    QMenu* exportMenu() const { return m_exportMenu; }
    QStackedWidget* stateArea() const { return m_states; }
    QWidget* runningPage() const { return m_running; }
    QWidget* failedPage() const { return m_failed; }
    QScrollArea* reportPage() const { return m_reportPage; }
    QLabel* progressLabel() const { return m_progress; }
    QLabel* failureLabel() const { return m_failure; }
    QPushButton* tryAgainButton() const { return m_tryAgain; }
    // The cards of the shown report, in the order shown (hidden pass cards included).
    QList<FindingCard*> cards() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void sync();
    void buildReport(const ServerReport& report);
    void applyShowPassed();
    void applyColours();
    void run();
    void exportAs(bool html);

    QPointer<ToolTabs> m_editor;
    std::shared_ptr<ServerReportModel> m_model;
    QMetaObject::Connection m_modelConnection;
    bool m_showPassed = true;

    QLabel* m_symbol = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_date = nullptr;
    QCheckBox* m_showPassedBox = nullptr;
    QPushButton* m_runAgain = nullptr;
    QToolButton* m_export = nullptr;
    QMenu* m_exportMenu = nullptr;
    QStackedWidget* m_states = nullptr;
    QWidget* m_running = nullptr;
    QLabel* m_progress = nullptr;
    QWidget* m_failed = nullptr;
    QLabel* m_failureHeading = nullptr;
    QLabel* m_failure = nullptr;
    QPushButton* m_tryAgain = nullptr;
    QScrollArea* m_reportPage = nullptr;
    // The report now built into the page, so a state change to the same report keeps the cards.
    std::unique_ptr<ServerReport> m_built;
    QPointer<QWidget> m_content;
    // Per section: the "Nothing to report." line and its cards.
    struct SectionBlock {
        QLabel* empty = nullptr;
        QList<FindingCard*> cards;
    };
    std::map<int, SectionBlock> m_sections;
};

} // namespace orvek
