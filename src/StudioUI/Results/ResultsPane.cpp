#include "StudioUI/Results/ResultsPane.h"

#include "AppLogic/Layout/PaneLayout.h"
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "OrvekUI/Plans/PlanView.h"
#include "SQLKit/Text/CountText.h"
#include "StudioUI/Panes/PaneIconButton.h"
#include "StudioUI/Panes/PaneOptionsMenu.h"
#include "StudioUI/Panes/PinMenuItems.h"
#include "StudioUI/Results/FindInResultsBar.h"
#include "StudioUI/Results/MessagesList.h"
#include "StudioUI/Results/PaneDivider.h"
#include "StudioUI/Results/ResultGridHost.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultsTabStrip.h"
#include "ToolsUI/Results/ResultAnalysisMenu.h"
#include "ToolsUI/Results/SelectionSummaryBar.h"
#include "ToolsUI/Statistics/StatisticsView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include <qcoro/qcorotask.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

ResultsPane::ResultsPane(ResultsPaneInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_run(m_in.run)
    , m_dataBars(m_in.dataBars ? m_in.dataBars : &PersistedToggle::dataBars()) {
    exportContext.window = this;
    // A click on a part of the pane that takes no focus of its own (the header, the plan's toolbar)
    // takes it from the editor all the same: the Edit commands pressed next must not act on a
    // script the user is not looking at.
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    m_strip = new ResultsTabStrip(this);
    // Read from the run as the tab is drawn; the strip's count follows the run's sets once they are
    // announced, so a tab past them (a paint between the two) is left untitled.
    m_strip->setResultTitles([this](int index) {
        const auto* results = m_run ? &m_run->results() : nullptr;
        if (!results || index >= m_strip->resultCount() || size_t(index) >= results->size()) return QString();
        return ResultAnalysis::tabTitle((*results)[size_t(index)], m_strip->resultCount());
    });
    connect(m_strip, &ResultsTabStrip::tabClicked, this, &ResultsPane::setTab);
    row->addWidget(m_strip, 1);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(48, 8);
    row->addWidget(m_progress);
    m_status = new QLabel(this);
    m_status->setForegroundRole(QPalette::PlaceholderText);
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.9);
    m_status->setFont(caption);
    row->addWidget(m_status);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(4);
    row->addLayout(m_actions);

    m_findButton = new PaneIconButton(
        u"magnifyingglass"_s, u"Find in results (Ctrl+F in the grid)"_s, [this] { setShowFind(!m_showFind); },
        this);
    m_actions->addWidget(m_findButton);
    m_exportButton = new QToolButton(this);
    m_exportButton->setText(u"Export"_s);
    m_exportButton->setAutoRaise(true);
    m_exportButton->setPopupMode(QToolButton::InstantPopup);
    auto* exportMenu = new QMenu(m_exportButton);
    connect(exportMenu->addAction(u"Export as CSV…"_s), &QAction::triggered, this,
            [this] { exportCurrent(ResultExport::Format::csv); });
    connect(exportMenu->addAction(u"Export as Excel (.xlsx)…"_s), &QAction::triggered, this,
            [this] { exportCurrent(ResultExport::Format::xlsx); });
    connect(exportMenu->addAction(u"Export All Result Sets as Excel…"_s), &QAction::triggered, this,
            [this] { exportAll(); });
    connect(exportMenu->addAction(u"Export as JSON…"_s), &QAction::triggered, this,
            [this] { exportCurrent(ResultExport::Format::json); });
    m_exportButton->setMenu(exportMenu);
    m_actions->addWidget(m_exportButton);
    if (m_in.panes) {
        QPointer<PaneLayout> panes(m_in.panes);
        m_options = new PaneOptionsMenu(
            [this, panes](QMenu* menu) {
                if (!panes) return;
                PinMenuItems::add(menu, panes->resultsPinned(), [panes](bool pinned) {
                    if (panes) panes->setResultsPinned(pinned);
                });
                menu->addSeparator();
                connect(menu->addAction(u"Hide Results  Shift+Ctrl+R"_s), &QAction::triggered, this, [this] {
                    if (m_in.onHide) m_in.onHide();
                });
            },
            this);
        row->addWidget(m_options);
        m_hide = new PaneIconButton(
            u"minus"_s, u"Hide the results (Shift+Ctrl+R shows them again)"_s,
            [this] {
                if (m_in.onHide) m_in.onHide();
            },
            this);
        row->addWidget(m_hide);
    }
    column->addLayout(row);
    column->addWidget(new PaneDivider(this));

    m_findBar = new FindInResultsBar(this);
    connect(m_findBar, &FindInResultsBar::findChanged, this,
            [this](const FindInResults& find) { setFind(find); });
    connect(m_findBar, &FindInResultsBar::closeRequested, this, [this] { setShowFind(false); });
    column->addWidget(m_findBar);
    m_findDivider = new PaneDivider(this);
    column->addWidget(m_findDivider);
    m_body = new QVBoxLayout;
    m_body->setSpacing(0);
    column->addLayout(m_body, 1);
    m_summaryDivider = new PaneDivider(this);
    column->addWidget(m_summaryDivider);
    m_summary = new SelectionSummaryBar(this);
    connect(m_summary, &SelectionSummaryBar::selectionRequested, this, &ResultsPane::showSelection);
    column->addWidget(m_summary);

    m_grid = new ResultGridView(this);
    connect(m_grid, &ResultGridView::searchCounted, this, &ResultsPane::findCounted);
    m_grid->setOffersFind(true);
    connect(m_grid, &ResultGridView::findRequested, this, &ResultsPane::findFromGrid);
    connect(m_grid, &ResultGridView::selectionReported, this, &ResultsPane::showSelection);
    connect(m_grid, &ResultGridView::exportRequested, this, &ResultsPane::exportSheets);
    m_grid->setDataBars(m_dataBars->isOn());
    m_body->addWidget(m_grid);
    m_messages = new MessagesList(this);
    connect(m_messages, &MessagesList::jumpToLineRequested, this, [this](int line) {
        if (m_in.onJumpToLine) m_in.onJumpToLine(line);
    });
    m_messages->setOffersDeclare(bool(m_in.onDeclare));
    connect(m_messages, &MessagesList::declareRequested, this,
            [this](const QString& name, std::optional<int> line) {
                if (m_in.onDeclare) m_in.onDeclare(name, line);
            });
    m_body->addWidget(m_messages);

    connect(m_dataBars, &PersistedToggle::isOnChanged, this, [this] {
        m_grid->setDataBars(m_dataBars->isOn());
        if (m_host) m_host->setDataBars(m_dataBars->isOn());
    });
    if (m_run) {
        m_resultCount = m_run->results().size();
        m_planCount = m_run->planDocuments().size();
        m_running = m_run->isRunning();
        // What a slice of the stream announces is taken in once, when the slice is applied: the
        // tab row, the status and the content follow each slice, not each result set or message.
        connect(m_run, &QueryRunModel::resultsChanged, this, [this] {
            if (m_run->isApplyingStream())
                m_streamBehind = true;
            else
                resultsChanged();
        });
        connect(m_run, &QueryRunModel::messagesChanged, this, [this] {
            if (m_run->isApplyingStream()) {
                m_streamBehind = true;
                return;
            }
            m_messages->sync();
            rebuildTabRow();
            updateStatus();
        });
        connect(m_run, &QueryRunModel::streamSliceApplied, this, [this] {
            if (!std::exchange(m_streamBehind, false)) return;
            m_messages->sync();
            resultsChanged();
        });
        connect(m_run, &QueryRunModel::planDocumentsChanged, this, &ResultsPane::planDocumentsChanged);
        connect(m_run, &QueryRunModel::statisticsReportChanged, this, [this] {
            dropLater(std::exchange(m_statistics, nullptr));
            rebuildTabRow();
            updateContent();
        });
        connect(m_run, &QueryRunModel::isRunningChanged, this, &ResultsPane::runningChanged);
        connect(m_run, &QueryRunModel::elapsedChanged, this, &ResultsPane::updateStatus);
        QPointer<QueryRunModel> source = m_run;
        m_messages->setSource(
            [source]() -> const RunMessages* { return source ? &source->messages() : nullptr; });
    }
    QPointer<QueryRunModel> run = m_run;
    m_grid->setSource([this, run]() -> const ResultSetModel* {
        if (!run || !namesResult(m_tab)) return nullptr;
        return &run->results()[size_t(m_tab)];
    });
    rebuildTabRow();
    updateContent();
}

ResultsPane::~ResultsPane() {
    if (m_run) disconnect(m_run, nullptr, this, nullptr);
    m_messages->setSource({});
    // The children go after this part of the pane: nothing they announce on the way may reach it.
    disconnect(m_grid, nullptr, this, nullptr);
    m_grid->setSource({});
    delete m_host;
    m_host = nullptr;
}

bool ResultsPane::namesResult(int tag) const {
    return m_run && tag >= 0 && tag < int(m_run->results().size());
}

void ResultsPane::setTab(int tag) {
    if (tag == m_tab) return;
    m_tab = tag;
    m_gridSelection = GridSelection{};
    rebuildTabRow();
    updateContent();
    // A tab chosen by the pane or a menu may sit beyond the strip's edge.
    m_strip->reveal(tag);
}

void ResultsPane::updateFindBar() {
    const bool gridShown = namesResult(m_tab) && (!m_in.editing || (m_host && m_host->showsGrid()));
    const bool findShown = gridShown && m_showFind;
    m_findBar->setVisible(findShown);
    m_findDivider->setVisible(findShown);
    if (findShown) m_findBar->show(m_find, m_findCount.first, m_findCount.second);
}

void ResultsPane::findCounted(std::int64_t cells, std::int64_t rows) {
    m_findCount = {cells, rows};
    m_findBar->show(m_find, cells, rows);
}

void ResultsPane::findFromGrid() {
    setShowFind(true);
    // What is typed next is the term, as in the editor's find bar; the term kept from the last
    // search is selected, so typing replaces it and Return steps through it.
    QLineEdit* field = m_findBar->field();
    if (!field->isVisibleTo(this)) return;
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
}

void ResultsPane::setShowFind(bool on) {
    if (!on) m_find.current.reset();
    if (on == m_showFind && on) return;
    m_showFind = on;
    updateContent();
}

void ResultsPane::setFind(FindInResults find) {
    m_find = std::move(find);
    m_findBar->show(m_find, m_findCount.first, m_findCount.second);
    updateContent();
}

void ResultsPane::resultsChanged() {
    const size_t n = m_run->results().size();
    if (n != m_resultCount) {
        m_resultCount = n;
        if (n > 0 && m_tab < 0)
            setTab(0);
        else if (n == 0)
            setTab(messagesTag);
    }
    rebuildTabRow();
    updateContent();
}

void ResultsPane::planDocumentsChanged() {
    const size_t n = m_run->planDocuments().size();
    dropLater(std::exchange(m_plan, nullptr));
    if (n != m_planCount) {
        m_planCount = n;
        if (n > 0 && m_run->results().empty()) setTab(planTag);
    }
    rebuildTabRow();
    updateContent();
}

void ResultsPane::runningChanged() {
    const bool running = m_run->isRunning();
    if (running != m_running) {
        m_running = running;
        if (running) {
            setTab(messagesTag);
        } else if (m_run->results().empty()) {
            for (const RunMessage& m : m_run->messages())
                if (m.kind == RunMessage::Kind::error) {
                    setTab(messagesTag);
                    break;
                }
        }
    }
    rebuildTabRow();
    updateContent();
}

std::vector<ResultsPane::TabButton> ResultsPane::tabButtons() const {
    return m_strip->tabs();
}

void ResultsPane::readNewMessages() {
    if (!m_run) return;
    const auto& messages = m_run->messages();
    const bool sameList = m_messagesRead <= messages.size() &&
                          (m_messagesRead == 0 || messages[m_messagesRead - 1].id == m_lastMessageID);
    if (!sameList) {
        m_messagesRead = 0;
        m_anyError = false;
        m_lastTiming.reset();
    }
    for (; m_messagesRead < messages.size(); ++m_messagesRead) {
        const RunMessage& m = messages[m_messagesRead];
        if (m.kind == RunMessage::Kind::error) m_anyError = true;
        if (m.kind == RunMessage::Kind::timing) m_lastTiming = m_messagesRead;
    }
    m_lastMessageID = messages.empty() ? -1 : messages.back().id;
}

void ResultsPane::syncResultButtons() {
    const int n = m_run ? int(m_run->results().size()) : 0;
    // Result sets only go all at once (a new run, a derived set removed): a tab that stays may stand
    // for another set.
    const bool dropped = n < m_strip->resultCount();
    m_strip->setResultCount(n);
    // One set is "Result", two or more are numbered: the first set's title changes with the second.
    const bool numbered = n >= 2;
    if (dropped || numbered != m_resultsNumbered) {
        m_resultsNumbered = numbered;
        m_strip->resultTitlesChanged();
    }
}

void ResultsPane::rebuildTabRow() {
    readNewMessages();
    syncResultButtons();
    std::vector<TabButton> fixed{{u"Messages"_s, messagesTag, m_anyError}};
    if (m_run && !m_run->planDocuments().empty()) fixed.push_back({u"Execution plan"_s, planTag, false});
    if (m_run && !m_run->statisticsReport().isEmpty())
        fixed.push_back({u"Statistics"_s, statisticsTag, false});
    if (fixed != m_strip->fixedTabs()) m_strip->setFixedTabs(std::move(fixed));
    m_strip->setCurrent(m_tab);

    const bool running = m_run && m_run->isRunning();
    const bool anyResult = m_run && !m_run->results().empty();
    m_progress->setVisible(running);
    m_findButton->setVisible(anyResult);
    m_exportButton->setVisible(anyResult);
    m_exportButton->setEnabled(!running);
    m_exportButton->setToolTip(
        m_tab < 0 ? u"Choose a result tab to export it, or export every result set as Excel"_s
                  : u"Export the results"_s);
    const bool wantsAnalysis = anyResult && namesResult(m_tab);
    if (!wantsAnalysis || (m_analysis && m_analysis->property("tag").toInt() != m_tab)) {
        // Later: this may run from one of the menu's own items (a transpose opens its result).
        if (m_analysis) {
            m_analysis->hide();
            m_analysis->deleteLater();
        }
        m_analysis = nullptr;
    }
    if (wantsAnalysis && !m_analysis) {
        m_analysis = new ResultAnalysisMenu(
            m_run, m_tab, m_dataBars, [this] { return m_gridSelection; },
            [this](std::int64_t index) { setTab(int(index)); }, this);
        m_analysis->setProperty("tag", m_tab);
        m_actions->insertWidget(1, m_analysis);
    }
    updateStatus();
}

QString ResultsPane::elapsedText(std::chrono::milliseconds elapsed) {
    const std::int64_t ms = elapsed.count();
    QStringList parts;
    if (ms / 1000 > 0) parts.append(QLocale().toString(qlonglong(ms / 1000)) + u"s"_s);
    if (ms % 1000 > 0 || parts.isEmpty()) parts.append(QString::number(ms % 1000) + u"ms"_s);
    return parts.join(u' ');
}

QString ResultsPane::status() const {
    if (!m_run) return {};
    const QLocale locale;
    if (namesResult(m_tab)) {
        const ResultSetModel& r = m_run->results()[size_t(m_tab)];
        QString text = CountText::rows(locale.toString(qlonglong(r.totalRows)), r.totalRows);
        if (r.isCapped())
            text = u"Showing first "_s + locale.toString(qlonglong(r.rows.size())) + u" of "_s + text;
        // Rows cut short by a cancel must not pass for the whole result.
        if (r.cutByCancel) text += u", cancelled"_s;
        if (const auto elapsed = m_run->elapsed()) text += u" · "_s + elapsedText(*elapsed);
        return text;
    }
    const auto& messages = m_run->messages();
    // The messages as last read: the timing line found then (the list only grows in between).
    if (m_messagesRead == messages.size() && (messages.empty() || messages.back().id == m_lastMessageID))
        return m_lastTiming ? messages[*m_lastTiming].text : QString();
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
        if (it->kind == RunMessage::Kind::timing) return it->text;
    return {};
}

void ResultsPane::updateStatus() {
    m_status->setText(status());
}

void ResultsPane::showSelection(const GridSelection& selection) {
    m_gridSelection = selection;
    updateSummary();
}

void ResultsPane::updateSummary() {
    const bool shown =
        m_run && !m_run->isRunning() && namesResult(m_tab) && !m_run->results()[size_t(m_tab)].rows.empty();
    m_summary->setVisible(shown);
    m_summaryDivider->setVisible(shown);
    if (shown) m_summary->show(m_run->results()[size_t(m_tab)], m_gridSelection);
}

void ResultsPane::dropLater(QWidget* view) {
    if (!view) return;
    // Out of the pane and out of sight now, deleted once the event being handled is done: the
    // view's own button, key or menu may be what led here (a run started from the plan's toolbar,
    // the grid's editing), and Qt goes on using it after the signal returns. Nothing it says on
    // the way reaches the pane.
    disconnect(view, nullptr, this, nullptr);
    for (QObject* inner : view->findChildren<QObject*>())
        disconnect(inner, nullptr, this, nullptr);
    m_body->removeWidget(view);
    view->hide();
    // No longer among the pane's children, so the pane holds only the views it shows.
    view->setParent(nullptr);
    view->deleteLater();
}

void ResultsPane::updateContent() {
    QWidget* next = m_messages;
    const bool result = namesResult(m_tab);
    const bool readOnlyGrid = result && !m_in.editing;
    if (result && m_in.editing) {
        if (!m_host || m_hostTab != m_tab) {
            dropLater(std::exchange(m_host, nullptr));
            m_host = new ResultGridHost(m_in.editing->model, m_in.editing->tab, m_run, m_tab,
                                        m_dataBars->isOn(), this);
            connect(m_host, &ResultGridHost::selectionReported, this, &ResultsPane::showSelection);
            // The host's grid menu exports the way the pane's own grid does.
            connect(m_host->grid(), &ResultGridView::exportRequested, this, &ResultsPane::exportSheets);
            // Find reaches the grid the host shows, read-only or editable, as it reaches the pane's own.
            m_host->setOffersFind(true);
            connect(m_host, &ResultGridHost::findRequested, this, &ResultsPane::findFromGrid);
            connect(m_host, &ResultGridHost::searchCounted, this, &ResultsPane::findCounted);
            connect(m_host, &ResultGridHost::gridSwapped, this, &ResultsPane::updateFindBar);
            m_hostTab = m_tab;
            m_body->addWidget(m_host);
        }
        m_host->setSearch(m_showFind ? std::optional<FindInResults>(m_find) : std::nullopt);
        m_host->refresh();
        next = m_host;
    } else if (readOnlyGrid) {
        next = m_grid;
    } else if (m_tab == planTag && m_run && !m_run->planDocuments().empty()) {
        if (!m_plan) {
            PlanView::Inputs plan;
            plan.documents = m_run->planDocuments();
            plan.onSave = m_in.onSavePlan;
            plan.onOpenScript = m_in.onOpenScript;
            plan.indexAdvice = m_in.indexAdvice;
            if (m_in.onAskAI && m_in.assistantReady && m_in.assistantReady()) plan.onAskAI = m_in.onAskAI;
            // The run before the last one: what the comparison sets these plans against.
            plan.previous = m_run->previousPlanDocuments();
            m_plan = new PlanView(std::move(plan), this);
            m_body->addWidget(m_plan);
        }
        next = m_plan;
    } else if (m_tab == statisticsTag && m_run && !m_run->statisticsReport().isEmpty()) {
        if (!m_statistics) {
            m_statistics = new StatisticsView(m_run->statisticsReport(), false, this);
            m_body->addWidget(m_statistics);
        }
        next = m_statistics;
    }
    if (!result && m_host) {
        dropLater(std::exchange(m_host, nullptr));
        m_hostTab = -100;
    }
    updateFindBar();
    // The grid follows the selected result set (its source reads `m_tab`).
    m_grid->refresh(readOnlyGrid && m_showFind ? std::optional<FindInResults>(m_find) : std::nullopt);
    for (QWidget* w : {static_cast<QWidget*>(m_grid), static_cast<QWidget*>(m_messages), m_plan, m_statistics,
                       static_cast<QWidget*>(m_host)})
        if (w) w->setVisible(w == next);
    m_current = next;
    updateSummary();
}

QString ResultsPane::sheetName(std::int64_t index) const {
    const auto& results = m_run->results();
    return XLSXWriter::truncated(
        ResultAnalysis::tabTitle(results[size_t(index)], std::int64_t(results.size())), 31);
}

ExportSheet ResultsPane::exportSheet(std::int64_t index) const {
    const ResultSetModel& r = m_run->results()[size_t(index)];
    // Read in place while the file is written; a new run clears the results first, which ends the
    // export rather than mixing two runs' rows.
    const auto count = std::int64_t(r.rows.size());
    const auto there = [run = m_run, index, count, columns = r.columns] {
        return run && size_t(index) < run->results().size() &&
               std::int64_t(run->results()[size_t(index)].rows.size()) >= count &&
               run->results()[size_t(index)].columns == columns;
    };
    ExportSheet sheet = ExportSheet::watching(
        sheetName(index), r.columns, count, m_run.data(), &QueryRunModel::resultsChanged, there,
        [run = m_run, index](std::int64_t i) -> const ResultRow* {
            if (!run || size_t(index) >= run->results().size()) return nullptr;
            const auto& rows = run->results()[size_t(index)].rows;
            return i < std::int64_t(rows.size()) ? &rows[size_t(i)] : nullptr;
        });
    sheet.markCut(count, r.totalRows);
    sheet.endedEarly = r.cutByCancel;
    return sheet;
}

std::optional<ExportSheet> ResultsPane::currentSheet() const {
    if (!namesResult(m_tab)) return std::nullopt;
    return exportSheet(m_tab);
}

std::vector<ExportSheet> ResultsPane::allSheets() const {
    std::vector<ExportSheet> out;
    if (!m_run) return out;
    for (size_t i = 0; i < m_run->results().size(); ++i)
        out.push_back(exportSheet(std::int64_t(i)));
    return out;
}

void ResultsPane::exportCurrent(ResultExport::Format format) {
    auto sheet = currentSheet();
    if (!sheet) return;
    std::vector<ExportSheet> sheets;
    sheets.push_back(std::move(*sheet));
    exportSheets(format, std::move(sheets));
}

void ResultsPane::exportAll() {
    exportSheets(ResultExport::Format::xlsx, allSheets());
}

void ResultsPane::exportSheets(ResultExport::Format format, std::vector<ExportSheet> sheets) {
    // While the query runs, its count of rows is only the count so far.
    if (m_run && m_run->isRunning())
        for (ExportSheet& sheet : sheets)
            sheet.returnedRows.reset();
    if (sheets.empty()) return;
    ResultExportContext context = exportContext;
    if (!context.window) context.window = window();
    // Runs on by itself; the pane may be gone when it ends.
    [](QPointer<ResultsPane> self, ResultExport::Format f, std::vector<ExportSheet> s,
       ResultExportContext c) -> QCoro::Task<> {
        QCoro::Task<bool> exporting = ResultExporter::run(f, std::move(s), std::move(c));
        const bool written = co_await std::move(exporting);
        if (self) Q_EMIT self->exportFinished(written);
    }(this, format, std::move(sheets), std::move(context));
}

ResultGridView* ResultsPane::grid() const {
    return m_host ? m_host->grid() : m_grid;
}

} // namespace orvek
