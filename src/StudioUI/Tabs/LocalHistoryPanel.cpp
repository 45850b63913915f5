/*
 * A window-modal sheet that lists the saved versions of a tab's text and compares the selected one
 * with the text the tab has now. The constructor builds the widgets and starts load, which fills
 * m_versions and the list; selecting a row leads through showComparison to compare. Reading a
 * version and working out its differences both suspend, so the panel may be closed or the
 * selection moved meanwhile: weak pointers and a generation number guard what follows. List rows
 * and m_versions keep the same order, and each row also carries its version's id.
 */
#include "StudioUI/Tabs/LocalHistoryPanel.h"

#include "AppLogic/Async/OffMainThread.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/WindowStores.h"
#include "OrvekUI/Commands/RowsCopy.h"
#include "OrvekUI/Editor/CompareEditors.h"
#include "OrvekUI/Style/Divider.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The row of one version: the date over the reason and count, the second line smaller and dimmed.
class LocalHistoryRow : public QWidget {
public:
    LocalHistoryRow(const LocalHistoryVersion& version, QWidget* parent)
        : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(6, 4, 6, 4);
        column->setSpacing(2);
        m_date = new QLabel(LocalHistoryPanel::dateLine(version.date), this);
        m_date->setObjectName(u"localHistoryDate"_s);
        column->addWidget(m_date);
        m_detail = new QLabel(LocalHistoryPanel::detailLine(version), this);
        m_detail->setObjectName(u"localHistoryDetail"_s);
        QFont small = m_detail->font();
        // Scaled from the label's own font, so it follows the user's setting: 10 points become
        // 8.5.
        small.setPointSizeF(small.pointSizeF() * 0.85);
        m_detail->setFont(small);
        // Gives both lines their unselected colours; it needs both labels to exist already.
        setSelected(false);
        column->addWidget(m_detail);
    }

    // On the selection's fill both lines take its text colour: the dimmed one would not stand out.
    void setSelected(bool selected) {
        m_date->setForegroundRole(selected ? QPalette::HighlightedText : QPalette::Text);
        m_detail->setForegroundRole(selected ? QPalette::HighlightedText : QPalette::PlaceholderText);
    }

private:
    QLabel* m_date;
    QLabel* m_detail;
};

} // namespace

LocalHistoryPanel::LocalHistoryPanel(WindowStores& model, EditorTabModel& tab, QWidget* parent)
    : QDialog(parent)
    , m_model(&model)
    , m_tab(&tab)
    , m_editors(std::make_unique<CompareEditorsController>()) {
    setWindowTitle(u"Local History"_s);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(900, 560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* title = new QLabel(u"Local History \u2014 "_s + tab.title(), this);
    title->setObjectName(u"localHistoryTitle"_s);
    // Without this a title that looks like markup would be drawn as rich text.
    title->setTextFormat(Qt::PlainText);
    QFont heading = title->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.15);
    title->setFont(heading);
    title->setContentsMargins(14, 12, 14, 10);
    column->addWidget(title);
    column->addWidget(Divider::sunken(this, QFrame::HLine));

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    m_listArea = new QStackedWidget(split);
    m_listArea->setMinimumWidth(220);
    m_listArea->setMaximumWidth(360);
    m_empty = new QLabel(QString::fromUtf16(emptyText), m_listArea);
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    m_empty->setContentsMargins(16, 16, 16, 16);
    m_list = new QListWidget(m_listArea);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Its rows are drawn by widgets of their own: Copy takes the two lines each shows.
    RowsCopy::enable(*m_list, {.cells = [this](const QModelIndex& row) {
        // The row number serves as an index into m_versions, which works because showVersions adds
        // one row per version in order. A row beyond them yields no cells.
        if (row.row() >= qsizetype(m_versions.size())) return QStringList();
        const LocalHistoryVersion& v = m_versions[size_t(row.row())];
        return QStringList{dateLine(v.date), detailLine(v)};
    }});
    m_list->setFrameShape(QFrame::NoFrame);
    m_listArea->addWidget(m_empty);
    m_listArea->addWidget(m_list);

    auto* compare = new QWidget(split);
    compare->setMinimumWidth(480);
    auto* right = new QVBoxLayout(compare);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    auto* captions = new QHBoxLayout;
    captions->setContentsMargins(0, 4, 0, 4);
    m_leftCaption = new QLabel(u"Version"_s, compare);
    m_leftCaption->setAlignment(Qt::AlignCenter);
    auto* rightCaption = new QLabel(u"Current"_s, compare);
    rightCaption->setAlignment(Qt::AlignCenter);
    captions->addWidget(m_leftCaption, 1);
    QFrame* between = Divider::sunken(compare, QFrame::VLine);
    between->setFixedHeight(14);
    captions->addWidget(between, 0, Qt::AlignVCenter);
    captions->addWidget(rightCaption, 1);
    right->addLayout(captions);
    right->addWidget(Divider::sunken(compare, QFrame::HLine));
    m_compareArea = new QStackedWidget(compare);
    m_editors->view()->setParent(m_compareArea);
    m_compareArea->addWidget(m_editors->view());
    m_unreadable = new QLabel(QString::fromUtf16(unreadableText), m_compareArea);
    m_unreadable->setWordWrap(true);
    m_unreadable->setAlignment(Qt::AlignCenter);
    m_unreadable->setMargin(48);
    m_compareArea->addWidget(m_unreadable);
    right->addWidget(m_compareArea, 1);
    split->addWidget(m_listArea);
    split->addWidget(compare);
    // Extra width goes to the comparison; the list also stops growing at 360. The starting sizes
    // of 260 and 640 add up to the sheet's minimum width of 900.
    split->setStretchFactor(1, 1);
    split->setSizes({260, 640});
    column->addWidget(split, 1);
    column->addWidget(Divider::sunken(this, QFrame::HLine));

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(14, 10, 14, 12);
    m_revert = new QPushButton(u"Revert to This"_s, this);
    m_revert->setToolTip(
        u"Replace the tab's text with this version (one edit: Undo brings the current text back)"_s);
    m_copy = new QPushButton(u"Copy"_s, this);
    m_openTab = new QPushButton(u"Open as New Tab"_s, this);
    m_close = new QPushButton(u"Close"_s, this);
    // Push buttons in a dialog are auto-default unless told otherwise, and Return pressed in the
    // list could then set off a button such as the revert.
    for (QPushButton* b : {m_revert, m_copy, m_openTab, m_close})
        b->setAutoDefault(false);
    buttons->addWidget(m_revert);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_openTab);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    column->addLayout(buttons);
    connect(m_revert, &QPushButton::clicked, this, &LocalHistoryPanel::revert);
    connect(m_copy, &QPushButton::clicked, this, &LocalHistoryPanel::copy);
    connect(m_openTab, &QPushButton::clicked, this, &LocalHistoryPanel::openAsTab);
    // Escape is the dialog's own reject, like Close.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    // Until the versions are read: an empty list, no version to act on.
    m_listArea->setCurrentWidget(m_list);
    for (QPushButton* b : {m_revert, m_copy, m_openTab})
        b->setEnabled(false);
    // The rows are widgets and don't take on the list's selection colours by themselves, so each
    // is told its state. The connection has to stand before load runs, because selecting the first
    // row is what starts the first comparison.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        // An item has no widget until showVersions sets one, hence the null test. The cast relies
        // on rows being the only item widgets ever set here.
        for (int i = 0; i < m_list->count(); ++i)
            if (auto* row = static_cast<LocalHistoryRow*>(m_list->itemWidget(m_list->item(i))))
                row->setSelected(m_list->item(i)->isSelected());
        showComparison();
    });
    // Last, because a coroutine task runs at once up to its first suspension: with a read that is
    // already complete, the list would be filled within this call.
    load();
}

QCoro::Task<> LocalHistoryPanel::load() {
    // The sheet can be destroyed while the read is pending. After the await the members are
    // reached only through this pointer, once it has been tested.
    QPointer<LocalHistoryPanel> self(this);
    // The list is read once, when the sheet opens; the newest version is selected.
    std::vector<LocalHistoryVersion> versions;
    if (m_model && m_tab) {
        auto read = m_model->localVersions(*m_tab);
        versions = co_await read;
    }
    if (!self) co_return;
    // The versions have to be in place before showVersions, which builds the rows from them and
    // whose selection looks them up again.
    self->m_versions = std::move(versions);
    self->m_loading = false;
    self->showVersions();
}

// Appends rows without clearing the list, so it counts on being called once, as load does.
void LocalHistoryPanel::showVersions() {
    for (const LocalHistoryVersion& v : m_versions) {
        auto* item = new QListWidgetItem(m_list);
        // selected and select find a version again by this id.
        item->setData(Qt::UserRole, v.id);
        // The item itself has no text, as its widget draws the lines, so a screen reader is given
        // them here.
        item->setData(Qt::AccessibleTextRole, dateLine(v.date) + u", "_s + detailLine(v));
        auto* row = new LocalHistoryRow(v, m_list);
        // A list doesn't size an item to its widget; without the hint the two lines would not get
        // the height they need.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
    }
    m_listArea->setCurrentWidget(m_versions.empty() ? static_cast<QWidget*>(m_empty) : m_list);
    // Selecting the first row starts the comparison through the selection signal. An empty list
    // sends no such signal, so the comparison is asked for directly and sets an empty text against
    // the current one.
    if (!m_versions.empty())
        m_list->setCurrentRow(0);
    else
        showComparison();
}

LocalHistoryPanel::~LocalHistoryPanel() = default;

QString LocalHistoryPanel::dateLine(const QDateTime& date) {
    const QLocale locale;
    // The locale's time with seconds (and its day-period marker where it has one), without a zone.
    QString time = locale.timeFormat(QLocale::LongFormat);
    // Drops the zone letter and the gap it leaves: "h:mm:ss AP t" becomes "h:mm:ss AP" once
    // trimmed, and a zone in the middle leaves two spaces that are made one.
    time.remove(u't').replace(u"  "_s, u" "_s);
    // Day and time are both local, and the year is left out: "5 Mar, 14:07:09" in an English
    // locale with a 24-hour clock.
    return locale.toString(date.toLocalTime(), u"d MMM"_s) + u", "_s +
           locale.toString(date.toLocalTime().time(), time.trimmed());
}

QString LocalHistoryPanel::detailLine(const LocalHistoryVersion& version) {
    // Only a count of 1 takes the singular, so 0 reads "0 lines changed".
    const QString changed = version.linesChanged == 1
                                ? u"1 line changed"_s
                                : QString::number(version.linesChanged) + u" lines changed"_s;
    return LocalHistoryReasons::label(version.reason) + u" \u00B7 "_s + changed;
}

std::optional<QUuid> LocalHistoryPanel::selected() const {
    const QList<QListWidgetItem*> items = m_list->selectedItems();
    if (items.isEmpty()) return std::nullopt;
    return items.front()->data(Qt::UserRole).toUuid();
}

// An id that isn't in the list leaves the selection as it was. A match that changes the selection
// also starts a new comparison.
void LocalHistoryPanel::select(const QUuid& id) {
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(Qt::UserRole).toUuid() == id) m_list->setCurrentRow(i);
}

// Returns a copy, which a coroutine can hold across its suspensions whatever happens to the list.
// There is none when nothing is selected.
std::optional<LocalHistoryVersion> LocalHistoryPanel::version() const {
    const std::optional<QUuid> id = selected();
    if (!id) return std::nullopt;
    for (const LocalHistoryVersion& v : m_versions)
        if (v.id == *id) return v;
    return std::nullopt;
}

void LocalHistoryPanel::showComparison() {
    const std::optional<LocalHistoryVersion> v = version();
    // Offered once the text is read: a version that can't be read has nothing to put back.
    for (QPushButton* b : {m_revert, m_copy, m_openTab})
        b->setEnabled(false);
    m_leftCaption->setText(v ? LocalHistoryReasons::label(v->reason) + u" version"_s : u"Version"_s);
    // The new number makes comparisons still under way out of date; they run on but no longer
    // touch the widgets.
    compare(++m_generation);
}

// Reads the version, then works out the differences, and shows either only if its generation is
// still the latest. If version A is selected as 1 and B as 2 before A's text arrives, A finds 2 in
// m_generation and leaves the buttons and editors to B.
QCoro::Task<> LocalHistoryPanel::compare(quint64 generation) {
    if (!m_model || !m_tab) co_return;
    QPointer<LocalHistoryPanel> self(this);
    // Counted only after the early return above, so that it pairs with the decrement at the end,
    // which outdated comparisons reach as well.
    ++m_comparing;
    const std::optional<LocalHistoryVersion> v = version();
    QString left;
    bool readable = v.has_value();
    if (v && m_model->localHistory()) {
        auto read = m_model->localHistory()->readText(*v);
        const std::optional<QString> text = co_await read;
        // An absent text means the version can't be read; an empty one is a readable version that
        // happened to be empty.
        readable = text.has_value();
        left = text.value_or(QString());
    }
    if (self && generation == self->m_generation) {
        // Having no version selected is not a failure: the editors stay up and only the buttons
        // remain disabled.
        const bool unreadable = v && !readable;
        for (QPushButton* b : {self->m_revert, self->m_copy, self->m_openTab})
            b->setEnabled(v && readable);
        self->m_compareArea->setCurrentWidget(unreadable ? static_cast<QWidget*>(self->m_unreadable)
                                                         : self->m_editors->view());
        if (unreadable) self->m_leftCaption->setText(LocalHistoryReasons::label(v->reason) +
                                                     u" version (can\u2019t be read)"_s);
    }
    if (self && self->m_tab && generation == self->m_generation && (!v || readable)) {
        // The line comparison of two long texts is left to a worker.
        const QString right = self->m_tab->text();
        auto job = offMainThread([left, right] { return TextDiff(left, right, TextDiff::Options{}); });
        const TextDiff diff = co_await job;
        // Everything is checked again, since the second suspension gives the sheet, the tab and
        // the selection another chance to change.
        if (self && self->m_tab && generation == self->m_generation)
            self->m_editors->show(left, right, diff, self->m_tab->language(), TextDiff::Options{});
    }
    if (self) --self->m_comparing;
}

// The model does the reading, so the change doesn't depend on this sheet staying open. With no
// version selected, or the tab gone, the sheet just closes.
void LocalHistoryPanel::revert() {
    // The tab changes when the version's text is read; the sheet closes now.
    if (const auto v = version(); v && m_model && m_tab) m_model->revert(*m_tab, *v);
    accept();
}

// Unlike the other two actions this leaves the sheet open, so several versions can be copied in
// turn.
void LocalHistoryPanel::copy() {
    const auto v = version();
    if (!v || !m_model || !m_model->localHistory()) return;
    copyText(m_model->localHistory()->readText(*v));
}

// Takes the pending read by value, which keeps it in the coroutine's frame, and uses no member of
// the panel. The copy can therefore finish after the sheet has closed.
QCoro::Task<> LocalHistoryPanel::copyText(LocalHistoryRead<std::optional<QString>> read) {
    // An unreadable version leaves the clipboard as it was.
    if (const std::optional<QString> text = co_await read) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(*text);
    }
}

// Goes the same way as revert, but the tab serves only as the source and its text is left to the
// model's new tab.
void LocalHistoryPanel::openAsTab() {
    // The tab opens when the version's text is read; the sheet closes now.
    if (const auto v = version(); v && m_model && m_tab) m_model->openVersionAsNewTab(*m_tab, *v);
    accept();
}

} // namespace orvek
