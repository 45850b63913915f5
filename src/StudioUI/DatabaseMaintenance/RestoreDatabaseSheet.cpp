/*
 * Shows a RestoreDatabaseModel as a form and passes the user's edits back to it. The model holds
 * the values: handlers call its setters, its signals run refresh(), fillSets() and fillFiles(),
 * and these write the widgets again from the model. The long steps (load, read, copy, restore,
 * close) run as coroutines that share ownership of the model, so they can finish after the form is
 * gone. What the form keeps for itself is small: whether it has loaded, whether a question is open
 * and whether a restore succeeded.
 */
#include "StudioUI/DatabaseMaintenance/RestoreDatabaseSheet.h"

#include "AppLogic/DatabaseMaintenance/RestoreDatabaseModel.h"
#include "AppLogic/DockerSupport/DockerSupport.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Settings/AppSettings.h"
#include "AppLogic/Settings/DestructiveGuard.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/TabOpener.h"
#include "OrvekUI/Modal/Modal.h"
#include "OrvekUI/Style/Divider.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "OrvekUI/Style/SymbolLabel.h"
#include "StudioUI/DatabaseMaintenance/MaintenanceText.h"
#include "StudioUI/DatabaseMaintenance/RunStatus.h"
#include "StudioUI/DatabaseMaintenance/ServerFolderBrowser.h"
#include "StudioUI/Shell/DestructivePrompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <map>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The flags leave out ItemIsEditable, so the cell can be selected but not changed. The table takes
// ownership once setItem() is called with it.
QTableWidgetItem* restoreCell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

QTableWidget* restoreTable(const QStringList& headers, int height, QWidget* parent) {
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    // With a fixed height a long list scrolls inside its table instead of stretching the form.
    table->setFixedHeight(height);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    return table;
}

QLabel* restoreHeading(const QString& text, QWidget* parent) {
    QLabel* label = MaintenanceText::plain(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

// Both build functions must run before the connections and the first fill, which touch their
// widgets. Loading waits for showEvent(), so the signals are already connected when the first
// results arrive. The editor, explorer and defaults may each be null: script() then does nothing,
// no tree is refreshed, and the guard uses its default levels.
RestoreDatabaseSheet::RestoreDatabaseSheet(std::shared_ptr<RestoreDatabaseModel> model,
                                           const SavedConnection& server, TabOpener* editor,
                                           ObjectExplorerModel* explorer, const UserDefaults* defaults,
                                           std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_serverID(server.id)
    , m_serverName(server.name)
    , m_environment(server.colorTag)
    , m_editor(editor)
    , m_explorer(explorer)
    , m_defaults(defaults)
    , m_dismiss(std::move(dismiss)) {
    // At least 760 wide and as tall as what it shows (never under 300): a fixed minimum height
    // would squeeze the backup's tables into each other.
    setMinimumWidth(760);
    resize(820, 300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    m_title = MaintenanceText::plain(u"Restore Database"_s, this);
    MaintenanceText::makeTitle(m_title);
    layout->addWidget(m_title);
    layout->addWidget(buildSource());
    layout->addWidget(buildBackup());

    m_status = new RunStatus(this);
    layout->addWidget(m_status);

    m_successRow = new QWidget(this);
    auto* success = new QHBoxLayout(m_successRow);
    success->setContentsMargins(0, 0, 0, 0);
    success->setSpacing(6);
    m_successIcon = new QLabel(m_successRow);
    m_success = MaintenanceText::plain(QString(), m_successRow);
    success->addWidget(m_successIcon);
    success->addWidget(m_success, 1);
    layout->addWidget(m_successRow);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_restore = new QPushButton(u"Restore"_s, this);
    m_restore->setToolTip(u"Runs the RESTORE on this dialog's own connection"_s);
    m_script = new QPushButton(u"Script"_s, this);
    m_script->setToolTip(u"Opens the RESTORE script in a new query tab. Nothing runs until you run it."_s);
    // Return is Script, never Restore: only Script is the form's default button.
    for (QPushButton* b : {m_cancel, m_restore, m_script})
        b->setAutoDefault(false);
    m_script->setDefault(true);
    // An empty std::function throws when called, hence the test of m_dismiss here and in script().
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!isBusy() && m_dismiss) m_dismiss();
    });
    connect(m_restore, &QPushButton::clicked, this, &RestoreDatabaseSheet::restore);
    connect(m_script, &QPushButton::clicked, this, &RestoreDatabaseSheet::script);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_restore);
    buttons->addWidget(m_script);
    layout->addLayout(buttons);

    RestoreDatabaseModel* m = m_model.get();
    // The list works because these signals have one common type; a signal with other parameters
    // needs a connect of its own.
    for (auto signal :
         {&RestoreDatabaseModel::sourceChanged, &RestoreDatabaseModel::macFileChanged,
          &RestoreDatabaseModel::serverPathChanged, &RestoreDatabaseModel::existingDatabasesChanged,
          &RestoreDatabaseModel::selectedSetChanged, &RestoreDatabaseModel::readPathChanged,
          &RestoreDatabaseModel::targetNameChanged, &RestoreDatabaseModel::recoveryChanged,
          &RestoreDatabaseModel::replaceChanged, &RestoreDatabaseModel::closeConnectionsChanged,
          &RestoreDatabaseModel::statsChanged})
        connect(m, signal, this, &RestoreDatabaseSheet::refresh);
    // The rows are rebuilt before refresh() selects one of them; the other way round the selection
    // would be made among the old rows.
    connect(m, &RestoreDatabaseModel::setsChanged, this, [this] {
        fillSets();
        refresh();
    });
    // targetNameChanged is in both lists: refresh() updates the name field and its warning, while
    // the file table is rewritten only by fillFiles(), which asks the model for its moves again.
    for (auto signal : {&RestoreDatabaseModel::filesChanged, &RestoreDatabaseModel::pathOverridesChanged,
                        &RestoreDatabaseModel::targetNameChanged})
        connect(m, signal, this, &RestoreDatabaseSheet::fillFiles);
    MaintenanceSession* s = &m->session();
    for (auto signal : {&MaintenanceSession::isClosedChanged, &MaintenanceSession::defaultsChanged,
                        &MaintenanceSession::containerChanged, &MaintenanceSession::busyChanged,
                        &MaintenanceSession::percentChanged, &MaintenanceSession::logChanged,
                        &MaintenanceSession::errorChanged})
        connect(s, signal, this, &RestoreDatabaseSheet::refresh);
    connect(s, &MaintenanceSession::defaultsChanged, this, &RestoreDatabaseSheet::fillFiles);
    restyle();
    fillSets();
    fillFiles();
    // Last, because it selects a row that fillSets() has to have made first.
    refresh();
}

RestoreDatabaseSheet::~RestoreDatabaseSheet() {
    // Closing the form closes its connection; the model lives until the close has run.
    [](std::shared_ptr<RestoreDatabaseModel> model) -> QCoro::Task<> {
        // The model comes in as a parameter, not a capture: parameters are copied into the
        // coroutine's frame, while the lambda and its captures are gone at the end of this
        // statement. The other coroutine lambdas that are called on the spot follow the same rule.
        auto closing = model->close();
        co_await std::move(closing);
    }(m_model);
}

// Builds the rows for both sources at once; refresh() shows the one that matches the model's
// source and fills in the captions left empty here.
QWidget* RestoreDatabaseSheet::buildSource() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The source picker: two segments, one always on.
    auto* segments = new QWidget(box);
    segments->setMaximumWidth(420);
    segments->setAccessibleName(u"Source"_s);
    auto* seg = new QHBoxLayout(segments);
    seg->setContentsMargins(0, 0, 0, 0);
    seg->setSpacing(0);
    // A button group is exclusive by default, so clicking the chosen segment again leaves it on.
    m_sourceGroup = new QButtonGroup(this);
    m_macSource = new QPushButton(u"File on this computer\u2026"_s, segments);
    m_serverSource = new QPushButton(u"Path on the server"_s, segments);
    for (QPushButton* b : {m_macSource, m_serverSource}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
        m_sourceGroup->addButton(b);
        seg->addWidget(b, 1);
    }
    // clicked, unlike toggled, does not fire when refresh() calls setChecked(), so showing the
    // model's source does not set it again.
    connect(m_macSource, &QPushButton::clicked, this,
            [this] { m_model->setSource(RestoreDatabaseModel::Source::mac); });
    connect(m_serverSource, &QPushButton::clicked, this,
            [this] { m_model->setSource(RestoreDatabaseModel::Source::server); });
    column->addWidget(segments);

    m_serverRow = new QWidget(box);
    auto* serverColumn = new QVBoxLayout(m_serverRow);
    serverColumn->setContentsMargins(0, 0, 0, 0);
    serverColumn->setSpacing(8);
    auto* serverLine = new QHBoxLayout;
    m_serverPath = new QLineEdit(m_serverRow);
    m_serverPath->setPlaceholderText(u"Backup file on the server"_s);
    m_serverPath->setAccessibleName(u"Backup file on the server"_s);
    m_serverPath->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // textEdited fires for the user's typing but not for setText(), so refresh() can write the
    // field without the text coming back as an edit.
    connect(m_serverPath, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model->setServerPath(text); });
    m_browse = new QPushButton(u"Browse server\u2026"_s, m_serverRow);
    m_read = new QPushButton(u"Read"_s, m_serverRow);
    for (QPushButton* b : {m_browse, m_read})
        b->setAutoDefault(false);
    connect(m_browse, &QPushButton::clicked, this, &RestoreDatabaseSheet::browse);
    connect(m_read, &QPushButton::clicked, this, &RestoreDatabaseSheet::read);
    serverLine->addWidget(m_serverPath, 1);
    serverLine->addWidget(m_browse);
    serverLine->addWidget(m_read);
    serverColumn->addLayout(serverLine);
    m_serverCaption = MaintenanceText::caption(QString(), m_serverRow);
    serverColumn->addWidget(m_serverCaption);
    column->addWidget(m_serverRow);

    m_macRow = new QWidget(box);
    auto* macColumn = new QVBoxLayout(m_macRow);
    macColumn->setContentsMargins(0, 0, 0, 0);
    macColumn->setSpacing(8);
    auto* macLine = new QHBoxLayout;
    m_choose = new QPushButton(u"Choose .bak\u2026"_s, m_macRow);
    m_choose->setAutoDefault(false);
    connect(m_choose, &QPushButton::clicked, this, &RestoreDatabaseSheet::chooseFile);
    m_macFile = MaintenanceText::plain(QString(), m_macRow);
    macLine->addWidget(m_choose);
    macLine->addWidget(m_macFile, 1);
    macColumn->addLayout(macLine);
    m_macCaption = MaintenanceText::caption(QString(), m_macRow);
    macColumn->addWidget(m_macCaption);
    // Has no text yet: refresh() names the container in it, and hides the button when the session
    // has none.
    m_copy = new QPushButton(m_macRow);
    m_copy->setAutoDefault(false);
    connect(m_copy, &QPushButton::clicked, this, &RestoreDatabaseSheet::copyIntoContainer);
    macColumn->addWidget(m_copy, 0, Qt::AlignLeft);
    column->addWidget(m_macRow);
    return box;
}

// Everything that needs a backup to have been read sits in one widget, so refresh() can hide it
// all while the model has no sets.
QWidget* RestoreDatabaseSheet::buildBackup() {
    m_backupSection = new QWidget(this);
    auto* column = new QVBoxLayout(m_backupSection);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(Divider::sunken(m_backupSection));

    auto* sets = new QVBoxLayout;
    sets->setSpacing(4);
    sets->addWidget(restoreHeading(u"Backup sets"_s, m_backupSection));
    m_sets = restoreTable({u"#"_s, u"Name"_s, u"Type"_s, u"Database"_s, u"Finished"_s, u"Size"_s}, 90,
                          m_backupSection);
    m_sets->setAccessibleName(u"Backup sets"_s);
    auto* h = m_sets->horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Stretch);
    // These three columns take 200 pixels and the others share the rest. At the minimum width of
    // 760, less margins of 20 on both sides, 520 remain, or about 173 each for Name, Database and
    // Finished.
    for (auto [column, width] : {std::pair{0, 30}, {2, 90}, {5, 80}}) {
        h->setSectionResizeMode(column, QHeaderView::Fixed);
        m_sets->setColumnWidth(column, width);
    }
    connect(m_sets, &QTableWidget::itemSelectionChanged, this, [this] {
        const auto rows = m_sets->selectionModel()->selectedRows();
        if (rows.isEmpty()) return; // an empty selection shows the model's choice again
        const auto& all = m_model->sets();
        const int row = rows.front().row();
        if (row < 0 || row >= int(all.size())) return;
        // The model selects by the set's position, not by the table row: if the first two rows
        // hold positions 1 and 2, a click on row 1 asks for position 2.
        const int position = all[std::size_t(row)].position;
        // Clicking the set already chosen starts nothing.
        if (m_model->selectedSet() == position) return;
        [](std::shared_ptr<RestoreDatabaseModel> model, int position) -> QCoro::Task<> {
            auto selecting = model->selectSet(position);
            co_await std::move(selecting);
        }(m_model, position);
        // The table already highlights the clicked row; this brings it back in line with what the
        // model has selected at this moment.
        refresh();
    });
    sets->addWidget(m_sets);
    column->addLayout(sets);

    auto* files = new QVBoxLayout;
    files->setSpacing(4);
    files->addWidget(restoreHeading(u"Files (restored to)"_s, m_backupSection));
    m_files = restoreTable({u"Logical name"_s, u"Type"_s, u"Original path"_s, u"Restore as"_s}, 110,
                           m_backupSection);
    m_files->setAccessibleName(u"Files (restored to)"_s);
    // The rows here are no choice to make; the one thing to change is the line edit in the last
    // column.
    m_files->setSelectionMode(QAbstractItemView::NoSelection);
    auto* fh = m_files->horizontalHeader();
    // Sets the mode of all columns, so it must come before the Stretch for column 2 or it would
    // undo it. At the minimum width the original path gets 720 - 140 - 70 - 300 = 210 pixels.
    fh->setSectionResizeMode(QHeaderView::Interactive);
    m_files->setColumnWidth(0, 140);
    m_files->setColumnWidth(1, 70);
    fh->setSectionResizeMode(2, QHeaderView::Stretch);
    m_files->setColumnWidth(3, 300);
    files->addWidget(m_files);
    column->addLayout(files);

    auto* target = new QVBoxLayout;
    target->setSpacing(4);
    auto* targetLine = new QHBoxLayout;
    targetLine->addWidget(MaintenanceText::plain(u"Restore as database"_s, m_backupSection));
    m_target = new QLineEdit(m_backupSection);
    m_target->setPlaceholderText(u"Database name"_s);
    m_target->setAccessibleName(u"Restore as database"_s);
    m_target->setMaximumWidth(300);
    connect(m_target, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model->setTargetName(text); });
    targetLine->addWidget(m_target, 1);
    targetLine->addStretch(1);
    target->addLayout(targetLine);
    m_targetWarning = new SymbolLabel(u"exclamationmark.triangle"_s, QString(), m_backupSection);
    // The text contains the database name the user typed, which must not be read as markup.
    m_targetWarning->setTextFormat(Qt::PlainText);
    m_targetWarning->setWordWrap(true);
    target->addWidget(m_targetWarning);
    column->addLayout(target);

    auto* options = new QHBoxLayout;
    options->setSpacing(24);
    auto* recovery = new QVBoxLayout;
    recovery->setSpacing(4);
    recovery->addWidget(MaintenanceText::plain(u"Recovery"_s, m_backupSection));
    m_recovery = new QRadioButton(u"RECOVERY (ready to use)"_s, m_backupSection);
    m_noRecovery = new QRadioButton(u"NORECOVERY (more backups to restore)"_s, m_backupSection);
    connect(m_recovery, &QRadioButton::clicked, this, [this] { m_model->setRecovery(true); });
    connect(m_noRecovery, &QRadioButton::clicked, this, [this] { m_model->setRecovery(false); });
    recovery->addWidget(m_recovery);
    recovery->addWidget(m_noRecovery);
    options->addLayout(recovery);
    auto* toggles = new QVBoxLayout;
    toggles->setSpacing(4);
    // Makes one option box and ties it to a model setter. The setter is called through get()
    // because shared_ptr has no ->* operator. toggled also fires on setChecked(), which is why
    // refresh() blocks these boxes while it writes them.
    auto toggle = [this, toggles](const QString& text, void (RestoreDatabaseModel::*setter)(bool)) {
        auto* box = new QCheckBox(text, m_backupSection);
        connect(box, &QCheckBox::toggled, this, [this, setter](bool on) { (m_model.get()->*setter)(on); });
        toggles->addWidget(box);
        return box;
    };
    m_replace = toggle(u"Overwrite the existing database (REPLACE)"_s, &RestoreDatabaseModel::setReplace);
    m_closeConnections = toggle(u"Close existing connections (SINGLE_USER, then MULTI_USER)"_s,
                                &RestoreDatabaseModel::setCloseConnections);
    m_stats = toggle(u"Report progress (STATS = 10)"_s, &RestoreDatabaseModel::setStats);
    toggles->addStretch(1);
    options->addLayout(toggles);
    options->addStretch(1);
    column->addLayout(options);
    return m_backupSection;
}

bool RestoreDatabaseSheet::isBusy() const {
    return m_model->session().busy().has_value();
}

// Null when the row has no widget yet; fillFiles() relies on that to know when to make one.
QLineEdit* RestoreDatabaseSheet::restoreAsField(int row) const {
    return qobject_cast<QLineEdit*>(m_files->cellWidget(row, 3));
}

// A widget can be shown more than once, for example after being hidden, but the model is loaded on
// the first show only. The flag is set before the load starts, so a show event during it does not
// start another.
void RestoreDatabaseSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_loaded) return;
    m_loaded = true;
    [](std::shared_ptr<RestoreDatabaseModel> model) -> QCoro::Task<> {
        auto loading = model->load();
        co_await std::move(loading);
    }(m_model);
}

void RestoreDatabaseSheet::fillSets() {
    // Shrinking the table can drop the selected row, and the selection handler would take that for
    // a click. Selecting the right row again is left to refresh().
    const QSignalBlocker blocker(m_sets);
    const auto& sets = m_model->sets();
    m_sets->setRowCount(int(sets.size()));
    const QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int row = 0; row < int(sets.size()); ++row) {
        const BackupSet& s = sets[std::size_t(row)];
        auto* number = restoreCell(QString::number(s.position));
        number->setFont(digits);
        m_sets->setItem(row, 0, number);
        // A set without a name shows a dash; a missing finish date or size leaves its cell empty.
        m_sets->setItem(row, 1, restoreCell(s.name.value_or(u"\u2014"_s)));
        m_sets->setItem(row, 2, restoreCell(s.typeName()));
        m_sets->setItem(row, 3, restoreCell(s.databaseName));
        m_sets->setItem(row, 4, restoreCell(s.finishDate.value_or(QString())));
        // SI format counts in powers of 1000 with one decimal: 5300000 bytes read as 5.3 MB in an
        // English locale.
        m_sets->setItem(row, 5,
                        restoreCell(s.size
                                        ? QLocale().formattedDataSize(*s.size, 1, QLocale::DataSizeSIFormat)
                                        : QString()));
    }
}

// Runs again on each edit of a path, since setPath() leads to pathOverridesChanged, so it must not
// disturb the field being typed in. The plain cells are replaced every time, but a line edit is
// kept as long as its row still holds the same file.
void RestoreDatabaseSheet::fillFiles() {
    const auto& files = m_model->files();
    // Where each file goes: the first move of a logical name counts.
    std::map<QString, QString> paths;
    for (const FileMove& move : m_model->moves())
        paths.try_emplace(move.logicalName, move.physicalPath);
    if (m_files->rowCount() != int(files.size())) m_files->setRowCount(int(files.size()));
    const QColor secondary = ExplorerColors::secondary(palette());
    QFont small = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    small.setPointSizeF(small.pointSizeF() * 0.9);
    for (int row = 0; row < int(files.size()); ++row) {
        const BackupFile& f = files[std::size_t(row)];
        m_files->setItem(row, 0, restoreCell(f.logicalName));
        m_files->setItem(row, 1, restoreCell(f.type.name()));
        auto* original = restoreCell(f.physicalName);
        original->setForeground(secondary);
        original->setToolTip(f.physicalName);
        m_files->setItem(row, 2, original);
        auto* field = restoreAsField(row);
        // Each field's handler has its logical name built in. If a new backup puts "Crm" where
        // "Sales" was, the old field would send its edits to "Sales", so it is replaced; for an
        // unchanged name it stays and keeps focus and cursor.
        if (!field || field->property("logicalName").toString() != f.logicalName) {
            field = new QLineEdit;
            field->setFont(small);
            field->setFrame(false);
            field->setProperty("logicalName", f.logicalName);
            field->setAccessibleName(u"Restore "_s + f.logicalName + u" as"_s);
            connect(field, &QLineEdit::textEdited, this,
                    [this, name = f.logicalName](const QString& text) { m_model->setPath(text, name); });
            // The table owns the field from here on and deletes the one it replaces.
            m_files->setCellWidget(row, 3, field);
        }
        // A file the model has no move for gets an empty field.
        const auto found = paths.find(f.logicalName);
        const QString path = found == paths.end() ? QString() : found->second;
        // setText() puts the cursor at the end, so it is skipped when the text already matches;
        // otherwise typing in the middle of a path would jump after each key.
        if (field->text() != path) field->setText(path);
    }
}

// Writes the widgets from the model's and session's present state and calls no setter, so it can
// run on any signal, in any order and as often as needed. The file table is not part of it;
// fillFiles() looks after that.
void RestoreDatabaseSheet::refresh() {
    const RestoreDatabaseModel& m = *m_model;
    const MaintenanceSession& s = m.session();
    const bool busy = s.busy().has_value();
    const bool server = m.source() == RestoreDatabaseModel::Source::server;

    // In an exclusive group the checked button ignores setChecked(false); it goes off when the
    // other one is checked. So both calls are needed, and the bold font is set after them, from
    // the final state.
    m_macSource->setChecked(!server);
    m_serverSource->setChecked(server);
    // The chosen segment reads bold too: some palettes shade a checked button barely apart.
    for (QPushButton* segment : {m_macSource, m_serverSource}) {
        QFont f = segment->font();
        f.setBold(segment->isChecked());
        segment->setFont(f);
    }
    m_serverRow->setVisible(server);
    m_macRow->setVisible(!server);
    // Compared first for the same reason as the file fields: the model reports the user's own
    // typing back, and setText() would move the cursor.
    if (m_serverPath->text() != m.serverPath()) m_serverPath->setText(m.serverPath());
    m_browse->setEnabled(!busy);
    m_read->setEnabled(!busy && !m.serverPath().isEmpty());
    QString caption = u"The path is on the server's disk, not this computer's."_s;
    if (const auto& d = s.defaults(); d && d->backupPath)
        caption += u" Default backup folder: "_s + *d->backupPath;
    m_serverCaption->setText(caption);

    m_choose->setEnabled(m.canUseMacFile());
    const QString file = m.macFile().value_or(u"No file chosen"_s);
    // Cutting in the middle keeps the start of the path and the file name visible within 420
    // pixels; the tooltip holds the full path.
    m_macFile->setText(m_macFile->fontMetrics().elidedText(file, Qt::ElideMiddle, 420));
    m_macFile->setToolTip(m.macFile().value_or(QString()));
    m_macCaption->setText(m.macFileExplanation());
    m_copy->setVisible(s.container().has_value());
    if (s.container())
        m_copy->setText(u"Copy into container \u201C"_s + s.container()->name + u"\u201D at "_s +
                        QString::fromUtf16(DockerSupport::backupFolder) + u"/ and Read"_s);
    m_copy->setEnabled(m.macFile().has_value() && !busy);

    m_backupSection->setVisible(!m.sets().empty());
    m_sets->setEnabled(!busy);
    {
        // Clearing and selecting would otherwise run the selection handler, which calls refresh()
        // itself. Clearing first also leaves no row lit when the model's choice matches none of
        // the sets.
        const QSignalBlocker blocker(m_sets);
        m_sets->clearSelection();
        const auto& sets = m.sets();
        for (int row = 0; row < int(sets.size()); ++row)
            if (m.selectedSet() == sets[std::size_t(row)].position) m_sets->selectRow(row);
    }
    if (m_target->text() != m.targetName()) m_target->setText(m.targetName());
    // Once Overwrite is ticked the warning has been heeded; the question before Restore still asks.
    m_targetWarning->setVisible(m.targetExists() && !m.replace());
    m_targetWarning->setText(u"A database named \u201C"_s + m.targetName() +
                             u"\u201D already exists. Tick Overwrite (REPLACE) to restore over it."_s);
    {
        // Without the blockers, each setChecked() that changes a box would call a model setter in
        // the middle of this update.
        const QSignalBlocker a(m_recovery), b(m_noRecovery), c(m_replace), d(m_closeConnections), e(m_stats);
        m_recovery->setChecked(m.recovery());
        m_noRecovery->setChecked(!m.recovery());
        m_replace->setChecked(m.replace());
        m_closeConnections->setChecked(m.closeConnections());
        m_stats->setChecked(m.stats());
    }

    m_status->setState(s.busy(), s.percent(), s.log(), s.error());
    m_successRow->setVisible(m_done);
    m_success->setText(u"Restored "_s + m.options().database + u'.');

    m_cancel->setText(m_done ? u"Close"_s : u"Cancel"_s);
    m_cancel->setEnabled(!busy);
    m_cancel->setToolTip(busy ? u"Wait for the restore to finish; closing would cut it off"_s : QString());
    m_restore->setEnabled(m.canRestore());
    // Script also needs an idle session, the same test script() makes again before it opens a tab.
    m_script->setEnabled(m.canScript() && !busy);
}

void RestoreDatabaseSheet::chooseFile() {
    if (!m_model->canUseMacFile()) return;
    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::openFile;
    request.title = u"Choose a SQL Server backup (.bak)"_s;
    request.nameFilters = {u"SQL Server backups (*.bak)"_s, u"All files (*)"_s};
    const QStringList chosen = Modal::choose(request, window());
    // Cancelling the dialog keeps the file chosen before.
    if (chosen.isEmpty()) return;
    m_model->setMacFile(chosen.front());
}

void RestoreDatabaseSheet::browse() {
    if (isBusy() || m_browser) return;
    const auto& defaults = m_model->session().defaults();
    // Starts in the server's default backup folder if the session knows it, else at the path in
    // the model, which may be empty.
    const QString start = defaults && defaults->backupPath ? *defaults->backupPath : m_model->serverPath();
    QPointer<RestoreDatabaseSheet> self(this);
    std::weak_ptr<RestoreDatabaseModel> weak = m_model;
    // The browser holds the model weakly, so an open browser does not keep the model alive after
    // the form is gone; a listing asked for then ends in the closed text as its error. The
    // captured pointer is read before the first co_await, and the strong copy keeps the model for
    // the rest of the call.
    auto list = [weak](QString folder) -> QCoro::Task<ServerFolderBrowser::Listing> {
        const std::shared_ptr<RestoreDatabaseModel> model = weak.lock();
        if (!model) co_return std::unexpected(ToolError{MaintenanceSession::closedText()});
        auto browsing = model->browse(std::move(folder));
        co_return co_await std::move(browsing);
    };
    auto* browser = new ServerFolderBrowser(
        start, std::move(list),
        [self](const QString& path) {
            if (!self) return;
            // The path goes into the model first, because read() passes none and readBackup() has
            // only the model to take it from.
            self->m_model->setServerPath(path);
            self->read();
        },
        this);
    browser->setWindowModality(Qt::WindowModal);
    browser->setAttribute(Qt::WA_DeleteOnClose);
    m_browser = browser;
    browser->open();
}

// The outcome reaches the form through the model's and session's signals, so the coroutine needs
// the model but no pointer to the form. copyIntoContainer() works the same way.
void RestoreDatabaseSheet::read() {
    [](std::shared_ptr<RestoreDatabaseModel> model) -> QCoro::Task<> {
        auto reading = model->readBackup();
        co_await std::move(reading);
    }(m_model);
}

void RestoreDatabaseSheet::copyIntoContainer() {
    [](std::shared_ptr<RestoreDatabaseModel> model) -> QCoro::Task<> {
        auto copying = model->copyMacFileIntoContainer();
        co_await std::move(copying);
    }(m_model);
}

// Runs in two stages, an optional question and then the restore itself. While the question is open
// the session is not busy and the button may still be enabled; m_asking keeps a second click from
// opening another question.
void RestoreDatabaseSheet::restore() {
    if (!m_model->canRestore() || m_asking) return;
    // Replacing a database destroys it: asked first, as the editor's guard asks before a DROP on this
    // connection (by the levels the settings keep), and at least with a plain confirmation.
    std::optional<DestructiveConfirmation> replacing;
    // Asks only when both hold: a new database name, or an existing one without REPLACE, brings no
    // question here.
    if (m_model->replace() && m_model->targetExists())
        replacing = DestructiveGuard::restoreOver(m_serverName, m_model->options().database, m_environment,
                                                  m_defaults ? AppSettings::destructiveGuard(*m_defaults)
                                                             : DestructiveGuardLevels{});
    // The form may be deleted at any co_await, so it is held by a QPointer and tested after the
    // waits before it is used; the model is shared and stays alive throughout.
    [](QPointer<RestoreDatabaseSheet> self, std::shared_ptr<RestoreDatabaseModel> model,
       std::optional<DestructiveConfirmation> replacing) -> QCoro::Task<> {
        if (replacing) {
            self->m_asking = true;
            auto asking = DestructivePrompt::run(*replacing, self->window());
            const bool go = co_await std::move(asking);
            if (!self) co_return;
            // Cleared before the answer is looked at; if a "no" returned earlier, Restore would do
            // nothing from then on.
            self->m_asking = false;
            // Things may have changed while the question was open, so a yes alone is not enough
            // and the model is asked again.
            if (!go || !model->canRestore()) co_return;
        }
        auto restoring = model->restore();
        const bool ok = co_await std::move(restoring);
        // After a failure m_done is left alone; the error is shown by refresh(), which hands the
        // session's error to the status row.
        if (!self || !ok) co_return;
        self->m_done = true;
        // m_done is a plain member with no signal, so the success row and the Close label need
        // this call to appear.
        self->refresh();
        auto refreshing = self->refreshDatabases();
        co_await std::move(refreshing);
    }(this, m_model, std::move(replacing));
}

// Makes the restored database show up in the explorer's tree. Members are read before the co_await
// and only locals are held across it, so the form may go away while the refresh runs.
QCoro::Task<> RestoreDatabaseSheet::refreshDatabases() {
    QPointer<ObjectExplorerModel> explorer = m_explorer;
    if (!explorer) co_return;
    // Refreshing the Databases folder alone is enough when the tree has it; otherwise the whole
    // server node is refreshed, and if the server is gone too nothing happens.
    if (const auto folder = explorer->find(ExplorerIds::server(m_serverID) + u"/f:databases"_s)) {
        auto refreshing = explorer->refresh(*folder);
        co_await std::move(refreshing);
    } else if (const auto server = explorer->server(m_serverID)) {
        auto refreshing = explorer->refresh(server->node());
        co_await std::move(refreshing);
    }
}

void RestoreDatabaseSheet::script() {
    if (isBusy() || !m_model->canScript() || !m_editor) return;
    // The tab opens on master because SQL Server cannot restore over a database that the restoring
    // connection is itself using.
    EditorTabModel* tab = m_editor->newTab(m_serverID, u"master"_s, m_model->script());
    if (tab) tab->setTitle(u"Restore "_s + m_model->options().database);
    // Comes last, since it closes the dialog this form sits in.
    if (m_dismiss) m_dismiss();
}

// The colours are fixed into label palettes, table cells and a pixmap, which do not follow a
// switch between light and dark by themselves.
void RestoreDatabaseSheet::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

// Also runs once from the constructor, and is the one place where the success text, the target
// warning and the chosen file's label get their colours.
void RestoreDatabaseSheet::restyle() {
    const QPalette p = palette();
    const QColor green = ExplorerColors::hue(ExplorerColors::Hue::green, p);
    // Drawn for the screen's pixel ratio, so 16 logical pixels stay sharp on a high-density
    // display.
    m_successIcon->setPixmap(ExplorerIcons::tinted(u"checkmark.circle"_s, green, 16, devicePixelRatioF()));
    MaintenanceText::setTextColor(m_success, green);
    MaintenanceText::setTextColor(m_targetWarning, ExplorerColors::hue(ExplorerColors::Hue::orange, p));
    for (QLabel* caption : {m_serverCaption, m_macCaption, m_macFile})
        MaintenanceText::setTextColor(caption, ExplorerColors::secondary(p));
    fillFiles(); // the original paths are drawn in the secondary colour of the moment
}

} // namespace orvek
