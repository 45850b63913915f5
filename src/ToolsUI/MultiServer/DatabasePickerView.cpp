#include "ToolsUI/MultiServer/DatabasePickerView.h"

#include "AppLogic/MultiServer/MultiServerQueryModel.h"
#include "ToolsUI/Tools/ToolLabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QCoro::Task<> loadServerDatabases(QPointer<MultiServerQueryModel> model, SavedConnection server, bool force) {
    if (!model) co_return;
    co_await model->loadDatabases(std::move(server), force);
}

bool blankPattern(const QString& text) {
    for (const QChar c : text)
        if (c != u' ' && c != u'\t') return false;
    return true;
}

QPushButton* linkButton(const QString& title, QWidget* parent) {
    auto* b = new QPushButton(title, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setForegroundRole(QPalette::Link);
    return b;
}

} // namespace

DatabasePickerView::DatabasePickerView(MultiServerQueryModel& model, std::vector<SavedConnection> servers,
                                       DatabasePicks picks, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_servers(std::move(servers))
    , m_picks(std::move(picks)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    m_pattern = new QLineEdit(this);
    m_pattern->setPlaceholderText(u"Tick databases matching (Shop%, *_archive)"_s);
    row->addWidget(m_pattern, 1);
    m_tick = new QPushButton(u"Tick"_s, this);
    m_tick->setAutoDefault(false);
    row->addWidget(m_tick);
    column->addLayout(row);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    m_list = new QWidget(scroll);
    m_sections = new QVBoxLayout(m_list);
    m_sections->setContentsMargins(8, 8, 8, 8);
    m_sections->setSpacing(10);
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);
    m_footer = new ToolLabel(QString(), ToolLabel::Tone::secondary, this);
    m_footer->setFont(ToolFonts::caption(font()));
    column->addWidget(m_footer);

    connect(m_pattern, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_tick->setEnabled(!blankPattern(t)); });
    connect(m_tick, &QPushButton::clicked, this, [this] { tick(m_pattern->text()); });
    connect(&m_model, &MultiServerQueryModel::databaseListsChanged, this, &DatabasePickerView::rebuild);
    m_tick->setEnabled(false);
    rebuild();
}

void DatabasePickerView::setServers(std::vector<SavedConnection> servers) {
    m_servers = std::move(servers);
    rebuild();
    if (isVisible()) loadLists(false);
}

void DatabasePickerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    loadLists(false);
}

void DatabasePickerView::loadLists(bool force) {
    // A loaded or loading list is left alone by the model's load without force.
    for (const SavedConnection& s : m_servers)
        (void)loadServerDatabases(QPointer<MultiServerQueryModel>(&m_model), s, force);
}

void DatabasePickerView::tick(const QString& patterns) {
    const DatabasePicks before = m_picks;
    for (const SavedConnection& s : m_servers) {
        const auto list = m_model.databaseLists().find(s.id);
        if (list == m_model.databaseLists().end() || list->second.state != DatabaseList::State::loaded)
            continue;
        m_picks.tick(patterns, s.id, list->second.names);
    }
    if (m_picks != before) picksEdited();
}

QCheckBox* DatabasePickerView::checkBox(const QUuid& server, const QString& name) const {
    const auto found = m_boxes.find({server, name});
    return found == m_boxes.end() ? nullptr : found->second;
}

QWidget* DatabasePickerView::section(int index) const {
    return index >= 0 && std::size_t(index) < m_sectionWidgets.size() ? m_sectionWidgets[std::size_t(index)]
                                                                      : nullptr;
}

void DatabasePickerView::picksEdited() {
    refreshTicks();
    Q_EMIT picksChanged();
}

void DatabasePickerView::refreshTicks() {
    for (auto& [key, box] : m_boxes) {
        const QSignalBlocker quiet(box);
        box->setChecked(m_picks.isOn(key.first, key.second));
    }
    const qsizetype n = m_picks.count(m_servers);
    m_footer->setText(QString::number(n) + (n == 1 ? u" database ticked"_s : u" databases ticked"_s));
}

void DatabasePickerView::rebuild() {
    for (QWidget* w : m_sectionWidgets)
        w->deleteLater();
    m_sectionWidgets.clear();
    m_boxes.clear();
    while (QLayoutItem* item = m_sections->takeAt(0))
        delete item;
    for (const SavedConnection& s : m_servers) {
        auto* section = new QWidget(m_list);
        auto* lines = new QVBoxLayout(section);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        auto* head = new QHBoxLayout;
        auto* name = new QLabel(s.name, section);
        name->setTextFormat(Qt::PlainText);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        head->addWidget(name);
        head->addStretch(1);
        const auto list = m_model.databaseLists().find(s.id);
        const bool known = list != m_model.databaseLists().end();
        const DatabaseList::State state = known ? list->second.state : DatabaseList::State::loading;
        if (state == DatabaseList::State::loaded) {
            const std::vector<QString> names = list->second.names;
            const QUuid id = s.id;
            auto* all = linkButton(u"All"_s, section);
            auto* none = linkButton(u"None"_s, section);
            connect(all, &QPushButton::clicked, this, [this, id, names] {
                m_picks.setAll(true, id, names);
                picksEdited();
            });
            connect(none, &QPushButton::clicked, this, [this, id, names] {
                m_picks.setAll(false, id, names);
                picksEdited();
            });
            head->addWidget(all);
            head->addWidget(none);
        }
        lines->addLayout(head);
        if (state == DatabaseList::State::loading) {
            auto* row = new QHBoxLayout;
            auto* spinner = new QProgressBar(section);
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            spinner->setFixedSize(32, 8);
            row->addWidget(spinner);
            row->addWidget(new ToolLabel(u"Reading databases\u2026"_s, ToolLabel::Tone::secondary, section));
            row->addStretch(1);
            lines->addLayout(row);
        } else if (state == DatabaseList::State::failed) {
            auto* message = new ToolLabel(list->second.error, ToolLabel::Tone::failure, section);
            message->setFont(ToolFonts::caption(font()));
            message->setWordWrap(true);
            lines->addWidget(message);
            auto* again = new QPushButton(u"Try Again"_s, section);
            const SavedConnection server = s;
            connect(again, &QPushButton::clicked, this, [this, server] {
                (void)loadServerDatabases(QPointer<MultiServerQueryModel>(&m_model), server, true);
            });
            lines->addWidget(again, 0, Qt::AlignLeft);
        } else {
            if (list->second.names.empty())
                lines->addWidget(new ToolLabel(u"No user databases"_s, ToolLabel::Tone::secondary, section));
            for (const QString& db : list->second.names) {
                auto* box = new QCheckBox(db, section);
                const QUuid id = s.id;
                connect(box, &QCheckBox::toggled, this, [this, id, db](bool on) {
                    m_picks.set(on, id, db);
                    picksEdited();
                });
                lines->addWidget(box);
                m_boxes[{s.id, db}] = box;
            }
        }
        m_sections->addWidget(section);
        m_sectionWidgets.push_back(section);
    }
    m_sections->addStretch(1);
    refreshTicks();
}

} // namespace orvek
