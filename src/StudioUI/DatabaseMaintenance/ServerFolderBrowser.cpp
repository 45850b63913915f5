/*
 * Lets the user walk the server's folders and hands one file path to a callback. Typing, going up
 * and opening a folder all change m_start and end in reload, which awaits the listing function and
 * passes the newest answer to fillList. The list items carry name and kind in data roles, and the
 * selection is remembered by name, so it can be restored after a refill. Double-click and the
 * Choose button meet in openEntry, the one place where a path is handed back and the dialog
 * accepted.
 */
#include "StudioUI/DatabaseMaintenance/ServerFolderBrowser.h"

#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "SQLKit/Maintenance/BackupScript.h"
#include "StudioUI/DatabaseMaintenance/MaintenanceText.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {
constexpr int folderBrowserNameRole = Qt::UserRole;
constexpr int folderBrowserFileRole = Qt::UserRole + 1;

bool isSeparator(QChar c) {
    return c == u'/' || c == u'\\';
}
} // namespace

ServerFolderBrowser::ServerFolderBrowser(QString start, List list, std::function<void(const QString&)> onPick,
                                         QWidget* parent)
    : QDialog(parent)
    , m_start(std::move(start))
    , m_listing(std::move(list))
    , m_onPick(std::move(onPick)) {
    setWindowTitle(u"Browse Server"_s);
    setFixedWidth(520);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);

    auto* top = new QHBoxLayout;
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_up->setAutoRaise(true);
    m_up->setToolTip(u"Up one folder"_s);
    m_up->setAccessibleName(u"Up one folder"_s);
    connect(m_up, &QToolButton::clicked, this, &ServerFolderBrowser::up);
    m_field = new QLineEdit(m_start, this);
    m_field->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_field->setPlaceholderText(u"Folder"_s);
    m_field->setAccessibleName(u"Folder"_s);
    // textEdited fires for typing but not for setText, so setFolder can update the field without a
    // second reload from here.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_start = text;
        reload();
    });
    top->addWidget(m_up);
    top->addWidget(m_field, 1);
    layout->addLayout(top);

    m_errorLabel = MaintenanceText::plain(QString(), this);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel);

    m_list = new QListWidget(this);
    m_list->setMinimumHeight(220);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const auto items = m_list->selectedItems();
        m_selected = items.isEmpty()
                         ? std::nullopt
                         : std::optional<QString>(items.front()->data(folderBrowserNameRole).toString());
        updateChoose();
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        openEntry({item->data(folderBrowserNameRole).toString(), item->data(folderBrowserFileRole).toBool()});
    });
    layout->addWidget(m_list, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_choose = new QPushButton(u"Choose"_s, this);
    m_choose->setAutoDefault(false);
    // Enter in the folder field goes to the default button, which does nothing while updateChoose
    // keeps it disabled.
    m_choose->setDefault(true);
    connect(m_choose, &QPushButton::clicked, this, &ServerFolderBrowser::choose);
    bottom->addWidget(m_cancel);
    bottom->addWidget(m_choose);
    layout->addLayout(bottom);
    restyle();
    updateChoose();
}

// "/var/opt/" loses its last slash, the cut falls at 4 and "/var" is left. "C:\Data" gives "C:",
// and "/data" cuts at 0 and gives "/". The size check in the first loop keeps a lone "/" from
// being emptied, so going up from the root stays there.
QString ServerFolderBrowser::parent(QString path) {
    while (path.size() >= 2 && isSeparator(path.back()))
        path.chop(1);
    if (path.isEmpty()) return path;
    qsizetype cut = -1;
    for (qsizetype i = path.size() - 1; i >= 0 && cut < 0; --i)
        if (isSeparator(path[i])) cut = i;
    if (cut < 0) return path;
    if (cut == 0) return u"/"_s;
    return path.left(cut);
}

void ServerFolderBrowser::setFolder(QString folder) {
    m_start = std::move(folder);
    if (m_field->text() != m_start) m_field->setText(m_start);
    reload();
}

void ServerFolderBrowser::up() {
    setFolder(parent(m_start));
}

// The first listing waits until the dialog is shown, and is skipped when setFolder or typing has
// already asked for one. Showing the dialog again doesn't list again.
void ServerFolderBrowser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_listed) return;
    m_listed = true;
    reload();
}

void ServerFolderBrowser::reload() {
    m_listed = true;
    // Each request takes a new number. If "/a" is request 4 and "/ab" request 5, the answer to 4
    // is dropped whichever arrives first.
    const quint64 generation = ++m_generation;
    // The lambda captures nothing and takes its values as parameters, because those are kept in
    // the coroutine frame while captures would die with the temporary lambda at the first
    // suspension.
    [](QPointer<ServerFolderBrowser> self, quint64 generation, List listing,
       QString folder) -> QCoro::Task<> {
        auto listed = listing(folder);
        // The dialog may be destroyed during this wait; the guarded pointer is then null and no
        // member is touched.
        Listing result = co_await std::move(listed);
        // Only the listing of the folder now in the field is shown.
        if (!self || generation != self->m_generation) co_return;
        if (result) {
            self->m_entries = std::move(*result);
            self->m_error.reset();
        } else {
            // A failed listing empties the list too, so old entries don't stand beside the error
            // and Choose goes off.
            self->m_entries.clear();
            self->m_error = result.error().message;
        }
        self->fillList();
    }(this, generation, m_listing, m_start);
}

void ServerFolderBrowser::fillList() {
    // Copied first because clearing a list with a selection runs the selection handler, which
    // resets m_selected. Selecting the matching item below runs it again, with m_entries already
    // replaced.
    const std::optional<QString> keep = m_selected;
    m_list->clear();
    const QColor tint = palette().color(QPalette::Text);
    for (const ServerFolderEntry& entry : m_entries) {
        auto* item = new QListWidgetItem(ExplorerIcons::icon(entry.isFile ? u"doc"_s : u"folder"_s, tint),
                                         entry.name, m_list);
        item->setData(folderBrowserNameRole, entry.name);
        item->setData(folderBrowserFileRole, entry.isFile);
        if (keep && *keep == entry.name) item->setSelected(true);
    }
    m_selected = keep; // a name the new listing lacks selects nothing but is kept, as the selection
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    updateChoose();
}

// Choose is enabled only when the remembered name is a file in the current entries; a folder, or a
// name no longer listed, disables it.
void ServerFolderBrowser::updateChoose() {
    bool file = false;
    if (m_selected)
        for (const ServerFolderEntry& e : m_entries)
            if (e.name == *m_selected) {
                file = e.isFile;
                break;
            }
    m_choose->setEnabled(file);
}

void ServerFolderBrowser::openEntry(const ServerFolderEntry& entry) {
    const QString path = BackupScript::join(m_start, entry.name);
    if (!entry.isFile) {
        setFolder(path);
        return;
    }
    if (m_picked) return;
    // Set before the callback runs, so a second activation, even from inside the callback, can't
    // hand a path back twice.
    m_picked = true;
    if (m_onPick) m_onPick(path);
    accept();
}

// Can be called without the button, so it checks the button's state itself before it looks up the
// entry.
void ServerFolderBrowser::choose() {
    if (!m_selected || !m_choose->isEnabled()) return;
    for (const ServerFolderEntry& e : m_entries)
        if (e.name == *m_selected) {
            openEntry(e);
            return;
        }
}

void ServerFolderBrowser::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

void ServerFolderBrowser::restyle() {
    MaintenanceText::setTextColor(m_errorLabel, ExplorerColors::hue(ExplorerColors::Hue::orange, palette()));
    // The symbols are drawn in the text colour of the moment.
    const QColor tint = palette().color(QPalette::Text);
    // The kind is read from the item's own data, so icons are redrawn without refilling the list
    // and the selection stays.
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        item->setIcon(
            ExplorerIcons::icon(item->data(folderBrowserFileRole).toBool() ? u"doc"_s : u"folder"_s, tint));
    }
}

} // namespace orvek
