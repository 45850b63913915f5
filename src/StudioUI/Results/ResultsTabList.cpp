#include "StudioUI/Results/ResultsTabList.h"

#include "StudioUI/Results/TabTitleWidths.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

constexpr int tagRole = Qt::UserRole + 1;
constexpr int rowsInSight = 14;

} // namespace

// The tabs as the list opened with them, and those the filter keeps: a title and a tag per row,
// nothing made per row. A hundred thousand titles are filtered in a few milliseconds, where a
// sorting proxy spent a third of a second on its row mappings.
class ResultsTabTitles : public QAbstractListModel {
public:
    ResultsTabTitles(std::vector<ResultsTabStrip::Tab> tabs, QObject* parent)
        : QAbstractListModel(parent)
        , m_tabs(std::move(tabs)) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_kept ? m_kept->size() : m_tabs.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const ResultsTabStrip::Tab& tab =
            m_tabs[size_t(m_kept ? (*m_kept)[size_t(index.row())] : index.row())];
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return tab.title;
        if (role == tagRole) return tab.tag;
        return {};
    }
    // Keeps the tabs whose title holds `text`, ignoring case; every tab when it is empty.
    void setFilter(const QString& text) {
        beginResetModel();
        if (text.isEmpty()) {
            m_kept.reset();
        } else {
            m_kept.emplace();
            for (size_t i = 0; i < m_tabs.size(); ++i)
                if (m_tabs[i].title.contains(text, Qt::CaseInsensitive)) m_kept->push_back(int(i));
        }
        endResetModel();
    }

private:
    std::vector<ResultsTabStrip::Tab> m_tabs;
    std::optional<std::vector<int>> m_kept;
};

ResultsTabList::ResultsTabList(std::vector<ResultsTabStrip::Tab> tabs, int current,
                               std::function<void(int tag)> onPick, QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_onPick(std::move(onPick)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setAccessibleName(u"Result tabs list"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(u"Go to tab"_s);
    m_filter->setClearButtonEnabled(true);
    column->addWidget(m_filter);
    m_list = new QListView(this);
    m_list->setUniformItemSizes(true); // thousands of rows: one row's height serves for all
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFocusPolicy(Qt::NoFocus); // keys stay in the filter field and are passed on below
    column->addWidget(m_list, 1);

    // By shape: a run's hundred thousand "Result N" titles are a few shapes.
    TabTitleWidths widths;
    int longest = 0;
    for (const ResultsTabStrip::Tab& t : tabs)
        longest = std::max(longest, widths.width(m_list->font(), t.title));
    const int count = int(tabs.size());
    int currentRow = 0;
    for (int i = 0; i < count; ++i)
        if (tabs[size_t(i)].tag == current) currentRow = i;

    m_titles = new ResultsTabTitles(std::move(tabs), this);
    m_list->setModel(m_titles);

    const int rowHeight = std::max(m_list->sizeHintForRow(0), m_list->fontMetrics().height() + 4);
    const int frame = 2 * m_list->frameWidth();
    const int listWidth = std::clamp(longest + 48, 220, 420);
    m_list->setFixedHeight(std::min(std::max(count, 1), rowsInSight) * rowHeight + frame);
    setFixedWidth(listWidth + 8);
    adjustSize();

    const QModelIndex start = m_titles->index(currentRow, 0);
    m_list->setCurrentIndex(start);
    m_list->scrollTo(start, QAbstractItemView::PositionAtCenter);

    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_titles->setFilter(text.trimmed());
        highlightFirst();
    });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { pick(index); });
    m_filter->installEventFilter(this);
    setFocusProxy(m_filter);
}

QStringList ResultsTabList::shownTitles() const {
    QStringList out;
    for (int row = 0; row < m_titles->rowCount(); ++row)
        out.push_back(m_titles->index(row, 0).data().toString());
    return out;
}

std::optional<int> ResultsTabList::highlighted() const {
    const QModelIndex index = m_list->currentIndex();
    if (!index.isValid()) return std::nullopt;
    return index.data(tagRole).toInt();
}

bool ResultsTabList::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_filter || event->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        pick(m_list->currentIndex());
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // The list moves its highlight; the caret stays in the filter field.
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
        QCoreApplication::sendEvent(m_list, &copy);
        return true;
    }
    default:
        return QFrame::eventFilter(watched, event);
    }
}

void ResultsTabList::pick(const QModelIndex& index) {
    if (!index.isValid()) return;
    const int tag = index.data(tagRole).toInt();
    const auto onPick = m_onPick;
    close();
    if (onPick) onPick(tag);
}

void ResultsTabList::highlightFirst() {
    const QModelIndex first = m_titles->index(0, 0);
    m_list->setCurrentIndex(first);
    if (first.isValid()) m_list->scrollTo(first);
}

} // namespace orvek
