/*
 * Lets the user set up a database backup and either run it or open it as a script. The model owns
 * the state: widgets pass user input to its setters, and the change signals of the model and its
 * session lead back to refresh, which rewrites the widgets from that state. Only the load-once
 * flag and the outcome of the last run are kept in the form itself. Loading starts at the first
 * show and closing in the destructor, both as coroutines that share ownership of the model, so
 * they can outlast the form.
 */
#include "StudioUI/DatabaseMaintenance/BackupDatabaseSheet.h"

#include "AppLogic/DatabaseMaintenance/BackupDatabaseModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/TabOpener.h"
#include "OrvekUI/Modal/Modal.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "StudioUI/DatabaseMaintenance/MaintenanceText.h"
#include "StudioUI/DatabaseMaintenance/RunStatus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

BackupDatabaseSheet::BackupDatabaseSheet(std::shared_ptr<BackupDatabaseModel> model, QUuid serverID,
                                         TabOpener* editor, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_serverID(serverID)
    , m_editor(editor)
    , m_dismiss(std::move(dismiss)) {
    setFixedWidth(620);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    // Ties the form's minimum and maximum size to the layout, so its height follows as notes and
    // the success row appear or hide; the width stays at 620.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    m_title = MaintenanceText::plain(u"Back Up \u201C"_s + m_model->database() + u"\u201D"_s, this);
    MaintenanceText::makeTitle(m_title);
    layout->addWidget(m_title);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_kind = new QComboBox(this);
    // activated fires for a user's choice but not for setCurrentIndex, so refresh can select an
    // item without calling setKind. The item data is the BackupKind as an int.
    connect(m_kind, &QComboBox::activated, this,
            [this](int index) { m_model->setKind(BackupKind(m_kind->itemData(index).toInt())); });
    form->addRow(u"Backup type"_s, m_kind);
    m_recoveryNote = MaintenanceText::caption(QString(), this);
    form->addRow(QString(), m_recoveryNote);
    m_path = new QLineEdit(this);
    m_path->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_path->setAccessibleName(u"Destination on the server"_s);
    // textEdited fires for typing but not for setText. With textChanged, a path written by refresh
    // would come back to the model as if the user had entered it.
    connect(m_path, &QLineEdit::textEdited, this, [this](const QString& text) { m_model->setPath(text); });
    form->addRow(u"Destination on the server"_s, m_path);
    m_pathCaption = MaintenanceText::caption(QString(), this);
    form->addRow(QString(), m_pathCaption);
    // Makes a checkbox row wired to one model setter, passed as a member function pointer. toggled
    // also fires when code changes the box, which is why refresh blocks signals while it sets
    // these boxes.
    auto toggle = [this, form](const QString& text, auto setter) {
        auto* box = new QCheckBox(text, this);
        connect(box, &QCheckBox::toggled, this, [this, setter](bool on) { (m_model.get()->*setter)(on); });
        form->addRow(QString(), box);
        return box;
    };
    m_copyOnly = toggle(u"Copy-only backup (COPY_ONLY: doesn't change the backup chain)"_s,
                        &BackupDatabaseModel::setCopyOnly);
    m_compression = toggle(u"Compress (COMPRESSION)"_s, &BackupDatabaseModel::setCompression);
    m_checksum = toggle(u"Checksum pages (CHECKSUM)"_s, &BackupDatabaseModel::setChecksum);
    m_verify =
        toggle(u"Verify the backup afterwards (RESTORE VERIFYONLY)"_s, &BackupDatabaseModel::setVerify);
    layout->addLayout(form);

    m_status = new RunStatus(this);
    layout->addWidget(m_status);

    m_successRow = new QWidget(this);
    auto* success = new QVBoxLayout(m_successRow);
    success->setContentsMargins(0, 0, 0, 0);
    auto* label = new QHBoxLayout;
    label->setSpacing(6);
    m_successIcon = new QLabel(m_successRow);
    m_success = MaintenanceText::plain(QString(), m_successRow);
    m_success->setWordWrap(true);
    m_success->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->addWidget(m_successIcon, 0, Qt::AlignTop);
    label->addWidget(m_success, 1);
    success->addLayout(label);
    m_copy = new QPushButton(u"Copy the .bak to this computer\u2026"_s, m_successRow);
    m_copy->setAutoDefault(false);
    connect(m_copy, &QPushButton::clicked, this, &BackupDatabaseSheet::copyOut);
    success->addWidget(m_copy, 0, Qt::AlignLeft);
    layout->addWidget(m_successRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_backUp = new QPushButton(u"Back Up"_s, this);
    m_backUp->setToolTip(u"Runs the BACKUP on this dialog's own connection"_s);
    m_script = new QPushButton(u"Script"_s, this);
    m_script->setToolTip(u"Opens the BACKUP script in a new query tab. Nothing runs until you run it."_s);
    // Return is Script, never Back Up: only Script is the form's default button.
    m_cancel->setAutoDefault(false);
    m_backUp->setAutoDefault(false);
    m_script->setAutoDefault(false);
    m_script->setDefault(true);
    // The busy check is repeated here, so a running operation keeps the form open even if the
    // click arrives before the button is disabled.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!isBusy() && m_dismiss) m_dismiss();
    });
    connect(m_backUp, &QPushButton::clicked, this, &BackupDatabaseSheet::backUp);
    connect(m_script, &QPushButton::clicked, this, &BackupDatabaseSheet::script);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_backUp);
    buttons->addWidget(m_script);
    layout->addLayout(buttons);

    BackupDatabaseModel* m = m_model.get();
    // The braced list needs one common pointer type, so a signal with other parameters has to be
    // connected separately. Each change triggers a full refresh, which is why refresh must be
    // cheap to repeat and must not write to the model.
    for (auto signal : {&BackupDatabaseModel::recoveryModelChanged, &BackupDatabaseModel::kindChanged,
                        &BackupDatabaseModel::pathChanged, &BackupDatabaseModel::copyOnlyChanged,
                        &BackupDatabaseModel::compressionChanged, &BackupDatabaseModel::checksumChanged,
                        &BackupDatabaseModel::verifyChanged, &BackupDatabaseModel::lastBackupChanged})
        connect(m, signal, this, &BackupDatabaseSheet::refresh);
    MaintenanceSession* s = &m->session();
    for (auto signal : {&MaintenanceSession::isClosedChanged, &MaintenanceSession::defaultsChanged,
                        &MaintenanceSession::containerChanged, &MaintenanceSession::busyChanged,
                        &MaintenanceSession::percentChanged, &MaintenanceSession::logChanged,
                        &MaintenanceSession::errorChanged})
        connect(s, signal, this, &BackupDatabaseSheet::refresh);
    restyle();
    // Fills the captions and the kind list, which were created empty, and hides the success row,
    // since no backup has finished yet.
    refresh();
}

BackupDatabaseSheet::~BackupDatabaseSheet() {
    // Closing the form closes its connection; the model lives until the close has run.
    [](std::shared_ptr<BackupDatabaseModel> model) -> QCoro::Task<> {
        auto closing = model->close();
        co_await std::move(closing);
    }(m_model);
}

bool BackupDatabaseSheet::isBusy() const {
    return m_model->session().busy().has_value();
}

// Qt sends a show event each time the form becomes visible, so m_loaded limits the load to the
// first one. It is set before the load starts, and a load that fails is not tried again on a later
// show.
void BackupDatabaseSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_loaded) return;
    m_loaded = true;
    [](std::shared_ptr<BackupDatabaseModel> model) -> QCoro::Task<> {
        auto loading = model->load();
        co_await std::move(loading);
    }(m_model);
}

// Copies the whole state of model and session into the widgets. It may run many times during one
// backup, so it avoids needless rewrites of the list and the path and sends nothing back to the
// model.
void BackupDatabaseSheet::refresh() {
    const BackupDatabaseModel& m = *m_model;
    const MaintenanceSession& s = m.session();
    const bool busy = s.busy().has_value();

    const std::vector<BackupKind> allowed = m.allowedKinds();
    {
        const QSignalBlocker blocker(m_kind);
        // The list is refilled only when it differs in length or order. Three items against two
        // allowed kinds differ at once; with equal counts the values are compared one by one until
        // the first mismatch.
        bool same = int(allowed.size()) == m_kind->count();
        for (int i = 0; same && i < m_kind->count(); ++i)
            same = m_kind->itemData(i).toInt() == int(allowed[std::size_t(i)]);
        if (!same) {
            m_kind->clear();
            for (BackupKind kind : allowed)
                m_kind->addItem(BackupKinds::title(kind), int(kind));
        }
        // findData gives -1 for a kind that is not in the list, which leaves the picker with no
        // selection.
        m_kind->setCurrentIndex(m_kind->findData(int(m.kind())));
    }
    const bool noLog = std::find(allowed.begin(), allowed.end(), BackupKind::log) == allowed.end();
    // While the recovery model is unknown the note stays hidden, even if log backups are not on
    // offer.
    m_recoveryNote->setVisible(m.recoveryModel() && noLog);
    if (m.recoveryModel())
        m_recoveryNote->setText(
            u"Log backups need the FULL or BULK_LOGGED recovery model; this database uses "_s +
            *m.recoveryModel() + u'.');
    // setText moves the cursor to the end, so it is skipped when the text already matches;
    // otherwise typing in the middle of the path would make the cursor jump.
    if (m_path->text() != m.path()) m_path->setText(m.path());
    QString caption = u"The path is on the server's disk."_s;
    if (const auto& d = s.defaults(); d && d->backupPath)
        caption += u" Default backup folder: "_s + *d->backupPath;
    m_pathCaption->setText(caption);

    const auto check = [](QCheckBox* box, bool on) {
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    };
    check(m_copyOnly, m.copyOnly());
    check(m_compression, m.compression());
    check(m_checksum, m.checksum());
    check(m_verify, m.verify());
    m_compression->setEnabled(m.supportsCompression());
    m_compression->setToolTip(m.supportsCompression() ? QString() : u"This edition can't compress backups"_s);

    m_status->setState(s.busy(), s.percent(), s.log(), s.error());

    m_successRow->setVisible(m_done);
    // An absent and an empty last backup both fall back to the path in the form, and the optional
    // is dereferenced only when it holds a non-empty text.
    const QString file = m.lastBackup().value_or(QString()).isEmpty() ? m.path() : *m.lastBackup();
    m_success->setText(u"Backed up to "_s + file + u'.');
    m_copy->setVisible(m_done && s.container().has_value());
    m_copy->setEnabled(!busy);
    if (s.container()) m_copy->setToolTip(u"docker cp out of \u201C"_s + s.container()->name + u"\u201D"_s);

    m_cancel->setText(m_done ? u"Close"_s : u"Cancel"_s);
    m_cancel->setEnabled(!busy);
    m_backUp->setEnabled(m.canBackUp());
    // Script needs just a path and an idle session, so it can be available when canBackUp refuses
    // a run.
    m_script->setEnabled(!m.options().path.isEmpty() && !busy);
}

// The form may be destroyed during the run, so the coroutine holds it through a QPointer and
// checks that after the wait, while the shared pointer keeps the model alive. The explicit refresh
// is needed because m_done has no change signal of its own. A failed run sets it to false, which
// hides the success row of an earlier one.
void BackupDatabaseSheet::backUp() {
    if (!m_model->canBackUp()) return;
    [](QPointer<BackupDatabaseSheet> self, std::shared_ptr<BackupDatabaseModel> model) -> QCoro::Task<> {
        auto running = model->backUp();
        const bool ok = co_await std::move(running);
        if (!self) co_return;
        self->m_done = ok;
        self->refresh();
    }(this, m_model);
}

// Dismissing comes last, as it may end the form's life; the script text and the database name are
// read from the model before that.
void BackupDatabaseSheet::script() {
    if (isBusy() || m_model->options().path.isEmpty() || !m_editor) return;
    EditorTabModel* tab = m_editor->newTab(m_serverID, u"master"_s, m_model->script());
    if (tab) tab->setTitle(u"Back up "_s + m_model->database());
    if (m_dismiss) m_dismiss();
}

void BackupDatabaseSheet::copyOut() {
    if (isBusy() || !m_model->session().container()) return;
    // Same fallback as in refresh, so the file offered for copying is the one named in the success
    // text.
    const QString from =
        m_model->lastBackup().value_or(QString()).isEmpty() ? m_model->path() : *m_model->lastBackup();
    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::save;
    request.title = u"Copy the Backup to This Computer"_s;
    request.suggestedName = MaintenanceText::lastComponent(from);
    const QStringList chosen = Modal::choose(request, window());
    // An empty list means no file was picked, and nothing is copied.
    if (chosen.isEmpty()) return;
    [](std::shared_ptr<BackupDatabaseModel> model, QString file) -> QCoro::Task<> {
        auto copying = model->copyToMac(std::move(file));
        co_await std::move(copying);
    }(m_model, chosen.front());
}

// Colours are baked into the icon's pixmap and the labels, so a palette change, such as a switch
// to dark mode, does not reach them until restyle runs again.
void BackupDatabaseSheet::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

void BackupDatabaseSheet::restyle() {
    const QPalette p = palette();
    m_successIcon->setPixmap(ExplorerIcons::tinted(
        u"checkmark.circle"_s, ExplorerColors::hue(ExplorerColors::Hue::green, p), 16, devicePixelRatioF()));
    for (QLabel* caption : {m_recoveryNote, m_pathCaption})
        MaintenanceText::setTextColor(caption, ExplorerColors::secondary(p));
    MaintenanceText::setTextColor(m_success, ExplorerColors::hue(ExplorerColors::Hue::green, p));
}

} // namespace orvek
