/*
 * Builds the search panel of one server and keeps it in step with a search model it doesn't own.
 * Control runs in a loop: the widgets call the model's setters, the model's signals come back to
 * the follow methods, and those refill the widgets from the model's state. A search starts from
 * those signals, from Return or reload, or from the debounce timer after typing. The selection is
 * held as a hit's id rather than a row, so it can be found again when the results are replaced.
 * The model is watched through a QPointer, hence the null checks before it is used.
 */
#include "StudioUI/Tools/SQLSearchView.h"

#include "OrvekUI/Style/Divider.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "SQLKit/Search/SQLSearchTypes.h"
#include "StudioUI/Tools/HighlightedTextView.h"
#include "StudioUI/Tools/SQLSearchHitsModel.h"
#include "TextKit/SQLQuote.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The search row's rounded field: the secondary colour at 8 %.
class SearchFieldRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Paints only the tinted background, which shows through because the line edit on top is
    // styled transparent. setAlphaF replaces the colour's own alpha, and NoPen keeps an outline
    // from being drawn round the fill.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = palette().color(QPalette::PlaceholderText);
        tint.setAlphaF(0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

// Scales the point size and keeps the rest of the font: 12 pt with factor 0.85 gives 10.2 pt. The
// font must have a point size, since pointSizeF returns -1 for one set in pixels.
QFont scaledFont(QFont font, qreal factor) {
    font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

} // namespace

// Compares whole sets, so the order of ticking doesn't matter. Three ticked types give "3 object
// types".
QString SQLSearchView::typesLabel(const QSet<SQLSearchObjectType>& types) {
    if (types == SQLSearchObjectTypes::allSet()) return u"All object types"_s;
    return QString::number(types.size()) + u" object types"_s;
}

// A job's name is returned as it stands. Other hits are quoted part by part: schema dbo and name
// a]b give [dbo].[a]]b].
QString SQLSearchView::copyName(const SQLSearchHit& hit) {
    if (hit.type == SQLSearchObjectType::agentJob) return hit.name;
    return SQLQuote::identifier(hit.schema) + u'.' + SQLQuote::identifier(hit.name);
}

// There is no default case, so compilers that warn about unhandled enumerators point here when a
// type is added. The empty string after the switch serves values outside the enumeration.
QString SQLSearchView::typeColumnText(SQLSearchObjectType type) {
    switch (type) {
    case SQLSearchObjectType::table:
        return u"Table"_s;
    case SQLSearchObjectType::view:
        return u"View"_s;
    case SQLSearchObjectType::procedure:
        return u"Procedure"_s;
    case SQLSearchObjectType::function:
        return u"Function"_s;
    case SQLSearchObjectType::trigger:
        return u"Trigger"_s;
    case SQLSearchObjectType::agentJob:
        return u"Agent job"_s;
    }
    return {};
}

// Returns symbol names, not display text, in the same naming style as the icons this view requests
// from ExplorerIcons. A new type needs an entry here as well as in typeColumnText.
QString SQLSearchView::typeSymbol(SQLSearchObjectType type) {
    switch (type) {
    case SQLSearchObjectType::table:
        return u"tablecells"_s;
    case SQLSearchObjectType::view:
        return u"eye"_s;
    case SQLSearchObjectType::procedure:
        return u"gearshape"_s;
    case SQLSearchObjectType::function:
        return u"function"_s;
    case SQLSearchObjectType::trigger:
        return u"bolt"_s;
    case SQLSearchObjectType::agentJob:
        return u"clock.arrow.circlepath"_s;
    }
    return {};
}

// The order matters: the build methods create the widgets, wireControls and wireModel connect to
// them, and the follow methods then fill them. The model may already hold a term, hits and a
// chosen database, so those last calls are what makes a new view show an earlier search. No search
// is started here.
SQLSearchView::SQLSearchView(SQLSearchModel& model, QUuid serverID, std::vector<ExplorerServerNode> servers,
                             std::function<void(const QUuid&)> onServer, SQLSearchActions actions,
                             std::chrono::milliseconds debounce, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_serverID(serverID)
    , m_onServer(std::move(onServer))
    , m_actions(std::move(actions)) {
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(debounce);
    connect(m_debounce, &QTimer::timeout, this, [this] {
        if (m_model) m_model->start();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader(servers));
    column->addWidget(Divider::plain(this));
    column->addWidget(buildResults(), 1);
    column->addWidget(Divider::plain(this));
    column->addWidget(buildFooter());

    wireControls();
    wireModel(model);
    // The term the present hits belong to. followHits compares it with the model's term to tell a
    // new search from further results of the same one.
    m_previewTerm = model.searchedTerm();
    followOptions();
    followDatabases();
    followHits();
    followStatus();
}

// The search field over the options row.
QWidget* SQLSearchView::buildHeader(const std::vector<ExplorerServerNode>& servers) {
    auto* header = new QWidget(this);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(12, 12, 12, 12);
    headerColumn->setSpacing(8);
    headerColumn->addWidget(buildSearchRow(header));
    headerColumn->addLayout(buildOptions(header, servers));
    return header;
}

QWidget* SQLSearchView::buildSearchRow(QWidget* header) {
    auto* searchRow = new SearchFieldRow(header);
    auto* searchLine = new QHBoxLayout(searchRow);
    searchLine->setContentsMargins(8, 8, 8, 8);
    searchLine->setSpacing(8);
    auto* glass = new QLabel(searchRow);
    glass->setPixmap(ExplorerIcons::tinted(u"magnifyingglass"_s, palette().color(QPalette::PlaceholderText),
                                           16, devicePixelRatioF()));
    // Falls back to the desktop theme's icon when the symbol gives no pixmap.
    if (glass->pixmap().isNull()) glass->setPixmap(QIcon::fromTheme(u"edit-find"_s).pixmap(16, 16));
    glass->setAccessibleName(u"magnifyingglass"_s);
    searchLine->addWidget(glass);
    m_field = new QLineEdit(searchRow);
    m_field->setFrame(false);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(u"QLineEdit { background: transparent; }"_s);
    m_field->setPlaceholderText(u"Search names, columns, definitions and Agent jobs"_s);
    m_field->setFont(scaledFont(font(), 1.25));
    m_field->setText(m_model->term());
    searchLine->addWidget(m_field, 1);
    auto* spinner = new QProgressBar(searchRow);
    // A range of 0 to 0 turns the bar into an endless busy indicator, so no progress value is ever
    // set; followStatus only shows or hides it.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 8);
    m_busy = spinner;
    searchLine->addWidget(m_busy);
    return searchRow;
}

// Server, database, the three switches, the object types and the reload button.
QHBoxLayout* SQLSearchView::buildOptions(QWidget* header, const std::vector<ExplorerServerNode>& servers) {
    auto* options = new QHBoxLayout;
    options->setSpacing(14);
    QFont small = scaledFont(font(), 0.9);
    // Puts a control and its caption in a box of their own, so the 4 pixel gap within a pair is
    // separate from the 14 pixels between options. The control is reparented to that box, which is
    // why the combo boxes are created without a parent.
    auto labelled = [&](const QString& text, QWidget* control) {
        auto* box = new QWidget(header);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        auto* label = new QLabel(text, box);
        label->setFont(small);
        control->setParent(box);
        line->addWidget(label);
        line->addWidget(control);
        return box;
    };
    m_serverBox = new QComboBox;
    m_serverBox->setFont(small);
    m_serverBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setServers(servers);
    options->addWidget(labelled(u"Server"_s, m_serverBox));
    m_databaseBox = new QComboBox;
    m_databaseBox->setFont(small);
    m_databaseBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    options->addWidget(labelled(u"Database"_s, m_databaseBox));
    m_matchCase = new QCheckBox(u"Match case"_s, header);
    m_wholeWord = new QCheckBox(u"Whole word"_s, header);
    m_wildcards = new QCheckBox(u"Wildcards"_s, header);
    m_wildcards->setToolTip(u"* matches any run of characters, ? one character"_s);
    for (QCheckBox* box : {m_matchCase, m_wholeWord, m_wildcards}) {
        box->setFont(small);
        options->addWidget(box);
    }
    options->addWidget(buildTypesButton(header, small));
    options->addStretch(1);
    m_reload = new QToolButton(header);
    m_reload->setAutoRaise(true);
    m_reload->setIcon(ExplorerIcons::icon(u"arrow.clockwise"_s, palette().color(QPalette::WindowText), 14));
    m_reload->setAccessibleName(u"arrow.clockwise"_s);
    m_reload->setToolTip(u"Re-read every database (new databases, and objects changed elsewhere)"_s);
    options->addWidget(m_reload);
    return options;
}

// A ticked entry per object type and "All Types"; the ticks follow the model each time it opens.
QToolButton* SQLSearchView::buildTypesButton(QWidget* header, const QFont& small) {
    m_types = new QToolButton(header);
    m_types->setFont(small);
    m_types->setPopupMode(QToolButton::InstantPopup);
    auto* typesMenu = new QMenu(m_types);
    for (SQLSearchObjectType type : SQLSearchObjectTypes::allCases()) {
        QAction* toggle = typesMenu->addAction(SQLSearchObjectTypes::title(type));
        toggle->setCheckable(true);
        toggle->setData(int(type));
        // The action has already changed its tick when this runs, so setTypeTicked may have to put
        // it back.
        connect(toggle, &QAction::toggled, this, [this, type](bool on) { setTypeTicked(type, on); });
    }
    typesMenu->addSeparator();
    // This entry isn't checkable, and neither is the separator. The loops that set the ticks rely
    // on that to find the type entries, whose data holds the enum value as an int.
    connect(typesMenu->addAction(u"All Types"_s), &QAction::triggered, this, [this] {
        if (m_model) m_model->setTypes(SQLSearchObjectTypes::allSet());
    });
    connect(typesMenu, &QMenu::aboutToShow, this, [this, typesMenu] {
        if (!m_model) return;
        for (QAction* a : typesMenu->actions())
            if (a->isCheckable()) {
                // Without the blocker, matching a tick to the model would emit toggled and reach
                // setTypeTicked as if the user had clicked.
                const QSignalBlocker quiet(a);
                a->setChecked(m_model->types().contains(SQLSearchObjectType(a->data().toInt())));
            }
    });
    m_types->setMenu(typesMenu);
    return m_types;
}

// The results (or what to type when there are none) over the preview of the selected one.
QSplitter* SQLSearchView::buildResults() {
    auto* split = new QSplitter(Qt::Vertical, this);
    // Neither pane can be dragged down to nothing; the minimum heights below, 160 and 120, are the
    // limits.
    split->setChildrenCollapsible(false);
    m_results = new QStackedWidget(split);
    m_results->setMinimumHeight(160);
    // The page order is fixed, because followHits switches by index: 0 is the empty state and 1
    // the table. m_results must exist before both calls, as each page is created with it as
    // parent.
    m_results->addWidget(buildEmptyState());
    m_results->addWidget(buildTable());
    split->addWidget(m_results);
    m_previewStack = new QStackedWidget(split);
    m_previewStack->setMinimumHeight(120);
    m_previewNote = new QLabel(m_previewStack);
    m_previewNote->setAlignment(Qt::AlignCenter);
    m_previewNote->setForegroundRole(QPalette::PlaceholderText);
    // The order counts here too: loadPreview uses index 0 for the note and 1 for the text.
    m_previewStack->addWidget(m_previewNote);
    m_previewText = new HighlightedTextView(m_previewStack);
    m_previewStack->addWidget(m_previewText);
    split->addWidget(m_previewStack);
    // These are starting proportions rather than fixed heights: the splitter fits them to the room
    // it has, about three fifths for the results.
    split->setSizes({360, 240});
    return split;
}

QWidget* SQLSearchView::buildEmptyState() {
    auto* empty = new QWidget(m_results);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* emptyIcon = new QLabel(empty);
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyIcon->setPixmap(ExplorerIcons::tinted(
        u"magnifyingglass"_s, palette().color(QPalette::PlaceholderText), 32, devicePixelRatioF()));
    emptyIcon->setAccessibleName(u"text.magnifyingglass"_s);
    m_emptyTitle = new QLabel(empty);
    // Plain text, because followHits puts the user's search term in the title; with automatic
    // detection a term that looks like HTML would be rendered instead of shown.
    m_emptyTitle->setTextFormat(Qt::PlainText);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setFont(scaledFont(font(), 1.3));
    m_emptyDescription = new QLabel(empty);
    m_emptyDescription->setTextFormat(Qt::PlainText);
    m_emptyDescription->setAlignment(Qt::AlignCenter);
    m_emptyDescription->setWordWrap(true);
    m_emptyDescription->setForegroundRole(QPalette::PlaceholderText);
    emptyColumn->addWidget(emptyIcon);
    emptyColumn->addWidget(m_emptyTitle);
    emptyColumn->addWidget(m_emptyDescription);
    emptyColumn->addStretch(1);
    return empty;
}

QTableView* SQLSearchView::buildTable() {
    m_table = new QTableView(m_results);
    m_hits = new SQLSearchHitsModel(this);
    m_hits->setPalette(palette());
    // setModel gives the table a new selection model, so it must come before wireTable, which
    // connects to the selection model it finds at that moment.
    m_table->setModel(m_hits);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSortingEnabled(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->setFrameShape(QFrame::NoFrame);
    // Makes the table emit customContextMenuRequested, which wireTable answers with the row menu.
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // One width per column, in the model's column order. The last is only nominal, since the
    // stretched last section takes whatever room is left.
    const int widths[] = {260, 70, 120, 80, 140};
    const int minimums[] = {180, 50, 70, 60, 80};
    for (int c = 0; c < 5; ++c)
        m_table->setColumnWidth(c, widths[c]);
    // A header has a single minimum for all its sections, so the smallest of the five values, 50,
    // applies to every column.
    m_table->horizontalHeader()->setMinimumSectionSize(
        *std::min_element(std::begin(minimums), std::end(minimums)));
    return m_table;
}

// The status, the problems (with their list as the tooltip) and the hint.
QWidget* SQLSearchView::buildFooter() {
    auto* footer = new QWidget(this);
    // A plain child widget fills itself with its background role only when this is on.
    footer->setAutoFillBackground(true);
    footer->setBackgroundRole(QPalette::Window);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(12, 5, 12, 5);
    footerRow->setSpacing(12);
    QFont caption = scaledFont(font(), 0.85);
    m_status = new QLabel(footer);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setForegroundRole(QPalette::PlaceholderText);
    m_problems = new QLabel(footer);
    m_problems->setTextFormat(Qt::PlainText);
    // QLabel draws its text in WindowText, so that is the role to recolour. The icon beside it is
    // tinted with the same orange.
    QPalette orange = m_problems->palette();
    orange.setColor(QPalette::WindowText, QColor(0xe0, 0x7b, 0x00));
    m_problems->setPalette(orange);
    m_problems->setAccessibleDescription(u"exclamationmark.triangle"_s);
    auto* hint = new QLabel(u"Double-click to open \u00B7 right-click for more"_s, footer);
    QPalette tertiary = hint->palette();
    QColor faint = tertiary.color(QPalette::PlaceholderText);
    faint.setAlphaF(0.7);
    tertiary.setColor(QPalette::WindowText, faint);
    hint->setPalette(tertiary);
    for (QLabel* label : {m_status, m_problems, hint})
        label->setFont(caption);
    m_problemsIcon = new QLabel(footer);
    m_problemsIcon->setPixmap(ExplorerIcons::tinted(u"exclamationmark.triangle"_s, QColor(0xe0, 0x7b, 0x00),
                                                    12, devicePixelRatioF()));
    footerRow->addWidget(m_status);
    auto* problemsBox = new QHBoxLayout;
    problemsBox->setSpacing(4);
    problemsBox->addWidget(m_problemsIcon);
    problemsBox->addWidget(m_problems);
    footerRow->addLayout(problemsBox);
    footerRow->addStretch(1);
    footerRow->addWidget(hint);
    return footer;
}

// What the field, the pickers, the switches and the table tell the model and the actions.
void SQLSearchView::wireControls() {
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_model) return;
        // The model gets each edit at once; only the search waits for the timer.
        m_model->setTerm(text);
        schedule();
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        // Cancels the pending start, which would otherwise run the same search again when the
        // interval ended.
        m_debounce->stop();
        if (m_model) m_model->start();
    });
    // activated reports only the user's own choice, so refilling either combo box from code
    // doesn't come back through these handlers.
    connect(m_serverBox, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_serverBox->itemData(index);
        // Changing server is left to the callback; this view keeps its model and its m_serverID.
        if (id.isValid() && m_onServer) m_onServer(id.toUuid());
    });
    connect(m_databaseBox, &QComboBox::activated, this, [this](int index) {
        if (!m_model) return;
        const QVariant name = m_databaseBox->itemData(index);
        // The "All databases" entry carries a null QVariant, which becomes nullopt; the other
        // entries carry their name. The search follows from databaseChanged in wireModel.
        m_model->setDatabase(name.isNull() ? std::nullopt : std::optional<QString>(name.toString()));
    });
    // One handler serves the three switches: the member pointer picks the field, and the other
    // options are copied from the model so that they stay as they are. The comparison drops a
    // toggle the model already agrees with.
    auto option = [this](QCheckBox* box, bool SQLSearchOptions::*field) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            if (!m_model || m_model->options().*field == on) return;
            SQLSearchOptions o = m_model->options();
            o.*field = on;
            m_model->setOptions(o);
        });
    };
    option(m_matchCase, &SQLSearchOptions::matchCase);
    option(m_wholeWord, &SQLSearchOptions::wholeWord);
    option(m_wildcards, &SQLSearchOptions::wildcards);
    connect(m_reload, &QToolButton::clicked, this, [this] {
        if (!m_model) return;
        // The reload comes first, so the search that follows is requested after it. Neither waits
        // for the debounce timer.
        m_model->reload();
        m_model->start();
    });
    wireTable();
}

void SQLSearchView::wireTable() {
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& at) {
                // The one place where m_selection is written: clicks, arrow keys and select() all
                // arrive here through the current row. The UserRole data is the hit's id.
                m_selection = at.isValid() ? std::optional<QString>(m_hits->data(at, Qt::UserRole).toString())
                                           : std::nullopt;
                loadPreview();
            });
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& at) {
        if (const SQLSearchHit* hit = hitOf(m_hits->data(at, Qt::UserRole).toString())) open(*hit);
    });
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The position is in viewport coordinates, which indexAt expects, and so it is the
        // viewport that maps it to the screen below. A click under the last row gives an invalid
        // index and no menu.
        const QModelIndex index = m_table->indexAt(at);
        const SQLSearchHit* hit =
            index.isValid() ? hitOf(m_hits->data(index, Qt::UserRole).toString()) : nullptr;
        if (!hit) return;
        // A copy, because exec runs its own event loop: results arriving while the menu is open
        // can replace the model's hits and leave the pointer dangling.
        const SQLSearchHit copy = *hit;
        QMenu menu(this);
        fillMenu(&menu, copy);
        menu.exec(m_table->viewport()->mapToGlobal(at));
    });
}

// The options, the types and the database search at once; typing waits for a pause.
void SQLSearchView::wireModel(SQLSearchModel& model) {
    // The controls only set the model and the search starts here, so a change made by other code
    // refreshes the widgets and searches as well.
    connect(&model, &SQLSearchModel::optionsChanged, this, [this] {
        followOptions();
        if (m_model) m_model->start();
    });
    connect(&model, &SQLSearchModel::typesChanged, this, [this] {
        followOptions();
        if (m_model) m_model->start();
    });
    connect(&model, &SQLSearchModel::databaseChanged, this, [this] {
        followDatabases();
        if (m_model) m_model->start();
    });
    // Setting the text moves the cursor to the end, so it is done only when the texts differ;
    // while the user types they are already equal. setText doesn't emit textEdited, so nothing is
    // written back to the model or scheduled.
    connect(&model, &SQLSearchModel::termChanged, this, [this] {
        if (m_model && m_field->text() != m_model->term()) m_field->setText(m_model->term());
    });
    connect(&model, &SQLSearchModel::databasesChanged, this, &SQLSearchView::followDatabases);
    connect(&model, &SQLSearchModel::hitsChanged, this, &SQLSearchView::followHits);
    // The loop variable has one deduced type, so these signals must all share the same signature.
    for (auto signal : {&SQLSearchModel::isSearchingChanged, &SQLSearchModel::statusChanged,
                        &SQLSearchModel::problemsChanged})
        connect(&model, signal, this, &SQLSearchView::followStatus);
}

SQLSearchView::~SQLSearchView() = default;

// Refills the picker with each server's id as item data, then selects this view's server again. If
// it isn't in the list, findData gives -1 and the box shows no choice. Signals are blocked so that
// clearing and refilling isn't reported as a series of changes.
void SQLSearchView::setServers(const std::vector<ExplorerServerNode>& servers) {
    const QSignalBlocker quiet(m_serverBox);
    m_serverBox->clear();
    for (const ExplorerServerNode& node : servers)
        m_serverBox->addItem(node.connection.name, node.id());
    m_serverBox->setCurrentIndex(m_serverBox->findData(m_serverID));
}

// True from a keystroke until the timer fires or Return stops it.
bool SQLSearchView::searchPending() const {
    return m_debounce->isActive();
}

void SQLSearchView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // m_hits is null until buildTable has run, and a palette change can be delivered before that.
    if (event->type() == QEvent::PaletteChange && m_hits) m_hits->setPalette(palette());
}

void SQLSearchView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show moves the focus to the search field; later ones leave it where the user
    // had it.
    if (m_focused) return;
    m_focused = true;
    m_field->setFocus();
}

void SQLSearchView::schedule() {
    // Starting a running timer begins the interval anew: with 250 ms, keys at 0, 100 and 200 ms
    // lead to one search at about 450 ms.
    m_debounce->start();
}

// Works on a copy of the model's set. With only views ticked, unticking them leaves the set
// unchanged, so followOptions runs to restore the tick that the action has already lost. Any real
// change goes to setTypes, and typesChanged then updates the button and searches.
void SQLSearchView::setTypeTicked(SQLSearchObjectType type, bool on) {
    if (!m_model) return;
    QSet<SQLSearchObjectType> types = m_model->types();
    if (on)
        types.insert(type);
    else if (types.size() >= 2)
        types.remove(type);
    // The last ticked type stays ticked.
    if (types == m_model->types()) return followOptions();
    m_model->setTypes(types);
}

void SQLSearchView::followOptions() {
    if (!m_model) return;
    // Blocked because these calls copy the model's state to the boxes; their toggled signal is
    // meant for changes made by the user.
    const QSignalBlocker a(m_matchCase), b(m_wholeWord), c(m_wildcards);
    m_matchCase->setChecked(m_model->options().matchCase);
    m_wholeWord->setChecked(m_model->options().wholeWord);
    m_wildcards->setChecked(m_model->options().wildcards);
    m_types->setText(typesLabel(m_model->types()));
    for (QAction* act : m_types->menu()->actions())
        if (act->isCheckable()) {
            const QSignalBlocker quiet(act);
            act->setChecked(m_model->types().contains(SQLSearchObjectType(act->data().toInt())));
        }
}

// Rebuilds the list from scratch. With databases A and B, row 0 is "All databases", row 1 the
// separator, and A and B are rows 2 and 3.
void SQLSearchView::followDatabases() {
    if (!m_model) return;
    m_databaseBox->clear();
    m_databaseBox->addItem(u"All databases"_s, QVariant());
    m_databaseBox->insertSeparator(1);
    for (const QString& name : m_model->databases())
        m_databaseBox->addItem(name, name);
    const auto& chosen = m_model->database();
    // findData gives -1 for a chosen name that isn't listed, and max turns that into row 0.
    m_databaseBox->setCurrentIndex(chosen ? std::max(0, m_databaseBox->findData(*chosen)) : 0);
}

void SQLSearchView::followHits() {
    if (!m_model) return;
    // Goes first, because rowOf and index below look in the new rows.
    m_hits->setHits(m_model->hits());
    if (m_model->hits().empty()) {
        if (!m_model->searchedTerm().isEmpty()) {
            m_emptyTitle->setText(u"No matches for \u201C"_s + m_model->searchedTerm() + u"\u201D"_s);
            m_emptyDescription->setText(u"Try fewer words, or turn off Whole word or Match case."_s);
        } else {
            m_emptyTitle->setText(u"Search "_s + m_model->serverName());
            m_emptyDescription->setText(
                u"Type a name or any text in a procedure, view, function, trigger or Agent job step."_s);
        }
        m_results->setCurrentIndex(0);
    } else {
        m_results->setCurrentIndex(1);
    }
    // The selection outlives new results: it stays on the row that still has its id.
    if (m_selection) {
        // When the selected hit isn't among the new results the row is -1, but m_selection keeps
        // the id, so the row is selected again if later results contain it.
        const int row = m_hits->rowOf(*m_selection);
        if (row >= 0) {
            // Silences currentRowChanged, so putting the same hit back as current doesn't load its
            // preview again.
            const QSignalBlocker quiet(m_table->selectionModel());
            m_table->selectionModel()->setCurrentIndex(
                m_hits->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    }
    // A new term has other matches to mark, so the preview is rebuilt even for the same hit. With
    // the term unchanged, a selected hit keeps the preview it has, and only the case without a
    // selection is refreshed.
    if (m_previewTerm != m_model->searchedTerm()) {
        m_previewTerm = m_model->searchedTerm();
        loadPreview();
    } else if (!m_selection) {
        loadPreview();
    }
}

void SQLSearchView::followStatus() {
    if (!m_model) return;
    m_busy->setVisible(m_model->isSearching());
    m_status->setText(m_model->status());
    const QStringList& problems = m_model->problems();
    m_problems->setVisible(!problems.isEmpty());
    m_problemsIcon->setVisible(!problems.isEmpty());
    // Written even for an empty list, when the label and its icon have just been hidden.
    m_problems->setText(QString::number(problems.size()) + u" couldn't be searched"_s);
    m_problems->setToolTip(problems.join(u'\n'));
}

// Returns the first match by linear scan, as a pointer into the model's own list. Use it at once
// or copy the hit, since new results may invalidate it.
const SQLSearchHit* SQLSearchView::hitOf(const QString& id) const {
    if (!m_model) return nullptr;
    for (const SQLSearchHit& hit : m_model->hits())
        if (hit.id() == id) return &hit;
    return nullptr;
}

// Doesn't touch m_selection itself: changing the current row triggers the handler in wireTable,
// which stores the id and loads the preview. An id that isn't in the table clears the selection.
void SQLSearchView::select(const QString& id) {
    const int row = m_hits->rowOf(id);
    if (row < 0) {
        m_table->selectionModel()->clear();
        return;
    }
    m_table->selectionModel()->setCurrentIndex(m_hits->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                          QItemSelectionModel::Rows);
}

// Has three outcomes: the text with its matches, a note that the selected hit has no text, or a
// note asking for a selection. A selected id that is no longer among the hits counts as having no
// text.
void SQLSearchView::loadPreview() {
    const SQLSearchHit* hit = m_selection ? hitOf(*m_selection) : nullptr;
    m_preview = hit && m_model ? m_model->preview(*hit) : std::nullopt;
    if (m_preview) {
        m_previewText->show(m_preview->text, m_preview->matches);
        m_previewStack->setCurrentIndex(1);
        return;
    }
    m_previewNote->setText(m_selection ? u"No text to preview."_s : u"Select a result to preview it."_s);
    m_previewStack->setCurrentIndex(0);
}

// The entries capture the hit by value, so they don't depend on the caller's reference when
// triggered later. Jobs get no explorer or usages entry, as both of those work on a database
// object name.
void SQLSearchView::fillMenu(QMenu* menu, const SQLSearchHit& hit) {
    const bool job = hit.type == SQLSearchObjectType::agentJob;
    connect(menu->addAction(job ? u"Open Step in Editor"_s : u"Open Definition"_s), &QAction::triggered, this,
            [this, hit] { open(hit); });
    if (!job) {
        const QUuid server = m_serverID;
        SQLSearchActions actions = m_actions;
        connect(menu->addAction(u"Select in Object Explorer"_s), &QAction::triggered, this,
                [actions, hit, server] {
                    // Each callback is optional and tested before the call. The editor comes
                    // forward first, so the result appears in a window the user can see.
                    if (actions.showEditor) actions.showEditor();
                    if (actions.reveal) actions.reveal(hit.object(), hit.typeCode, server);
                });
        connect(menu->addAction(u"Find Usages"_s), &QAction::triggered, this, [actions, hit, server] {
            if (actions.showEditor) actions.showEditor();
            if (actions.usages) actions.usages(hit.object(), server);
        });
    }
    menu->addSeparator();
    connect(menu->addAction(u"Copy Name"_s), &QAction::triggered, this, [hit] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(copyName(hit));
    });
}

void SQLSearchView::open(const SQLSearchHit& hit) {
    if (m_actions.showEditor) m_actions.showEditor();
    if (hit.type == SQLSearchObjectType::agentJob) {
        // A job step isn't opened by object name as other hits are; the text of its preview goes
        // into a query tab on msdb, where SQL Server Agent keeps its jobs. Without a preview there
        // is nothing to open.
        const auto preview = m_model ? m_model->preview(hit) : std::nullopt;
        if (!preview || !m_actions.openText) return;
        m_actions.openText(m_serverID, u"msdb"_s, preview->text,
                           hit.name + u" \u2014 "_s + hit.matchDescription());
        return;
    }
    if (m_actions.openDefinition) m_actions.openDefinition(hit.object(), m_serverID);
}

} // namespace orvek
