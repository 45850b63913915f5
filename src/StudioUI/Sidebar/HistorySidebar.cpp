/*
 * Shows favourite queries and recorded runs as two sections of one tree and acts on the row
 * picked. reload() reads both stores into m_entries and m_favorites, then rebuild() draws a row
 * for each element and stamps it with a kind and an index. Double-click, the context menu and copy
 * turn that stamp back into the element, so vectors and rows must change together. Saving or
 * deleting a favourite works on a freshly loaded full list, since m_favorites holds only what
 * matches the search. A timer compares the history's version to notice new runs.
 */
#include "StudioUI/Sidebar/HistorySidebar.h"

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/HistoryStore.h"
#include "AppLogic/Workspace/WindowStores.h"
#include "OrvekUI/Modal/Modal.h"
#include "SQLKit/Text/CountText.h"
#include "StudioUI/Sidebar/RelativeTime.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// indexRole is the row's position in m_favorites or m_entries, as kindRole tells, and is good only
// until the next rebuild().
enum Role { kindRole = Qt::UserRole + 1, indexRole };
// Numbering starts at 1 because a row without the role, such as a section header, reads as 0 and
// so matches no kind.
enum Kind { favoriteRow = 1, historyRow = 2, hintRow = 3 };

// A save the store refuses (a file it could neither read nor set aside) or can't write is said.
bool saveFavorites(FavoritesStore& store, const std::vector<Favorite>& favorites, QWidget* window) {
    const auto saved = store.save(favorites);
    // The result matters to deleteFavorite(), which has to bring its row back after a failed save.
    if (saved) return true;
    ModalAlert alert;
    alert.text = u"Couldn't save the favourites"_s;
    alert.informativeText = saved.error();
    alert.buttons = {u"OK"_s};
    Modal::run(alert, window);
    return false;
}

// Cuts without adding an ellipsis: four lines with a count of 3 give the first three, and a
// shorter text comes back whole.
QString firstLines(const QString& text, int count) {
    QStringList lines = text.split(u'\n');
    if (lines.size() > count) lines.resize(count);
    return lines.join(u'\n');
}

QWidget* favoriteWidget(const Favorite& f, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(4, 3, 4, 3);
    column->setSpacing(2);
    auto* name = new QLabel(f.name, box);
    // Plain text, so that a name or query containing something like markup is shown as typed.
    name->setTextFormat(Qt::PlainText);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    column->addWidget(name);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Scaled from the widget's own font, so a 10 point interface font gives 8.5 point SQL.
    mono.setPointSizeF(box->font().pointSizeF() * 0.85);
    auto* sql = new QLabel(firstLines(f.sql, 2), box);
    sql->setTextFormat(Qt::PlainText);
    sql->setFont(mono);
    sql->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(sql);
    // The row widget lies over the tree, so the mouse must pass through it for double-clicks and
    // context menu requests to reach the item below.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

// The caller passes `now` in, so that all rows of one rebuild count their age from the same
// moment.
QWidget* historyWidget(const QueryHistoryEntry& e, const QDateTime& now, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(4, 3, 4, 3);
    column->setSpacing(2);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(box->font().pointSizeF() * 0.85);
    auto* sql = new QLabel(firstLines(e.sql, 3), box);
    sql->setTextFormat(Qt::PlainText);
    sql->setFont(mono);
    column->addWidget(sql);
    auto* meta = new QHBoxLayout;
    meta->setSpacing(6);
    QFont caption = box->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.8);
    // Only a failed run has an error. The mark stands before the meta text and carries the full
    // message as its tooltip.
    if (e.error) {
        auto* mark = new QLabel(u"\u26A0"_s, box);
        mark->setObjectName(u"errorMark"_s);
        mark->setStyleSheet(u"color: red"_s);
        mark->setFont(caption);
        mark->setToolTip(*e.error);
        meta->addWidget(mark);
    }
    auto* text = new QLabel(HistorySidebar::metaText(e), box);
    text->setObjectName(u"meta"_s);
    text->setFont(caption);
    text->setForegroundRole(QPalette::PlaceholderText);
    meta->addWidget(text);
    meta->addStretch(1);
    auto* when = new QLabel(RelativeTime::text(e.date, now), box);
    when->setFont(caption);
    when->setForegroundRole(QPalette::PlaceholderText);
    meta->addWidget(when);
    column->addLayout(meta);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

} // namespace

HistorySidebar::HistorySidebar(WindowStores& model, std::function<void(const QString&)> onOpen,
                               std::chrono::milliseconds pollInterval, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_time(model.env().timeSource())
    , m_onOpen(std::move(onOpen)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* searchBox = new QVBoxLayout;
    searchBox->setContentsMargins(8, 8, 8, 8);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(u"Search history"_s);
    m_search->setClearButtonEnabled(true);
    searchBox->addWidget(m_search);
    column->addLayout(searchBox);
    m_list = new QTreeWidget(this);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setIndentation(0);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(m_list, 1);

    // Every change of the text queries both stores again; there is no delay between typing and
    // searching.
    connect(m_search, &QLineEdit::textChanged, this, [this] { reload(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const int kind = item->data(0, kindRole).toInt();
        // A header has no index role and reads as index 0, so the kind has to be tested as well as
        // the range. The hint row is ruled out the same way.
        const auto index = std::size_t(item->data(0, indexRole).toInt());
        if (kind == favoriteRow && index < m_favorites.size())
            openInNewTab(m_favorites[index].sql);
        else if (kind == historyRow && index < m_entries.size() && m_model)
            m_model->openFromHistory(m_entries[index]);
    });
    connect(m_list, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = m_list->itemAt(at);
        if (!item) return;
        QMenu* menu = contextMenu(item);
        if (!menu) return;
        // popup() returns at once, so the menu can't be freed here; it deletes itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    m_timer = new QTimer(this);
    m_timer->setInterval(pollInterval);
    connect(m_timer, &QTimer::timeout, this, &HistorySidebar::poll);
    m_timer->start();
    // The first fill comes last because reload() reads m_search and draws into m_list.
    reload();
}

// Connection "Local", database "Sales" and 35 ms read as "Local · Sales", then the row count, then
// "35 ms", with a dot between the parts. A run without a database leaves out that part and its
// dot.
QString HistorySidebar::metaText(const QueryHistoryEntry& e) {
    QString text = e.connectionName;
    if (e.database) text += u" \u00B7 "_s + *e.database;
    text += u" \u00B7 "_s + CountText::rows(QString::number(e.rows), e.rows) + u" \u00B7 "_s +
            QString::number(e.durationMs) + u" ms"_s;
    return text;
}

QString HistorySidebar::proposedName(const QString& sql) {
    // The loop ends on its first pass: empty pieces are skipped by the split, so a text that
    // starts with two line breaks gives its third line. An empty text has no piece and gives an
    // empty name.
    for (const QString& piece : sql.split(u'\n', Qt::SkipEmptyParts))
        return piece.left(40);
    return {};
}

void HistorySidebar::poll() {
    if (!m_model || !m_model->history()) return;
    // Comparing the counter is enough to tell whether anything changed, so a quiet tick neither
    // searches nor redraws the list.
    if (m_model->history()->version() != m_seenVersion) reload();
}

void HistorySidebar::reload() {
    if (!m_model) return;
    HistoryStore* history = m_model->history();
    // The version is read before the search. A run recorded between the two then costs one extra
    // reload at the next poll; read afterwards, its version could be taken as seen while its row
    // was missing.
    m_seenVersion = history ? history->version() : -1;
    m_entries = history ? history->search(m_search->text(), limit) : std::vector<QueryHistoryEntry>{};
    std::vector<Favorite> stored;
    // A list that can't be loaded is shown as empty without an alert, as this also runs on typing
    // and on the timer. The user is told in writableFavorites(), when something is to be written.
    if (FavoritesStore* store = m_model->favorites())
        if (auto loaded = store->load()) stored = std::move(*loaded);
    const QString search = m_search->text();
    // Only the matches are kept: with five favourites stored and two matching, m_favorites has
    // two. It must therefore never be saved as the whole list, or the other three would be lost.
    m_favorites.clear();
    for (Favorite& f : stored)
        if (search.isEmpty() || f.name.contains(search, Qt::CaseInsensitive) ||
            f.sql.contains(search, Qt::CaseInsensitive))
            m_favorites.push_back(std::move(f));
    rebuild();
}

void HistorySidebar::rebuild() {
    // This deletes the items and their row widgets, so item pointers held from before, including
    // the two section members, are invalid until they are set again below.
    m_list->clear();
    const QFont header = [this] {
        QFont f = font();
        f.setBold(true);
        return f;
    }();
    m_favoritesSection = new QTreeWidgetItem(m_list, {u"Favourites"_s});
    m_favoritesSection->setFont(0, header);
    m_favoritesSection->setFlags(Qt::ItemIsEnabled);
    // The hint also stands in when favourites exist but none matches the search.
    if (m_favorites.empty()) {
        auto* hint =
            new QTreeWidgetItem(m_favoritesSection, {u"Save a query with \u201CSave as Favourite\u201D."_s});
        hint->setData(0, kindRole, int(hintRow));
        QFont hintFont = font();
        hintFont.setPointSizeF(hintFont.pointSizeF() * 0.85);
        hint->setFont(0, hintFont);
        hint->setForeground(0, palette().brush(QPalette::PlaceholderText));
        hint->setFlags(Qt::ItemIsEnabled);
    }
    for (std::size_t i = 0; i < m_favorites.size(); ++i) {
        auto* item = new QTreeWidgetItem(m_favoritesSection);
        item->setData(0, kindRole, int(favoriteRow));
        item->setData(0, indexRole, int(i));
        item->setFlags(Qt::ItemIsEnabled);
        QWidget* w = favoriteWidget(m_favorites[i], m_list);
        // The tree doesn't measure widgets set on items, so the height has to be given to the
        // item, or a row of several lines would be cut off.
        item->setSizeHint(0, w->sizeHint());
        m_list->setItemWidget(item, 0, w);
    }
    m_historySection = new QTreeWidgetItem(m_list, {u"History"_s});
    m_historySection->setFont(0, header);
    m_historySection->setFlags(Qt::ItemIsEnabled);
    // Taken once for the whole loop, from the window's clock and not the system's.
    const QDateTime current = m_time->now();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        auto* item = new QTreeWidgetItem(m_historySection);
        item->setData(0, kindRole, int(historyRow));
        item->setData(0, indexRole, int(i));
        item->setFlags(Qt::ItemIsEnabled);
        item->setToolTip(0, u"Double-click to open in a new tab"_s);
        QWidget* w = historyWidget(m_entries[i], current, m_list);
        item->setSizeHint(0, w->sizeHint());
        m_list->setItemWidget(item, 0, w);
    }
    // Items start collapsed, and with root decoration off there is no arrow to open a section
    // with, so both are opened after each rebuild.
    m_list->expandAll();
}

QMenu* HistorySidebar::contextMenu(QTreeWidgetItem* item) {
    const int kind = item->data(0, kindRole).toInt();
    const auto index = std::size_t(item->data(0, indexRole).toInt());
    if (kind == favoriteRow && index < m_favorites.size()) {
        // The actions capture a copy, not the index: the poll may reload the list while the menu
        // is open, and the index could then mean another row.
        const Favorite f = m_favorites[index];
        auto* menu = new QMenu(this);
        connect(menu->addAction(u"Open in New Tab"_s), &QAction::triggered, this,
                [this, f] { openInNewTab(f.sql); });
        connect(menu->addAction(u"Insert at Cursor"_s), &QAction::triggered, this, [this, f] {
            if (m_onOpen) m_onOpen(f.sql);
        });
        connect(menu->addAction(u"Delete"_s), &QAction::triggered, this, [this, f] { deleteFavorite(f.id); });
        return menu;
    }
    if (kind == historyRow && index < m_entries.size()) {
        const QueryHistoryEntry e = m_entries[index];
        auto* menu = new QMenu(this);
        connect(menu->addAction(u"Open in New Tab"_s), &QAction::triggered, this, [this, e] {
            if (m_model) m_model->openFromHistory(e);
        });
        connect(menu->addAction(u"Insert at Cursor"_s), &QAction::triggered, this, [this, e] {
            if (m_onOpen) m_onOpen(e.sql);
        });
        connect(menu->addAction(u"Save as Favourite\u2026"_s), &QAction::triggered, this,
                [this, e] { saveFavorite(e.sql); });
        connect(menu->addAction(u"Copy"_s), &QAction::triggered, this, [e] {
            QApplication::clipboard()->clear();
            QApplication::clipboard()->setText(e.sql);
        });
        return menu;
    }
    // Headers and the hint have no menu, and the caller shows nothing for them.
    return nullptr;
}

std::optional<QString> HistorySidebar::sqlOf(const QTreeWidgetItem* item) const {
    if (!item) return std::nullopt;
    const int kind = item->data(0, kindRole).toInt();
    const auto index = std::size_t(item->data(0, indexRole).toInt());
    if (kind == favoriteRow && index < m_favorites.size()) return m_favorites[index].sql;
    if (kind == historyRow && index < m_entries.size()) return m_entries[index].sql;
    return std::nullopt;
}

bool HistorySidebar::performEdit(EditCommand command) {
    if (command != EditCommand::copy) return false;
    // The list has no selection, so the current item, which the keyboard moves, decides what is
    // copied.
    if (const auto sql = sqlOf(m_list->currentItem())) {
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setText(*sql);
    }
    // Copy counts as handled even on a header or the hint; the clipboard then keeps what it had.
    return true;
}

// The new tab takes connection and database from the selected tab if that has a connection.
// Otherwise it takes the first saved connection, or none when nothing is saved, and still the
// selected tab's database if there is a tab.
void HistorySidebar::openInNewTab(const QString& sql) {
    if (!m_model) return;
    WindowStores& model = *m_model;
    const EditorTabModel* selected = model.selectedTab();
    if (selected && selected->connectionID()) {
        model.newTab(selected->connectionID(), selected->database(), sql);
        return;
    }
    const auto saved = model.connections();
    model.newTab(saved.empty() ? std::nullopt : std::optional<QUuid>(saved.front().id),
                 selected ? selected->database() : std::nullopt, sql);
}

// Loads the full stored list for a change and reports any trouble on the way. An empty result
// means there is no store or the file couldn't be read, and the caller must then give up its
// write.
std::optional<std::vector<Favorite>> HistorySidebar::writableFavorites() {
    FavoritesStore* store = m_model ? m_model->favorites() : nullptr;
    if (!store) return std::nullopt;
    // The store sets a damaged file, or the entries it can't read, aside as it reads; what it did is
    // told here unless the window told it already.
    auto loaded = store->load();
    // Taken after load(), because it is the load that sets entries aside and leaves the notice.
    const std::optional<QString> notice = store->takeSetAsideNotice();
    ModalAlert alert;
    alert.buttons = {u"OK"_s};
    if (!loaded) {
        // Unreadable and still in place: never written over.
        alert.text = u"Couldn't save the favourites"_s;
        alert.informativeText = loaded.error();
        Modal::run(alert, window());
        return std::nullopt;
    }
    if (notice) {
        alert.style = ModalAlert::Style::informational;
        alert.text = u"Some favourites couldn\u2019t be read"_s;
        alert.informativeText = *notice;
        Modal::run(alert, window());
    }
    return std::move(*loaded);
}

void HistorySidebar::saveFavorite(const QString& sql) {
    if (!m_model) return;
    ModalAlert alert;
    alert.style = ModalAlert::Style::informational;
    alert.text = u"Save as Favourite"_s;
    alert.informativeText = u"Name this query."_s;
    alert.buttons = {u"Save"_s, u"Cancel"_s};
    alert.textField = proposedName(sql);
    const ModalAnswer answer = Modal::run(alert, window());
    if (!answer.isButton(0)) return;
    // Loaded only after the name is confirmed, so that favourites stored while the dialog was open
    // are kept.
    auto list = writableFavorites();
    if (!list) return;
    list->push_back(Favorite{QUuid::createUuid(), answer.text.isEmpty() ? u"Untitled"_s : answer.text, sql,
                             std::nullopt});
    (void)saveFavorites(*m_model->favorites(), *list, window());
    // Runs whether or not the save succeeded, so the list shows what is really stored. The new
    // favourite appears only if it matches the current search.
    reload();
}

void HistorySidebar::deleteFavorite(const QUuid& favorite) {
    const QUuid id = favorite; // a copy: the caller's may live in the list erased from
    // The row goes from the shown list first, so it disappears before any alert opens. The stored
    // list is changed separately below, as the shown one may be filtered.
    std::erase_if(m_favorites, [&](const Favorite& f) { return f.id == id; });
    rebuild();
    auto list = writableFavorites();
    if (!list) {
        reload(); // not changed: the list shows what is stored
        return;
    }
    std::erase_if(*list, [&](const Favorite& f) { return f.id == id; });
    // After a successful save the shown list is already right. After a failed one the reload
    // brings the deleted row back.
    if (!saveFavorites(*m_model->favorites(), *list, window())) reload();
}

} // namespace orvek
