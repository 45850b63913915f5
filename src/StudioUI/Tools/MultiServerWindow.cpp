#include "StudioUI/Tools/MultiServerWindow.h"

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/MultiServer/MultiServerConnect.h"
#include "AppLogic/Settings/AppSettings.h"
#include "AppLogic/Workspace/EditorTabList.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Commands/RowsCopy.h"
#include "OrvekUI/Editor/EditableText.h"
#include "OrvekUI/Modal/Modal.h"
#include "OrvekUI/Style/SymbolLabel.h"
#include "SQLKit/Text/CountText.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Shell/EditorDoors.h"
#include "StudioUI/Shell/SavedConnectionSource.h"
#include "StudioUI/Tools/MultiQueryLaunch.h"
#include "ToolsUI/MultiServer/DatabasePickerView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

const QStringList multiServerScopeLabels = {
    u"Each connection's default database"_s, u"This database on every server:"_s,
    u"Every user database on each server"_s, u"The databases I tick"_s, u"User databases matching:"_s};

// One server's row: its tick and name, and a "PROD" badge (text, not colour alone) for production.
QWidget* multiServerRow(const SavedConnection& c, bool ticked, std::function<void(bool)> toggled,
                        QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 2, 6, 2);
    line->setSpacing(6);
    auto* box = new QCheckBox(c.name, row);
    box->setChecked(ticked);
    QObject::connect(box, &QCheckBox::toggled, row, std::move(toggled));
    line->addWidget(box);
    if (c.colorTag == ConnectionColorTag::production) {
        auto* badge = new QLabel(u"PROD"_s, row);
        badge->setObjectName(u"prodBadge"_s);
        QFont f = badge->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 0.75);
        badge->setFont(f);
        badge->setStyleSheet(
            u"QLabel { color: white; background: #d0312d; border-radius: 7px; padding: 0 4px; }"_s);
        line->addWidget(badge);
    }
    line->addStretch(1);
    row->setToolTip(c.subtitle());
    return row;
}

} // namespace

MultiServerWindow::MultiServerWindow(std::unique_ptr<MultiServerQueryModel> model,
                                     MultiServerWindowContext context, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_model(std::move(model))
    , m_context(std::move(context)) {
    setWindowTitle(u"Run on Several Servers"_s);
    setMinimumSize(860, 560);
    resize(defaultSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* whole = new QSplitter(Qt::Vertical, this);
    whole->setChildrenCollapsible(false);
    column->addWidget(whole);

    // Upper area: servers on the left, the script and its controls on the right.
    auto* upper = new QSplitter(Qt::Horizontal, whole);
    upper->setMinimumHeight(200);
    upper->setChildrenCollapsible(false);
    auto* left = new QWidget(upper);
    left->setMinimumWidth(200);
    left->setMaximumWidth(360);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    auto* heading = new QLabel(u"Servers"_s, left);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setForegroundRole(QPalette::PlaceholderText);
    heading->setContentsMargins(8, 6, 8, 4);
    leftColumn->addWidget(heading);
    m_servers = new QListWidget(left);
    m_servers->setFrameShape(QFrame::NoFrame);
    m_servers->setSelectionMode(QAbstractItemView::NoSelection);
    leftColumn->addWidget(m_servers, 1);
    m_pickerArea = new QWidget(left);
    auto* pickerColumn = new QVBoxLayout(m_pickerArea);
    pickerColumn->setContentsMargins(6, 6, 6, 6);
    m_picker = new DatabasePickerView(*m_model, {}, m_picks, m_pickerArea);
    pickerColumn->addWidget(m_picker);
    connect(m_picker, &DatabasePickerView::picksChanged, this, [this] {
        m_picks = m_picker->picks();
        updateControls();
    });
    leftColumn->addWidget(m_pickerArea, 1);

    auto* right = new QWidget(upper);
    right->setMinimumWidth(480);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(10, 10, 10, 10);
    rightColumn->setSpacing(8);
    m_script = new QPlainTextEdit(right);
    m_script->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_script->setMinimumHeight(90);
    m_script->setAccessibleName(u"Script"_s);
    rightColumn->addWidget(m_script, 1);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(10);
    controls->addWidget(new QLabel(u"Run in"_s, right));
    m_scope = new QComboBox(right);
    m_scope->addItems(multiServerScopeLabels);
    m_scope->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    controls->addWidget(m_scope);
    m_database = new QLineEdit(right);
    m_database->setPlaceholderText(u"Database"_s);
    m_database->setFixedWidth(160);
    controls->addWidget(m_database);
    m_pattern = new QLineEdit(right);
    m_pattern->setPlaceholderText(u"Shop%, *_archive"_s);
    m_pattern->setFixedWidth(180);
    controls->addWidget(m_pattern);
    controls->addStretch(1);
    m_busy = new QProgressBar(right);
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(48, 8);
    controls->addWidget(m_busy);
    m_run = new QPushButton(u"Run"_s, right);
    m_run->setToolTip(u"Run the script on the ticked servers (Ctrl+Return)"_s);
    controls->addWidget(m_run);
    rightColumn->addLayout(controls);
    upper->addWidget(left);
    upper->addWidget(right);
    upper->setStretchFactor(1, 1);
    upper->setSizes({260, 740});

    // Lower area: the merged grid over the outcome lines.
    auto* lower = new QSplitter(Qt::Vertical, whole);
    lower->setChildrenCollapsible(false);
    m_grid = new ResultGridView(lower);
    m_grid->setMinimumHeight(160);
    m_grid->setSource([this]() -> const ResultSetModel* { return &m_merged; });
    m_grid->setOffersOpenInTab(true);
    connect(m_grid, &ResultGridView::openInTabRequested, this,
            [this](const QString& text, EditorLanguage language, const QString& title) {
                m_context.editor.openText(text, language, title);
            });
    auto* outcomesArea = new QWidget(lower);
    outcomesArea->setMinimumHeight(70);
    auto* outcomesColumn = new QVBoxLayout(outcomesArea);
    outcomesColumn->setContentsMargins(0, 0, 0, 0);
    m_outcomes = new QListWidget(outcomesArea);
    m_outcomes->setFrameShape(QFrame::NoFrame);
    // Its rows are drawn by widgets of their own: Copy takes what each says, the server and the outcome.
    RowsCopy::enable(*m_outcomes, {.cells = [this](const QModelIndex& row) {
        const std::vector<MultiServerOutcome>& outcomes = m_model->outcomes();
        if (row.row() >= qsizetype(outcomes.size())) return QStringList();
        const MultiServerOutcome& o = outcomes[size_t(row.row())];
        return QStringList{o.server + (o.database ? u" \u00B7 "_s + *o.database : QString()),
                           outcomeDetail(o)};
    }});
    outcomesColumn->addWidget(m_outcomes);
    m_hint = new QLabel(u"Pick servers, write a query, and Run (Ctrl+Return)."_s, outcomesArea);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setForegroundRole(QPalette::PlaceholderText);
    outcomesColumn->addWidget(m_hint);
    lower->addWidget(m_grid);
    lower->addWidget(outcomesArea);
    lower->setSizes({400, 110});
    whole->addWidget(upper);
    whole->addWidget(lower);
    whole->setSizes({230, 470});

    connect(m_scope, &QComboBox::currentIndexChanged, this, &MultiServerWindow::scopeChanged);
    connect(m_script, &QPlainTextEdit::textChanged, this, &MultiServerWindow::updateControls);
    connect(m_database, &QLineEdit::textChanged, this, &MultiServerWindow::updateControls);
    connect(m_pattern, &QLineEdit::textChanged, this, &MultiServerWindow::updateControls);
    connect(m_run, &QPushButton::clicked, this, &MultiServerWindow::run);
    for (const QKeySequence& chord :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(chord, this), &QShortcut::activated, this, [this] {
            if (canRun()) run();
        });
    connect(m_model.get(), &MultiServerQueryModel::isRunningChanged, this,
            &MultiServerWindow::updateControls);
    connect(m_model.get(), &MultiServerQueryModel::outcomesChanged, this, &MultiServerWindow::published);
    if (m_context.launch)
        connect(m_context.launch, &MultiQueryLaunch::databaseRequestsChanged, this, [this] {
            if (!isVisible() || !m_context.launch) return;
            m_seenRequests = m_context.launch->databaseRequests();
            setScope(tickedDatabases);
            selectCurrentServer();
        });
    scopeChanged();
    published();
}

MultiServerWindow::~MultiServerWindow() {
    // The grid reads the merged rows, a member that is gone before the window's children are
    // hidden and deleted; a header asking for its titles then must find no rows at all.
    m_grid->setSource({});
}

std::unique_ptr<MultiServerQueryModel> MultiServerWindow::liveModel(const AppEnvironment& environment,
                                                                    const UserDefaults& defaults,
                                                                    std::function<QWidget*()> window) {
    MultiServerQueryModel::Confirm confirm = [window](MultiServerConfirmation asked) -> QCoro::Task<bool> {
        ModalAlert alert;
        alert.style = asked.production ? ModalAlert::Style::critical : ModalAlert::Style::warning;
        alert.text = QString::fromUtf16(MultiServerConnect::confirmMessage);
        alert.informativeText = asked.question;
        alert.buttons = {u"Run"_s, u"Cancel"_s};
        if (const auto& required = asked.requiredText) {
            alert.informativeText += u"\n\nType "_s + *required + u" to run it."_s;
            alert.textField = QString();
            alert.textFieldPlaceholder = *required;
            alert.textFieldAccessibleName = u"Type "_s + *required + u" to run"_s;
            alert.textAccepted.accepts = [asked](const QString& typed) { return asked.accepts(typed); };
        }
        const ModalAnswer answer = Modal::run(alert, window ? window() : nullptr);
        co_return answer.isButton(0) && asked.accepts(answer.text);
    };
    // The levels are read at each run, so a change in Settings holds for the next run.
    auto levels = [&defaults] { return AppSettings::destructiveGuard(defaults); };
    return std::make_unique<MultiServerQueryModel>(MultiServerConnect::fromEnvironment(environment),
                                                   std::move(confirm), std::move(levels), 4,
                                                   environment.timeSource());
}

int MultiServerWindow::scope() const {
    return m_scope->currentIndex();
}

void MultiServerWindow::setScope(int scope) {
    m_scope->setCurrentIndex(scope >= 0 && scope <= matching ? scope : defaultDatabase);
}

void MultiServerWindow::setChosen(const QUuid& id, bool on) {
    if (on == m_chosen.contains(id)) return;
    if (on)
        m_chosen.insert(id);
    else
        m_chosen.remove(id);
    rebuildServers();
    updatePicker();
    updateControls();
}

std::vector<SavedConnection> MultiServerWindow::tickedConnections() const {
    std::vector<SavedConnection> out;
    for (const SavedConnection& c : m_connections)
        if (m_chosen.contains(c.id)) out.push_back(c);
    return out;
}

bool MultiServerWindow::canRun() const {
    if (m_model->isRunning()) return false;
    if (m_chosen.isEmpty()) return false;
    if (m_script->toPlainText().trimmed().isEmpty()) return false;
    switch (scope()) {
    case oneDatabase:
        return !m_database->text().trimmed().isEmpty();
    case tickedDatabases:
        return m_picks.count(tickedConnections()) >= 1;
    case matching:
        return !m_pattern->text().trimmed().isEmpty();
    default:
        return true;
    }
}

void MultiServerWindow::run() {
    if (!canRun()) return;
    std::vector<SavedConnection> list = m_connections;
    if (list.empty()) list = m_context.connections.savedConnections();
    std::vector<SavedConnection> servers;
    for (const SavedConnection& c : list)
        if (m_chosen.contains(c.id)) servers.push_back(c);
    m_model->setServers(servers);
    switch (scope()) {
    case oneDatabase: {
        // Spaces and tabs around the name go; line breaks stay, as typed.
        QString name = m_database->text();
        while (!name.isEmpty() && (name.front() == u' ' || name.front() == u'\t'))
            name.remove(0, 1);
        while (!name.isEmpty() && (name.back() == u' ' || name.back() == u'\t'))
            name.chop(1);
        m_model->setScope(MultiServerScopes::Database{name});
        break;
    }
    case everyUserDatabase:
        m_model->setScope(MultiServerScopes::EveryUserDatabase{});
        break;
    case tickedDatabases:
        m_model->setScope(m_picks.scope(servers, m_model->databaseLists()));
        break;
    case matching:
        m_model->setScope(MultiServerScopes::Matching{m_pattern->text()});
        break;
    default:
        m_model->setScope(MultiServerScopes::DefaultDatabase{});
        break;
    }
    // The script runs exactly as typed; the button returns at once.
    [](QPointer<MultiServerWindow> self, QString sql) -> QCoro::Task<> {
        if (!self) co_return;
        QCoro::Task<> running = self->m_model->run(std::move(sql));
        co_await std::move(running);
    }(this, m_script->toPlainText());
}

void MultiServerWindow::load() {
    m_connections = m_context.connections.savedConnections();
    if (m_context.launch && m_context.launch->databaseRequests() != m_seenRequests) {
        m_seenRequests = m_context.launch->databaseRequests();
        setScope(tickedDatabases);
    }
    EditorTabModel* tab = m_context.hub ? m_context.hub->tabList().selectedTab() : nullptr;
    if (m_script->toPlainText().isEmpty() && tab) {
        if (EditableText* editor = m_context.hub->controllers().existingText(tab->id())) {
            const TextRange selection = editor->selection();
            m_script->setPlainText(selection.length() >= 1
                                       ? editor->text().mid(selection.start, selection.length())
                                       : editor->text());
        }
        selectCurrentServer();
        if (tab->database()) m_database->setText(*tab->database());
    }
    rebuildServers();
    updatePicker();
    updateControls();
}

void MultiServerWindow::selectCurrentServer() {
    EditorTabModel* tab = m_context.hub ? m_context.hub->tabList().selectedTab() : nullptr;
    if (tab && tab->connectionID()) setChosen(*tab->connectionID(), true);
}

void MultiServerWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load();
}

void MultiServerWindow::rebuildServers() {
    m_servers->clear();
    for (const SavedConnection& c : m_connections) {
        auto* item = new QListWidgetItem(m_servers);
        item->setData(Qt::UserRole, c.id);
        const QUuid id = c.id;
        QWidget* row = multiServerRow(
            c, m_chosen.contains(id),
            [self = QPointer<MultiServerWindow>(this), id](bool on) {
                // The list is rebuilt on a later turn, not under the box that was just clicked.
                if (self)
                    QMetaObject::invokeMethod(
                        self,
                        [self, id, on] {
                            if (self) self->setChosen(id, on);
                        },
                        Qt::QueuedConnection);
            },
            m_servers);
        item->setSizeHint(row->sizeHint());
        m_servers->setItemWidget(item, row);
    }
}

void MultiServerWindow::scopeChanged() {
    const int s = scope();
    m_database->setVisible(s == oneDatabase);
    m_pattern->setVisible(s == matching);
    updatePicker();
    updateControls();
}

void MultiServerWindow::updatePicker() {
    const bool ticking = scope() == tickedDatabases;
    m_pickerArea->setVisible(ticking);
    if (ticking) m_picker->setServers(tickedConnections());
}

void MultiServerWindow::updateControls() {
    m_run->setEnabled(canRun());
    m_busy->setVisible(m_model->isRunning());
}

void MultiServerWindow::published() {
    // One result set per publication, made from the merged grid; the outcome lines change with it.
    ResultSetModel merged;
    merged.id = std::int64_t(m_model->outcomes().size());
    for (const QString& name : m_model->columns())
        merged.columns.push_back(ResultColumn{name, QString()});
    merged.rows = m_model->rows();
    merged.totalRows = std::int64_t(merged.rows.size());
    m_merged = std::move(merged);
    m_grid->refresh(std::nullopt);

    m_outcomes->clear();
    for (const MultiServerOutcome& o : m_model->outcomes()) {
        auto* item = new QListWidgetItem(m_outcomes);
        auto* row = new QWidget(m_outcomes);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(6, 2, 6, 2);
        line->setSpacing(8);
        auto* icon = new SymbolLabel(o.error ? u"xmark"_s : u"checkmark.circle"_s, QString(), row);
        QPalette p = icon->palette();
        p.setColor(QPalette::WindowText, o.error ? QColor(0xd0, 0x31, 0x2d) : QColor(0x2e, 0x9e, 0x4f));
        icon->setPalette(p);
        // Inside a list the inherited role would be the view's text colour.
        icon->setForegroundRole(QPalette::WindowText);
        icon->setAccessibleName(o.error ? u"Failed"_s : u"Succeeded"_s);
        line->addWidget(icon);
        auto* name = new QLabel(o.server + (o.database ? u" \u00B7 "_s + *o.database : QString()), row);
        name->setTextFormat(Qt::PlainText);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        line->addWidget(name);
        auto* detail = new QLabel(outcomeDetail(o), row);
        detail->setTextFormat(Qt::PlainText);
        if (o.error) {
            QPalette red = detail->palette();
            red.setColor(QPalette::WindowText, QColor(0xd0, 0x31, 0x2d));
            detail->setPalette(red);
            detail->setForegroundRole(QPalette::WindowText);
            detail->setWordWrap(true);
            detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
            detail->setMaximumHeight(detail->fontMetrics().lineSpacing() * 2 + 2);
        } else {
            detail->setForegroundRole(QPalette::PlaceholderText);
        }
        line->addWidget(detail, 1);
        item->setData(Qt::AccessibleTextRole, name->text() + u" \u2014 "_s + detail->text());
        item->setSizeHint(row->sizeHint());
        m_outcomes->setItemWidget(item, row);
    }
    m_outcomes->setVisible(!m_model->outcomes().empty());
    m_hint->setVisible(m_model->outcomes().empty());
    updateControls();
}

QString MultiServerWindow::outcomeDetail(const MultiServerOutcome& o) {
    if (o.error) return *o.error;
    const QLocale locale;
    const auto rows = [&](qint64 n) { return CountText::rows(locale.toString(n), n); };
    // A DELETE or UPDATE returns no rows: its count is what the user ran it for.
    QStringList parts;
    if (!o.rowsAffected || o.rowCount > 0) parts << rows(o.rowCount);
    if (o.rowsAffected) parts << rows(*o.rowsAffected) + u" affected"_s;
    parts << locale.toString(o.elapsedMs) + u" ms"_s;
    return parts.join(u" \u00B7 "_s);
}

QStringList MultiServerWindow::outcomeTexts() const {
    QStringList out;
    for (int i = 0; i < m_outcomes->count(); ++i)
        out << m_outcomes->item(i)->data(Qt::AccessibleTextRole).toString();
    return out;
}

} // namespace orvek
