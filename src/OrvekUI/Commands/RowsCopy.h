#pragma once
// Copy in the views that list rows without being result grids (the plan's tree and operator table,
// the compare lists, the maintenance, Query Store, trace and monitor tables, the outcome and
// version lists): the selected rows go on the clipboard as tab-separated text, as a result grid's
// Copy puts its cells there, through Ctrl+C in the view and the Edit menu's Copy while it has the
// focus.

#include <QModelIndex>
#include <QStringList>

#include <functional>
#include <vector>

class QAbstractItemView;

namespace orvek::RowsCopy {

// What a view that keeps its selection or its texts elsewhere says for itself; each left empty,
// the view's own.
struct Source {
    // The rows it counts as selected (the plan outline's is the pane's operator, the index
    // maintenance table's its ticked rows), in any order.
    std::function<std::vector<QModelIndex>()> selectedRows{};
    // A row's texts, where its shown columns don't hold all that the row shows.
    std::function<QStringList(const QModelIndex& row)> cells{};
};

// The selected rows of `view` as it shows them: top to bottom (a tree's in tree order), each row
// its shown columns' texts in their shown order, separated by tabs, the rows by line feeds, as the
// result grids write tab-separated text (a tab or line break inside a text becomes a space). A
// column without a title that shows no text in these rows (a tick, an icon) is left out. A view
// whose rows can't be selected copies them all. Empty when no row is selected.
QString text(const QAbstractItemView& view, const Source& source = {});

// Makes `view` copy its selected rows: Ctrl+C in it, and the Edit menu's Copy while it holds the
// focus. With no row selected the clipboard is left as it was.
void enable(QAbstractItemView& view, Source source = {});

} // namespace orvek::RowsCopy
