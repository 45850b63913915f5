#include "StudioUI/Window/TabHistoryPopover.h"

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/HistoryStore.h"
#include "AppLogic/Workspace/WindowStores.h"
#include "StudioUI/Sidebar/RelativeTime.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// One entry: the SQL (three lines at most) over its meta line, then Insert and Run; a double-click
// inserts.
class HistoryRow : public QWidget {
public:
    HistoryRow(const QueryHistoryEntry& entry, const QDateTime& now, bool canRun,
               std::function<void(bool)> pick, QWidget* parent)
        : QWidget(parent)
        , m_pick(std::move(pick)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(8);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(font().pointSizeF() * 0.85);
        QStringList lines = entry.sql.split(u'\n');
        if (lines.size() > 3) lines.resize(3);
        auto* sql = new QLabel(lines.join(u'\n'), this);
        sql->setFont(mono);
        sql->setTextFormat(Qt::PlainText);
        column->addWidget(sql);
        auto* metaRow = new QHBoxLayout;
        metaRow->setSpacing(6);
        QFont caption = font();
        caption.setPointSizeF(caption.pointSizeF() * 0.8);
        if (entry.error) {
            auto* mark = new QLabel(u"\u26A0"_s, this);
            mark->setObjectName(u"errorMark"_s);
            mark->setStyleSheet(u"color: red"_s);
            mark->setFont(caption);
            metaRow->addWidget(mark);
        }
        QString meta = entry.connectionName;
        if (entry.database) meta += u" \u00B7 "_s + *entry.database;
        meta += u" \u00B7 "_s + QString::number(entry.durationMs) + u" ms"_s;
        m_meta = new QLabel(meta, this);
        m_meta->setObjectName(u"meta"_s);
        m_meta->setFont(caption);
        m_meta->setForegroundRole(QPalette::PlaceholderText);
        metaRow->addWidget(m_meta);
        auto* when = new QLabel(RelativeTime::text(entry.date, now), this);
        when->setFont(caption);
        when->setForegroundRole(QPalette::PlaceholderText);
        metaRow->addWidget(when);
        metaRow->addStretch(1);
        column->addLayout(metaRow);
        row->addLayout(column, 1);
        m_insert = new QPushButton(u"Insert"_s, this);
        m_run = new QPushButton(u"Run"_s, this);
        m_run->setEnabled(canRun);
        for (QPushButton* b : {m_insert, m_run})
            b->setAttribute(Qt::WA_MacSmallSize);
        row->addWidget(m_insert, 0, Qt::AlignTop);
        row->addWidget(m_run, 0, Qt::AlignTop);
        connect(m_insert, &QPushButton::clicked, this, [this] { m_pick(false); });
        connect(m_run, &QPushButton::clicked, this, [this] { m_pick(true); });
    }
    QPushButton* insert() const { return m_insert; }
    QPushButton* run() const { return m_run; }
    QString meta() const { return m_meta->text(); }

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override { m_pick(false); }

private:
    std::function<void(bool)> m_pick;
    QPushButton* m_insert = nullptr;
    QPushButton* m_run = nullptr;
    QLabel* m_meta = nullptr;
};

} // namespace

TabHistoryPopover::TabHistoryPopover(WindowStores& model, EditorTabModel& tab,
                                     std::function<void(const QString&, bool)> onPick, QWidget* parent)
    : QWidget(parent, Qt::Popup)
    , m_model(&model)
    , m_tab(&tab)
    , m_onPick(std::move(onPick)) {
    setFixedSize(520, 380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(u"Search history"_s);
    m_search->setClearButtonEnabled(true);
    auto* searchBox = new QVBoxLayout;
    searchBox->setContentsMargins(8, 8, 8, 8);
    searchBox->addWidget(m_search);
    column->addLayout(searchBox);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_list, 1);
    m_empty = new QLabel(u"No history yet."_s, this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_empty, 1);
    connect(m_search, &QLineEdit::textChanged, this, [this] { reload(); });
    reload();
}

std::vector<QueryHistoryEntry> TabHistoryPopover::ordered(std::vector<QueryHistoryEntry> entries,
                                                          const std::optional<QString>& connectionName) {
    if (!connectionName) return entries;
    std::stable_partition(entries.begin(), entries.end(),
                          [&](const QueryHistoryEntry& e) { return e.connectionName == *connectionName; });
    return entries;
}

void TabHistoryPopover::reload() {
    if (!m_model || !m_tab) return;
    std::vector<QueryHistoryEntry> found;
    if (HistoryStore* history = m_model->history()) found = history->search(m_search->text(), limit);
    std::optional<QString> name;
    if (const auto saved = m_model->connection(*m_tab)) name = saved->name;
    m_entries = ordered(std::move(found), name);

    m_list->clear();
    const bool canRun = m_tab->runModel() != nullptr;
    // Ages count from the window's clock, as the history sidebar's do.
    const QDateTime now = m_model->env().timeSource()->now();
    for (const QueryHistoryEntry& entry : m_entries) {
        auto* item = new QListWidgetItem(m_list);
        const QString sql = entry.sql;
        auto* row = new HistoryRow(
            entry, now, canRun,
            [this, sql](bool run) {
                if (m_onPick) m_onPick(sql, run);
            },
            m_list);
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
    }
    m_list->setVisible(!m_entries.empty());
    m_empty->setVisible(m_entries.empty());
}

QPushButton* TabHistoryPopover::insertButton(int row) const {
    auto* w = row >= 0 && row < m_list->count()
                  ? dynamic_cast<HistoryRow*>(m_list->itemWidget(m_list->item(row)))
                  : nullptr;
    return w ? w->insert() : nullptr;
}

QPushButton* TabHistoryPopover::runButton(int row) const {
    auto* w = row >= 0 && row < m_list->count()
                  ? dynamic_cast<HistoryRow*>(m_list->itemWidget(m_list->item(row)))
                  : nullptr;
    return w ? w->run() : nullptr;
}

QString TabHistoryPopover::metaText(int row) const {
    auto* w = row >= 0 && row < m_list->count()
                  ? dynamic_cast<HistoryRow*>(m_list->itemWidget(m_list->item(row)))
                  : nullptr;
    return w ? w->meta() : QString();
}

} // namespace orvek
