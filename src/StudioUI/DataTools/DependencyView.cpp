/*
 * Shows the result of a dependency walk in a dialog, as a tree or as a graph, and lets the user
 * act on one of its objects. The first show starts the walk, and a new depth stops it and starts
 * another. The model's signals then drive the refresh methods, which set header, page and footer
 * from the current state. Clicks in the tree and in the canvas both end in select(), which keeps
 * the chosen node and updates the footer. Nodes are passed around as indexes into the model's
 * graph and checked by validNode() before use. Opening or revealing an object closes the dialog
 * before the callback in the context runs.
 */
#include "StudioUI/DataTools/DependencyView.h"

#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "OrvekUI/Style/Divider.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "Persistence/UserDefaults.h"
#include "StudioUI/DataTools/DependencyGraphCanvas.h"
#include "StudioUI/DataTools/DependencyRow.h"
#include "StudioUI/DataTools/DependencyStyle.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QFont captionFont(const QFont& base) {
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * 0.85 : 8);
    return f;
}

// A range of 0 to 0 makes Qt show a moving bar without a percentage.
QProgressBar* busyIndicator(QWidget* parent, QSize size) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(size);
    return bar;
}

} // namespace

DependencyView::DependencyView(DependencyModel* model, QUuid serverID, DependencyViewContext context,
                               QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_serverID(serverID)
    , m_context(std::move(context)) {
    // The dialog becomes the model's parent, so the model is deleted with it and the caller must
    // not delete it or use it afterwards.
    model->setParent(this);
    setWindowTitle(model->title());
    setMinimumSize(720, 460);
    resize(860, 560);
    // Without a settings store, or with no value stored yet, the sheet starts as a tree. The text
    // isn't checked here, because later tests treat everything but "graph" as the tree.
    m_mode = m_context.defaults ? m_context.defaults->text(QString::fromUtf16(modeKey)).value_or(u"tree"_s)
                                : u"tree"_s;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QWidget(this);
    buildHeader(header);
    layout->addWidget(header);
    layout->addWidget(Divider::sunken(this));

    // The pages are added in the order progress 0, message 1, graph 2, tree 3. refreshContent()
    // switches by these numbers, so a page inserted or moved here needs the same change there.
    m_stack = new QStackedWidget(this);
    auto* progressPage = new QWidget(m_stack);
    auto* progressLayout = new QVBoxLayout(progressPage);
    progressLayout->addStretch();
    progressLayout->addWidget(busyIndicator(progressPage, {160, 10}), 0, Qt::AlignCenter);
    progressLayout->addStretch();
    m_stack->addWidget(progressPage);

    auto* messagePage = new QWidget(m_stack);
    auto* messageLayout = new QVBoxLayout(messagePage);
    messageLayout->setSpacing(8);
    messageLayout->addStretch();
    m_messageIcon = new QLabel(messagePage);
    m_messageIcon->setAlignment(Qt::AlignCenter);
    m_message = new QLabel(messagePage);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    messageLayout->addWidget(m_messageIcon);
    messageLayout->addWidget(m_message);
    messageLayout->addStretch();
    m_stack->addWidget(messagePage);

    m_graphArea = new QScrollArea(m_stack);
    m_graphArea->setFrameShape(QFrame::NoFrame);
    m_graphArea->setBackgroundRole(QPalette::Base);
    m_canvas = new DependencyGraphCanvas;
    connect(m_canvas, &DependencyGraphCanvas::selectionRequested, this,
            [this](std::optional<int> node) { select(node); });
    connect(m_canvas, &DependencyGraphCanvas::openRequested, this, [this](int node) { openNode(node); });
    // The canvas was created without a parent; the scroll area takes ownership of it here.
    m_graphArea->setWidget(m_canvas);
    m_stack->addWidget(m_graphArea);

    m_tree = new QTreeWidget(m_stack);
    m_tree->setHeaderHidden(true);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setItemDelegate(new DependencyRow(m_tree));
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setAccessibleName(u"Dependencies"_s);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> chosen = m_tree->selectedItems();
        const QVariant id =
            chosen.isEmpty() ? QVariant() : chosen.front()->data(0, DependencyRow::itemIDRole);
        // An empty selection has no id. Returning here keeps the last chosen node, so the footer
        // doesn't go blank just because the tree has nothing selected.
        if (!id.isValid()) return;
        // The item id is kept beside the node because one object can appear in several rows;
        // rebuildTree() uses it to select the same row again.
        m_selectedItem = id.toString();
        select(m_itemNodes.contains(*m_selectedItem) ? std::optional<int>(m_itemNodes.value(*m_selectedItem))
                                                     : std::nullopt);
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // Group headers carry no node, so a double click on one opens nothing.
        if (const QVariant node = item->data(0, DependencyRow::nodeRole); node.isValid())
            openNode(node.toInt());
    });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = m_tree->itemAt(at);
        if (!item || !item->data(0, DependencyRow::itemIDRole).isValid()) return;
        QMenu* menu = rowMenu(item->data(0, DependencyRow::itemIDRole).toString(), this);
        // popup() returns at once and the menu is a child of the dialog, so without this attribute
        // each right click would leave another menu behind until the dialog is deleted.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_tree->viewport()->mapToGlobal(at));
    });
    m_stack->addWidget(m_tree);
    layout->addWidget(m_stack, 1);

    layout->addWidget(Divider::sunken(this));
    auto* footer = new QWidget(this);
    buildFooter(footer);
    layout->addWidget(footer);

    // The depth box only calls setDepth(); the new walk starts from the model's signal. A depth
    // changed by other means therefore restarts the walk too, and refreshHeader() brings the box
    // in line.
    connect(model, &DependencyModel::depthChanged, this, [this] {
        refreshHeader();
        startLoad();
    });
    // The rows are rebuilt even while the graph page is in use, so a later switch to the tree only
    // has to change the page.
    connect(model, &DependencyModel::graphChanged, this, [this] {
        rebuildTree();
        refreshContent();
        refreshFooter();
    });
    connect(model, &DependencyModel::isLoadingChanged, this, [this] { refreshHeader(); });
    connect(model, &DependencyModel::errorChanged, this, [this] { refreshContent(); });
    // Brings all three parts to a consistent state before the first signal, as the model may have
    // a graph already.
    refreshHeader();
    refreshContent();
    refreshFooter();
}

// Asks a walk that is still running to stop, since nobody is left to show its result.
DependencyView::~DependencyView() {
    m_stop.request_stop();
}

// open() doesn't block, and the view deletes itself once closed, so the returned pointer is valid
// only until then.
DependencyView* DependencyView::present(DependencyModel* model, QUuid serverID, DependencyViewContext context,
                                        QWidget* window) {
    auto* view = new DependencyView(model, serverID, std::move(context), window);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->open();
    return view;
}

void DependencyView::buildHeader(QWidget* header) {
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);
    m_directionIcon = new QLabel(header);
    m_directionIcon->setFixedSize(18, 18);
    row->addWidget(m_directionIcon);
    m_title = new QLabel(m_model->title(), header);
    QFont headline = m_title->font();
    headline.setBold(true);
    m_title->setFont(headline);
    row->addWidget(m_title);
    m_headerBusy = busyIndicator(header, {48, 8});
    row->addWidget(m_headerBusy);
    row->addStretch(1);

    m_depth = new QSpinBox(header);
    m_depth->setRange(1, DependencyModel::maxDepth);
    m_depth->setPrefix(u"Depth: "_s);
    // The value is set before valueChanged is connected, so building the header doesn't call
    // setDepth().
    m_depth->setValue(m_model->depth());
    m_depth->setToolTip(u"How many levels to follow (1–%1)"_s.arg(DependencyModel::maxDepth));
    m_depth->setAccessibleName(u"Depth"_s);
    connect(m_depth, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_model) m_model->setDepth(value);
    });
    row->addWidget(m_depth);

    // The two modes as one segmented control.
    auto* modes = new QWidget(header);
    modes->setFixedWidth(140);
    auto* modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(0);
    // A button group is exclusive by default, so checking one mode unchecks the other.
    auto* group = new QButtonGroup(modes);
    for (const auto& [text, value] : {std::pair{u"Tree"_s, u"tree"_s}, std::pair{u"Graph"_s, u"graph"_s}}) {
        auto* button = new QToolButton(modes);
        button->setText(text);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(button);
        modeRow->addWidget(button);
        // clicked comes from the user and not from setChecked(), so refreshHeader() can set the
        // buttons without calling setMode() again.
        connect(button, &QToolButton::clicked, this, [this, value] { setMode(value); });
        (value == u"tree" ? m_treeButton : m_graphButton) = button;
    }
    row->addWidget(modes);

    auto* done = new QPushButton(u"Done"_s, header);
    // Push buttons in a dialog are auto-default unless told otherwise; Enter in the depth box
    // could then press Done and close the sheet. The footer buttons turn it off as well.
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, this, &QDialog::reject); // Escape rejects too
    row->addWidget(done);
}

void DependencyView::buildFooter(QWidget* footer) {
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    auto* note = new QLabel(u"SQL Server doesn't record references made through dynamic SQL."_s, footer);
    note->setFont(captionFont(note->font()));
    note->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(note);
    row->addStretch(1);
    m_name = new QLabel(footer);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(captionFont(font()).pointSizeF());
    m_name->setFont(mono);
    // refreshFooter() shortens the name to this same maximum width.
    m_name->setMaximumWidth(280);
    row->addWidget(m_name);
    m_script = new QPushButton(u"Script as CREATE"_s, footer);
    m_script->setAutoDefault(false);
    connect(m_script, &QPushButton::clicked, this, [this] {
        if (m_selected) openNode(*m_selected);
    });
    row->addWidget(m_script);
    m_reveal = new QPushButton(u"Reveal in Explorer"_s, footer);
    m_reveal->setAutoDefault(false);
    connect(m_reveal, &QPushButton::clicked, this, [this] {
        if (m_selected) revealNode(*m_selected);
    });
    row->addWidget(m_reveal);
}

// The choice is stored at once, so the next sheet using the same defaults opens in this mode.
void DependencyView::setMode(const QString& mode) {
    m_mode = mode;
    if (m_context.defaults) m_context.defaults->setText(QString::fromUtf16(modeKey), mode);
    refreshHeader();
    refreshContent();
}

// The label keeps its old text while another page is shown, so the text counts only when the
// message page is current.
QString DependencyView::messageText() const {
    return m_content == Content::message ? m_message->text() : QString();
}

// Reads the tool tip because it holds the full name, while the label's text may be shortened.
// isHidden() tells whether the label itself was hidden, so the answer is right even before the
// dialog is on screen, when isVisible() would be false.
QString DependencyView::footerName() const {
    return m_name->isHidden() ? QString() : m_name->toolTip();
}

bool DependencyView::isHeaderBusy() const {
    return !m_headerBusy->isHidden();
}

// Walks the whole tree depth first and returns the first row with this id, or null when no row has
// it.
QTreeWidgetItem* DependencyView::row(const QString& itemID) const {
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, DependencyRow::itemIDRole).toString() == itemID) return *it;
    return nullptr;
}

void DependencyView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown more than once, and only the first time may start the walk.
    if (m_started) return;
    m_started = true;
    startLoad();
}

void DependencyView::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The icons are pixmaps already tinted with the old palette, so they have to be made again.
    // The test of m_title skips events that arrive before the header is built.
    if (event->type() == QEvent::PaletteChange && m_title) {
        refreshHeader();
        refreshContent();
    }
}

// Starts a walk and supersedes the one before. When the depth goes from 3 to 4 during a walk, that
// walk's token is stopped and the new one gets its own.
void DependencyView::startLoad() {
    m_stop.request_stop();
    // A stop source can't be reset once stopped, so the next walk would end at once if it shared
    // the old one.
    m_stop = std::stop_source();
    // The lambda captures nothing on purpose. It is a temporary that is gone while the coroutine
    // may still be suspended; parameters are copied into the coroutine's frame, captures are not.
    // The guarded pointer covers a model deleted before the load begins. The returned task is
    // dropped, and the coroutine runs on without it.
    [](QPointer<DependencyModel> model, std::stop_token stop) -> QCoro::Task<> {
        if (!model) co_return;
        QCoro::Task<> walk = model->load(stop);
        co_await std::move(walk);
    }(m_model, m_stop.get_token());
}

void DependencyView::refreshHeader() {
    if (!m_model) return;
    const bool usages = m_model->direction() == DependencyDirection::usages;
    m_directionIcon->setPixmap(
        ExplorerIcons::tinted(usages ? u"arrow.down.left.circle"_s : u"arrow.up.right.circle"_s,
                              palette().color(QPalette::Highlight), 18, devicePixelRatioF()));
    m_title->setText((usages ? u"Usages of "_s : u"Dependencies of "_s) + m_model->root().displayName());
    m_headerBusy->setVisible(m_model->isLoading());
    if (m_depth->value() != m_model->depth()) {
        // Without the blocker, setValue() would send the model's own depth back to it through
        // valueChanged.
        const QSignalBlocker quiet(m_depth);
        m_depth->setValue(m_model->depth());
    }
    m_treeButton->setChecked(m_mode != u"graph");
    m_graphButton->setChecked(m_mode == u"graph");
}

// Picks the page by the first test that holds: no graph yet, an error, a graph with the root
// alone, then the chosen mode. An error therefore hides the graph that came with it. m_content and
// the page index are set together, as select() and messageText() rely on m_content to know what is
// on screen.
void DependencyView::refreshContent() {
    if (!m_model) return;
    const auto message = [this](const QString& text, const QString& symbol, const QColor& colour) {
        m_messageIcon->setPixmap(ExplorerIcons::tinted(symbol, colour, 28, devicePixelRatioF()));
        m_message->setText(text);
        m_content = Content::message;
        m_stack->setCurrentIndex(1);
    };
    const std::optional<DependencyGraph>& graph = m_model->graph();
    if (!graph) {
        m_content = Content::progress;
        m_stack->setCurrentIndex(0);
    } else if (const std::optional<QString>& error = m_model->error()) {
        message(*error, u"exclamationmark.triangle.fill"_s,
                ExplorerColors::hue(ExplorerColors::Hue::orange, palette()));
    } else if (graph->nodes.size() == 1) {
        // The root is a node as well, so a single node means the walk found nothing else.
        const QString name = m_model->root().displayName();
        message(m_model->direction() == DependencyDirection::dependencies
                    ? name + u" doesn't reference anything."_s
                    : u"Nothing references "_s + name + u"."_s,
                u"checkmark.circle"_s, ExplorerColors::secondary(palette()));
    } else if (m_mode == u"graph") {
        // The canvas is handed the graph only when its page is shown, so this also passes on a
        // selection made in the tree meanwhile.
        m_canvas->setGraph(*graph, m_selected);
        m_content = Content::graph;
        m_stack->setCurrentIndex(2);
    } else {
        m_content = Content::tree;
        m_stack->setCurrentIndex(3);
    }
}

void DependencyView::rebuildTree() {
    // clear() and setSelected() would otherwise emit itemSelectionChanged and run select() in the
    // middle of the rebuild. Only the tree widget's own signals are blocked; its model still
    // updates the view.
    const QSignalBlocker quiet(m_tree);
    m_tree->clear();
    m_itemNodes.clear();
    if (!m_model || !m_model->graph()) return;
    const DependencyGraph& graph = *m_model->graph();
    QTreeWidgetItem* keep = nullptr;
    // A std::function, because the lambda has to call itself by name for the children. It is
    // called before this method returns, so capturing the locals by reference is fine.
    const std::function<void(QTreeWidgetItem*, const DependencyGraph::TreeItem&)> add =
        [&](QTreeWidgetItem* parent, const DependencyGraph::TreeItem& item) {
            auto* row = new QTreeWidgetItem(parent);
            DependencyRow::fill(row, graph, item);
            m_itemNodes.insert(item.id, item.node); // pre-order: a later equal id wins
            if (m_selectedItem == item.id) keep = row;
            if (item.children)
                for (const DependencyGraph::TreeItem& child : *item.children)
                    add(row, child);
        };
    for (const DependencyGraph::TreeGroup& group : graph.tree()) {
        auto* header = new QTreeWidgetItem(m_tree, QStringList{group.title});
        // Enabled but not selectable. The header also gets no item id, which is how the delegate
        // and the click handlers recognise it.
        header->setFlags(Qt::ItemIsEnabled);
        for (const DependencyGraph::TreeItem& item : group.items)
            add(header, item);
    }
    m_tree->expandAll();
    // Selects the row that had the same item id before the rebuild. If the new graph has no such
    // item, no row is selected.
    if (keep) keep->setSelected(true);
}

// With no valid node the name and both buttons are hidden. The tool tip is cleared too, since
// footerName() reads it.
void DependencyView::refreshFooter() {
    const DependencyGraph::Node* node = validNode(m_selected);
    m_name->setVisible(node);
    m_script->setVisible(node);
    m_reveal->setVisible(node);
    if (!node) {
        m_name->clear();
        m_name->setToolTip({});
        return;
    }
    const QString name = node->object.qualifiedName();
    m_name->setToolTip(name);
    const QFontMetrics metrics(m_name->font());
    // Cutting out the middle keeps both the database at the start and the object name at the end
    // readable.
    const QString shown = metrics.elidedText(name, Qt::ElideMiddle, m_name->maximumWidth());
    m_name->setText(shown);
    // The label keeps room for its (shortened) name: the note beside it gives way first.
    m_name->setMinimumWidth(metrics.horizontalAdvance(shown) + 2);
    // An unresolved node can be neither scripted nor revealed; revealing also needs a type that
    // has a place in the explorer.
    m_script->setEnabled(!node->unresolved);
    m_reveal->setEnabled(isRevealable(*node) && !node->unresolved);
}

// Passes the selection to the canvas only while the graph page is shown; otherwise
// refreshContent() does so when that page comes up. The footer follows in both cases.
void DependencyView::select(std::optional<int> node) {
    m_selected = node;
    if (m_content == Content::graph && m_model && m_model->graph())
        m_canvas->setGraph(*m_model->graph(), node);
    refreshFooter();
}

// Turns an index into a node, or null when there is no index, no model, no graph, or the index is
// out of range. The pointer leads into the model's graph, so it must not be kept past anything
// that may replace the graph or delete the model.
const DependencyGraph::Node* DependencyView::validNode(std::optional<int> node) const {
    if (!node || !m_model || !m_model->graph()) return nullptr;
    const DependencyGraph& graph = *m_model->graph();
    if (*node < 0 || std::size_t(*node) >= graph.nodes.size()) return nullptr;
    return &graph.nodes[std::size_t(*node)];
}

// Asks for a path with a random id and the names "x", which belong to no real object: only whether
// the path is empty matters, as that tells if the kind can be reached at all. A type code without
// an explorer kind is never revealable.
bool DependencyView::isRevealable(const DependencyGraph::Node& node) {
    const std::optional<ExplorerItemKind> kind = DependencyObjectTypes::explorerKind(node.typeCode);
    return kind &&
           !ObjectExplorerModel::revealPath(QUuid::createUuid(), u"x"_s, u"x"_s, u"x"_s, *kind).isEmpty();
}

// The actions capture the node's index and not a pointer, so the node is looked up afresh when an
// action is chosen. An unknown item id gives -1, which validNode() rejects: the script action then
// beeps and the other two do nothing.
QMenu* DependencyView::rowMenu(const QString& itemID, QWidget* parent) {
    auto* menu = new QMenu(parent);
    const int node = m_itemNodes.value(itemID, -1);
    menu->addAction(u"Script as CREATE"_s, this, [this, node] { openNode(node); });
    QAction* reveal = menu->addAction(u"Reveal in Explorer"_s, this, [this, node] { revealNode(node); });
    const DependencyGraph::Node* n = validNode(node);
    reveal->setEnabled(n && isRevealable(*n));
    menu->addAction(u"Copy Qualified Name"_s, this, [this, node] { copyQualifiedName(node); });
    return menu;
}

void DependencyView::openNode(int node) {
    const DependencyGraph::Node* n = validNode(node);
    if (!n || n->unresolved) {
        beep();
        return;
    }
    // Everything the callback needs is copied first, because accept() closes the sheet and may
    // lead to its deletion together with the model. After accept() only these locals are used. The
    // sheet is closed before the call so that it no longer blocks its window when the definition
    // opens.
    const DBObjectName object = n->object;
    const auto openDefinition = m_context.openDefinition;
    const QUuid serverID = m_serverID;
    accept();
    if (openDefinition) openDefinition(object, serverID);
}

// Takes the same steps as openNode(), copying before accept(), but returns without a beep for an
// invalid node and passes the type code along.
void DependencyView::revealNode(int node) {
    const DependencyGraph::Node* n = validNode(node);
    if (!n) return;
    const DBObjectName object = n->object;
    const std::optional<QString> typeCode = n->typeCode;
    const auto revealing = m_context.reveal;
    const QUuid serverID = m_serverID;
    accept();
    if (revealing) revealing(object, typeCode, serverID);
}

void DependencyView::copyQualifiedName(int node) const {
    const DependencyGraph::Node* n = validNode(node);
    // Checked before the clipboard is cleared, so an invalid node leaves its contents alone.
    if (!n) return;
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(n->object.qualifiedName());
}

// A handler in the context replaces the system beep.
void DependencyView::beep() const {
    if (m_context.beep)
        m_context.beep();
    else
        QApplication::beep();
}

} // namespace orvek
