#pragma once
// The tree filter applied to a row tree built without it, as a pure function of immutable values, so
// a view can narrow a very large tree on a worker thread while the user types on. The result holds
// the same rows, in the same order, as the explorer builds with the filter set: items whose folded
// name contains the filter, items above a match anywhere in the loaded lists (collapsed or not),
// every folder, schema groups that keep an item, and "empty" rows where a loaded list kept nothing.
// Segments in which the filter hides nothing are the unfiltered tree's own objects.

#include "AppLogic/Explorer/ExplorerNode.h"
#include "AppLogic/Explorer/ExplorerRowSegment.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

namespace orvek {

struct ExplorerTreeFilterInput {
    std::shared_ptr<const ExplorerRowSegment> unfiltered; // built with an empty tree filter
    QHash<QString, NodeState> states;                     // every loaded list, as loaded (ungrouped)
    QHash<QString, QString> folderFilters;                // folder id → the text as typed
    QString folded;                                       // the tree filter, folded; not empty
    quint64 statesRevision = 0;                           // of `states`, for the explorer's own cache
};

struct ExplorerTreeFiltered {
    std::shared_ptr<const ExplorerRowSegment> tree;
    QSet<QString> ancestors; // the ids above a match
};

namespace ExplorerTreeFilter {
// The ids of every node above an item whose name contains `folded`, over all loaded lists.
QSet<QString> ancestorsOfMatches(const QHash<QString, NodeState>& states, const QString& folded);
// Any thread.
ExplorerTreeFiltered apply(const ExplorerTreeFilterInput& input);
} // namespace ExplorerTreeFilter

} // namespace orvek
