#include "OrvekUI/Plans/PlanOperatorTable.h"

#include "AppLogic/Async/OffMainThread.h"
#include "OrvekUI/Commands/RowsCopy.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "SQLKit/Advisor/PlanIndexAdvice.h"
#include "SQLKit/Plans/PlanFormat.h"
#include "SQLKit/Plans/PlanOperators.h"
#include "SQLKit/Plans/PlanSteps.h"

#include <QApplication>
#include <QCollator>
#include <QCoro/QCoroTask>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

using Column = PlanView::Column;

// A stable sort of [first, last) that moves each entry once: the order is worked out over their
// positions and then followed cycle by cycle. std::stable_sort takes a buffer of half the entries,
// which for the rows of a plan of 50,000 operators is megabytes held at the table's busiest time.
template <typename T, typename Less>
void stableSortInPlace(std::vector<T>& items, size_t first, size_t last, Less less) {
    if (last - first < 2) return;
    std::vector<quint32> order(last - first);
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = quint32(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](quint32 a, quint32 b) { return less(items[first + a], items[first + b]); });
    // order[i] is the position whose entry goes to i; each cycle is followed once, its places
    // marked done by pointing at themselves.
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        T held = std::move(items[first + start]);
        size_t to = start;
        while (order[to] != start) {
            const size_t from = order[to];
            items[first + to] = std::move(items[first + from]);
            order[to] = quint32(to);
            to = from;
        }
        items[first + to] = std::move(held);
        order[to] = quint32(to);
    }
}

int compareNumbers(double a, double b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The name a row shows for its operator: a lookup reads as one whatever seek does it.
QStringView shownOperatorName(const PlanNode& node) {
    return node.extras().isLookup ? QStringView(u"Key Lookup") : QStringView(node.physicalOp);
}

// How far the actual rows are off the estimate, when the row shows it: its badge and tooltip.
std::optional<double> offFactor(const PlanNode& node) {
    if (!node.actualRows || !node.rowEstimateIsOff()) return std::nullopt;
    return node.rowEstimateFactor();
}

// The actual row count, right-aligned like every other count, with its misestimate badge at the
// cell's right end: never colour alone, the badge is bold too.
class ActualRowsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QFont badgeFont(const QFont& font) {
        QFont bold = font;
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 0.9);
        return bold;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString number = opt.text;
        opt.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const QString badge = index.data(Qt::UserRole).toString();
        const QRect r = option.rect.adjusted(4, 0, -4, 0);
        int right = r.right();
        painter->save();
        if (!badge.isEmpty()) {
            const QFont bold = badgeFont(option.font);
            const int width = QFontMetrics(bold).horizontalAdvance(badge);
            painter->setFont(bold);
            painter->setPen(ExplorerColors::hue(ExplorerColors::Hue::red, option.palette));
            painter->drawText(QRect(right - width, r.top(), width + 1, r.height()),
                              Qt::AlignVCenter | Qt::AlignRight, badge);
            right -= width + 4;
        }
        painter->setFont(option.font);
        painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                   : QPalette::Text));
        painter->drawText(QRect(r.left(), r.top(), right - r.left() + 1, r.height()),
                          Qt::AlignVCenter | Qt::AlignRight, number);
        painter->restore();
    }
};

} // namespace

class PlanOperatorTable::Model : public QAbstractTableModel {
public:
    std::vector<PlanDocument> documents; // the trees the entries point into
    std::vector<Entry> entries;
    bool manyStatements = false;
    QIcon warning;

    void reset(std::vector<PlanDocument> heldDocuments, std::vector<Entry> next, bool many) {
        beginResetModel();
        entries = std::move(next);
        documents = std::move(heldDocuments);
        manyStatements = many;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(entries.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : PlanOperatorTable::columnCount;
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole) return title(Column(section));
        return {};
    }

    QString text(const Entry& e, Column c) const { return cellText(e, c, manyStatements); }

    static QString cellText(const Entry& e, Column c, bool manyStatements) {
        const QLocale locale;
        const PlanNode& n = *e.node;
        switch (c) {
        case Column::step:
            return manyStatements ? QString::number(e.statement + 1) + u"·"_s + QString::number(e.stepNumber)
                                  : QString::number(e.stepNumber);
        case Column::name:
            return n.extras().isLookup ? u"Key Lookup"_s : n.physicalOp;
        case Column::object:
            return PlanOperators::shortObject(n).value_or(QString());
        case Column::costPercent:
            return locale.toString(n.operatorCostPercent, 'f', 1);
        case Column::cpu:
            return significant(n.extras().estimateCPU);
        case Column::io:
            return significant(n.extras().estimateIO);
        case Column::estimatedRows:
            return PlanFormat::count(n.estimatedRowsAllExecutions());
        case Column::actualRows:
            return n.actualRows ? locale.toString(*n.actualRows) : QString();
        case Column::executions:
            return n.actualExecutions ? locale.toString(*n.actualExecutions) : QString();
        case Column::elapsed:
            return n.extras().actualElapsedMs ? locale.toString(*n.extras().actualElapsedMs) : QString();
        }
        return {};
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(entries.size())) return {};
        const Entry& e = entries[size_t(index.row())];
        const PlanNode& n = *e.node;
        const Column c = Column(index.column());
        switch (role) {
        case Qt::DisplayRole:
            return text(e, c);
        case Qt::ToolTipRole:
            if (c == Column::name && !n.warnings.isEmpty()) return n.warnings.join(u'\n');
            if (c == Column::object) return n.object.value_or(QString());
            if (c == Column::actualRows)
                if (const auto factor = offFactor(n))
                    return u"The estimate is off by "_s + PlanFormat::count(*factor) +
                           u"×: statistics or a predicate the optimizer can't see"_s;
            return {};
        case Qt::DecorationRole:
            if (c == Column::name && !n.warnings.isEmpty()) return warning;
            return {};
        case Qt::UserRole:
            if (c == Column::actualRows)
                if (const auto factor = offFactor(n)) return u"×"_s + PlanFormat::count(*factor);
            return {};
        case Qt::TextAlignmentRole:
            if (c != Column::name && c != Column::object) return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
        }
    }
};

QString PlanOperatorTable::Entry::id() const {
    return QString::number(document) + u"-"_s + QString::number(statement) + u"-"_s +
           QString::number(node->id);
}

QString PlanOperatorTable::title(Column column) {
    static const QString titles[] = {u"Step"_s,       u"Operator"_s,  u"Object"_s,    u"Cost %"_s,
                                     u"Est. CPU"_s,   u"Est. I/O"_s,  u"Est. rows"_s, u"Actual rows"_s,
                                     u"Executions"_s, u"Elapsed ms"_s};
    return titles[int(column)];
}

bool PlanOperatorTable::sortable(Column column) {
    return column != Column::object && column != Column::executions;
}

std::vector<PlanOperatorTable::Entry> PlanOperatorTable::entries(const std::vector<PlanDocument>& documents) {
    // Counted first and made in place: a plan of 50,000 operators would otherwise hold its rows
    // twice over (once as the statement's, once as the table's) and the room grown for more.
    size_t count = 0;
    for (const PlanDocument& d : documents)
        for (const PlanStatement& statement : d.statements)
            count += PlanOperators::operatorCount(statement);
    std::vector<Entry> out;
    out.reserve(count);
    for (const PlanDocument& d : documents)
        for (qsizetype s = 0; s < qsizetype(d.statements.size()); ++s) {
            const PlanStatement& statement = d.statements[size_t(s)];
            if (!statement.nodes) continue;
            const auto first = out.size();
            const PlanSteps steps(*statement.nodes);
            // Children pushed in stored order, so a later input's subtree is listed first; this
            // order only decides between rows equal in both ranking keys.
            std::vector<const PlanNode*> pending{&*statement.nodes};
            while (!pending.empty()) {
                const PlanNode* node = pending.back();
                pending.pop_back();
                out.push_back({d.id, node, qint32(s), qint32(steps.step(node->id).value_or(0))});
                for (const PlanNode& child : node->children)
                    pending.push_back(&child);
            }
            // As the plan model ranks them: the largest cost share first, then the step.
            stableSortInPlace(out, first, out.size(), [](const Entry& a, const Entry& b) {
                if (a.node->operatorCostPercent != b.node->operatorCostPercent)
                    return a.node->operatorCostPercent > b.node->operatorCostPercent;
                return a.stepNumber < b.stepNumber;
            });
        }
    return out;
}

void PlanOperatorTable::sort(std::vector<Entry>& entries, const std::vector<SortKey>& keys) {
    QCollator collator;
    collator.setNumericMode(true);
    auto compare = [&](const Entry& a, const Entry& b, Column c) {
        switch (c) {
        case Column::step:
            return compareNumbers(a.step(), b.step());
        case Column::name:
            return collator.compare(shownOperatorName(*a.node), shownOperatorName(*b.node));
        case Column::costPercent:
            return compareNumbers(a.node->operatorCostPercent, b.node->operatorCostPercent);
        case Column::cpu:
            return compareNumbers(a.node->extras().estimateCPU, b.node->extras().estimateCPU);
        case Column::io:
            return compareNumbers(a.node->extras().estimateIO, b.node->extras().estimateIO);
        case Column::estimatedRows:
            return compareNumbers(a.node->estimatedRowsAllExecutions(), b.node->estimatedRowsAllExecutions());
        case Column::actualRows:
            return compareNumbers(a.actualRows(), b.actualRows());
        case Column::elapsed:
            return compareNumbers(a.elapsed(), b.elapsed());
        default:
            return 0;
        }
    };
    stableSortInPlace(entries, 0, entries.size(), [&](const Entry& a, const Entry& b) {
        for (const SortKey& k : keys) {
            const int c = compare(a, b, k.column);
            if (c != 0) return k.descending ? c > 0 : c < 0;
        }
        return false;
    });
}

std::vector<PlanView::SortKey> PlanOperatorTable::clicked(std::vector<SortKey> keys, Column column) {
    if (!keys.empty() && keys.front().column == column) {
        keys.front().descending = !keys.front().descending;
        return keys;
    }
    SortKey key{column, false};
    for (auto it = keys.begin(); it != keys.end(); ++it)
        if (it->column == column) {
            key = *it;
            keys.erase(it);
            break;
        }
    keys.insert(keys.begin(), key);
    return keys;
}

QString PlanOperatorTable::significant(double value) {
    return PlanFormat::significant(value, PlanFormat::Exponent::farFromOne);
}

PlanOperatorTable::PlanOperatorTable(PlanView& pane, QWidget* parent)
    : QTableView(parent)
    , m_pane(pane)
    , m_model(new Model) {
    m_model->setParent(this);
    m_model->warning = ExplorerIcons::icon(u"exclamationmark.triangle.fill"_s,
                                           ExplorerColors::hue(ExplorerColors::Hue::orange, palette()));
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    RowsCopy::enable(*this);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    setItemDelegateForColumn(int(Column::actualRows), new ActualRowsDelegate(this));
    QHeaderView* h = horizontalHeader();
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    const int widths[] = {50, 170, 220, 60, 70, 70, 80, 110, 70, 75};
    for (int c = 0; c < columnCount; ++c) {
        // The least widths of the columns, or their titles where this font is wider.
        setColumnWidth(c, std::max(widths[c], h->fontMetrics().horizontalAdvance(title(Column(c))) + 20));
        const bool fixed =
            Column(c) != Column::name && Column(c) != Column::object && Column(c) != Column::actualRows;
        h->setSectionResizeMode(c, fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
    }
    h->setMinimumSectionSize(40);
    connect(h, &QHeaderView::sectionClicked, this, [this](int section) {
        if (!sortable(Column(section))) {
            showSelection();
            return;
        }
        m_pane.setOperatorSort(clicked(m_pane.operatorSort(), Column(section)));
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_syncing) return;
        const auto rows = selectionModel()->selectedRows();
        if (rows.isEmpty()) {
            m_pane.setSelected(std::nullopt);
            return;
        }
        const Entry& e = m_model->entries[size_t(rows.first().row())];
        m_pane.setSelected(PlanSelection{e.document, e.statement, e.nodeID()});
    });
}

PlanOperatorTable::Prepared PlanOperatorTable::prepare(std::vector<PlanDocument> documents,
                                                       const std::vector<SortKey>& keys,
                                                       bool manyStatements) {
    Prepared p;
    p.documents = std::move(documents);
    p.entries = entries(p.documents);
    sort(p.entries, keys);
    p.widest.resize(columnCount);
    for (int c = 0; c < columnCount; ++c) {
        const Column column = Column(c);
        if (column == Column::name || column == Column::object) continue;
        // The actual rows' cell holds its badge too: the badge's text follows the number's.
        std::vector<QString>& kept = p.widest[size_t(c)];
        const auto longer = [](const QString& a, const QString& b) { return a.size() > b.size(); };
        for (const Entry& e : p.entries) {
            QString text = Model::cellText(e, column, manyStatements);
            if (column == Column::actualRows)
                if (const auto factor = offFactor(*e.node))
                    text += u'\n' + u"×"_s + PlanFormat::count(*factor);
            if (kept.size() == widestKept && text.size() <= kept.back().size()) continue;
            kept.insert(std::upper_bound(kept.begin(), kept.end(), text, longer), std::move(text));
            if (kept.size() > widestKept) kept.pop_back();
        }
    }
    return p;
}

void PlanOperatorTable::rebuild() {
    const quint64 generation = ++m_generation;
    qsizetype statements = 0;
    bool longPlan = false;
    for (const PlanDocument& d : m_pane.documents()) {
        statements += qsizetype(d.statements.size());
        // The same length as the index advice and the diagrams work out on the pool.
        longPlan = longPlan || d.textSize() > PlanIndexAdvice::longPlanText;
    }
    const bool many = statements > 1;
    if (!longPlan) {
        show(prepare(m_pane.documents(), m_pane.operatorSort(), many), many);
        return;
    }
    m_preparing = true;
    m_syncing = true;
    m_model->reset({}, {}, many);
    m_syncing = false;
    [](QPointer<PlanOperatorTable> self, std::vector<PlanDocument> documents, std::vector<SortKey> keys,
       bool many, quint64 generation) -> QCoro::Task<> {
        auto working = offMainThread([documents = std::move(documents), keys = std::move(keys), many] {
            return prepare(documents, keys, many);
        });
        Prepared prepared = co_await working;
        if (!self || self->m_generation != generation) co_return;
        self->m_preparing = false;
        self->show(std::move(prepared), many);
    }(QPointer(this), m_pane.documents(), m_pane.operatorSort(), many, generation);
}

void PlanOperatorTable::show(Prepared prepared, bool manyStatements) {
    m_syncing = true;
    m_model->reset(std::move(prepared.documents), std::move(prepared.entries), manyStatements);
    fitColumns(prepared.widest);
    const SortKey first = m_pane.operatorSort().empty() ? SortKey{} : m_pane.operatorSort().front();
    horizontalHeader()->setSortIndicator(int(first.column),
                                         first.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_syncing = false;
    showSelection();
    Q_EMIT rebuilt();
}

void PlanOperatorTable::fitColumns(const std::vector<std::vector<QString>>& widest) {
    // A fixed column still widens to its longest text: a number is never cut to "178000…".
    const QFontMetrics metrics(font());
    const QFontMetrics badge(ActualRowsDelegate::badgeFont(font()));
    for (int c = 0; c < columnCount && size_t(c) < widest.size(); ++c) {
        int needed = 0;
        for (const QString& text : widest[size_t(c)]) {
            const qsizetype cut = text.indexOf(u'\n');
            int width = metrics.horizontalAdvance(cut < 0 ? text : text.left(cut)) + 12;
            if (cut >= 0) width += badge.horizontalAdvance(text.mid(cut + 1)) + 4;
            needed = std::max(needed, width);
        }
        if (needed > columnWidth(c)) setColumnWidth(c, needed);
    }
}

void PlanOperatorTable::showSelection() {
    m_syncing = true;
    const auto& sel = m_pane.selected();
    int found = -1;
    if (sel)
        for (size_t i = 0; i < m_model->entries.size(); ++i) {
            const Entry& e = m_model->entries[i];
            if (e.document == sel->document && e.statement == sel->statement && e.nodeID() == sel->node) {
                found = int(i);
                break;
            }
        }
    if (found < 0) {
        clearSelection();
    } else {
        selectRow(found);
        scrollTo(m_model->index(found, 0));
    }
    m_syncing = false;
}

const std::vector<PlanOperatorTable::Entry>& PlanOperatorTable::shownEntries() const {
    return m_model->entries;
}

QString PlanOperatorTable::cellText(int row, Column column) const {
    return m_model->text(m_model->entries[size_t(row)], column);
}

} // namespace orvek
