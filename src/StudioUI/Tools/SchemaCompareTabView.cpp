/*
 * Shows one schema comparison and sends the user's commands to its SchemaCompareModel. The header,
 * tree and filter call setters on that model, and its signals come back to the follow methods and
 * refreshDiff(), which redraw from the model's state. followGroups() has to run before
 * followPhase(), because the note over the list depends on the rebuilt groups. The compare
 * editors' widget is borrowed from a controller: it is taken into this view when built or shown
 * and released in the destructor. m_selecting separates selection changes made by code from those
 * made by the user.
 */
#include "StudioUI/Tools/SchemaCompareTabView.h"

#include "AppLogic/Tools/SchemaCompareModel.h"
#include "AppLogic/Workspace/ToolTabs.h"
#include "OrvekUI/Commands/RowsCopy.h"
#include "OrvekUI/Editor/CompareEditors.h"
#include "OrvekUI/Style/Divider.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "StudioUI/Tools/SchemaCompareTreeModel.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QPushButton* schemaCompareButton(const QString& title, const QString& theme, const QString& symbol,
                                 const QString& help, QWidget* parent) {
    auto* button = new QPushButton(QIcon::fromTheme(theme), title, parent);
    button->setAccessibleDescription(symbol);
    button->setToolTip(help);
    button->setAutoDefault(false);
    return button;
}

// Ties a menu title to the option it switches through a pointer to member, so one loop can build
// the entries and one handler can serve them all.
struct IgnoreSwitch {
    const char16_t* title;
    bool SchemaCompareOptions::*field;
};
// The order matters: the Ignore menu finds the option for its i-th action at index i here. A
// separator or extra action in that menu would shift the ticks onto the wrong options.
constexpr IgnoreSwitch ignoreSwitches[] = {
    {u"Whitespace", &SchemaCompareOptions::ignoreWhitespace},
    {u"Keyword Case and CREATE / ALTER", &SchemaCompareOptions::ignoreKeywordCase},
    {u"System-Generated Constraint Names", &SchemaCompareOptions::ignoreSystemNames},
    {u"Column Order", &SchemaCompareOptions::ignoreColumnOrder},
    {u"Collation", &SchemaCompareOptions::ignoreCollation},
    {u"Comments", &SchemaCompareOptions::ignoreComments},
};

} // namespace

// Zero and below read "No differences", 1 reads "1 difference" and 2 reads "2 differences".
QString SchemaCompareTabView::countText(int changed) {
    if (changed <= 0) return u"No differences"_s;
    if (changed == 1) return u"1 difference"_s;
    return QString::number(changed) + u" differences"_s;
}

SchemaCompareTabView::SchemaCompareTabView(ToolTabs& model, SchemaCompareModel& compare,
                                           CompareEditorsController& editors, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_compare(&compare)
    , m_editors(&editors) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(Divider::plain(this, QFrame::HLine));

    // ---- tree pane | difference pane
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->addWidget(buildTreePane(split, compare));
    split->addWidget(buildDiffPane(split, editors));
    split->setStretchFactor(1, 1);
    split->setSizes({340, 700});
    column->addWidget(split, 1);

    // Comes after both panes are built, since it connects to the buttons, the filter and the
    // tree's selection model, which exist from then on.
    wireControls();
    wireModel(compare);
    {
        // The starting values come from the model, so the controls' signals are blocked to keep
        // them from being sent straight back to it.
        const QSignalBlocker a(m_showSame), b(m_includeDrops), c(m_filter);
        m_showSame->setChecked(compare.showSame());
        m_includeDrops->setChecked(compare.includeDrops());
        m_filter->setText(compare.nameFilter());
    }
    followSides();
    followGroups();
    // Follows followGroups() because it reads the rebuilt groups. The difference pane gets its
    // texts in showEvent().
    followPhase();
}

// The state of the comparison, its commands and what it ignores.
QWidget* SchemaCompareTabView::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(u"schemaCompareHeader"_s);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(10);
    row->addWidget(buildStatus(header));
    m_swap = schemaCompareButton(u"Swap"_s, u"object-flip-horizontal"_s, u"arrow.left.arrow.right"_s,
                                 u"Swap source and target"_s, header);
    m_again = schemaCompareButton(u"Compare Again"_s, u"view-refresh"_s, u"arrow.clockwise"_s,
                                  u"Read both databases again"_s, header);
    row->addWidget(m_swap);
    row->addWidget(m_again);
    row->addStretch(1);
    row->addWidget(buildIgnoreButton(header));
    m_showSame = new QCheckBox(u"Show same"_s, header);
    m_includeDrops = new QCheckBox(u"Include drops"_s, header);
    m_includeDrops->setToolTip(
        u"Objects only in the target are dropped by the script; off, their DROP lines are commented out"_s);
    row->addWidget(m_showSame);
    row->addWidget(m_includeDrops);
    m_generate = schemaCompareButton(
        u"Generate Update Script"_s, u"document-new"_s, u"doc.badge.gearshape"_s,
        u"Opens the script for the checked objects in a new query tab on the target. Nothing runs until you run it."_s,
        header);
    row->addWidget(m_generate);
    return header;
}

// The status line (with a warning sign when it failed) or, while reading, the progress and Cancel.
QStackedWidget* SchemaCompareTabView::buildStatus(QWidget* header) {
    m_status = new QStackedWidget(header);
    auto* still = new QWidget(m_status);
    auto* stillRow = new QHBoxLayout(still);
    stillRow->setContentsMargins(0, 0, 0, 0);
    stillRow->setSpacing(4);
    m_statusIcon = new QLabel(still);
    m_statusIcon->setAccessibleName(u"exclamationmark.triangle.fill"_s);
    m_statusLabel = new QLabel(still);
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setMaximumWidth(420);
    stillRow->addWidget(m_statusIcon);
    stillRow->addWidget(m_statusLabel);
    // This page is index 0 and the reading page added below is index 1; followPhase() switches
    // between them by number.
    m_status->addWidget(still);
    auto* reading = new QWidget(m_status);
    auto* readingRow = new QHBoxLayout(reading);
    readingRow->setContentsMargins(0, 0, 0, 0);
    readingRow->setSpacing(10);
    m_progress = new QProgressBar(reading);
    // A thousand steps let the fraction reported by the model move the bar smoothly: 0.5 becomes
    // 500.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(120);
    m_progressLabel = new QLabel(reading);
    m_progressLabel->setTextFormat(Qt::PlainText);
    m_progressLabel->setForegroundRole(QPalette::PlaceholderText);
    m_cancel = new QPushButton(u"Cancel"_s, reading);
    m_cancel->setAutoDefault(false);
    readingRow->addWidget(m_progress);
    readingRow->addWidget(m_progressLabel);
    readingRow->addWidget(m_cancel);
    m_status->addWidget(reading);
    return m_status;
}

// A ticked entry per ignore switch; the ticks follow the model's options each time it opens.
QToolButton* SchemaCompareTabView::buildIgnoreButton(QWidget* header) {
    m_ignore = new QToolButton(header);
    m_ignore->setText(u"Ignore"_s);
    m_ignore->setToolTip(u"What doesn't count as a difference"_s);
    m_ignore->setPopupMode(QToolButton::InstantPopup);
    auto* ignoreMenu = new QMenu(m_ignore);
    for (const IgnoreSwitch& s : ignoreSwitches) {
        QAction* toggle = ignoreMenu->addAction(QString::fromUtf16(s.title));
        toggle->setCheckable(true);
        const auto field = s.field;
        connect(toggle, &QAction::toggled, this, [this, field](bool on) {
            // A toggle that matches the model already is dropped, so setOptions() is called for a
            // real change.
            if (!m_compare || m_compare->options().*field == on) return;
            // The whole set of options is copied, changed in one field and handed back, so the
            // other switches keep their values.
            SchemaCompareOptions options = m_compare->options();
            options.*field = on;
            m_compare->setOptions(options);
        });
    }
    connect(ignoreMenu, &QMenu::aboutToShow, this, [this, ignoreMenu] {
        if (!m_compare) return;
        const QList<QAction*> toggles = ignoreMenu->actions();
        for (qsizetype i = 0; i < toggles.size(); ++i) {
            // Ticks set here merely mirror the model; unblocked, each would run the toggled
            // handler in the middle of the loop.
            const QSignalBlocker quiet(toggles[i]);
            toggles[i]->setChecked(m_compare->options().*ignoreSwitches[i].field);
        }
    });
    m_ignore->setMenu(ignoreMenu);
    return m_ignore;
}

// The name filter and the kinds menu over the compared objects, grouped by kind.
QWidget* SchemaCompareTabView::buildTreePane(QWidget* split, SchemaCompareModel& compare) {
    auto* treePane = new QWidget(split);
    treePane->setMinimumWidth(260);
    treePane->setMaximumWidth(520);
    auto* treeColumn = new QVBoxLayout(treePane);
    treeColumn->setContentsMargins(0, 0, 0, 0);
    treeColumn->setSpacing(0);
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(6, 6, 6, 6);
    filterRow->setSpacing(6);
    m_filter = new QLineEdit(treePane);
    m_filter->setPlaceholderText(u"Filter by name"_s);
    m_filter->setClearButtonEnabled(true);
    filterRow->addWidget(m_filter, 1);
    filterRow->addWidget(buildKindsButton(treePane));
    treeColumn->addLayout(filterRow);
    treeColumn->addWidget(buildTree(treePane, compare), 1);
    // A child of the viewport outside any layout, so it can lie over the rows. placeNote() has to
    // give it its size.
    m_listNote = new QLabel(m_tree->viewport());
    m_listNote->setForegroundRole(QPalette::PlaceholderText);
    m_listNote->setAlignment(Qt::AlignCenter);
    m_listNote->hide();
    return treePane;
}

// "All Kinds" and a ticked entry per kind of object; the ticks follow the model each time it opens.
QToolButton* SchemaCompareTabView::buildKindsButton(QWidget* treePane) {
    m_kinds = new QToolButton(treePane);
    m_kinds->setAutoRaise(true);
    m_kinds->setPopupMode(QToolButton::InstantPopup);
    m_kinds->setToolTip(u"Show only some kinds of object"_s);
    m_kinds->setAccessibleName(u"line.3.horizontal.decrease.circle"_s);
    m_kinds->setIcon(ExplorerIcons::icon(u"line.3.horizontal.decrease.circle"_s,
                                         palette().color(QPalette::WindowText), 16));
    auto* kindsMenu = new QMenu(m_kinds);
    QAction* allKinds = kindsMenu->addAction(u"All Kinds"_s);
    connect(allKinds, &QAction::triggered, this, [this] {
        // An empty set stands for every kind. Unticking the last ticked kind below leaves the same
        // empty set, and so lists all kinds again.
        if (m_compare) m_compare->setTypeFilter({});
    });
    kindsMenu->addSeparator();
    for (CompareObjectType type : CompareObjectTypes::allCases) {
        QAction* toggle = kindsMenu->addAction(CompareObjectTypes::title(type));
        toggle->setCheckable(true);
        // The kind is kept as an int on the action, and aboutToShow casts it back to find the
        // tick, so the order of this menu's entries doesn't matter.
        toggle->setData(int(type));
        connect(toggle, &QAction::toggled, this, [this, type](bool on) {
            if (!m_compare) return;
            QSet<CompareObjectType> kinds = m_compare->typeFilter();
            if (on)
                kinds.insert(type);
            else
                kinds.remove(type);
            m_compare->setTypeFilter(kinds);
        });
    }
    connect(kindsMenu, &QMenu::aboutToShow, this, [this, kindsMenu] {
        if (!m_compare) return;
        for (QAction* a : kindsMenu->actions())
            if (a->isCheckable()) {
                const QSignalBlocker quiet(a);
                a->setChecked(m_compare->typeFilter().contains(CompareObjectType(a->data().toInt())));
            }
    });
    m_kinds->setMenu(kindsMenu);
    return m_kinds;
}

QTreeView* SchemaCompareTabView::buildTree(QWidget* treePane, SchemaCompareModel& compare) {
    m_tree = new QTreeView(treePane);
    m_treeModel = new SchemaCompareTreeModel(compare, this);
    // Setting the model creates the selection model that wireControls() connects to. Another
    // setModel() later would bring a new selection model without that connection.
    m_tree->setModel(m_treeModel);
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setRootIsDecorated(false);
    // Users can't collapse a group, and followGroups() expands them all after a rebuild, so the
    // objects under a heading stay in view.
    m_tree->setItemsExpandable(false);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    RowsCopy::enable(*m_tree);
    m_tree->setTextElideMode(Qt::ElideMiddle);
    // Lets the name column take the spare width; by default the last section, here the status,
    // would stretch instead.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The status column fits its longest title; measuring every row instead costs a keystroke dearly.
    m_tree->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    m_tree->header()->resizeSection(1, fontMetrics().horizontalAdvance(u"Only in source"_s) + 16);
    m_tree->setFrameShape(QFrame::NoFrame);
    return m_tree;
}

// The two sides' titles over the compare editors, with a note while nothing is selected.
QWidget* SchemaCompareTabView::buildDiffPane(QWidget* split, CompareEditorsController& editors) {
    auto* diffPane = new QWidget(split);
    diffPane->setMinimumWidth(400);
    auto* diffColumn = new QVBoxLayout(diffPane);
    diffColumn->setContentsMargins(0, 0, 0, 0);
    diffColumn->setSpacing(0);
    auto* titles = new QWidget(diffPane);
    auto* titleRow = new QHBoxLayout(titles);
    titleRow->setContentsMargins(0, 3, 0, 3);
    titleRow->setSpacing(0);
    QFont titleFont = font();
    titleFont.setWeight(QFont::Medium);
    m_sourceTitle = new QLabel(titles);
    m_targetTitle = new QLabel(titles);
    for (QLabel* title : {m_sourceTitle, m_targetTitle}) {
        title->setTextFormat(Qt::PlainText);
        title->setFont(titleFont);
        title->setAlignment(Qt::AlignCenter);
    }
    titleRow->addWidget(m_sourceTitle, 1);
    QFrame* middle = Divider::plain(titles, QFrame::VLine);
    middle->setFixedHeight(14);
    titleRow->addWidget(middle);
    titleRow->addWidget(m_targetTitle, 1);
    diffColumn->addWidget(titles);
    diffColumn->addWidget(Divider::plain(diffPane, QFrame::HLine));
    m_paneHost = new QWidget(diffPane);
    auto* host = new QGridLayout(m_paneHost);
    host->setContentsMargins(0, 0, 0, 0);
    m_panes = editors.view();
    // The widget comes from the controller and may sit in another view of the same tab.
    // Reparenting moves it here, and showEvent() does the same when this view is shown again.
    m_panes->setParent(m_paneHost);
    host->addWidget(m_panes, 0, 0);
    m_placeholder = new QLabel(u"Select an object to see its differences."_s, m_paneHost);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setForegroundRole(QPalette::PlaceholderText);
    m_placeholder->setBackgroundRole(QPalette::Base);
    m_placeholder->setAutoFillBackground(true);
    // Shares the grid cell with the panes and lies above them, being added later. Its filled
    // background hides the editors while no object is selected.
    host->addWidget(m_placeholder, 0, 0);
    diffColumn->addWidget(m_paneHost, 1);
    return diffPane;
}

// What the header's commands, the filter and the tree's selection tell the model.
void SchemaCompareTabView::wireControls() {
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_compare) m_compare->cancel();
    });
    connect(m_swap, &QPushButton::clicked, this, [this] {
        if (m_compare) m_compare->swapSides();
    });
    connect(m_again, &QPushButton::clicked, this, [this] {
        if (m_compare) m_compare->start();
    });
    connect(m_showSame, &QCheckBox::toggled, this, [this](bool on) {
        if (m_compare) m_compare->setShowSame(on);
    });
    connect(m_includeDrops, &QCheckBox::toggled, this, [this](bool on) {
        if (m_compare) m_compare->setIncludeDrops(on);
    });
    connect(m_generate, &QPushButton::clicked, this, [this] {
        if (m_model && m_compare) m_model->openUpdateScript(*m_compare);
    });
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Text equal to the model's filter is not sent again.
        if (m_compare && m_compare->nameFilter() != text) m_compare->setNameFilter(text);
    });
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& at) {
                // Skips the current-row changes made by followGroups() and followSelection(),
                // which would otherwise overwrite the model's selection while it is being
                // displayed.
                if (m_selecting || !m_compare) return;
                // A row without a key, such as a group heading, leaves the model's selection as it
                // was.
                if (const auto key = m_treeModel->keyAt(at)) m_compare->setSelection(*key);
            });
}

// What the comparison's changes redraw.
void SchemaCompareTabView::wireModel(SchemaCompareModel& compare) {
    connect(&compare, &SchemaCompareModel::phaseChanged, this, [this] {
        followPhase();
        refreshDiff();
    });
    // These signals can all change which rows are listed, so the tree is rebuilt first and the
    // note and buttons are then worked out from the new groups.
    for (auto signal : {&SchemaCompareModel::comparisonChanged, &SchemaCompareModel::showSameChanged,
                        &SchemaCompareModel::nameFilterChanged, &SchemaCompareModel::typeFilterChanged})
        connect(&compare, signal, this, [this] {
            followGroups();
            followPhase();
        });
    connect(&compare, &SchemaCompareModel::uncheckedChanged, this, [this] {
        // The rows' boxes and the script button; the listed rows stay as they are.
        if (m_treeModel->rowCount() > 0)
            Q_EMIT m_treeModel->dataChanged(m_treeModel->index(0, 0),
                                            m_treeModel->index(m_treeModel->rowCount() - 1, 1));
        // The range above names the top-level rows, which are the groups. Repainting the whole
        // viewport also redraws the boxes of the objects beneath them.
        m_tree->viewport()->update();
        // Generate depends on whether any object is still checked.
        followPhase();
    });
    connect(&compare, &SchemaCompareModel::selectionChanged, this, [this] {
        followSelection();
        refreshDiff();
    });
    connect(&compare, &SchemaCompareModel::optionsChanged, this, &SchemaCompareTabView::refreshDiff);
    // A swap compares again without a new phase: the selected object's texts change sides.
    connect(&compare, &SchemaCompareModel::comparisonChanged, this, &SchemaCompareTabView::refreshDiff);
    connect(&compare, &SchemaCompareModel::includeDropsChanged, this, [this] {
        // Without the block, following the model would toggle the box and call setIncludeDrops()
        // again.
        const QSignalBlocker quiet(m_includeDrops);
        if (m_compare) m_includeDrops->setChecked(m_compare->includeDrops());
    });
    for (auto signal : {&SchemaCompareModel::sourceChanged, &SchemaCompareModel::targetChanged})
        connect(&compare, signal, this, &SchemaCompareTabView::followSides);
}

SchemaCompareTabView::~SchemaCompareTabView() {
    // The panes belong to the tab's cached controller, which outlives this view.
    if (m_panes && m_panes->parentWidget() == m_paneHost) {
        m_panes->hide();
        // Detached so that they are not deleted together with m_paneHost.
        m_panes->setParent(nullptr);
    }
}

// Finds the All or None button by the object name followGroups() gave it, or returns null when the
// group has no header widget. followGroups() builds new headers each time, so the pointer should
// not be kept across a rebuild.
QPushButton* SchemaCompareTabView::sectionButton(int section, bool all) const {
    QWidget* header = m_tree->indexWidget(m_treeModel->sectionIndex(section));
    if (!header) return nullptr;
    return header->findChild<QPushButton*>(all ? u"sectionAll"_s : u"sectionNone"_s);
}

void SchemaCompareTabView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Taken back when another view of the same tab had them (a move between groups).
    if (m_panes && m_panes->parentWidget() != m_paneHost) {
        m_panes->setParent(m_paneHost);
        static_cast<QGridLayout*>(m_paneHost->layout())->addWidget(m_panes, 0, 0);
        // Adding the panes again puts them on top of the shared cell, so the placeholder has to be
        // lifted back over them.
        m_placeholder->raise();
        // setParent() hides a widget, so it must be shown explicitly.
        m_panes->show();
    }
    // The editors are shared, so they may still hold what was last put in them elsewhere; each
    // show fills them from this view's model.
    refreshDiff();
}

void SchemaCompareTabView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeNote();
}

void SchemaCompareTabView::placeNote() {
    // Covers the visible part of the tree, where the centred text then sits. Called on resize and
    // after each phase update, as no layout does it.
    m_listNote->setGeometry(m_tree->viewport()->rect());
}

void SchemaCompareTabView::followSides() {
    if (!m_compare) return;
    m_sourceTitle->setText(u"Source: "_s + m_compare->source().label());
    m_targetTitle->setText(u"Target: "_s + m_compare->target().label());
}

void SchemaCompareTabView::followPhase() {
    if (!m_compare) return;
    using Case = SchemaCompareModel::Phase::Case;
    const auto& phase = m_compare->phase();
    // Without a comparison the count is 0.
    const int changed = m_compare->comparison() ? m_compare->comparison()->changedCount() : 0;
    // Font, palette and word wrap start from plain values on each call, so the orange and the
    // wrapping of a failure don't carry over into the next phase.
    QFont statusFont = font();
    QPalette statusPalette = palette();
    m_statusLabel->setWordWrap(false);
    switch (phase.kind) {
    case Case::idle:
        m_statusLabel->setText(u"Not compared yet"_s);
        statusPalette.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
        break;
    case Case::reading:
        // The fraction is clamped before scaling, so 1.3 fills the bar at 1000 and a negative
        // value leaves it at 0.
        m_progress->setValue(int(std::clamp(phase.fraction, 0.0, 1.0) * 1000));
        m_progressLabel->setText(phase.text);
        break;
    case Case::done:
        m_statusLabel->setText(countText(changed));
        statusFont.setWeight(QFont::Medium);
        break;
    case Case::failed: {
        // At most two lines of the message, after the warning sign.
        const QStringList lines = phase.text.split(u'\n');
        m_statusLabel->setText(lines.mid(0, 2).join(u'\n'));
        statusPalette.setColor(QPalette::WindowText, QColor(0xe0, 0x7b, 0x00));
        m_statusIcon->setPixmap(ExplorerIcons::tinted(u"exclamationmark.triangle.fill"_s,
                                                      QColor(0xe0, 0x7b, 0x00), 14, devicePixelRatioF()));
        m_statusLabel->setWordWrap(true);
        break;
    }
    case Case::cancelled:
        m_statusLabel->setText(u"Cancelled"_s);
        statusPalette.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
        break;
    }
    m_statusIcon->setVisible(phase.kind == Case::failed);
    m_statusLabel->setFont(statusFont);
    m_statusLabel->setPalette(statusPalette);
    // A failure's tooltip holds the full message, of which the label shows two lines at most; in
    // other phases an empty text removes it.
    m_statusLabel->setToolTip(phase.kind == Case::failed ? phase.text : QString());
    m_status->setCurrentIndex(phase.kind == Case::reading ? 1 : 0);
    // Swap and Compare Again are blocked while a read is running; Cancel sits on the page shown
    // during that time.
    m_swap->setEnabled(phase.kind != Case::reading);
    m_again->setEnabled(phase.kind != Case::reading);
    // A script needs a finished comparison and at least one checked object.
    m_generate->setEnabled(phase.kind == Case::done && !m_compare->checkedKeys().empty());
    // Over the list only when a finished comparison lists nothing.
    const bool empty = phase.kind == Case::done && m_treeModel->groups().empty();
    // With 3 differences and a filter that matches none of them, the first text is used. With a
    // comparison that found 0 changes, the second one is.
    m_listNote->setText(!m_compare->comparison() || changed > 0 ? u"Nothing matches the filter."_s
                                                                : u"The schemas are the same."_s);
    m_listNote->setVisible(empty);
    placeNote();
}

void SchemaCompareTabView::followGroups() {
    // Rebuilding can move the tree's current row. The flag keeps that from reaching the model as a
    // user's choice, so its selection survives and can be restored at the end.
    m_selecting = true;
    m_treeModel->rebuild();
    // Needed after each rebuild, since the rows are new and the user has no means to open a group.
    m_tree->expandAll();
    const auto& groups = m_treeModel->groups();
    for (int s = 0; s < int(groups.size()); ++s) {
        const QModelIndex at = m_treeModel->sectionIndex(s);
        // Lets the heading run across the status column as well, leaving room for its title and
        // both buttons.
        m_tree->setFirstColumnSpanned(s, {}, true);
        auto* header = new QWidget;
        // Fills the background so that whatever the tree paints for the row doesn't show through
        // behind the labels.
        header->setAutoFillBackground(true);
        auto* line = new QHBoxLayout(header);
        line->setContentsMargins(2, 0, 4, 0);
        line->setSpacing(8);
        QFont caption = font();
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        auto* title = new QLabel(SchemaCompareTreeModel::sectionTitle(groups[std::size_t(s)]), header);
        title->setFont(caption);
        line->addWidget(title);
        line->addStretch(1);
        // Copied for the click handlers below, because the group it comes from may be gone after
        // the next rebuild.
        const CompareObjectType type = groups[std::size_t(s)].type;
        for (const bool all : {true, false}) {
            auto* link = new QPushButton(all ? u"All"_s : u"None"_s, header);
            // sectionButton() looks the buttons up by these names, so both places must change
            // together.
            link->setObjectName(all ? u"sectionAll"_s : u"sectionNone"_s);
            link->setFlat(true);
            link->setFont(caption);
            link->setCursor(Qt::PointingHandCursor);
            // The selection colour reads on light and dark alike, where the default link blue doesn't.
            QPalette linkColours = link->palette();
            linkColours.setColor(QPalette::ButtonText, palette().color(QPalette::Highlight));
            link->setPalette(linkColours);
            link->setStyleSheet(u"QPushButton { border: none; padding: 0 2px; }"_s);
            connect(link, &QPushButton::clicked, this, [this, type, all] {
                if (m_compare) m_compare->setChecked(type, all);
            });
            line->addWidget(link);
        }
        // The tree takes ownership of the header, which was created without a parent for that
        // reason.
        m_tree->setIndexWidget(at, header);
    }
    // Cleared before followSelection(), which sets and clears the same flag itself; it is a plain
    // bool and does not count nested use.
    m_selecting = false;
    followSelection();
}

void SchemaCompareTabView::followSelection() {
    if (!m_compare) return;
    m_selecting = true;
    const auto& key = m_compare->selection();
    // A selected object may be filtered out of the list, and its index is then invalid. The tree
    // shows no selection while the model keeps the key.
    const QModelIndex at = key ? m_treeModel->indexOf(*key) : QModelIndex();
    if (at.isValid())
        m_tree->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    else
        m_tree->selectionModel()->clearSelection();
    m_selecting = false;
    // Goes by the key and not by the row, so an object hidden by the filter keeps its difference
    // on screen.
    m_placeholder->setVisible(!key.has_value());
}

void SchemaCompareTabView::refreshDiff() {
    if (!m_compare || !m_editors) return;
    // Counts the calls that got past the check above, including those that go on to empty the
    // editors.
    ++m_refreshes;
    m_placeholder->setVisible(!m_compare->selection().has_value());
    const auto difference = m_compare->selectedDifference();
    // The text diff is requested just when there is a selected difference for it to describe.
    const auto diff = difference ? m_compare->selectedDiff() : std::nullopt;
    if (difference && diff) {
        m_editors->show(difference->sourceText, difference->targetText, *diff, EditorLanguage::sql,
                        m_compare->diffOptions());
        return;
    }
    // With no difference or no diff to show, both sides are emptied so that the previous object's
    // texts don't stay in the shared editors.
    const TextDiff::Options none{false, false};
    m_editors->show(QString(), QString(), TextDiff(QString(), QString(), none), EditorLanguage::sql, none);
}

} // namespace orvek
