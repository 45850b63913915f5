/*
 * Builds the widget tree of a data browser tab and keeps it in step with a DataBrowserModel.
 * Sorts, paging, page size and reload go through gate(), which settles pending edits and then runs
 * the model's coroutine; the model's signals come back to refresh() or refreshPage(), which read
 * its state again. The grid shown depends on whether the model has an edit model, and
 * inspectedRow() follows the same split: a row ID for the editable grid, an index into the page
 * for the read-only one. The models are held by QPointer and checked again before use after a
 * suspension, since they can be destroyed while a task waits.
 */
#include "StudioUI/DataTools/DataBrowserView.h"

#include "AppLogic/DataTools/DataBrowserModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/PendingEditsGuard.h"
#include "OrvekUI/Modal/Modal.h"
#include "OrvekUI/Style/Divider.h"
#include "OrvekUI/Style/SymbolLabel.h"
#include "OrvekUI/Style/WrappingRow.h"
#include "StudioUI/DataTools/BrowseFilterRows.h"
#include "StudioUI/DataTools/RowInspector.h"
#include "StudioUI/Hubs/GridEditPrompt.h"
#include "StudioUI/Results/EditableGridView.h"
#include "StudioUI/Results/PendingChangesBar.h"
#include "StudioUI/Results/ResultGridView.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QToolButton* footerButton(QWidget* parent, const QString& text, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

// Wraps the direct call to GridEditPrompt::ask in a task, the form PendingEditsGuard::settle is
// given in gate(). The arguments are taken by value so that the coroutine frame owns them; the
// window is a QPointer and reads as null once the window is gone.
QCoro::Task<PendingEditsChoice> askToSettle(QPointer<QWidget> window, QString title, QString summary) {
    co_return GridEditPrompt::ask(title, summary, window);
}

} // namespace

// The widgets come first, then the connections, then the editors, and refreshPage() last, because
// refresh() touches widgets from the error panel down to the footer. With a null browser the model
// connections are skipped and both editors are set to null.
DataBrowserView::DataBrowserView(EditorWindowModel* model, EditorTabModel* tab, DataBrowserModel* browser,
                                 QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_tab(tab)
    , m_browser(browser) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The filter rows get gate() as a callback, so that a change they make to the page can settle
    // pending edits first.
    m_filters = new BrowseFilterRows(
        browser, [this](std::function<QCoro::Task<>()> action) { gate(std::move(action)); }, this);
    layout->addWidget(m_filters);
    layout->addWidget(Divider::sunken(this));

    m_split = new QSplitter(Qt::Horizontal, this);
    m_area = new QStackedWidget(m_split);
    m_area->setMinimumWidth(320);

    m_errorPanel = new QWidget(m_area);
    auto* errorLayout = new QVBoxLayout(m_errorPanel);
    errorLayout->addStretch(1);
    m_errorText = new QLabel(m_errorPanel);
    // Plain text keeps Qt from guessing rich text: an error that contains something like <name> is
    // shown as written.
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    QPalette red = m_errorText->palette();
    red.setColor(QPalette::WindowText, QColor(255, 59, 48));
    m_errorText->setPalette(red);
    m_retry = new QPushButton(u"Retry"_s, m_errorPanel);
    errorLayout->addWidget(m_errorText);
    errorLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    m_area->addWidget(m_errorPanel);

    m_readOnly = new ResultGridView(m_area);
    // The grid reads through a pointer to m_page, a member, so the pointer stays good for the life
    // of the view. refreshPage() replaces the contents and then tells the grid.
    m_readOnly->setSource([this]() -> const ResultSetModel* { return &m_page; });
    m_readOnly->setHostSorts(true);
    connect(m_readOnly, &ResultGridView::sortRequested, this,
            [this](std::int64_t column, bool ascending) { sort(int(column), ascending); });
    // The inspector shows one row, so the first reported one stands for a multiple selection: rows
    // 4 and 7 give index 4. An empty selection clears the index and with it the inspector.
    connect(m_readOnly, &ResultGridView::selectionReported, this, [this](const GridSelection& s) {
        m_selectedRow = s.rows.empty() ? std::nullopt : std::optional<int>(int(s.rows.front()));
        refreshInspector();
    });
    m_area->addWidget(m_readOnly);

    m_editablePane = new QWidget(m_area);
    auto* editLayout = new QVBoxLayout(m_editablePane);
    editLayout->setContentsMargins(0, 0, 0, 0);
    editLayout->setSpacing(0);
    m_editable = new EditableGridView(m_editablePane);
    m_bar = new PendingChangesBar(m_editablePane);
    editLayout->addWidget(m_editable, 1);
    editLayout->addWidget(Divider::sunken(m_editablePane));
    editLayout->addWidget(m_bar);
    m_area->addWidget(m_editablePane);
    m_editable->setHostSorts(true);
    connect(m_editable, &EditableGridView::sortRequested, this, &DataBrowserView::sort);
    // The editable grid reports an ID and not an index; inspectedRow() asks the edit model whether
    // that ID is still displayed before it reads any values.
    connect(m_editable, &EditableGridView::currentRowChanged, this,
            [this](const std::optional<GridRowID>& row) {
                m_selectedID = row;
                refreshInspector();
            });
    connect(m_editable, &EditableGridView::selectedRowsChanged, this,
            [this](const std::vector<GridRowID>& rows) {
                m_selection = rows;
                m_bar->setSelection(rows);
            });
    connect(m_editable, &EditableGridView::messageChanged, this,
            [this](const std::optional<QString>& message) {
                m_editMessage = message;
                m_bar->setMessage(message);
            });
    // The read-only grid's viewer (a view, a table without a key) opens values in tabs as well.
    const auto openInTab = [this](const QString& text, EditorLanguage language, const QString& title) {
        if (m_model) m_model->openText(text, language, title);
    };
    m_editable->setOffersOpenInTab(true);
    connect(m_editable, &EditableGridView::openInTabRequested, this, openInTab);
    m_readOnly->setOffersOpenInTab(true);
    connect(m_readOnly, &ResultGridView::openInTabRequested, this, openInTab);
    connect(m_bar, &PendingChangesBar::reviewRequested, this, [this](const QString& script) {
        if (m_model && m_tab && m_browser)
            m_model->openScript(script, u"Edit "_s + m_browser->detail().name, *m_tab, m_browser->database());
    });

    m_inspector = new RowInspector(
        browser, [this](const QString& column, const std::vector<SQLValue>& row) { follow(column, row); },
        m_split);
    m_inspector->setMinimumWidth(220);
    m_inspector->setMaximumWidth(480);
    m_split->addWidget(m_area);
    m_split->addWidget(m_inspector);
    // Extra width goes to the grid side; the inspector, left at factor 0, keeps its width within
    // the 220 to 480 limits set above.
    m_split->setStretchFactor(0, 1);
    // The grid side first: its changes bar needs about 660 pixels for its commands.
    m_split->setSizes({760, 240});
    layout->addWidget(m_split, 1);

    // A child of the stack but not one of its pages, so no layout places it: placeLoading() does.
    // The range 0 to 0 makes it a busy indicator without a percentage.
    m_loading = new QProgressBar(m_area);
    m_loading->setRange(0, 0);
    m_loading->setFixedSize(60, 8);
    m_loading->setTextVisible(false);
    m_loading->hide();

    layout->addWidget(Divider::sunken(this));
    auto* footerWidget = new QWidget(this);
    // Wrapping: in a narrow split group the controls go on to a second line rather than over each
    // other.
    auto* footer = new WrappingRow(footerWidget, 8);
    footer->setContentsMargins(10, 5, 10, 5);
    m_previous = footerButton(footerWidget, u"\u2039"_s, u"Previous page"_s);
    m_range = new QLabel(footerWidget);
    m_range->setMinimumWidth(120);
    m_next = footerButton(footerWidget, u"\u203A"_s, u"Next page"_s);
    m_pageSize = new QComboBox(footerWidget);
    m_pageSize->setFixedWidth(110);
    m_pageSize->setAccessibleName(u"Page size"_s);
    // The row count is stored as item data as well as text, so the handler and refresh() work with
    // the number and never parse the label.
    for (int size : DataBrowserModel::pageSizes)
        m_pageSize->addItem(QString::number(size) + u" rows"_s, size);
    m_readOnlyLabel = new SymbolLabel(u"lock"_s, u"Read-only"_s, footerWidget);
    m_readOnlyLabel->setForegroundRole(QPalette::PlaceholderText);
    m_copySelect = new QPushButton(u"Copy SELECT"_s, footerWidget);
    m_copySelect->setFlat(true);
    m_copySelect->setToolTip(u"Copy the exact query behind this page"_s);
    m_openInEditor = new QPushButton(u"Open in Editor"_s, footerWidget);
    m_openInEditor->setFlat(true);
    m_reload = footerButton(footerWidget, u"\u21BB"_s, u"Reload rows and total"_s);
    // Checked before toggled is connected below, so this first state triggers no handler; it
    // matches the initial value of m_showInspector.
    m_inspectorToggle = footerButton(footerWidget, u"\u25E8"_s, u"Row inspector"_s);
    m_inspectorToggle->setCheckable(true);
    m_inspectorToggle->setChecked(true);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_previous, m_range, m_next, m_pageSize, m_readOnlyLabel})
        footer->addWidget(w);
    footer->startTrailing();
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_copySelect, m_openInEditor, m_reload, m_inspectorToggle})
        footer->addWidget(w);
    layout->addWidget(footerWidget);

    // Turns a model coroutine without parameters into a click handler. The model is looked up at
    // the click and checked again when the gate opens, so one destroyed while the prompt is up
    // makes the action do nothing.
    const auto gated = [this](QCoro::Task<> (DataBrowserModel::*call)()) {
        return [this, call] {
            QPointer<DataBrowserModel> browser = m_browser;
            gate([browser, call]() -> QCoro::Task<> {
                if (!browser) co_return;
                QCoro::Task<> running = ((*browser).*call)();
                co_await std::move(running);
            });
        };
    };
    connect(m_retry, &QPushButton::clicked, this, gated(&DataBrowserModel::refresh));
    connect(m_reload, &QToolButton::clicked, this, gated(&DataBrowserModel::refresh));
    connect(m_previous, &QToolButton::clicked, this, gated(&DataBrowserModel::previousPage));
    connect(m_next, &QToolButton::clicked, this, gated(&DataBrowserModel::nextPage));
    // activated fires for the user's choice only, not for setCurrentIndex(), so the refresh()
    // below can put the old size back without starting this handler again.
    connect(m_pageSize, &QComboBox::activated, this, [this](int index) {
        const int size = m_pageSize->itemData(index).toInt();
        // The menu shows the model's size until the model has taken the new one.
        refresh();
        QPointer<DataBrowserModel> browser = m_browser;
        gate([browser, size]() -> QCoro::Task<> {
            if (!browser) co_return;
            QCoro::Task<> setting = browser->setPageSize(size);
            co_await std::move(setting);
        });
    });
    connect(m_copySelect, &QPushButton::clicked, this, &DataBrowserView::copySelect);
    connect(m_openInEditor, &QPushButton::clicked, this, &DataBrowserView::openInEditor);
    connect(m_inspectorToggle, &QToolButton::toggled, this, &DataBrowserView::setShowInspector);

    if (browser) {
        for (auto signal : {&DataBrowserModel::isLoadingChanged, &DataBrowserModel::errorChanged,
                            &DataBrowserModel::pageSizeChanged, &DataBrowserModel::pageChanged,
                            &DataBrowserModel::totalCountChanged, &DataBrowserModel::isCountingChanged,
                            &DataBrowserModel::rowsChanged})
            connect(browser, signal, this, &DataBrowserView::refresh);
        // Apart from the constructor's own call, this signal alone leads to a new copy in m_page.
        // The signals above, rowsChanged included, just run refresh(), which updates the controls
        // and the visible pane.
        connect(browser, &DataBrowserModel::loadVersionChanged, this, &DataBrowserView::refreshPage);
        // The inspector copies its values out of the edit model, so it has to be filled again
        // whenever that model's version moves.
        if (GridEditModel* edits = browser->edits())
            connect(edits, &GridEditModel::versionChanged, this, &DataBrowserView::refreshInspector);
    }
    m_editable->setEditor(browser ? browser->edits() : nullptr);
    m_bar->setEditor(browser ? browser->edits() : nullptr);
    refreshPage();
}

void DataBrowserView::gate(std::function<QCoro::Task<>()> action) {
    // The lambda captures nothing on purpose: a coroutine lambda's captures die with the closure
    // at the end of this statement, while its parameters live in the coroutine frame. The returned
    // task is dropped, and the coroutine carries on by itself.
    [](QPointer<DataBrowserView> self, QPointer<DataBrowserModel> browser,
       std::function<QCoro::Task<>()> action) -> QCoro::Task<> {
        if (!self || !browser) co_return;
        GridEditModel* edits = browser->edits();
        // Title and summary are taken before the first suspension, while the model is known to
        // exist. For schema dbo and table Orders the title is "dbo.Orders".
        const QString title = browser->detail().schema + u'.' + browser->detail().name;
        const QString summary = edits ? edits->summary() : QString();
        QPointer<QWidget> window = self->window();
        // The callback holds copies and not the view, so it stays valid if the view is destroyed
        // before the prompt is asked for.
        QCoro::Task<bool> settling = PendingEditsGuard::settle(
            edits, [window, title, summary] { return askToSettle(window, title, summary); });
        const bool go = co_await std::move(settling);
        if (!go) {
            // Cancelled, or applying failed: the page and the menus stay as they were.
            if (self) self->refresh();
            co_return;
        }
        if (!browser) co_return;
        // The action's own captures live in the std::function held by this frame, and its
        // coroutine reads them there. Awaiting keeps the frame alive until the action ends;
        // starting it and returning would leave those captures dangling at its first suspension.
        QCoro::Task<> running = action();
        co_await std::move(running);
    }(this, m_browser, std::move(action));
}

// An index outside the current columns is ignored. The name is looked up before the gate because
// settling edits may take a while and the columns could change meanwhile; the model is then asked
// to sort by name.
void DataBrowserView::sort(int column, bool ascending) {
    if (!m_browser || column < 0 || column >= int(m_browser->columns().size())) return;
    const QString name = m_browser->columns()[size_t(column)].name;
    QPointer<DataBrowserModel> browser = m_browser;
    gate([browser, name, ascending]() -> QCoro::Task<> {
        if (!browser) co_return;
        QCoro::Task<> sorting = browser->setSort(name, ascending);
        co_await std::move(sorting);
    });
}

// Does nothing when the model finds no foreign key target for this column and row. It does not
// pass through gate(): it reads the target table's details and then asks the window model for a
// browser on them.
void DataBrowserView::follow(const QString& column, const std::vector<SQLValue>& row) {
    if (!m_browser || !m_model || !m_tab) return;
    auto target = m_browser->foreignKeyTarget(column, row);
    if (!target) return;
    // The browser's database wins, then the tab's, then master, so the catalog read below always
    // names a database.
    const QString database = m_browser->database().value_or(m_tab->database().value_or(u"master"_s));
    [](QPointer<EditorWindowModel> model, QPointer<EditorTabModel> tab,
       DataBrowserModel::ForeignKeyTarget target, QString database) -> QCoro::Task<> {
        if (!model || !tab) co_return;
        QCoro::Task<CatalogResult<TableDetail>> loading =
            model->tableDetail(*tab, database, target.schema, target.table);
        CatalogResult<TableDetail> detail = co_await std::move(loading);
        // Window or tab may have closed during the read. A failed read ends in a beep and opens
        // nothing.
        if (!model || !tab) co_return;
        if (!detail) {
            Modal::beep();
            co_return;
        }
        model->openBrowser(*detail, target.filters, *tab, database);
    }(m_model, m_tab, std::move(*target), database);
}

void DataBrowserView::copySelect() {
    if (!m_browser) return;
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_browser->currentSQL());
}

void DataBrowserView::openInEditor() {
    if (m_model && m_tab && m_browser)
        m_model->openScript(m_browser->currentSQL(), m_browser->detail().name, *m_tab, m_browser->database());
}

// Empty when there is no browser, no selection, or the selection no longer matches what is
// displayed. With an edit model the row is put together cell by cell from it; otherwise it is
// copied from the model's current page.
std::optional<std::vector<SQLValue>> DataBrowserView::inspectedRow() const {
    if (!m_browser) return std::nullopt;
    if (GridEditModel* edits = m_browser->edits()) {
        if (!m_selectedID || !edits->displayIndex(*m_selectedID)) return std::nullopt;
        std::vector<SQLValue> values;
        for (int c = 0; c < int(edits->columns().size()); ++c)
            values.push_back(edits->value(*m_selectedID, c));
        return values;
    }
    // The index can outlast the page it was chosen on: index 80 is dropped here when the new page
    // holds 50 rows.
    if (m_selectedRow && *m_selectedRow >= 0 && *m_selectedRow < int(m_browser->rows().size()))
        return m_browser->rows()[size_t(*m_selectedRow)];
    return std::nullopt;
}

void DataBrowserView::setShowInspector(bool on) {
    m_showInspector = on;
    m_inspector->setVisible(on);
    // setChecked() emits toggled, which calls this method again. By then the button already
    // matches, so the second call stops here and the two cannot loop.
    if (m_inspectorToggle->isChecked() != on) m_inspectorToggle->setChecked(on);
}

void DataBrowserView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Going back to a tab that holds rows does not load again, and after an error the user decides
    // with Retry. A page that came back empty is loaded again each time the view is shown.
    if (!m_browser || !m_browser->rows().empty() || m_browser->error()) return;
    // Pending edits (rows added to an empty table) would be replaced by the page: they wait for the
    // user's own reload, which asks first.
    if (GridEditModel* edits = m_browser->edits(); edits && edits->hasChanges()) return;
    m_firstLoadStarted = true;
    // This load bypasses gate(): the check above has already returned if there are pending
    // changes, so there is nothing to settle.
    [](QPointer<DataBrowserModel> browser) -> QCoro::Task<> {
        if (!browser) co_return;
        QCoro::Task<> loading = browser->reload();
        co_await std::move(loading);
    }(m_browser);
}

void DataBrowserView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLoading();
}

void DataBrowserView::placeLoading() {
    // Centred over the grid area, 30 pixels from its top: in an area 800 wide the 60 pixel bar
    // starts at x = 370.
    m_loading->move((m_area->width() - m_loading->width()) / 2, 6 + 24);
    // The pages are siblings of the bar, so it has to be raised to be seen above them.
    m_loading->raise();
}

// Copies the model's page before the grid is told to refresh, since the grid reads m_page through
// its source callback. The inspector comes last, so that it looks at the new rows.
void DataBrowserView::refreshPage() {
    if (m_browser) {
        m_page.id = m_browser->loadVersion();
        m_page.columns = m_browser->columns();
        m_page.rows = m_browser->rows();
        // Counts the rows of this page, not of the table: a page of 100 rows out of 5000 gives
        // 100. The range label takes its text from the model.
        m_page.totalRows = std::int64_t(m_page.rows.size());
    }
    if (!m_browser || !m_browser->edits()) m_readOnly->refresh(std::nullopt);
    refresh();
    refreshInspector();
}

void DataBrowserView::refreshInspector() {
    m_inspector->setRow(inspectedRow());
}

// Can run at any time and as often as wanted: it derives the controls from the model's current
// state and starts no load. An error takes the place of whichever grid would be shown and hides
// the busy bar as well.
void DataBrowserView::refresh() {
    if (!m_browser) return;
    DataBrowserModel& b = *m_browser;
    if (b.error()) {
        m_errorText->setText(u"\u26D4 "_s + *b.error());
        m_area->setCurrentWidget(m_errorPanel);
    } else {
        m_area->setCurrentWidget(b.edits() ? m_editablePane : static_cast<QWidget*>(m_readOnly));
    }
    m_loading->setVisible(b.isLoading() && !b.error());
    placeLoading();
    m_previous->setEnabled(b.canGoPrevious());
    m_next->setEnabled(b.canGoNext());
    m_range->setText(b.rangeText());
    // A size that is not in the menu gives -1 and leaves the menu's choice alone.
    const int index = m_pageSize->findData(b.pageSize());
    if (index >= 0 && m_pageSize->currentIndex() != index) m_pageSize->setCurrentIndex(index);
    m_readOnlyLabel->setVisible(b.readOnlyReason().has_value());
    m_readOnlyLabel->setToolTip(b.readOnlyReason().value_or(QString()));
}

} // namespace orvek
