/*
 * Runs, explains and formats an editor's text. A run or an explain goes through perform, which
 * checks the tab and takes a snapshot of text and selection, then through performTask, a coroutine
 * that settles pending edits, awaits the run model and puts error marks and timings back into the
 * editor. Tab and editor are held weakly there, as either may go during a wait. A run with
 * undeclared parameters goes to the sheet first and reaches perform only once it has values.
 */
#include "StudioUI/Hubs/EditorContextMenus.h"

#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/AppSettings.h"
#include "AppLogic/Settings/FormatterSettings.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/PendingEditsGuard.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "SQLKit/Diagnostics/SQLDiagnostics.h"
#include "StudioUI/Hubs/EditorAlerts.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/GridEditPrompt.h"
#include "StudioUI/Hubs/ParametersSheet.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace orvek::EditorContextMenus {

namespace {

// What perform awaits: the run model's run or explain of the snapshot.
using Action = std::function<QCoro::Task<>(QueryRunModel&, QString, std::optional<TextRange>, qsizetype)>;

// Tested again in perform, since a run may have begun while the parameters sheet was open.
bool runnable(const EditorTabModel& tab) {
    return tab.language() == EditorLanguage::sql && tab.runModel() && !tab.runModel()->isRunning();
}

// A zero-length selection is none; the caret is the selection's start.
std::optional<TextRange> selectionRange(TextRange selection) {
    if (selection.length() <= 0) return std::nullopt;
    return selection;
}

// The parameters are taken by value so that they live in the coroutine's frame across the awaits.
// Snapshot and selection are those of the moment perform was called, so typing while the
// pending-edits question is open does not change what runs.
QCoro::Task<> performTask(QPointer<EditorHub> hub, QPointer<EditorTabModel> tab,
                          QPointer<SQLEditorController> controller, QString snapshot, TextRange selection,
                          Action action) {
    QPointer<QWidget> window(hub->window());
    PendingEditsGuard::Ask ask = [window](EditorTabModel& t) -> QCoro::Task<PendingEditsChoice> {
        const QString summary = t.pendingEditsSummary();
        co_return GridEditPrompt::ask(t.title(), summary, window);
    };
    QCoro::Task<bool> settling = PendingEditsGuard::settle(*tab, ask);
    const bool settled = co_await std::move(settling);
    // Settling can wait for the user's answer. If it fails, or the tab or editor has gone
    // meanwhile, nothing runs and the earlier run's marks stay.
    if (!settled || !tab || !controller) co_return;
    controller->setDiagnostics({}, SQLDiagnostic::Source::run);
    controller->setStatementTimings({});
    QPointer<QueryRunModel> run(tab->runModel());
    if (!run) co_return;
    // A caret at 40 with nothing selected passes no range and cursor 40; a selection from 40 to 55
    // passes that range and cursor 40.
    QCoro::Task<> job = action(*run, snapshot, selectionRange(selection), selection.start);
    co_await std::move(job);
    // Marks and timings carry line numbers of the snapshot. Once the text differs, even by one
    // line inserted at the top, they would land on the wrong lines, so they are dropped.
    if (!controller || !run || controller->text() != snapshot) co_return;
    std::vector<EditorStatementTiming> timings;
    for (const StatementTiming& t : run->statementTimings())
        timings.push_back({t.startLine, t.ms});
    controller->setStatementTimings(std::move(timings));
    std::vector<LineErrorMark> marks;
    for (const ErrorMark& m : run->errorMarks())
        marks.push_back({m.line, m.message});
    controller->setDiagnostics(SQLDiagnostics::lineErrors(snapshot, marks, SQLDiagnostic::Source::run),
                               SQLDiagnostic::Source::run);
}

void perform(EditorHub& hub, EditorTabModel& tab, SQLEditorController& controller, Action action) {
    if (!runnable(tab)) return;
    performTask(QPointer<EditorHub>(&hub), QPointer<EditorTabModel>(&tab),
                QPointer<SQLEditorController>(&controller), controller.text(), controller.selection(),
                std::move(action));
}

Action runAction(RunMode mode, std::vector<QueryParameter> parameters) {
    return [mode, parameters](QueryRunModel& run, QString text, std::optional<TextRange> selection,
                              qsizetype cursor) -> QCoro::Task<> {
        return run.run(std::move(text), selection, cursor, mode, parameters);
    };
}

} // namespace

void run(EditorHub& hub, EditorTabModel& tab, SQLEditorController& controller, RunMode mode) {
    if (!runnable(tab)) return;
    // A run takes the whole script, never the part of a large one taken in so far.
    controller.finishLoading();
    const TextRange selection = controller.selection();
    const std::optional<TextRange> range = selectionRange(selection);
    // With the setting off the list stays empty and the run starts at once, without parameter
    // values.
    const QStringList names =
        AppSettings::queryParameters(hub.defaults())
            ? QueryRunModel::undeclaredParameters(controller.text(), range, selection.start, mode)
            : QStringList();
    if (names.isEmpty()) {
        perform(hub, tab, controller, runAction(mode, {}));
        return;
    }
    const std::vector<QueryParameter> prefilled =
        tab.parameterMemory().prefill(names, controller.text(), tab.schema());
    QPointer<EditorHub> weakHub(&hub);
    QPointer<EditorTabModel> weakTab(&tab);
    QPointer<SQLEditorController> weakController(&controller);
    ParametersSheet::present(
        prefilled, hub.window(),
        [weakHub, weakTab, weakController, mode](std::optional<std::vector<QueryParameter>> values) {
            if (!values || !weakHub || !weakTab || !weakController) return;
            // Stored before the run starts, so the values are remembered whatever comes of the
            // run.
            QueryParameterMemory memory = weakTab->parameterMemory();
            memory.remember(*values);
            weakTab->setParameterMemory(std::move(memory));
            perform(*weakHub, *weakTab, *weakController, runAction(mode, *values));
        });
}

void explain(EditorHub& hub, EditorTabModel& tab, SQLEditorController& controller) {
    perform(hub, tab, controller,
            [](QueryRunModel& run, QString text, std::optional<TextRange> selection, qsizetype cursor) {
                return run.explain(std::move(text), selection, cursor);
            });
}

void format(EditorHub& hub, EditorTabModel& tab, SQLEditorController& controller) {
    // Formatting rewrites the whole text, so it needs all of it.
    controller.finishLoading();
    switch (tab.language()) {
    case EditorLanguage::xml:
    case EditorLanguage::json:
        if (auto formatted = controller.formatMarkup(); !formatted) {
            controller.validateMarkup();
            EditorAlerts::warn(u"Couldn't format"_s, formatted.error().description(), hub.window());
        }
        return;
    case EditorLanguage::sql:
        if (auto formatted = controller.format(FormatterSettings::load(hub.defaults())); !formatted)
            EditorAlerts::warn(u"Couldn't format"_s, formatted.error().description(), hub.window());
        return;
    case EditorLanguage::text:
        return;
    }
}

} // namespace orvek::EditorContextMenus
