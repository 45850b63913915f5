#pragma once
// The editor window's tabs of the other kinds: tool tabs, plans, server reports, schema and text
// compares and assistant chats. The tool windows, the report and compare views and the assistant
// take this rather than the whole window model. The window model is the one implementation. Main
// thread only.

#include "AppLogic/Tools/SchemaCompareRead.h"
#include "AppLogic/Tools/ToolTabContent.h"
#include "AppLogic/Workspace/CompareSource.h"
#include "AppLogic/Workspace/FileTabError.h"
#include "AppLogic/Workspace/TabConnections.h"
#include "AppLogic/Workspace/TabRef.h"
#include "SQLKit/Language/EditorLanguage.h"

#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <expected>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

class AIChatModel;
class EditorTabModel;
class OpenAICompatibleClient;
class ReadProgress;
class SchemaCompareModel;
class ServerReportModel;
class TabEditors;
enum class AIAction;
struct AISchemaScope;
struct CompareSide;
struct DatabaseEndpoint;
struct PlanDocument;
struct PlanFileError;
struct ServerFinding;

class ToolTabs : public TabConnections {
    Q_OBJECT
public:
    using TabConnections::TabConnections;
    ~ToolTabs() override;

    // --- Text compare.
    // The window's query tabs but this one, in strip order.
    virtual std::vector<EditorTabModel*> compareCandidates(const EditorTabModel& tab) const = 0;
    // Both sides follow their tabs; in the language of `a`.
    virtual EditorTabModel* openCompare(const EditorTabModel& a, const EditorTabModel& b) = 0;
    // The left side follows the tab; the right side is the fixed text.
    virtual EditorTabModel* openCompare(const EditorTabModel& tab, const QString& text,
                                        const QString& title) = 0;
    // A new compare tab, selected.
    virtual EditorTabModel* openCompare(CompareSide left, CompareSide right, EditorLanguage language) = 0;
    // The picked side while it is valid: any file; a tab only while a query tab has that identifier.
    virtual std::optional<CompareSource> compareSelection() const = 0;
    virtual std::optional<QString> compareSelectionTitle() const = 0;
    virtual void selectForCompare(const CompareSource& source) = 0;
    // A file and the tab that has it open count as one document.
    virtual bool canCompareWithSelected(const CompareSource& source) const = 0;
    // The picked side (left) against this one (right); none when there is nothing worth comparing.
    // The pick is cleared once both sides are built; a failure keeps it.
    virtual QCoro::Task<std::expected<TabRef, FileTabError>> compareWithSelected(CompareSource source) = 0;

    // --- Plans.
    // Selects the tab already showing this plan file (also through links or "..") or opens one.
    virtual std::expected<EditorTabModel*, PlanFileError> openPlan(const QString& path) = 0;
    // The same, with the reading and parsing on the pool (a plan of tens of thousands of operators
    // takes seconds); the tab opens on the main thread when they are done. A plan file already open
    // selects its tab without reading. Answers the tab's id.
    virtual QCoro::Task<std::expected<QUuid, PlanFileError>> openPlanOffMainThread(QString path) = 0;
    // The same, the read telling its progress; once the progress is cancelled no tab is made (the
    // error then says so).
    virtual QCoro::Task<std::expected<QUuid, PlanFileError>>
    openPlanOffMainThread(QString path, std::shared_ptr<ReadProgress> progress) = 0;
    // A new plan tab for an already parsed plan.
    virtual EditorTabModel* openPlan(PlanDocument document, const QString& title,
                                     std::optional<QString> path) = 0;

    // --- Tool tabs, reports and assistant chats.
    // Shows the content in the tool tab holding the same reuseKey (refreshing its title and symbol),
    // else in a new tool tab; selects it. Entries of closed tabs are dropped first.
    virtual EditorTabModel* openTool(ToolTabContent content) = 0;
    // The content shown in that tab, whatever its kind; none without an entry.
    virtual const ToolTabContent* tool(const EditorTabModel& tab) const = 0;
    // A new schema compare tab of the two endpoints, its read started. Models of closed compare
    // tabs are dropped first.
    virtual EditorTabModel* openSchemaCompare(const DatabaseEndpoint& source, const DatabaseEndpoint& target,
                                              SchemaCompareRead reader) = 0;
    // The model of a schema compare tab; none for any other tab.
    virtual std::shared_ptr<SchemaCompareModel> schemaCompare(const EditorTabModel& tab) const = 0;
    // The model's update script in a new query tab on the target, titled "Update " and its label.
    virtual EditorTabModel* openUpdateScript(const SchemaCompareModel& model) = 0;
    // Shows the report in the report tab of the same title (case-sensitive), replacing the model
    // it showed, else in a new report tab; selects it. Models of closed tabs are dropped first.
    virtual EditorTabModel* openServerReport(std::shared_ptr<ServerReportModel> model) = 0;
    // The model of a report tab; none for any other tab.
    virtual std::shared_ptr<ServerReportModel> serverReport(const EditorTabModel& tab) const = 0;
    // The finding's fix script in a new query tab on that server and the fix's database, titled
    // "Fix: " and the finding's title; nothing runs. None when the finding has no script.
    virtual EditorTabModel* openFix(const ServerFinding& finding, std::optional<QUuid> serverID) = 0;
    // A chat for the action: the prompts with the tab's table definitions (the write action with
    // the query scope takes the whole database of 60 objects or fewer), the tab's saved connection
    // name and database, and the rules text; replies stream from the client. Shows nothing.
    virtual std::shared_ptr<AIChatModel>
    makeAIChat(AIAction action, const QString& sql, const std::optional<QString>& extra,
               const EditorTabModel* from, const OpenAICompatibleClient& client, const AISchemaScope& scope,
               const std::optional<QString>& rules) = 0;
    // An answer of the assistant put into the query tab: into its editor among `editors`, else
    // appended to its text on a line of its own; the tab is selected. False, changing nothing, when
    // no query tab has that identifier.
    virtual bool insert(const QString& text, const QUuid& tabID, TabEditors& editors) = 0;
    // The same chat shown in a tool tab, its reply started unless it is blank.
    virtual std::shared_ptr<AIChatModel>
    openAIChat(AIAction action, const QString& sql, const std::optional<QString>& extra,
               const EditorTabModel* from, const OpenAICompatibleClient& client, const AISchemaScope& scope,
               const std::optional<QString>& rules) = 0;
};

} // namespace orvek
