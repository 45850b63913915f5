#include "OrvekUI/Commands/RowsCopy.h"

#include "AppLogic/Results/ResultCopy.h"
#include "OrvekUI/Commands/EditCommand.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace orvek::RowsCopy {

namespace {

// A row's place from the root, row numbers outermost first: sorting by it gives the order rows show
// in, a tree's children after their parent.
std::vector<int> rowPath(QModelIndex index) {
    std::vector<int> path;
    for (; index.isValid(); index = index.parent())
        path.push_back(index.row());
    std::reverse(path.begin(), path.end());
    return path;
}

// The columns as the view shows them: in their header's order, hidden ones left out.
std::vector<int> shownColumns(const QAbstractItemView& view) {
    const QHeaderView* header = nullptr;
    if (const auto* tree = qobject_cast<const QTreeView*>(&view))
        header = tree->header();
    else if (const auto* table = qobject_cast<const QTableView*>(&view))
        header = table->horizontalHeader();
    else if (const auto* list = qobject_cast<const QListView*>(&view))
        return {list->modelColumn()};
    std::vector<int> columns;
    if (!header) {
        for (int c = 0; view.model() && c < view.model()->columnCount(); ++c)
            columns.push_back(c);
        return columns;
    }
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && !header->isSectionHidden(logical)) columns.push_back(logical);
    }
    return columns;
}

// Takes the Edit menu's Copy for the view it is attached to (EditCommands finds it among the focused
// widget's children), and Ctrl+C in it: a key the view keeps from the window's shortcuts, so it
// copies in a window without an Edit menu too.
class RowsCopier final : public QObject, public EditCommandTarget {
public:
    RowsCopier(QAbstractItemView& view, Source source)
        : QObject(&view)
        , m_view(view)
        , m_source(std::move(source)) {
        view.installEventFilter(this);
    }

    bool performEdit(EditCommand command) override {
        if (command != EditCommand::copy) return false;
        const QString copied = text(m_view, m_source);
        if (!copied.isEmpty()) QApplication::clipboard()->setText(copied);
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &m_view) return false;
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->matches(QKeySequence::Copy)) return false;
        key->accept();
        if (event->type() == QEvent::KeyPress) performEdit(EditCommand::copy);
        return true;
    }

private:
    QAbstractItemView& m_view;
    const Source m_source;
};

} // namespace

QString text(const QAbstractItemView& view, const Source& source) {
    const QAbstractItemModel* model = view.model();
    const QItemSelectionModel* selection = view.selectionModel();
    if (!model || !selection) return {};
    std::vector<QModelIndex> chosen;
    if (source.selectedRows) {
        chosen = source.selectedRows();
    } else if (view.selectionMode() == QAbstractItemView::NoSelection) {
        // Every row, a tree's children too.
        std::vector<QModelIndex> parents{QModelIndex()};
        while (!parents.empty()) {
            const QModelIndex parent = parents.back();
            parents.pop_back();
            for (int r = 0; r < model->rowCount(parent); ++r) {
                chosen.push_back(model->index(r, 0, parent));
                parents.push_back(chosen.back());
            }
        }
    } else {
        // By the selection's ranges, not its indexes: a whole trace selected is a million rows.
        for (const QItemSelectionRange& range : selection->selection())
            for (int r = range.top(); r <= range.bottom(); ++r)
                chosen.push_back(model->index(r, 0, range.parent()));
    }
    std::vector<std::pair<std::vector<int>, QModelIndex>> rows;
    rows.reserve(chosen.size());
    for (const QModelIndex& index : chosen)
        if (index.isValid()) rows.emplace_back(rowPath(index), index.siblingAtColumn(0));
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               rows.end());
    if (rows.empty()) return {};

    std::vector<QStringList> texts;
    texts.reserve(rows.size());
    if (source.cells) {
        for (const auto& [path, first] : rows)
            texts.push_back(source.cells(first));
    } else {
        std::vector<int> columns = shownColumns(view);
        for (const auto& [path, first] : rows) {
            QStringList row;
            row.reserve(qsizetype(columns.size()));
            for (int column : columns)
                row << first.siblingAtColumn(column).data().toString();
            texts.push_back(std::move(row));
        }
        // A tick or icon column has no title and no text: copied, it would only push the others right.
        std::vector<bool> keep(columns.size(), false);
        for (size_t c = 0; c < columns.size(); ++c) {
            keep[c] = !model->headerData(columns[c], Qt::Horizontal).toString().isEmpty();
            for (size_t r = 0; r < texts.size() && !keep[c]; ++r)
                keep[c] = !texts[r][qsizetype(c)].isEmpty();
        }
        for (QStringList& row : texts) {
            QStringList kept;
            for (size_t c = 0; c < columns.size(); ++c)
                if (keep[c]) kept << row[qsizetype(c)];
            row = std::move(kept);
        }
    }
    ResultRows cells;
    cells.reserve(texts.size());
    for (const QStringList& row : texts) {
        ResultRow values;
        values.reserve(size_t(row.size()));
        for (const QString& t : row)
            values.push_back(SQLValue::fromString(t));
        cells.push_back(std::move(values));
    }
    return ResultCopy::tsv({}, cells, false);
}

void enable(QAbstractItemView& view, Source source) {
    new RowsCopier(view, std::move(source));
}

} // namespace orvek::RowsCopy
