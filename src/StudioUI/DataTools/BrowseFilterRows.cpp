/*
 * Shows a browser's filter list as rows of widgets and keeps the two in step. An edit copies the
 * model's list, changes the copy and hands it back with setFilters(); refresh() then reads the
 * model into the widgets, and also runs on the model's own signals. Rows and their handlers are
 * tied to a filter's id, not its position, so inserting or removing a filter can't send an edit to
 * the wrong one. Apply, Clear and minus pass the gate a coroutine that holds the browser weakly,
 * since it may run after the browser is gone.
 */
#include "StudioUI/DataTools/BrowseFilterRows.h"

#include "AppLogic/DataTools/DataBrowserModel.h"
#include "OrvekUI/Commands/ViewChord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

// With an empty gate, Apply, Clear and minus do nothing, while edits still reach the model. With a
// null browser no rows are made and refresh() returns at once.
BrowseFilterRows::BrowseFilterRows(DataBrowserModel* browser, Gate gate, QWidget* parent)
    : QWidget(parent)
    , m_browser(browser)
    , m_gate(std::move(gate)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    // The rows have a layout of their own, so that a row's index in it can match its filter's
    // index, which refresh() relies on.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(4);
    layout->addLayout(m_rows);

    auto* commands = new QHBoxLayout;
    m_add = new QPushButton(u"Add Filter"_s, this);
    m_add->setFlat(true);
    m_clear = new QPushButton(u"Clear"_s, this);
    m_clear->setFlat(true);
    m_notApplied = new QLabel(u"Not applied yet"_s, this);
    QPalette orange = m_notApplied->palette();
    orange.setColor(QPalette::WindowText, QColor(255, 149, 0));
    m_notApplied->setPalette(orange);
    m_table = new QLabel(this);
    // With its default format QLabel would render a name that looks like HTML as markup.
    m_table->setTextFormat(Qt::PlainText);
    m_table->setForegroundRole(QPalette::PlaceholderText);
    QFont bold = m_table->font();
    bold.setBold(true);
    m_table->setFont(bold);
    m_apply = new QPushButton(u"Apply"_s, this);
    m_apply->setFlat(true);
    ViewChord::bind(this, QKeySequence(Qt::CTRL | Qt::Key_Return), m_apply);
    commands->addWidget(m_add);
    commands->addWidget(m_clear);
    commands->addWidget(m_notApplied);
    commands->addStretch(1);
    commands->addWidget(m_table);
    commands->addWidget(m_apply);
    layout->addLayout(commands);

    connect(m_add, &QPushButton::clicked, this, [this] {
        // The last index, so the new filter goes to the end: with 3 filters add(2) inserts at 3,
        // with none add(-1) inserts at 0.
        if (m_browser) add(int(m_browser->filters().size()) - 1);
    });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        if (!m_gate || !m_browser) return;
        QPointer<DataBrowserModel> browser = m_browser;
        // Captures live in the closure, not in the coroutine, so they are read before the co_await
        // and not after it. Emptying the list inside the gated action means that a cancelled gate
        // leaves the filters as they were.
        m_gate([browser]() -> QCoro::Task<> {
            if (!browser) co_return;
            browser->setFilters({});
            QCoro::Task<> applying = browser->apply();
            co_await std::move(applying);
        });
    });
    connect(m_apply, &QPushButton::clicked, this, &BrowseFilterRows::applyGated);
    if (browser) {
        connect(browser, &DataBrowserModel::filtersChanged, this, &BrowseFilterRows::refresh);
        // Applying changes what counts as applied without touching the edited list.
        connect(browser, &DataBrowserModel::isLoadingChanged, this, &BrowseFilterRows::refresh);
    }
    // Shows the filters the browser already has, for which no signal will come.
    refresh();
}

// A table without columns gives an empty column name, as front() must not be called on an empty
// list.
BrowseFilter BrowseFilterRows::newFilter(const DataBrowserModel& browser) {
    const auto& columns = browser.detail().columns;
    return BrowseFilter::make(true, columns.empty() ? QString() : columns.front().name, BrowseOp::equals, {});
}

void BrowseFilterRows::add(int after) {
    if (!m_browser) return;
    std::vector<BrowseFilter> filters = m_browser->filters();
    // With 2 filters, after = 0 inserts at 1, between them; -1 gives 0, the front; 5 is held to 2,
    // the end.
    const int at = std::clamp(after + 1, 0, int(filters.size()));
    filters.insert(filters.begin() + at, newFilter(*m_browser));
    m_browser->setFilters(std::move(filters));
    refresh();
}

// Shared by the Apply button and Return in a value field. Return gets here even while the button
// is disabled, as nothing here asks for unapplied changes.
void BrowseFilterRows::applyGated() {
    if (!m_gate || !m_browser) return;
    QPointer<DataBrowserModel> browser = m_browser;
    m_gate([browser]() -> QCoro::Task<> {
        if (!browser) co_return;
        QCoro::Task<> applying = browser->apply();
        co_await std::move(applying);
    });
}

// Changes one filter in a copy of the list and hands the whole list back, so the model sees each
// edit through setFilters(). The closing refresh() brings dependent widgets in line, such as the
// value field after a new operator.
void BrowseFilterRows::write(const QUuid& id, const std::function<void(BrowseFilter&)>& change) {
    if (!m_browser) return;
    std::vector<BrowseFilter> filters = m_browser->filters();
    const auto it =
        std::find_if(filters.begin(), filters.end(), [&](const BrowseFilter& f) { return f.id == id; });
    // A filter gone meanwhile takes no write.
    if (it == filters.end()) return;
    change(*it);
    m_browser->setFilters(std::move(filters));
    refresh();
}

namespace {

// A picker as wide as given while the row has room, narrower (down to a few letters, the rest
// elided) in a narrow split group, where fixed widths pushed the value field under the buttons.
class RoomyCombo : public QComboBox {
public:
    RoomyCombo(int width, QWidget* parent)
        : QComboBox(parent)
        , m_width(width) {
        setMinimumWidth(56);
        setMaximumWidth(width);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // The width ignores the items, so a long column name can't widen the picker.
    QSize sizeHint() const override { return QSize(m_width, QComboBox::sizeHint().height()); }
    QSize minimumSizeHint() const override { return QSize(56, QComboBox::minimumSizeHint().height()); }

private:
    int m_width;
};

} // namespace

// Builds and wires the widgets of one row but sets no filter values and gives it no place among
// the rows; refresh() does both. The column names are read once, here.
BrowseFilterRows::Row BrowseFilterRows::makeRow(const QUuid& id) {
    Row r;
    r.widget = new QWidget(this);
    auto* line = new QHBoxLayout(r.widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    r.enabled = new QCheckBox(r.widget);
    r.column = new RoomyCombo(160, r.widget);
    if (m_browser)
        for (const ColumnDetail& c : m_browser->detail().columns)
            r.column->addItem(c.name, c.name);
    r.op = new RoomyCombo(130, r.widget);
    for (BrowseOp op : BrowseOps::allCases())
        r.op->addItem(BrowseOps::label(op), int(op));
    r.value = new QLineEdit(r.widget);
    // Never squeezed under the buttons beside it: a click meant for the value must not land on "−".
    r.value->setMinimumWidth(72);
    r.remove = new QToolButton(r.widget);
    r.remove->setText(u"\u2212"_s);
    r.remove->setAutoRaise(true);
    r.insert = new QToolButton(r.widget);
    r.insert->setText(u"+"_s);
    r.insert->setAutoRaise(true);
    line->addWidget(r.enabled);
    line->addWidget(r.column);
    line->addWidget(r.op);
    line->addWidget(r.value, 1);
    line->addWidget(r.remove);
    line->addWidget(r.insert);

    // clicked, like textEdited below, is not emitted when refresh() sets the widget from code, so
    // a value read from the model is not written back as an edit.
    connect(r.enabled, &QCheckBox::clicked, this,
            [this, id](bool on) { write(id, [on](BrowseFilter& f) { f.enabled = on; }); });
    // Pickers act when the user picks, then read the model back.
    connect(r.column, &QComboBox::activated, this, [this, id, combo = r.column](int index) {
        const QString name = combo->itemData(index).toString();
        write(id, [name](BrowseFilter& f) { f.column = name; });
    });
    connect(r.op, &QComboBox::activated, this, [this, id, combo = r.op](int index) {
        const auto op = BrowseOp(combo->itemData(index).toInt());
        write(id, [op](BrowseFilter& f) { f.op = op; });
    });
    connect(r.value, &QLineEdit::textEdited, this,
            [this, id](const QString& text) { write(id, [text](BrowseFilter& f) { f.value = text; }); });
    connect(r.value, &QLineEdit::returnPressed, this, &BrowseFilterRows::applyGated);
    // The row is not taken out here: it goes when refresh() no longer finds its id among the
    // filters.
    connect(r.remove, &QToolButton::clicked, this, [this, id] {
        if (!m_gate || !m_browser) return;
        QPointer<DataBrowserModel> browser = m_browser;
        m_gate([browser, id]() -> QCoro::Task<> {
            if (!browser) co_return;
            QCoro::Task<> removing = browser->removeFilter(id);
            co_await std::move(removing);
        });
    });
    connect(r.insert, &QToolButton::clicked, this, [this, id] {
        if (!m_browser) return;
        const auto& filters = m_browser->filters();
        const auto it =
            std::find_if(filters.begin(), filters.end(), [&](const BrowseFilter& f) { return f.id == id; });
        // The position is looked up at the click, since the row may have moved since it was made.
        // The second of 3 filters gives add(1), which inserts at 2; a filter already gone inserts
        // at the end.
        add(it == filters.end() ? int(filters.size()) - 1 : int(it - filters.begin()));
    });
    return r;
}

// Works in three steps: drops rows without a filter, then makes, places and fills a row for each
// filter in list order, then updates the command line. A repeated run finds the rows in place, so
// it may follow both a direct edit and the model's signal.
void BrowseFilterRows::refresh() {
    if (!m_browser) return;
    const auto& filters = m_browser->filters();
    std::vector<QUuid> order;
    for (const BrowseFilter& f : filters)
        order.push_back(f.id);
    // Rows whose filter went are dropped; the others are kept and updated in place.
    for (auto it = m_rowByID.begin(); it != m_rowByID.end();) {
        if (std::find(order.begin(), order.end(), it->first) == order.end()) {
            // Deletion is deferred because this can run inside a signal of the row's own button,
            // which must outlive its handler. hide() takes the row off the screen at once.
            it->second.widget->deleteLater();
            it->second.widget->hide();
            it = m_rowByID.erase(it);
        } else {
            ++it;
        }
    }
    for (size_t i = 0; i < filters.size(); ++i) {
        const BrowseFilter& f = filters[i];
        auto it = m_rowByID.find(f.id);
        if (it == m_rowByID.end()) {
            it = m_rowByID.emplace(f.id, makeRow(f.id)).first;
            // A child made after its parent is on screen starts hidden.
            it->second.widget->show();
        }
        Row& r = it->second;
        // A dropped widget stays in the layout until it is deleted, so places are corrected one by
        // one. When A goes from A, B, C, B moves from 1 to 0 (B, A, C), then C from 2 to 1 (B, C,
        // A). A row already in place is not touched.
        if (m_rows->indexOf(r.widget) != int(i)) {
            m_rows->removeWidget(r.widget);
            m_rows->insertWidget(int(i), r.widget);
        }
        // Holds to the end of this pass, so filling the widgets can't lead back into write().
        const QSignalBlocker b1(r.enabled), b2(r.column), b3(r.op), b4(r.value);
        r.enabled->setChecked(f.enabled);
        // findData() gives -1 for a column that is not in the picker, which then shows no choice.
        r.column->setCurrentIndex(r.column->findData(f.column));
        r.op->setCurrentIndex(r.op->findData(int(f.op)));
        const bool needs = BrowseOps::needsValue(f.op);
        // The field is hidden, not cleared, so its text is still there when an operator with a
        // value is picked again.
        r.value->setVisible(needs);
        r.value->setPlaceholderText(f.op == BrowseOp::inList ? u"a, b, c"_s : u"value"_s);
        // setText() moves the cursor to the end and drops the undo history. While the user types
        // in mid-text, the model already holds the same text, so the call is skipped and the
        // cursor stays.
        if (r.value->text() != f.value) r.value->setText(f.value);
    }
    m_order = std::move(order);
    m_clear->setVisible(!filters.empty());
    const bool unapplied = m_browser->hasUnappliedChanges();
    m_notApplied->setVisible(unapplied);
    m_apply->setEnabled(unapplied);
    m_table->setText(m_browser->detail().schema + u'.' + m_browser->detail().name);
}

// Null for an unknown id. The pointer leads into a std::map, so it survives changes to other rows
// but not the removal of its own.
const BrowseFilterRows::Row* BrowseFilterRows::row(const QUuid& id) const {
    const auto it = m_rowByID.find(id);
    return it == m_rowByID.end() ? nullptr : &it->second;
}

// The order as of the last refresh(), not read from the model anew.
std::vector<QUuid> BrowseFilterRows::rowOrder() const {
    return m_order;
}

} // namespace orvek
