#include "StudioUI/Results/ResultGridHost.h"

#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Results/GridEditModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/TabConnections.h"
#include "OrvekUI/Style/Divider.h"
#include "OrvekUI/Style/ElidedLabel.h"
#include "OrvekUI/Style/SymbolLabel.h"
#include "StudioUI/Results/EditableGridView.h"
#include "StudioUI/Results/PendingChangesBar.h"
#include "StudioUI/Results/ResultGridView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

ResultGridHost::ResultGridHost(TabConnections* model, EditorTabModel* tab, QueryRunModel* run,
                               std::int64_t index, bool dataBars, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_tab(tab)
    , m_run(run)
    , m_index(index)
    , m_grid(new ResultGridView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_grid, 1);
    QPointer<QueryRunModel> guard(run);
    m_grid->setSource([guard, index]() -> const ResultSetModel* {
        if (!guard || index < 0 || index >= std::int64_t(guard->results().size())) return nullptr;
        return &guard->results()[size_t(index)];
    });
    connect(m_grid, &ResultGridView::selectionReported, this, &ResultGridHost::selectionReported);
    m_grid->setDataBars(dataBars);

    m_stripRow = new QWidget(this);
    auto* strip = new QHBoxLayout(m_stripRow);
    strip->setContentsMargins(10, 3, 10, 3);
    m_strip = new SymbolLabel(u"lock"_s, u"Read-only"_s, m_stripRow);
    m_strip->setForegroundRole(QPalette::PlaceholderText);
    m_reason = new ElidedLabel(1, m_stripRow);
    m_reason->setForegroundRole(QPalette::PlaceholderText);
    strip->addWidget(m_strip);
    strip->addWidget(m_reason, 1);
    layout->addWidget(m_stripRow);

    m_editable = new EditableGridView(this);
    layout->addWidget(m_editable, 1);
    m_divider = Divider::sunken(this);
    layout->addWidget(m_divider);
    m_bar = new PendingChangesBar(this);
    layout->addWidget(m_bar);

    connect(m_editable, &EditableGridView::selectedRowsChanged, this,
            [this](const std::vector<GridRowID>& rows) {
                m_selection = rows;
                m_bar->setSelection(rows);
                GridSelection selection;
                for (const GridRowID& r : rows)
                    if (r.isExisting()) selection.rows.push_back(r.index);
                Q_EMIT selectionReported(selection);
            });
    connect(m_editable, &EditableGridView::messageChanged, this,
            [this](const std::optional<QString>& message) {
                m_message = message;
                m_bar->setMessage(message);
            });
    // Both grids' value viewers hand a value to a new tab of this window.
    const auto openInTab = [this](const QString& text, EditorLanguage language, const QString& title) {
        if (m_model) m_model->openText(text, language, title);
    };
    m_editable->setOffersOpenInTab(true);
    connect(m_editable, &EditableGridView::openInTabRequested, this, openInTab);
    m_grid->setOffersOpenInTab(true);
    connect(m_grid, &ResultGridView::openInTabRequested, this, openInTab);
    connect(m_bar, &PendingChangesBar::reviewRequested, this, [this](const QString& script) {
        GridEditModel* editor = m_state ? m_state->editor() : nullptr;
        if (!m_model || !m_tab || !editor) return;
        m_model->openScript(script, u"Edit "_s + editor->target().table, *m_tab, editor->database());
    });
    // Find goes to the grid shown; the hidden one's counts are not the pane's.
    connect(m_grid, &ResultGridView::findRequested, this, &ResultGridHost::findRequested);
    connect(m_editable, &EditableGridView::findRequested, this, &ResultGridHost::findRequested);
    connect(m_grid, &ResultGridView::searchCounted, this, [this](std::int64_t cells, std::int64_t rows) {
        if (m_readOnlyShown) Q_EMIT searchCounted(cells, rows);
    });
    connect(m_editable, &EditableGridView::searchCounted, this,
            [this](std::int64_t cells, std::int64_t rows) {
                if (m_editableShown) Q_EMIT searchCounted(cells, rows);
            });
    if (run) {
        connect(run, &QueryRunModel::isRunningChanged, this, &ResultGridHost::refresh);
        // A streamed slice is taken in once it is applied, not at each set or block it brings.
        connect(run, &QueryRunModel::resultsChanged, this, [this] {
            if (m_run && m_run->isApplyingStream())
                m_streamBehind = true;
            else
                refresh();
        });
        connect(run, &QueryRunModel::streamSliceApplied, this, [this] {
            if (std::exchange(m_streamBehind, false)) refresh();
        });
    }
    refresh();
}

void ResultGridHost::setDataBars(bool on) {
    m_grid->setDataBars(on);
}

void ResultGridHost::setOffersFind(bool on) {
    m_grid->setOffersFind(on);
    m_editable->setOffersFind(on);
}

void ResultGridHost::setSearch(std::optional<FindInResults> search) {
    if (search == m_search) return;
    m_search = std::move(search);
    if (m_readOnlyShown) m_grid->refresh(m_search);
    if (m_editableShown) m_editable->setSearch(m_search);
}

std::optional<ResultGridHost::Key> ResultGridHost::key() const {
    if (!m_run || m_index < 0 || m_index >= std::int64_t(m_run->results().size())) return std::nullopt;
    return Key{m_index, m_run->results()[size_t(m_index)].sourceSQL, m_run->isRunning()};
}

void ResultGridHost::refresh() {
    const auto now = key();
    if (now && now != m_checked) {
        m_checked = now;
        check(*now);
    } else if (!now) {
        m_checked.reset();
    }
    showState();
}

void ResultGridHost::check(Key key) {
    m_selection.clear();
    m_message.reset();
    m_bar->setSelection({});
    m_bar->setMessage(std::nullopt);
    const quint64 generation = ++m_generation;
    // The running state is read first, so a run replaces the editable grid at once.
    if (key.running || !m_model || !m_tab) {
        m_state.reset();
        return;
    }
    [](QPointer<ResultGridHost> self, QPointer<TabConnections> model, QPointer<EditorTabModel> tab,
       std::int64_t index, quint64 generation) -> QCoro::Task<> {
        QCoro::Task<ResultEditorState> asking = model->resultEditor(*tab, index);
        ResultEditorState answer = co_await std::move(asking);
        // An answer for an older key is dropped.
        if (!self || self->m_generation != generation) co_return;
        self->m_state = std::move(answer);
        self->showState();
    }(this, m_model, m_tab, key.index, generation);
}

void ResultGridHost::showState() {
    const auto now = key();
    const bool present = now.has_value();
    GridEditModel* editor = present && !now->running && m_state ? m_state->editor() : nullptr;
    const bool readOnly =
        present && !now->running && m_state && m_state->kind == ResultEditorState::Kind::readOnly;
    m_editable->setEditor(editor);
    m_bar->setEditor(editor);
    const bool wasReadOnly = std::exchange(m_readOnlyShown, present && !editor);
    const bool wasEditable = std::exchange(m_editableShown, editor != nullptr);
    // The search goes with the grid shown; the other holds none.
    m_editable->setSearch(m_editableShown ? m_search : std::nullopt);
    m_editable->setVisible(editor);
    m_divider->setVisible(editor);
    m_bar->setVisible(editor);
    m_grid->setVisible(m_readOnlyShown);
    if (m_readOnlyShown) m_grid->refresh(m_search);
    m_stripRow->setVisible(readOnly);
    if (readOnly) {
        m_strip->setToolTip(m_state->reason);
        QString reason = m_state->reason;
        reason.remove(u"Read-only: "_s);
        m_reason->setFullText(reason);
    }
    if (wasReadOnly != m_readOnlyShown || wasEditable != m_editableShown) Q_EMIT gridSwapped();
}

} // namespace orvek
