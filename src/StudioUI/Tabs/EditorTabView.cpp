/*
 * Lays a query tab out as one column: the banners, a colouring note, a splitter with the editor
 * over the results, and below it a bar for results that are not docked. There is one results
 * widget at a time: rebuildResults replaces it when the language or the run model changes, and
 * arrange moves it between the splitter and an overlay placed over the editor. watchRun ties the
 * view to the tab's present run model, whose output refreshes the bar and may divide the splitter
 * for the first results. Flags shared by these methods keep a split the user dragged and tell it
 * from one set by the code. The editor widget is only borrowed from its controller, so the
 * destructor hands it back.
 */
#include "StudioUI/Tabs/EditorTabView.h"

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Layout/PaneLayout.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/TabOpener.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Modal/Modal.h"
#include "StudioUI/Hubs/AIHub.h"
#include "StudioUI/Hubs/EditorAlerts.h"
#include "StudioUI/Hubs/EditorDialect.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/EditorValidation.h"
#include "StudioUI/Hubs/IndexAdviceHub.h"
#include "StudioUI/Results/PlanTabHost.h"
#include "StudioUI/Results/PlanTxActions.h"
#include "StudioUI/Results/ResultsBar.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Tabs/DialectBanner.h"
#include "StudioUI/Tabs/EditorFileActions.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The orange strip of a file changed on disk while the tab had edits, or deleted. It names the tab
// as it is called when the strip shows: a tab saved under a file's name since it opened goes by it.
class ConflictBanner : public QWidget {
public:
    // The buttons catch weak pointers to the hub and the tab, so a click after either has gone
    // does nothing. Both answers go through resolveConflict, where true reloads the file and false
    // keeps the tab's text.
    ConflictBanner(EditorHub& hub, EditorTabModel& tab, QWidget* parent)
        : QWidget(parent)
        , m_tab(&tab) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(8);
        auto* icon = new QLabel(this);
        icon->setPixmap(
            QIcon::fromTheme(u"dialog-warning"_s, style()->standardIcon(QStyle::SP_MessageBoxWarning))
                .pixmap(16, 16));
        row->addWidget(icon);
        m_text = new QLabel(this);
        m_text->setObjectName(u"conflictText"_s);
        row->addWidget(m_text);
        row->addStretch(1);
        m_reload = new QPushButton(u"Reload from Disk"_s, this);
        auto* keep = new QPushButton(u"Keep My Version"_s, this);
        row->addWidget(m_reload);
        row->addWidget(keep);
        QPointer<EditorHub> weakHub(&hub);
        QPointer<EditorTabModel> weakTab(&tab);
        connect(m_reload, &QPushButton::clicked, this, [weakHub, weakTab] {
            if (weakHub && weakTab) EditorFileActions::resolveConflict(*weakHub, *weakTab, true);
        });
        connect(keep, &QPushButton::clicked, this, [weakHub, weakTab] {
            if (weakHub && weakTab) EditorFileActions::resolveConflict(*weakHub, *weakTab, false);
        });
        // Comes last because it writes to the label and the reload button made above.
        follow();
    }

    // Says what happened to the file, under the tab's name now.
    void follow() {
        if (!m_tab) return;
        // A tab without a file never counts as deleted. The disk is asked only while diskChanged
        // is set, so a mere change of title does not touch the file system.
        const std::optional<QString> file = m_tab->fileURL();
        // Gone: nothing to reload, and keeping the tab's text writes the file again.
        const bool gone = m_tab->diskChanged() && file && !QFileInfo::exists(*file);
        const QString name = u"\u201C"_s + m_tab->title() + u"\u201D"_s;
        m_text->setText(gone ? name + u" was deleted from disk while you were editing it."_s
                             : name + u" changed on disk while you were editing it."_s);
        m_reload->setVisible(!gone);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // An alpha of 31 out of 255 is about 12 percent, a tint that lets the window's own
        // background through in light and dark themes alike.
        painter.fillRect(rect(), QColor(255, 149, 0, 31));
    }

private:
    QPointer<EditorTabModel> m_tab;
    QLabel* m_text = nullptr;
    QPushButton* m_reload = nullptr;
};

QLabel* centredNote(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setMinimumHeight(120);
    return label;
}

} // namespace

EditorTabView::EditorTabView(EditorHub& hub, EditorTabModel& tab,
                             std::shared_ptr<SQLEditorController> controller, QWidget* parent)
    : QWidget(parent)
    , m_hub(&hub)
    , m_tab(&tab)
    , m_controller(std::move(controller)) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // build has to run before the connections below: their slots use the conflict banner, the
    // splitter and the results without testing whether they exist.
    build();
    connect(&tab, &EditorTabModel::languageChanged, this, [this] { languageChanged(); });
    connect(&tab, &EditorTabModel::diskChangedChanged, this, [this] {
        if (!m_tab) return;
        // The member is a plain QWidget because the banner's class is local to this source file.
        // The cast holds as long as build assigns nothing but a ConflictBanner. The text is
        // renewed before the strip is shown.
        static_cast<ConflictBanner*>(m_conflict)->follow();
        m_conflict->setVisible(m_tab->diskChanged());
    });
    connect(&tab, &EditorTabModel::titleChanged, this,
            [this] { static_cast<ConflictBanner*>(m_conflict)->follow(); });
    // The pane is bound to one run model, so a new model means a new pane. watchRun then drops the
    // connections to the former model and takes up the new one.
    connect(&tab, &EditorTabModel::runModelChanged, this, [this] {
        rebuildResults();
        watchRun();
    });
    connect(&tab, &EditorTabModel::schemaVersionChanged, this,
            [this] { m_controller->recheckDiagnostics(); });
    connect(&tab, &EditorTabModel::resultsHiddenChanged, this, [this] { arrange(); });
    if (PaneLayout* panes = hub.panes()) {
        connect(panes, &PaneLayout::resultsPinnedChanged, this, [this] { arrange(); });
        connect(panes, &PaneLayout::resultsOverlayOpenChanged, this, [this] { arrange(); });
        connect(panes, &PaneLayout::resultsHeightChanged, this, [this] { arrange(); });
    }
    watchRun();
    // Needed for a tab that isn't SQL: rebuildResults returns early for it, so this call is the
    // one that makes the bar and the overlay.
    arrange();
}

// Without a run the one title is "Results". With one set and no plan the titles are "Result" and
// "Messages"; with sets of ids 0 and 1 and a plan they are "Result 1", "Result 2", "Messages" and
// "Execution plan". The number comes from the set's id, not from its place in the list.
QStringList EditorTabView::barTitles(const QueryRunModel* run) {
    if (!run) return {u"Results"_s};
    QStringList titles;
    const auto& results = run->results();
    if (results.size() == 1)
        titles << u"Result"_s;
    else if (results.size() > 1)
        for (const ResultSetModel& set : results)
            titles << u"Result "_s + QString::number(set.id + 1);
    titles << u"Messages"_s;
    if (!run->planDocuments().empty()) titles << u"Execution plan"_s;
    return titles;
}

bool EditorTabView::hasErrors(const QueryRunModel* run) {
    if (!run) return false;
    return std::any_of(run->messages().begin(), run->messages().end(),
                       [](const RunMessage& m) { return m.kind == RunMessage::Kind::error; });
}

std::optional<QString> EditorTabView::barBadge(const QueryRunModel* run) {
    if (!run) return std::nullopt;
    // The count is that of the first set alone. A run without sets passes no count at all, which
    // is not the same as a set of 0 rows.
    const std::optional<qint64> rows =
        run->results().empty() ? std::nullopt : std::optional<qint64>(run->results().front().totalRows);
    return PaneLayout::resultsBadge(rows, hasErrors(run), run->isRunning());
}

// No layout holds the overlay, so it has to be placed again when the view changes size. A division
// put off for want of height is tried here too; splitForResults marks it pending again if it still
// can't be done.
void EditorTabView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_overlay && m_overlay->isVisible()) arrange();
    if (m_splitPending) splitForResults();
}

bool EditorTabView::hasResults() const {
    const QueryRunModel* run = m_tab ? m_tab->runModel() : nullptr;
    return run && !run->results().empty();
}

// Gives the heights of editor and results. With 700 to share, the editor may have at most 280: a
// script needing 500 gets 280 and leaves 420, one needing 60 gets 140 and leaves 560. With 200 to
// share the answer is 140 and 120, more than there is, and QSplitter treats such sizes as
// proportions. The same goes for 340 and 260, used before there are results.
QList<int> EditorTabView::splitSizes() const {
    const int total = m_split->height() - m_split->handleWidth();
    if (!hasResults() || total <= 0) return {340, 260};
    // The script's lines and one more to type into, inside the editor's frame.
    const int script = m_controller->heightForAllLines();
    // The limit never falls below 140, since std::clamp requires its lower bound not to exceed the
    // upper one.
    const int most = std::max(140, total * 2 / 5);
    const int top = std::clamp(script, 140, most);
    return {top, std::max(120, total - top)};
}

// Divides the splitter at most once for a results widget, when its first result sets arrive. It
// leaves the sizes alone if the user has dragged the handle or the results sit in the overlay.
// rebuildResults clears m_splitForResults, so a new pane gets its own division.
void EditorTabView::splitForResults() {
    m_splitPending = false;
    if (m_userSplit || m_splitForResults || !hasResults() || !m_results || !m_tab) return;
    if (m_results->parentWidget() != m_split) return;
    // Sizes worked out without a real height would be the 340 to 260 default, and the one division
    // would be spent on them. The flag makes resizeEvent try again.
    if (m_split->height() <= 0 || !m_split->isVisible()) {
        m_splitPending = true;
        return;
    }
    m_splitForResults = true;
    // The height kept for the results is the one the user gives them; this one is the tab's own
    // first arrangement (and keeping it would write the settings file in the middle of the run).
    m_autoSplitting = true;
    m_split->setSizes(splitSizes());
    m_autoSplitting = false;
}

// Watches the overlay for the pointer and the results widget for its height. It only listens: the
// events go on to their widgets through the base class.
bool EditorTabView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_overlay && m_hub && m_hub->panes()) {
        // Inside the open overlay a press is not a press outside it: the layout keeps it open.
        if (event->type() == QEvent::Enter) m_hub->panes()->resultsPointer(true);
        // Hiding counts as leaving, so an overlay closed under the pointer doesn't stay marked as
        // hovered.
        if (event->type() == QEvent::Leave || event->type() == QEvent::Hide)
            m_hub->panes()->resultsPointer(false);
    } else if (watched == m_results && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        reportDockedHeight();
    }
    return QWidget::eventFilter(watched, event);
}

void EditorTabView::reportDockedHeight() {
    if (m_autoSplitting || !m_hub || !m_hub->panes() || !m_results || !m_tab) return;
    // The same widget is resized while it sits in the overlay, and that height is not a docked
    // one, so the parent is checked as well as the mode.
    if (m_results->parentWidget() != m_split || !m_results->isVisible()) return;
    if (m_hub->panes()->resultsMode(m_tab->resultsHidden()) != PaneLayout::ResultsMode::docked) return;
    m_hub->panes()->dockedResultsHeight(m_results->height());
}

// Follows the tab's present run model. The old connections go first: otherwise a replaced model
// that is still alive would go on driving this view's bar.
void EditorTabView::watchRun() {
    for (const auto& c : m_runWatch)
        disconnect(c);
    m_runWatch.clear();
    QueryRunModel* run = m_tab ? m_tab->runModel() : nullptr;
    // Starts from the model's present state, so a run already under way still counts as ending
    // later, and an idle model doesn't look as if it had just finished.
    m_wasRunning = run && run->isRunning();
    if (run) {
        // The plain pointer in these slots is sound because the run is also the sender: once it is
        // destroyed its connections are gone with it.
        m_runWatch << connect(run, &QueryRunModel::isRunningChanged, this, [this, run] {
            const bool running = run->isRunning();
            // A run that ended makes the collapsed bar pulse.
            if (m_wasRunning && !running && m_hub && m_hub->panes()) m_hub->panes()->runFinished();
            m_wasRunning = running;
            updateBar();
        });
        // A streamed slice is taken in once it is applied, not at each set or message it brings.
        for (auto signal : {&QueryRunModel::resultsChanged, &QueryRunModel::messagesChanged,
                            &QueryRunModel::planDocumentsChanged})
            m_runWatch << connect(run, signal, this, [this, run] {
                if (run->isApplyingStream())
                    m_streamBehind = true;
                else
                    runOutputChanged();
            });
        m_runWatch << connect(run, &QueryRunModel::streamSliceApplied, this, [this] {
            // Reads and clears the flag in one step. A slice that brought three sets and five
            // messages gives one refresh, and a slice that changed no output gives none.
            if (std::exchange(m_streamBehind, false)) runOutputChanged();
        });
    }
    updateBar();
}

void EditorTabView::runOutputChanged() {
    updateBar();
    splitForResults();
}

void EditorTabView::updateBar() {
    // A hidden bar is brought up to date when it is shown (arrange): its titles name every result
    // set, and a run may bring thousands.
    if (!m_bar || !m_tab || m_bar->isHidden()) return;
    // The test above is isHidden, the bar's own flag, not isVisible: a bar that is switched on but
    // lies in a tab behind another is still kept current.
    const QueryRunModel* run = m_tab->runModel();
    m_bar->setTitles(barTitles(run));
    m_bar->setBadge(barBadge(run), hasErrors(run));
}

// Brings bar, overlay and results into line with the pane layout's mode. It works from the present
// state alone, so it can be called again at will, and the slots above do so for each change of
// mode, height or pinning. Without a pane layout the results count as docked.
void EditorTabView::arrange() {
    if (!m_tab || !m_hub) return;
    const bool sql = m_tab->language() == EditorLanguage::sql;
    PaneLayout* panes = m_hub->panes();
    const PaneLayout::ResultsMode mode =
        panes ? panes->resultsMode(m_tab->resultsHidden()) : PaneLayout::ResultsMode::docked;
    // Made on the first call, which comes after build has added the splitter, so the bar ends up
    // beneath it. The overlay is a child outside the layout, and its geometry is set by hand
    // further down.
    if (!m_bar) {
        m_bar = new ResultsBar(panes, m_hub->model().env().timeSource(), this);
        m_layout->addWidget(m_bar);
        m_overlay = new QWidget(this);
        // A plain child widget paints no background of its own, and the editor would show through
        // around the results.
        m_overlay->setAutoFillBackground(true);
        m_overlay->setBackgroundRole(QPalette::Window);
        auto* overlayLayout = new QVBoxLayout(m_overlay);
        overlayLayout->setContentsMargins(0, 1, 0, 0);
        m_overlay->hide();
        m_overlay->installEventFilter(this);
    }
    // Set before updateBar is called, because that skips a hidden bar. Other languages have no
    // results and so no bar.
    m_bar->setVisible(sql && mode != PaneLayout::ResultsMode::docked);
    QPointer<EditorTabModel> tab(m_tab);
    // Only in the hidden mode does the bar get an action that docks the results again, by clearing
    // the tab's own hidden flag. In the other modes an empty function takes away one set earlier.
    m_bar->setOnShowDocked(mode == PaneLayout::ResultsMode::hidden ? std::function<void()>([tab] {
        if (tab) tab->setResultsHidden(false);
    })
                                                                   : std::function<void()>());
    updateBar();
    if (!m_results) {
        m_overlay->hide();
        return;
    }
    if (mode == PaneLayout::ResultsMode::overlay) {
        if (m_results->parentWidget() != m_overlay) {
            m_results->setParent(m_overlay);
            m_overlay->layout()->addWidget(m_results);
        }
        // Changing a widget's parent hides it in Qt, so it has to be shown explicitly after the
        // move.
        m_results->show();
        const int height = int(panes ? panes->resultsHeight() : 260);
        const QRect editor = m_split->geometry();
        // Keeps the overlay at the foot of the splitter and inside it. For a splitter at 0 that is
        // 600 high, a results height of 260 puts the overlay's top at 339; a height of 900 is cut
        // to 600 with the top at 0.
        m_overlay->setGeometry(editor.left(), std::max(editor.top(), editor.bottom() - height),
                               editor.width(), std::min(height, editor.height()));
        m_overlay->show();
        m_overlay->raise();
        return;
    }
    m_overlay->hide();
    if (m_results->parentWidget() != m_split) {
        // addWidget appends, which puts the results back under the editor. The return upsets the
        // division, so it is set afresh unless the user has chosen one.
        m_split->addWidget(m_results);
        if (!m_userSplit) m_split->setSizes(splitSizes());
    }
    // In the hidden mode the results stay in the splitter but invisible, which leaves its whole
    // height to the editor.
    m_results->setVisible(mode == PaneLayout::ResultsMode::docked);
    splitForResults();
}

EditorTabModel* EditorTabView::tab() const {
    return m_tab;
}

EditorTabView::~EditorTabView() {
    // The editor belongs to its controller, which outlives this view.
    if (QWidget* view = m_controller->view(); view && isAncestorOf(view)) {
        view->hide();
        view->setParent(nullptr);
    }
}

void EditorTabView::build() {
    m_conflict = new ConflictBanner(*m_hub, *m_tab, this);
    m_conflict->setVisible(m_tab->diskChanged());
    m_layout->addWidget(m_conflict);
    m_dialectBanner = new DialectBanner(*m_hub, *m_tab, this);
    m_layout->addWidget(m_dialectBanner);
    m_colouringNote = new QLabel(this);
    m_colouringNote->setContentsMargins(10, 4, 10, 4);
    // One line of fixed height: a wrapping label's height follows its width, and shown over an
    // editor holding a very large text it held the window in layouts for seconds.
    m_colouringNote->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_colouringNote->setForegroundRole(QPalette::PlaceholderText);
    const auto showColouring = [this] {
        m_colouringNote->setText(m_controller->colouringOffNote());
        m_colouringNote->setToolTip(m_colouringNote->text() +
                                    u" Colouring it would take as much memory again as the text."_s);
        m_colouringNote->setVisible(m_controller->colouringOff());
    };
    showColouring();
    // The note is the context object, so the connection ends with it. The direct call before this
    // covers a controller whose colouring was already off when the view was made.
    connect(m_controller.get(), &SQLEditorController::colouringOffChanged, m_colouringNote, showColouring);
    m_layout->addWidget(m_colouringNote);

    m_split = new QSplitter(Qt::Vertical, this);
    m_split->setChildrenCollapsible(false);
    // QSplitter emits this when a handle is moved, not from setSizes, so the view's own divisions
    // don't pass for the user's.
    connect(m_split, &QSplitter::splitterMoved, this, [this] { m_userSplit = true; });
    QWidget* editor = m_controller->view();
    editor->setMinimumHeight(140);
    m_split->addWidget(editor);
    // The editor may come from a former view whose destructor hid it, and a widget hidden
    // explicitly stays so until it is shown.
    editor->show();
    m_layout->addWidget(m_split, 1);
    rebuildResults();
}

// Replaces the results widget to suit the tab's language and run model: nothing for other
// languages, a note without a connection, else a full pane. The old one is hidden at once but
// deleted from the event loop, as the call may have come from inside it.
void EditorTabView::rebuildResults() {
    if (m_results) {
        m_results->hide();
        m_results->deleteLater();
        m_results = nullptr;
    }
    if (!m_tab || m_tab->language() != EditorLanguage::sql) return;
    QueryRunModel* run = m_tab->runModel();
    if (!run) {
        m_results = centredNote(u"Choose a connection in the toolbar to run queries."_s, m_split);
    } else {
        ResultsPaneInputs inputs;
        inputs.run = run;
        QPointer<SQLEditorController> editor(m_controller.get());
        inputs.onJumpToLine = [editor](int line) {
            if (editor) editor->jump(line);
        };
        QPointer<EditorTabModel> tab(m_tab);
        QPointer<PaneLayout> panes(m_hub->panes());
        // With pinned results, or without a pane layout, hiding is remembered on the tab itself.
        // Otherwise the results can only be showing in the overlay, and closing that is enough;
        // the tab's flag stays as it was.
        inputs.onHide = [tab, panes] {
            if (!tab) return;
            if (!panes || panes->resultsPinned())
                tab->setResultsHidden(true);
            else if (panes->resultsOverlayOpen())
                panes->toggleResults(false);
        };
        inputs.editing = ResultsPaneEditing{&m_hub->tabConnections(), m_tab};
        inputs.onDeclare = [editor](const QString& name, std::optional<int> line) {
            if (!editor) return;
            const std::optional<qsizetype> near = line ? std::optional<qsizetype>(*line) : std::nullopt;
            // A refused declaration leaves the script as it is, and the beep is the only sign of
            // it.
            if (!editor->declareVariable(name, near)) Modal::beep();
        };
        QPointer<EditorHub> hub(m_hub);
        inputs.onSavePlan = [hub](const PlanDocument& document) {
            if (hub) PlanTxActions::save(*hub, document);
        };
        if (m_hub->indexAdvice()) inputs.indexAdvice = &m_hub->indexAdvice()->provider(*m_tab);
        QPointer<EditorTabModel> source(m_tab);
        inputs.onOpenScript = [hub, source](const QString& script) {
            if (hub && source) hub->tabOpener().openScript(script, std::nullopt, *source, std::nullopt);
        };
        // The review goes out with this tab's connection, as the plan tab's does with its own.
        inputs.assistantReady = [hub] { return hub && PlanTabHost::assistantReady(*hub); };
        inputs.onAskAI = [hub, source](const std::vector<PlanDocument>& plans) {
            if (hub && hub->assistant() && source)
                hub->assistant()->reviewPlan(plans, source.data(), nullptr);
        };
        auto* pane = new ResultsPane(std::move(inputs), m_split);
        // The export-complete dialog's switch lives with the window's other settings.
        pane->exportContext.defaults = &m_hub->defaults();
        pane->exportContext.desktop = &m_hub->desktop();
        m_results = pane;
    }
    m_results->installEventFilter(this);
    m_results->setMinimumHeight(120);
    m_split->addWidget(m_results);
    // The new widget has not had its division yet, so its first result sets may size the splitter
    // again, unless the user has dragged it.
    m_splitForResults = false;
    if (!m_userSplit) m_split->setSizes(splitSizes());
    // The widget starts out in the splitter whatever the mode; this moves it to the overlay or
    // hides it when the mode asks for that.
    arrange();
}

void EditorTabView::languageChanged() {
    if (!m_tab || !m_hub) return;
    // The controller takes the new language before the dialect and validation hubs are told, and
    // the results are rebuilt last.
    m_controller->setLanguage(m_tab->language());
    m_hub->dialect().textChanged(*m_tab, m_controller->text());
    m_hub->validation().connectionChanged(*m_tab);
    rebuildResults();
    // rebuildResults returns before arranging when the new language isn't SQL, and without this
    // call the bar and an open overlay would stay on screen.
    arrange();
}

} // namespace orvek
