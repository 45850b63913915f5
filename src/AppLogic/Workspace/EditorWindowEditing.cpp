// Result editing for the window's tabs: whether a result grid can be edited, and its edit model.

#include "AppLogic/Catalog/CatalogReader.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Results/GridEditModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"

#include <QPointer>

namespace orvek {

using namespace Qt::Literals::StringLiterals;

// Decides whether a query result can be edited in its grid and builds the edit model when it can.
// The statement behind the result names a source table, the catalog supplies that table's details,
// and the two are matched against the result's columns. The run keeps the decision for each result
// index, with a checking state while the catalog is read. Window, tab and run can all go away or
// change during that read, so they are looked at again before an editor is made or a decision
// recorded.
std::vector<EditorTabModel*> EditorWindowModel::tabsWithPendingEdits() const {
    std::vector<EditorTabModel*> out;
    for (EditorTabModel* tab : tabs())
        if (tab->hasPendingEdits()) out.push_back(tab);
    return out;
}

// The names are taken by value because the coroutine outlives the call that starts it. A missing
// connection, a failed connect and a failed read all come back as the error of the result.
QCoro::Task<CatalogResult<TableDetail>> EditorWindowModel::tableDetail(EditorTabModel& tab, QString database,
                                                                       QString schema, QString name) {
    // The window is touched only before the first wait: the read goes on with its own connection.
    const auto saved = connection(tab);
    if (!saved) co_return std::unexpected(CatalogReadError{SQLError::driver(u"Pick a connection first."_s)});
    auto connecting = catalogConnector(*saved)();
    ConnectResult connection = co_await std::move(connecting);
    if (!connection) co_return std::unexpected(CatalogReadError{connection.error()});
    // This share keeps the connection alive through both the read and the close.
    std::shared_ptr<StreamingSQLConnection> open = connection->pointer;
    auto reading = CatalogReader::table(*open, database, schema, name);
    CatalogResult<TableDetail> detail = co_await std::move(reading);
    // Reached after a failed read too, as the error is held in `detail` and returned only once the
    // connection is closed.
    co_await open->close();
    co_return detail;
}

// The cheap refusals come first and the catalog is read only when they all pass. Reasons that need
// no parsing are returned without being recorded.
QCoro::Task<ResultEditorState> EditorWindowModel::resultEditor(EditorTabModel& tab, std::int64_t index) {
    QueryRunModel* run = tab.runModel();
    if (!run || index < 0 || std::size_t(index) >= run->results().size())
        co_return ResultEditorState::readOnly(u"Read-only: no results"_s);
    // A settled decision is reused, so an editor already made comes back with its edit model. A
    // checking entry is no answer, and the work is done again.
    if (const auto known = run->resultEditors().constFind(index); known != run->resultEditors().constEnd())
        if (known->kind != ResultEditorState::Kind::checking) co_return *known;

    // The set's facts without its rows: a copy of a large result here held the window up for as
    // long as the copy took. The rows are read from the run when an editor is made.
    ResultSetModel result;
    {
        // This reference must not outlive the block: the run can replace its results during the
        // wait below.
        const ResultSetModel& shown = run->results()[std::size_t(index)];
        result.id = shown.id;
        result.columns = shown.columns;
        result.totalRows = shown.totalRows;
        result.sourceSQL = shown.sourceSQL;
        result.batchIndex = shown.batchIndex;
        result.title = shown.title;
        result.derivedFrom = shown.derivedFrom;
        result.runFacts = shown.runFacts;
    }
    // The stored index counts from 0 and the text from 1, so a set derived from index 0 reads
    // “from Result 1”.
    if (result.derivedFrom)
        co_return ResultEditorState::readOnly(u"Read-only: "_s + result.title.value_or(u"derived"_s) +
                                              u" from Result "_s + QString::number(*result.derivedFrom + 1));
    if (!result.sourceSQL)
        co_return ResultEditorState::readOnly(
            u"Read-only: can't tell which statement produced these results"_s);
    const auto source = ResultEditability::source(*result.sourceSQL, result.batchIndex, result.runFacts);
    if (!source) {
        ResultEditorState state = ResultEditorState::readOnly(source.error().message);
        // Recorded, since the answer depends only on the statement and the facts of this run.
        run->setResultEditor(index, state);
        co_return state;
    }
    const auto saved = connection(tab);
    // Not recorded, so the next call tries again once the tab has a connection.
    if (!saved) co_return ResultEditorState::readOnly(u"Read-only: no connection"_s);
    run->setResultEditor(index, ResultEditorState::checking());

    // The nearest source wins: the name in the statement, then the run's database, the tab's, the
    // saved connection's, and last master. A statement that names none, in a run without one, on a
    // tab set to Sales, gives Sales.
    const QString database = source->database.value_or(
        run->database().value_or(tab.database().value_or(saved->database.value_or(u"master"_s))));
    const QString schema = source->schema.value_or(u"dbo"_s);
    const QString table = source->table;
    QPointer<EditorWindowModel> self(this);
    QPointer<EditorTabModel> guardedTab(&tab);
    QPointer<QueryRunModel> guardedRun(run);
    auto loading = tableDetail(tab, database, schema, table);
    CatalogResult<TableDetail> detail = co_await std::move(loading);

    ResultEditorState state;
    if (!detail) {
        state = ResultEditorState::readOnly(u"Read-only: couldn't read "_s + schema + u'.' + table + u" ("_s +
                                            detail.error().description() + u')');
    } else {
        QStringList names;
        for (const ResultColumn& c : result.columns)
            names << c.name;
        const auto binding = ResultEditability::confirm(*source, names, *detail);
        if (!binding) {
            // The columns are compared as well as the statement, because the column map was made
            // for exactly these columns; the same statement can return others when run again.
            state = ResultEditorState::readOnly(binding.error().message);
        } else if (self && !(guardedRun && std::size_t(index) < guardedRun->results().size() &&
                             guardedRun->results()[std::size_t(index)].sourceSQL == result.sourceSQL &&
                             guardedRun->results()[std::size_t(index)].columns == result.columns)) {
            // Another run replaced the set meanwhile: there are no rows of this one to edit.
            co_return ResultEditorState::readOnly(u"Read-only: no results"_s);
        } else if (self) {
            auto editor = std::make_shared<GridEditModel>(binding->target, binding->columnMap, database,
                                                          GridConnect(self->connector(*saved)));
            editor->setProduction(saved->colorTag == ConnectionColorTag::production);
            // No window or no confirm handler counts as a refusal, so nothing goes ahead unasked.
            // The guarded pointer matters because the editor can outlive the window.
            editor->setConfirm([window = self](QString message) -> QCoro::Task<bool> {
                if (!window || !window->confirm()) co_return false;
                auto asking = window->confirm()(std::move(message));
                co_return co_await std::move(asking);
            });
            // The branch above has shown that the run is alive and still holds this index. The
            // rows are taken only now, so they are the current ones.
            editor->load(result.columns, guardedRun->results()[std::size_t(index)].rows, false);
            // Applied rows go back to the run, so its result shows what the grid wrote; a run that
            // is gone is skipped.
            editor->setOnApplied([guardedRun, index](const GridRows& rows) {
                if (guardedRun) guardedRun->replaceResultRows(index, rows);
            });
            state = ResultEditorState::editable(std::move(editor));
        } else {
            co_return ResultEditorState::readOnly(u"Read-only: no connection"_s);
        }
    }
    // Recorded only while the decision still belongs to that result.
    if (guardedRun && guardedRun == (guardedTab ? guardedTab->runModel() : nullptr)) {
        const auto entry = guardedRun->resultEditors().constFind(index);
        const bool checking = entry != guardedRun->resultEditors().constEnd() &&
                              entry->kind == ResultEditorState::Kind::checking;
        const bool same = std::size_t(index) < guardedRun->results().size() &&
                          guardedRun->results()[std::size_t(index)].sourceSQL == result.sourceSQL;
        // Only a checking entry is replaced, so a decision that another call recorded during the
        // wait stays.
        if (checking && same) guardedRun->setResultEditor(index, state);
    }
    // The caller gets the state even when it wasn't recorded.
    co_return state;
}

} // namespace orvek
