/*
 * Keeps the two chosen sides in member fields and treats the combo boxes as a display of them. A
 * user's change goes through setSource() or setTarget(), which store it and call refresh() to
 * refill the boxes, the notes and the Compare button from the fields. Database names arrive later:
 * loadDatabases() starts a read per server, caches the names in m_databases and calls refresh()
 * again. While refresh() runs, m_filling keeps the boxes' own signals from being taken for user
 * choices.
 */
#include "StudioUI/Tools/SchemaComparePicker.h"

#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Explorer/ExplorerSession.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "SQLKit/SchemaCompare/SchemaCompareQueries.h"
#include "StudioUI/Tools/StudioTools.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

std::vector<ExplorerServerNode> healthyServers(const ObjectExplorerModel* explorer) {
    return explorer ? explorer->connectedServers() : std::vector<ExplorerServerNode>{};
}

QLabel* pickerSideLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    label->setFixedWidth(60);
    return label;
}

} // namespace

QString SchemaComparePicker::databasesQuery() {
    return SchemaCompareQueries::databases();
}

SchemaComparePicker::SchemaComparePicker(ObjectExplorerModel& explorer,
                                         std::optional<DatabaseEndpoint> preset, OnCompare onCompare,
                                         QWidget* parent)
    : QDialog(parent)
    , m_explorer(&explorer)
    , m_onCompare(std::move(onCompare)) {
    setWindowTitle(u"Schema Compare"_s);
    setFixedWidth(520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto* headline = new QLabel(u"Schema Compare"_s, this);
    QFont hf = headline->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.15);
    headline->setFont(hf);
    column->addWidget(headline);
    auto* about =
        new QLabel(u"Compares every table, view, routine, type, sequence, synonym and schema. The source is "
                   u"what the update script makes the target look like."_s,
                   this);
    about->setWordWrap(true);
    about->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(about);
    m_emptyNote = new QLabel(u"Connect a server in the Object Explorer first."_s, this);
    m_emptyNote->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_emptyNote);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    auto combo = [this](const QString& name) {
        auto* box = new QComboBox(this);
        box->setFixedWidth(200);
        box->setAccessibleName(name);
        return box;
    };
    m_sourceServerBox = combo(u"Server"_s);
    m_sourceDBBox = combo(u"Database"_s);
    m_targetServerBox = combo(u"Server"_s);
    m_targetDBBox = combo(u"Database"_s);
    grid->addWidget(pickerSideLabel(u"Source"_s, this), 0, 0);
    grid->addWidget(m_sourceServerBox, 0, 1);
    grid->addWidget(m_sourceDBBox, 0, 2);
    m_swap = new QPushButton(QIcon::fromTheme(u"view-sort"_s), u"Swap"_s, this);
    m_swap->setToolTip(u"Swap source and target"_s);
    // In a dialog an auto-default button takes over the Enter key when focused; turning it off
    // here and on Cancel leaves Enter to Compare.
    m_swap->setAutoDefault(false);
    grid->addWidget(m_swap, 1, 1, Qt::AlignLeft);
    grid->addWidget(pickerSideLabel(u"Target"_s, this), 2, 0);
    grid->addWidget(m_targetServerBox, 2, 1);
    grid->addWidget(m_targetDBBox, 2, 2);
    // The empty fourth column takes the spare width, so the fixed-width boxes stay together on the
    // left.
    grid->setColumnStretch(3, 1);
    column->addLayout(grid);

    m_errorLabel = new QLabel(this);
    // Error text is shown literally, so angle brackets in a message are not read as markup.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    QPalette red = m_errorLabel->palette();
    red.setColor(QPalette::WindowText, QColor(0xd7, 0x30, 0x27));
    m_errorLabel->setPalette(red);
    column->addWidget(m_errorLabel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_cancel->setAutoDefault(false);
    m_compare = new QPushButton(u"Compare"_s, this);
    m_compare->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_compare);
    column->addLayout(buttons);

    // Seeded once: the preset's side, else the first connected server on both sides.
    const auto servers = healthyServers(m_explorer);
    const std::optional<QUuid> first =
        servers.empty() ? std::nullopt : std::optional<QUuid>(servers.front().id());
    m_sourceServer = preset ? std::optional<QUuid>(preset->serverID) : first;
    if (preset) m_sourceDB = preset->database;
    // The target gets a server but no database, so Compare stays disabled until the user chooses
    // one.
    m_targetServer = m_sourceServer;

    auto serverOf = [](QComboBox* box) -> std::optional<QUuid> {
        const QVariant data = box->currentData();
        // The "Choose…" entry carries an invalid QVariant, which becomes nullopt and so clears
        // that side.
        return data.isValid() && !data.isNull() ? std::optional<QUuid>(data.toUuid()) : std::nullopt;
    };
    auto databaseOf = [](QComboBox* box) -> std::optional<QString> {
        const QVariant data = box->currentData();
        return data.isValid() && !data.isNull() ? std::optional<QString>(data.toString()) : std::nullopt;
    };
    connect(m_sourceServerBox, &QComboBox::currentIndexChanged, this, [this, serverOf] {
        // The database name is carried over to the new server. fillDatabases() still shows it if
        // that server's list lacks it.
        if (!m_filling) setSource(serverOf(m_sourceServerBox), m_sourceDB);
    });
    connect(m_targetServerBox, &QComboBox::currentIndexChanged, this, [this, serverOf] {
        if (!m_filling) setTarget(serverOf(m_targetServerBox), m_targetDB);
    });
    connect(m_sourceDBBox, &QComboBox::currentIndexChanged, this, [this, databaseOf] {
        if (!m_filling) setSource(m_sourceServer, databaseOf(m_sourceDBBox));
    });
    connect(m_targetDBBox, &QComboBox::currentIndexChanged, this, [this, databaseOf] {
        if (!m_filling) setTarget(m_targetServer, databaseOf(m_targetDBBox));
    });
    connect(m_swap, &QPushButton::clicked, this, &SchemaComparePicker::swapSides);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_compare, &QPushButton::clicked, this, &SchemaComparePicker::compare);
    // Servers that come or go refill the boxes, but the chosen sides are left as they are.
    connect(&explorer, &ObjectExplorerModel::serversChanged, this, &SchemaComparePicker::refresh);

    refresh();
    loadDatabases(m_sourceServer);
    // Both sides start on the same server, so while the first read is open this call finds the
    // server in m_reading and returns without a second query.
    loadDatabases(m_targetServer);
}

// Turns a side into an endpoint, or nullopt when its server or database is unset, the explorer is
// gone, or StudioTools finds none.
std::optional<DatabaseEndpoint> SchemaComparePicker::endpoint(const std::optional<QUuid>& server,
                                                              const std::optional<QString>& database) const {
    if (!server || !database || !m_explorer) return std::nullopt;
    return StudioTools::endpoint(*m_explorer, *server, *database);
}

void SchemaComparePicker::setSource(std::optional<QUuid> server, std::optional<QString> database) {
    // Compared before the field is overwritten; afterwards the two would be equal and a new
    // server's databases would never be requested.
    const bool moved = server != m_sourceServer;
    m_sourceServer = server;
    m_sourceDB = std::move(database);
    // Names already cached for the server appear here. Otherwise the read started below calls
    // refresh() again when it ends.
    refresh();
    if (moved) loadDatabases(m_sourceServer);
}

void SchemaComparePicker::setTarget(std::optional<QUuid> server, std::optional<QString> database) {
    const bool moved = server != m_targetServer;
    m_targetServer = server;
    m_targetDB = std::move(database);
    refresh();
    if (moved) loadDatabases(m_targetServer);
}

void SchemaComparePicker::swapSides() {
    std::swap(m_sourceServer, m_targetServer);
    std::swap(m_sourceDB, m_targetDB);
    refresh();
    // A list that is cached or being read is not requested again; after a failed read this call
    // tries once more.
    loadDatabases(m_sourceServer);
    loadDatabases(m_targetServer);
}

bool SchemaComparePicker::canCompare() const {
    if (!endpoint(m_sourceServer, m_sourceDB) || !endpoint(m_targetServer, m_targetDB)) return false;
    // Both names are known to be set here because endpoint() returns nullopt without one. "Sales"
    // and "SALES" on one server count as the same database, while the same name on two servers can
    // be compared.
    return !(m_sourceServer == m_targetServer && m_sourceDB->compare(*m_targetDB, Qt::CaseInsensitive) == 0);
}

void SchemaComparePicker::compare() {
    if (!canCompare()) return;
    const auto source = endpoint(m_sourceServer, m_sourceDB);
    const auto target = endpoint(m_targetServer, m_targetDB);
    // The callback and both endpoints are held in locals because accept() may lead to the dialog
    // being destroyed, after which no member may be touched.
    OnCompare onCompare = m_onCompare;
    accept();
    if (onCompare) onCompare(*source, *target);
}

void SchemaComparePicker::loadDatabases(std::optional<QUuid> server) {
    if (!server || m_databases.contains(*server) || m_reading.contains(*server) || !m_explorer) return;
    // Entered before the coroutine starts, so a second request for this server during the read is
    // turned away.
    m_reading.insert(*server);
    ++m_reads;
    // The lambda captures nothing and takes parameters instead: they are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension. The guarded pointers let the sheet or the explorer go away during the read.
    [](QPointer<SchemaComparePicker> self, QPointer<ObjectExplorerModel> explorer,
       QUuid id) -> QCoro::Task<> {
        auto running = ExplorerSession(explorer).rows(id, SchemaComparePicker::databasesQuery());
        const RowsResult rows = co_await std::move(running);
        // The sheet may have been closed and deleted during the wait, so this test must come
        // before any use of its members.
        if (!self) co_return;
        // Removed on success and on failure alike. A failed server then has neither a cached list
        // nor an open read, so a later loadDatabases() can try it again.
        self->m_reading.remove(id);
        if (!rows) {
            self->m_error = userMessage(AppError(rows.error()));
        } else {
            QStringList names;
            for (const SQLRow& row : *rows)
                if (const auto name = row.value(u"name").stringValue()) names << *name;
            // An empty result is stored too, and counts as read, so the server is not asked again.
            // Rows without a string in the name column were skipped above.
            self->m_databases[id] = names;
        }
        self->refresh();
    }(QPointer<SchemaComparePicker>(this), m_explorer, *server);
}

void SchemaComparePicker::fillServers(QComboBox* box, const std::optional<QUuid>& server) {
    box->clear();
    box->addItem(u"Choose\u2026"_s, QVariant());
    for (const ExplorerServerNode& node : healthyServers(m_explorer))
        box->addItem(node.connection.name, node.id());
    // findData() gives -1 for a server that is not listed, and index -1 leaves the box blank.
    // Without a server, index 0 selects "Choose…".
    const int at = server ? box->findData(*server) : 0;
    // A preset server the explorer shows in error has no item: the box reads empty, the side keeps it.
    box->setCurrentIndex(at);
}

void SchemaComparePicker::fillDatabases(QComboBox* box, const std::optional<QUuid>& server,
                                        const std::optional<QString>& database) {
    box->clear();
    box->addItem(u"Choose\u2026"_s, QVariant());
    // A server whose list has not arrived adds no names; the box then holds "Choose…" and, if a
    // database is set, that name added below.
    if (server)
        if (const auto found = m_databases.find(*server); found != m_databases.end())
            for (const QString& name : found->second)
                box->addItem(name, name);
    if (!database) return box->setCurrentIndex(0);
    int at = box->findData(*database);
    // A name kept from another server stays chosen; it is shown rather than hidden behind "Choose…".
    if (at < 0) {
        box->addItem(*database, *database);
        at = box->count() - 1;
    }
    box->setCurrentIndex(at);
}

void SchemaComparePicker::refresh() {
    // Clearing a box and adding its first item both change the current index. Without this flag
    // the handlers would store those passing values in the sides and call refresh() from within
    // itself.
    m_filling = true;
    fillServers(m_sourceServerBox, m_sourceServer);
    fillServers(m_targetServerBox, m_targetServer);
    fillDatabases(m_sourceDBBox, m_sourceServer, m_sourceDB);
    fillDatabases(m_targetDBBox, m_targetServer, m_targetDB);
    m_filling = false;
    m_emptyNote->setVisible(healthyServers(m_explorer).empty());
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    // Comes last and goes by the stored sides, not by what the boxes display.
    m_compare->setEnabled(canCompare());
}

} // namespace orvek
