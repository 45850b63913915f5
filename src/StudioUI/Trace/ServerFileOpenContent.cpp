/*
 * Builds the form and ties it to a shared model in both directions. Input goes into the model
 * through its setters, and the model's change signals redraw the matching widgets, with signal
 * blockers or comparisons keeping a redraw from coming back as input. Opening and listing run as
 * coroutines that hold the model, not the form, so they can outlast it. updateControls() derives
 * the state of buttons and shortcuts from the model whenever the connection, path, busy or reading
 * state changes.
 */
#include "StudioUI/Trace/ServerFileOpenContent.h"

#include "OrvekUI/Style/ElidedLabel.h"
#include "StudioUI/Trace/FileSizeText.h"
#include "StudioUI/Trace/TracePropertiesStyle.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Used as column indexes of the file list, so the order has to match its header labels.
enum ServerFileColumn { fileColumn = 0, sizeColumn, modifiedColumn };

// Holds an entry's full path on its row. The cell shows only the name, and entry() needs the path
// to find the file again.
constexpr int serverFilePathRole = Qt::UserRole + 1;

// Spaces and tabs only, as the model trims a path before reading it.
bool blankServerPath(const QString& path) {
    // An empty path counts as blank too, because all_of holds when there is nothing to test.
    return std::all_of(path.begin(), path.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

// The locale's long date without its weekday and with the month's short name: "Jan 15, 2024".
QString abbreviatedDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::LongFormat);
    const qsizetype weekday = format.indexOf(u"dddd"_s);
    if (weekday >= 0) {
        // The separators after the weekday go with it: "dddd, MMMM d, yyyy" loses its first 6
        // characters and becomes "MMMM d, yyyy", then "MMM d, yyyy" below.
        qsizetype end = weekday + 4;
        while (end < format.size() && (format[end] == u',' || format[end] == u' '))
            ++end;
        qsizetype start = weekday;
        // A weekday at the end has no separators after it, so the ones before it go instead. In
        // "yyyy MMMM d, dddd" the weekday starts at 13 and start moves back to 11, which leaves
        // "yyyy MMMM d".
        if (end == format.size())
            while (start > 0 && (format[start - 1] == u',' || format[start - 1] == u' '))
                --start;
        format.remove(start, end - start);
    }
    format.replace(u"MMMM"_s, u"MMM"_s);
    return format.trimmed();
}

} // namespace

ServerFileOpenContent::ServerFileOpenContent(std::shared_ptr<ServerFileOpenModel> model,
                                             ServerFileOpenActions actions, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_actions(std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);

    m_intro = new QLabel(u"Open a .xel trace file stored on a SQL Server. The file is read on the server, so "
                         u"it must be on that server's disk."_s,
                         this);
    m_intro->setWordWrap(true);
    m_intro->setFont(TracePropertiesStyle::callout(m_intro->font()));
    column->addWidget(m_intro);

    auto* serverRow = new QHBoxLayout;
    auto* serverLabel = new QLabel(u"Server"_s, this);
    m_server = new QComboBox(this);
    m_server->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_server->setMinimumContentsLength(24);
    m_server->setAccessibleName(u"Server"_s);
    serverLabel->setBuddy(m_server);
    m_list = new QPushButton(u"List Files"_s, this);
    m_list->setAutoDefault(false);
    serverRow->addWidget(serverLabel);
    serverRow->addWidget(m_server, 1);
    serverRow->addWidget(m_list);
    column->addLayout(serverRow);

    m_files = new QTreeWidget(this);
    m_files->setColumnCount(3);
    m_files->setHeaderLabels({u"File"_s, u"Size"_s, u"Modified"_s});
    m_files->setRootIsDecorated(false);
    m_files->setUniformRowHeights(true);
    m_files->setSortingEnabled(false); // newest first, as listed
    m_files->setSelectionMode(QAbstractItemView::SingleSelection);
    m_files->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_files->setContextMenuPolicy(Qt::NoContextMenu);
    m_files->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_files->setAlternatingRowColors(true);
    m_files->setAccessibleName(u"Files"_s);
    QHeaderView* header = m_files->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionResizeMode(fileColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(sizeColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(modifiedColumn, QHeaderView::Fixed);
    header->resizeSection(sizeColumn, sizeColumnWidth);
    header->resizeSection(modifiedColumn, modifiedColumnWidth);
    column->addWidget(m_files, 1);

    m_path = new QLineEdit(this);
    m_path->setPlaceholderText(
        u"Path or pattern, e.g. /var/opt/mssql/log/app*.xel or D:\\traces\\app*.xel"_s);
    m_path->setAccessibleName(u"Path"_s);
    m_path->setClearButtonEnabled(false);
    column->addWidget(m_path);

    auto* bottom = new QHBoxLayout;
    m_status = new ElidedLabel(statusLines, this);
    m_status->setFont(TracePropertiesStyle::callout(m_status->font()));
    bottom->addWidget(m_status, 1);
    m_busy = new QProgressBar(this);
    // An empty range makes the bar an endless busy indicator, as a read has no measured progress
    // here.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(48, 8);
    m_busy->setAccessibleName(u"Reading"_s);
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_close = new QPushButton(u"Close"_s, this);
    m_open = new QPushButton(u"Open"_s, this);
    // Return and Escape are the form's own shortcuts below, never a button's default behaviour.
    for (QPushButton* button : {m_cancel, m_close, m_open}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    bottom->addWidget(m_busy);
    bottom->addWidget(m_cancel);
    bottom->addWidget(m_close);
    bottom->addWidget(m_open);
    column->addLayout(bottom);

    // Qt reports the main Return key and the keypad's Enter as different keys, so each needs its
    // own shortcut. The window context makes them work wherever the focus is in the window.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &ServerFileOpenContent::returnPressed);
        m_keys.push_back(shortcut);
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (!m_model->isReading() && m_actions.dismiss) m_actions.dismiss();
    });
    m_keys.push_back(escape);

    // With no current item the index is -1, its data is invalid, and the model's connection is
    // cleared.
    connect(m_server, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QVariant id = m_server->itemData(index);
        m_model->setConnectionID(id.isValid() ? std::optional(id.toUuid()) : std::nullopt);
    });
    connect(m_list, &QPushButton::clicked, this, &ServerFileOpenContent::listFiles);
    connect(m_files, &QTreeWidget::itemSelectionChanged, this, &ServerFileOpenContent::selectionChanged);
    connect(m_files, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { rowActivated(item); });
    // textEdited fires for the user's typing only, so the setText() in showPath() doesn't write
    // back to the model.
    connect(m_path, &QLineEdit::textEdited, this, [this](const QString& text) { m_model->setPath(text); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_model->cancel(); });
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_actions.dismiss) m_actions.dismiss();
    });
    connect(m_open, &QPushButton::clicked, this, &ServerFileOpenContent::open);

    // The connections have the form as their context and end with it, even if a running coroutine
    // keeps the model alive longer.
    ServerFileOpenModel* watched = m_model.get();
    connect(watched, &ServerFileOpenModel::connectionIDChanged, this, [this] {
        rebuildServers();
        updateControls();
    });
    connect(watched, &ServerFileOpenModel::filesChanged, this, &ServerFileOpenContent::rebuildFiles);
    connect(watched, &ServerFileOpenModel::pathChanged, this, [this] {
        showPath();
        updateControls();
    });
    connect(watched, &ServerFileOpenModel::statusChanged, this, &ServerFileOpenContent::showStatus);
    connect(watched, &ServerFileOpenModel::busyChanged, this, &ServerFileOpenContent::updateControls);
    connect(watched, &ServerFileOpenModel::readingChanged, this, &ServerFileOpenContent::updateControls);

    // The model may already hold a connection, files, a path or a status, so all of it is shown
    // once here; after this the signals keep it current.
    rebuildServers();
    rebuildFiles();
    showPath();
    showStatus();
    updateControls();
    restyle();
    // With the focus in the path field, Return submits from the start.
    m_path->setFocus();
}

ServerFileOpenContent::~ServerFileOpenContent() = default;

// Defined here because the header only declares ElidedLabel, and turning it into a QLabel needs
// the full type.
QLabel* ServerFileOpenContent::statusLabel() const {
    return m_status;
}

QString ServerFileOpenContent::serverItemText(const SavedConnection& connection) {
    return connection.name + u" \u2014 "_s + connection.subtitle();
}

// The time is converted to local before it is split, so the date can shift with it: 23:30 UTC on
// January 15 shows as January 16, 1:30 AM in an English (US) locale two hours ahead.
QString ServerFileOpenContent::modifiedText(const std::optional<QDateTime>& modified, const QLocale& locale) {
    if (!modified || !modified->isValid()) return {};
    const QDateTime local = modified->toLocalTime();
    return locale.toString(local.date(), abbreviatedDateFormat(locale)) + u", "_s +
           locale.toString(local.time(), QLocale::ShortFormat);
}

// Doesn't ask whether a read is running. open() and returnPressed() check that themselves, and
// updateControls() hides Open meanwhile.
bool ServerFileOpenContent::canOpen() const {
    return m_model->connectionID().has_value() && !blankServerPath(m_model->path());
}

void ServerFileOpenContent::open() {
    // One read at a time: the model keeps a single cancel flag, so a second read would leave the
    // first beyond Cancel's reach.
    if (m_model->isReading()) return;
    // The lambda captures nothing on purpose: parameters are copied into the coroutine's frame,
    // while captures would be gone with the temporary lambda after the first suspension. The
    // copies let the read finish after the form is deleted, so whatever the two actions refer to
    // has to outlive the form as well.
    [](std::shared_ptr<ServerFileOpenModel> model, ServerFileOpenActions actions) -> QCoro::Task<> {
        auto opening = model->open();
        const std::optional<TraceDocumentRequest> request = co_await opening;
        if (!request) co_return; // the status says why
        // Only a successful read gets here. After a failed one the window stays open, with the
        // status in view.
        if (actions.openDocument) actions.openDocument(*request);
        if (actions.dismiss) actions.dismiss();
    }(m_model, m_actions);
}

void ServerFileOpenContent::listFiles() {
    // The same test that enables List Files, repeated for callers that don't go through the
    // button.
    if (!m_model->connectionID() || m_model->isBusy() || m_model->isReading()) return;
    // Takes no result from the model: files and status reach the form through the model's signals,
    // if the form still exists. The model is passed as a parameter so that it lives until the
    // listing ends.
    [](std::shared_ptr<ServerFileOpenModel> model) -> QCoro::Task<> {
        auto listing = model->connectAndList();
        co_await listing;
    }(m_model);
}

void ServerFileOpenContent::returnPressed() {
    if (m_model->isReading()) return;
    // In the path field Return always submits, so a blank path says what is missing; elsewhere it
    // presses Open only when Open is enabled.
    if (m_path->hasFocus() || canOpen()) open();
}

void ServerFileOpenContent::rebuildServers() {
    // The first item added to an empty box becomes current. Unblocked, that would set the first
    // connection in the model without the user choosing it.
    const QSignalBlocker quiet(m_server);
    const auto& connections = m_model->connections();
    // The first call fills the box. When only the choice changes, the counts are equal and just
    // the current index moves.
    if (m_server->count() != qsizetype(connections.size())) {
        m_server->clear();
        for (const SavedConnection& c : connections)
            m_server->addItem(serverItemText(c), c.id);
    }
    const auto& chosen = m_model->connectionID();
    // Without a chosen connection, or with one that isn't in the box, the index is -1 and the
    // picker shows no selection.
    m_server->setCurrentIndex(chosen ? m_server->findData(*chosen) : -1);
}

// Returns a pointer into the model's own list, to be used at once and not kept, since a new
// listing may replace what it points to. Null when nothing has been listed or no file has this
// path.
const ServerFileEntry* ServerFileOpenContent::entry(const QString& path) const {
    const auto& files = m_model->files();
    if (!files) return nullptr;
    const auto found = std::find_if(files->begin(), files->end(),
                                    [&path](const ServerFileEntry& e) { return e.path == path; });
    return found == files->end() ? nullptr : &*found;
}

void ServerFileOpenContent::rebuildFiles() {
    // Clearing the tree drops its selection, and the blocker keeps that from being signalled while
    // the rows are being replaced.
    const QSignalBlocker quiet(m_files);
    m_files->clear();
    const auto& files = m_model->files();
    // No list at all leaves the tree empty, the same as a list without files.
    if (!files) return;
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(files->size()));
    for (const ServerFileEntry& e : *files) {
        auto* item = new QTreeWidgetItem;
        item->setText(fileColumn, e.name());
        item->setToolTip(fileColumn, e.path);
        item->setData(fileColumn, serverFilePathRole, e.path);
        item->setText(sizeColumn, FileSizeText::format(e.sizeBytes));
        item->setTextAlignment(sizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(modifiedColumn, modifiedText(e.modified));
        items << item;
    }
    // The items have no owner until this call hands them to the tree. They go in as one batch and
    // keep the model's order.
    m_files->addTopLevelItems(items);
}

void ServerFileOpenContent::selectionChanged() {
    const QList<QTreeWidgetItem*> selected = m_files->selectedItems();
    if (selected.isEmpty()) return; // clearing the selection leaves the path as it is
    // Only the model is told; the path field follows through pathChanged.
    if (const ServerFileEntry* e = entry(selected.front()->data(fileColumn, serverFilePathRole).toString()))
        m_model->choose(*e);
}

void ServerFileOpenContent::rowActivated(QTreeWidgetItem* item) {
    // Checked before the row is chosen, so a double click during a read doesn't get as far as
    // choosing or opening.
    if (!item || m_model->isReading()) return;
    const ServerFileEntry* e = entry(item->data(fileColumn, serverFilePathRole).toString());
    if (!e) return;
    // The first click has usually chosen the file already, but a row that was selected before
    // sends no selection change, and the path may have been edited since. Choosing again makes the
    // double click open this row's file.
    m_model->choose(*e);
    open();
}

void ServerFileOpenContent::showPath() {
    // Typing comes back here through pathChanged with equal text. Skipping setText() then keeps
    // the cursor where the user is editing.
    if (m_path->text() != m_model->path()) m_path->setText(m_model->path());
}

void ServerFileOpenContent::showStatus() {
    // Without a status the line is emptied, so an old message doesn't linger.
    m_status->setFullText(m_model->status().value_or(QString()));
}

// During a read the busy bar and Cancel take the place of Close and Open, and the shortcuts are
// off. A listing disables only List Files: with a server chosen and a path given, Open stays
// available. With a server chosen and a path of spaces, List Files is enabled while Open is
// visible but disabled.
void ServerFileOpenContent::updateControls() {
    const bool reading = m_model->isReading();
    const bool chosen = m_model->connectionID().has_value();
    m_list->setEnabled(chosen && !m_model->isBusy() && !reading);
    m_busy->setVisible(reading);
    m_cancel->setVisible(reading);
    m_close->setVisible(!reading);
    m_open->setVisible(!reading);
    m_open->setEnabled(canOpen());
    for (QShortcut* key : m_keys)
        key->setEnabled(!reading);
}

// The labels get a fixed colour worked out from the current palette, so it has to be set again
// whenever the palette changes.
void ServerFileOpenContent::restyle() {
    const QColor secondary = TracePropertiesStyle::secondaryText(palette());
    TracePropertiesStyle::setTextColor(m_intro, secondary);
    TracePropertiesStyle::setTextColor(m_status, secondary);
}

void ServerFileOpenContent::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Recolouring the labels changes only the children, so it doesn't bring another palette change
    // to the form.
    if (event->type() == QEvent::PaletteChange) restyle();
}

} // namespace orvek
