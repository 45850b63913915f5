/*
 * Holds the plan documents, the selection, the mode, the zoom and the cached index advice that the
 * diagram, tree, table and details share through a reference to this pane. Input from any of them
 * comes back through setters such as setSelected, setMode and applyZoom, which store the new state
 * first, then tell the views, and emit a signal last. The diagram is rebuilt with the documents,
 * while the tree and table wait until they are shown. Advice is worked out when first asked for
 * and cached per document, and late results reach the views through refreshAdvice.
 */
#include "OrvekUI/Plans/PlanView.h"

#include "AppLogic/Async/OffMainThread.h"

#include "OrvekUI/Plans/PlanDiagramArea.h"
#include "OrvekUI/Plans/PlanDiagramText.h"
#include "OrvekUI/Plans/PlanDiffView.h"
#include "OrvekUI/Plans/PlanLegend.h"
#include "OrvekUI/Plans/PlanNodeDetails.h"
#include "OrvekUI/Plans/PlanOperatorTable.h"
#include "OrvekUI/Plans/PlanScroller.h"
#include "OrvekUI/Plans/PlanTreeView.h"
#include "OrvekUI/Style/Divider.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "SQLKit/Plans/IndexNamingConfig.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// Falls back to plain text when no symbol is given or it isn't bundled, so a missing icon still
// leaves a labelled button.
QToolButton* toolButton(QWidget* parent, const QString& text, const QString& tip,
                        const QString& symbol = {}) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setText(text);
    b->setToolTip(tip);
    if (!symbol.isEmpty() && ExplorerIcons::hasBundled(symbol)) {
        b->setIcon(ExplorerIcons::icon(symbol, parent->palette().color(QPalette::ButtonText)));
        b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    } else {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    return b;
}

} // namespace

// Fills Inputs by position, so a field added to or moved within Inputs must be matched here.
PlanView::PlanView(std::vector<PlanDocument> documents, std::function<void(const PlanDocument&)> onSave,
                   Mode initialMode, QWidget* parent)
    : PlanView(Inputs{std::move(documents), std::move(onSave), {}, {}, initialMode, {}, {}, {}}, parent) {}

// The order matters at the end: the toolbar must exist before setMode updates its buttons, and the
// views must exist before rebuild fills them. The closing setMode passes the mode already held, so
// it selects the page and checks the button without emitting modeChanged.
PlanView::PlanView(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_mode(m_in.initialMode)
    , m_scroller(new PlanScroller(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(u"planToolbar"_s);
    layout->addWidget(bar);
    layout->addWidget(Divider::sunken(this));

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    m_stack = new QStackedWidget(m_splitter);
    m_stack->setMinimumWidth(420);
    m_diagram = new PlanDiagramArea(*this, m_stack);
    m_tree = new PlanTreeView(*this, m_stack);
    m_table = new PlanOperatorTable(*this, m_stack);
    // Pages are added in the order of Mode's values, because setMode uses int(mode) as the stack
    // index.
    m_stack->addWidget(m_diagram);
    m_stack->addWidget(m_tree);
    m_stack->addWidget(m_table);
    m_details = new PlanNodeDetails(*this, m_splitter);
    m_details->setMinimumWidth(220);
    m_details->setMaximumWidth(420);
    m_splitter->addWidget(m_stack);
    m_splitter->addWidget(m_details);
    // Width gained when the pane grows goes to the plan; the details stay between their minimum
    // and maximum.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setSizes({4000, 280});
    layout->addWidget(m_splitter, 1);

    buildToolbar();
    if (m_in.indexAdvice)
        connect(m_in.indexAdvice, &IndexAdviceProvider::changed, this, [this] {
            // Cleared before the refresh, as adviceOf would otherwise keep answering from the
            // cache.
            m_advice.clear();
            refreshAdvice();
        });
    rebuild();
    setMode(m_mode);
}

// Deletes the legend while this pane's members still exist, ahead of the base class deleting child
// widgets.
PlanView::~PlanView() {
    if (m_legend) delete m_legend;
}

QString PlanView::label(Mode mode) {
    switch (mode) {
    case Mode::diagram:
        return u"Diagram"_s;
    case Mode::tree:
        return u"Tree"_s;
    case Mode::operators:
        return u"Top Operators"_s;
    }
    return {};
}

// The inverse of label(): it compares against each mode's label, so the two can't drift apart.
// Text that matches none gives nullopt.
std::optional<PlanView::Mode> PlanView::mode(const QString& label) {
    for (Mode m : {Mode::diagram, Mode::tree, Mode::operators})
        if (PlanView::label(m) == label) return m;
    return std::nullopt;
}

// Computes the next zoom without touching the pane. Fit takes the widest width and the tallest
// height, which may come from different statements, so that one zoom suits all of them.
double PlanView::zoomed(double zoom, const ZoomCommand& command, const std::vector<QSizeF>& sizes,
                        QSizeF viewport) {
    double next = zoom;
    switch (command.kind) {
    case ZoomCommand::Kind::scale:
        next = zoom * command.factor;
        break;
    case ZoomCommand::Kind::zoomIn:
        next = zoom * zoomStep;
        break;
    case ZoomCommand::Kind::zoomOut:
        next = zoom / zoomStep;
        break;
    case ZoomCommand::Kind::fit: {
        double width = 0, height = 0;
        for (const QSizeF& s : sizes)
            width = std::max(width, s.width()), height = std::max(height, s.height());
        // With nothing to measure the zoom stays as it is; this also keeps the divisions below
        // away from zero.
        if (sizes.empty() || !(width > 0) || !(height > 0) || !(viewport.width() > 0)) return zoom;
        // For sizes 1000x400 and 600x800 in a viewport of 824x520, this is min(800 / 1000, 400 /
        // 800) = 0.5, before the clamp.
        next = std::min((viewport.width() - 24) / width, (viewport.height() - 120) / height);
        break;
    }
    }
    // Raise first, then lower: a NaN fails both comparisons' "within" and must end finite.
    if (!(next >= minZoom)) next = minZoom;
    if (next > maxZoom) next = maxZoom;
    return next;
}

// Fits each statement with the room taken above it, and the tightest one decides. Commands other
// than fit, or a room list that doesn't pair up with the sizes, go to the simpler overload.
double PlanView::zoomed(double zoom, const ZoomCommand& command, const std::vector<QSizeF>& sizes,
                        QSizeF viewport, const FitRoom& room) {
    if (command.kind != ZoomCommand::Kind::fit || room.above.size() != sizes.size())
        return zoomed(zoom, command, sizes, viewport);
    if (sizes.empty() || !(viewport.width() > 0)) return zoom;
    double next = maxZoom;
    bool any = false;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const QSizeF s = sizes[i];
        // A statement without an extent sets no limit; if all are like that, the zoom is returned
        // unchanged.
        if (!(s.width() > 0) || !(s.height() > 0)) continue;
        any = true;
        // At least a third of the viewport counts as free, so a tall block above can't squeeze the
        // diagram to nothing. In a viewport 600 high, 76 above leaves 500, while 476 above would
        // leave 100 and is raised to 200.
        const double height = std::max(viewport.height() - 24 - room.above[i], viewport.height() / 3);
        next = std::min({next, (viewport.width() - room.side) / s.width(), height / s.height()});
    }
    if (!any) return zoom;
    if (!(next >= minZoom)) next = minZoom;
    if (next > maxZoom) next = maxZoom;
    return next;
}

QString PlanView::percentText(double zoom) {
    return QString::number(qint64(std::round(zoom * 100))) + u"%"_s;
}

// Points into the held vector, so the result is valid only until setDocuments replaces it. An
// unknown id gives null.
const PlanDocument* PlanView::document(qint64 id) const {
    for (const PlanDocument& d : m_in.documents)
        if (d.id == id) return &d;
    return nullptr;
}

void PlanView::buildToolbar() {
    // Found by the object name the constructor gave it, so the two names must stay the same.
    auto* bar = findChild<QWidget*>(u"planToolbar"_s);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(8);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    const QString modeTip =
        u"Show the plan as a diagram (as SSMS draws it), an indented tree, or every operator in a sortable table"_s;
    for (Mode m : {Mode::diagram, Mode::tree, Mode::operators}) {
        auto* b = toolButton(bar, label(m), modeTip);
        b->setCheckable(true);
        // The modes are the plan's tabs: a click on one takes the focus, as a click on a tab does.
        b->setFocusPolicy(Qt::StrongFocus);
        group->addButton(b);
        row->addWidget(b);
        m_modeButtons[size_t(m)] = b;
        connect(b, &QToolButton::clicked, this, [this, m] { setMode(m); });
    }
    m_zoomOut = toolButton(bar, u"−"_s, u"Zoom out (Ctrl+−, with the diagram focused)"_s);
    m_zoomLabel = new QLabel(percentText(m_zoom), bar);
    m_zoomLabel->setFixedWidth(40);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    QFont small = m_zoomLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_zoomLabel->setFont(small);
    m_zoomIn = toolButton(bar, u"+"_s, u"Zoom in (Ctrl+=, with the diagram focused)"_s);
    m_fit = toolButton(bar, u"Fit"_s, u"Zoom to fit (Ctrl+Alt+0, with the diagram focused)"_s);
    m_legendButton = toolButton(bar, u"?"_s, u"What the icons, badges, numbers and arrows mean"_s);
    for (QWidget* w : {static_cast<QWidget*>(m_zoomOut), static_cast<QWidget*>(m_zoomLabel),
                       static_cast<QWidget*>(m_zoomIn), static_cast<QWidget*>(m_fit),
                       static_cast<QWidget*>(m_legendButton)})
        row->addWidget(w);
    row->addStretch(1);
    m_compare = toolButton(
        bar, u"Compare with Previous Run"_s,
        u"What changed since the last plan: cost, time, rows, and operators that appeared, went or changed"_s,
        u"arrow.left.arrow.right"_s);
    m_askAI = toolButton(
        bar, u"Ask AI to Review"_s,
        u"Send this plan to the AI and get fixes: its statements as written (including any values typed in them, as Explain and Optimize send), costly operators, row estimates, warnings and missing indexes. Result rows are never sent."_s);
    m_open = toolButton(bar, u"Open Plan…"_s, QString());
    row->addWidget(m_compare);
    row->addWidget(m_askAI);
    row->addWidget(m_open);
    // Actions without their input are hidden: comparing needs a previous run, and the other two
    // need their callbacks.
    m_compare->setVisible(!m_in.previous.empty());
    m_askAI->setVisible(bool(m_in.onAskAI));
    m_open->setVisible(bool(m_in.onOpen));

    connect(m_zoomOut, &QToolButton::clicked, this, [this] { applyZoom({ZoomCommand::Kind::zoomOut}); });
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { applyZoom({ZoomCommand::Kind::zoomIn}); });
    connect(m_fit, &QToolButton::clicked, this, [this] { applyZoom({ZoomCommand::Kind::fit}); });
    connect(m_legendButton, &QToolButton::clicked, this, &PlanView::toggleLegend);
    connect(m_compare, &QToolButton::clicked, this, &PlanView::showComparison);
    connect(m_askAI, &QToolButton::clicked, this, [this] {
        if (m_in.onAskAI) m_in.onAskAI(m_in.documents);
    });
    connect(m_open, &QToolButton::clicked, this, [this] {
        if (m_in.onOpen) m_in.onOpen();
    });
}

void PlanView::updateToolbar() {
    const bool diagram = m_mode == Mode::diagram;
    for (QWidget* w : {static_cast<QWidget*>(m_zoomOut), static_cast<QWidget*>(m_zoomLabel),
                       static_cast<QWidget*>(m_zoomIn), static_cast<QWidget*>(m_fit)})
        w->setVisible(diagram);
    m_zoomLabel->setText(percentText(m_zoom));
    // setChecked doesn't emit clicked, so syncing the buttons here can't lead back into setMode.
    for (Mode m : {Mode::diagram, Mode::tree, Mode::operators})
        m_modeButtons[size_t(m)]->setChecked(m == m_mode);
}

void PlanView::rebuild() {
    // The tree and the table are built when first shown: a large plan's first paint is the diagram's.
    m_diagram->rebuild();
    // Both flags are dropped, then only the shown mode is built again; the other is rebuilt when
    // setMode next shows it.
    m_treeBuilt = m_tableBuilt = false;
    buildShownMode();
    m_details->refresh();
}

// Does nothing for the diagram, which rebuild() always fills. m_mode has to be set before the
// call.
void PlanView::buildShownMode() {
    if (m_mode == Mode::tree && !m_treeBuilt) {
        m_treeBuilt = true;
        m_tree->rebuild();
    }
    if (m_mode == Mode::operators && !m_tableBuilt) {
        m_tableBuilt = true;
        m_table->rebuild();
    }
}

void PlanView::setDocuments(std::vector<PlanDocument> documents) {
    m_in.documents = std::move(documents);
    // Makes advice still being computed for the former documents count as outdated, even where a
    // new document has the same id. The cache is emptied for the same reason, before rebuild lets
    // the views ask again.
    ++m_documentsGeneration;
    m_advice.clear();
    rebuild();
}

void PlanView::setMode(Mode mode) {
    const bool changed = mode != m_mode;
    // Leaving the tree unfolds every row: its folds live only while it is shown.
    if (changed && m_mode == Mode::tree) m_tree->unfoldAll();
    m_mode = mode;
    // Fills the page before the stack switches to it.
    buildShownMode();
    m_stack->setCurrentIndex(int(mode));
    updateToolbar();
    if (mode == Mode::operators) m_table->showSelection();
    if (changed) revealSelection();
    if (changed) Q_EMIT modeChanged(mode);
}

void PlanView::setSelected(std::optional<Selection> selection) {
    // Choosing the same operator again ends here, with no scrolling and no signal.
    if (selection == m_selected) return;
    // Kept because the diagram is told both states: it gets the former selection as an argument
    // and can read the new one from the pane.
    const std::optional<Selection> before = m_selected;
    m_selected = selection;
    m_diagram->selectionChanged(before);
    m_tree->selectionChanged();
    m_table->showSelection();
    revealSelection();
    m_details->refresh();
    Q_EMIT selectionChanged();
}

// The table isn't handled here, since setSelected and setMode call its showSelection themselves.
void PlanView::revealSelection() {
    // However the operator was chosen (a card, a step link, a table or tree row), the shown mode
    // brings it into view; a mode shown later does so when it is shown.
    if (!m_selected) return;
    if (m_mode == Mode::diagram) m_diagram->revealSelection();
    if (m_mode == Mode::tree) m_tree->revealSelection();
}

// Fit gathers the extents from the diagram first; the other commands need only the current zoom
// and leave the sizes empty.
void PlanView::applyZoom(const ZoomCommand& command) {
    std::vector<QSizeF> sizes;
    FitRoom room;
    if (command.kind == ZoomCommand::Kind::fit) {
        room.side = m_diagram->sideRoom();
        m_diagram->fitExtents(sizes, room.above);
        // Statements still being shaped on the pool count when their shapes come: Fit is applied
        // again then.
        m_diagram->fitWhenShaped(m_diagram->shapingAny());
    } else {
        // A zoom step made while shapes are still coming cancels the waiting fit, which would
        // otherwise override the user's choice.
        m_diagram->fitWhenShaped(false);
    }
    const double next = zoomed(m_zoom, command, sizes, m_viewport, room);
    // Checked after the waiting fit is set or cancelled, so that takes effect even if the zoom
    // stays the same.
    if (next == m_zoom) return;
    m_zoom = next;
    m_zoomLabel->setText(percentText(m_zoom));
    m_diagram->setZoom(m_zoom);
    // The canvases take their new size first; the scroller measures a turn later.
    if (m_mode == Mode::diagram)
        QTimer::singleShot(0, m_scroller, [s = QPointer<PlanScroller>(m_scroller)] {
            if (s) s->refresh();
        });
    Q_EMIT zoomChanged(m_zoom);
}

// Remembers the size that the next fit will use; it doesn't refit by itself. The diagram is told
// only when the height crosses 420: going from 400 to 430 does so, going from 430 to 500 doesn't.
void PlanView::setViewport(QSizeF size) {
    if (size == m_viewport) return;
    const bool roomyBefore = m_viewport.height() >= 420;
    m_viewport = size;
    if ((size.height() >= 420) != roomyBefore) m_diagram->roomyChanged();
}

void PlanView::setOperatorSort(std::vector<SortKey> sort) {
    if (sort == m_operatorSort) return;
    m_operatorSort = std::move(sort);
    // A table not built yet needs nothing now, as it is built when first shown. One that was built
    // is rebuilt even while hidden.
    if (m_tableBuilt) m_table->rebuild();
}

// Returns whether the link names a selection, not whether the selection changed: a link to the
// operator already selected still counts as followed.
bool PlanView::followLink(const QString& link) {
    const auto selection = PlanDiagramText::selection(link);
    if (!selection) return false;
    setSelected(*selection);
    return true;
}

void PlanView::openLink(const QString& link) {
    if (!followLink(link)) QDesktopServices::openUrl(QUrl(link));
}

std::optional<PlanIndexAdvice> PlanView::indexAdvice(qint64 id) const {
    if (const PlanIndexAdvice* advice = adviceOf(id)) return *advice;
    return std::nullopt;
}

// Returns a pointer into the cache, null for an unknown document. Don't hold it across event loop
// turns: new documents or a provider change clear the cache, and a late result overwrites its
// entry.
const PlanIndexAdvice* PlanView::adviceOf(qint64 id) const {
    const PlanDocument* d = document(id);
    if (!d) return nullptr;
    // Every section, summary, badge layer and the details ask: once per document and change.
    if (const auto it = m_advice.find(id); it != m_advice.end()) return &it->second;
    PlanIndexAdvice advice;
    if (m_in.indexAdvice) {
        advice = m_in.indexAdvice->advice(*d);
    } else if (d->textSize() > PlanIndexAdvice::longPlanText) {
        // Long text is worked out off the main thread. The working placeholder is cached below
        // like a result, so further asks find it and don't start another run.
        adviseLater(*d);
        advice.check = PlanIndexAdvice::Check::working();
    } else {
        advice = PlanIndexAdvice::compute(*d, std::nullopt, PlanIndexAdvice::Check::notChecked(),
                                          IndexNamingConfig());
    }
    return &m_advice.insert_or_assign(id, std::move(advice)).first->second;
}

void PlanView::adviseLater(const PlanDocument& document) const {
    // A const ask starts it, as any ask of the advice may; the pane it reports to is this one.
    QPointer<PlanView> self(const_cast<PlanView*>(this));
    // A coroutine lambda without captures, on purpose: its parameters are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    [](QPointer<PlanView> self, PlanDocument plan, quint64 generation) -> QCoro::Task<> {
        auto working = offMainThread([plan] {
            return PlanIndexAdvice::compute(plan, std::nullopt, PlanIndexAdvice::Check::notChecked(),
                                            IndexNamingConfig());
        });
        PlanIndexAdvice advice = co_await working;
        // The pane may be gone or hold other documents by now. A run started at generation 3 is
        // dropped if setDocuments has since moved it to 4.
        if (!self || self->m_documentsGeneration != generation) co_return;
        self->m_advice.insert_or_assign(plan.id, std::move(advice));
        self->refreshAdvice();
    }(self, document, m_documentsGeneration);
}

// Callers update or clear the cache first, because views asking for advice during these calls get
// whatever it holds then.
void PlanView::refreshAdvice() {
    m_diagram->refreshAdvice();
    m_tree->refreshAdvice();
    m_details->refresh();
    Q_EMIT adviceChanged();
}

// Does nothing without a provider. Loads are remembered by plan text rather than id, so two
// documents with the same text start one load, and setDocuments doesn't cause a repeat.
void PlanView::loadAdvice(qint64 id) {
    const PlanDocument* d = document(id);
    if (!d || !m_in.indexAdvice || m_loadsStarted.contains(d->xmlUtf8)) return;
    // Recorded before the load begins: the coroutine runs at once up to its first suspension, and
    // a call coming back here meanwhile must find the text listed.
    m_loadsStarted.append(d->xmlUtf8);
    // The provider reads once per plan text and reports through `changed`.
    [](QPointer<IndexAdviceProvider> provider, PlanDocument plan) -> QCoro::Task<> {
        if (!provider) co_return;
        QCoro::Task<> load = provider->load(std::move(plan));
        co_await load;
    }(m_in.indexAdvice, *d);
}

PlanLegend* PlanView::legend() const {
    return m_legend;
}

PlanDiffView* PlanView::comparison() const {
    return m_diff;
}

// The legend is made on first use, and a closed one that still exists is shown again.
void PlanView::toggleLegend() {
    if (m_legend && m_legend->isVisible()) {
        m_legend->close();
        return;
    }
    if (!m_legend) m_legend = new PlanLegend(this);
    m_legend->popUp(m_legendButton);
}

PlanDiffView* PlanView::showComparison() {
    if (m_in.previous.empty()) return nullptr;
    // Only one comparison exists at a time; deleteLater lets the former one finish any event it is
    // handling.
    if (m_diff) m_diff->deleteLater();
    m_diff = new PlanDiffView(m_in.previous, m_in.documents, this);
    m_diff->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns without waiting for the dialog to close, so the caller gets it while it is
    // showing. It deletes itself once closed.
    m_diff->open();
    return m_diff;
}

} // namespace orvek
