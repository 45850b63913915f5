#include "../TestDefaults.h"
#include "ExplorerModelFixture.h"

#include "AppLogic/Explorer/ExplorerTreeFilter.h"

#include <algorithm>
#include <atomic>
#include <functional>

using namespace orvek;
using namespace orvek::testing;

namespace {

void flattenFilteredSegment(const ExplorerRowSegment& segment, std::vector<ExplorerRow>& rows) {
    for (const ExplorerRowSegment::Part& part : segment.parts) {
        rows.push_back(part.row);
        if (part.below) flattenFilteredSegment(*part.below, rows);
    }
}

QStringList filteredRowIDs(const std::vector<ExplorerRow>& rows) {
    QStringList ids;
    for (const ExplorerRow& row : rows)
        ids << row.id + u'@' + QString::number(row.depth);
    return ids;
}

// The ways a loaded tree is arranged before it is narrowed; each adds to the ones before it.
class ExplorerNarrowingTest : public ExplorerModelTest {
protected:
    std::vector<std::pair<const char*, std::function<void()>>> narrowingArrangements() {
        return {
            {"every loaded folder open", [] {}},
            {"a collapsed table whose columns are loaded",
             [this] { model->setExpanded(node(ordersID()), false, false); }},
            {"grouped by schema, one group open",
             [this] {
                 model->setExpanded(node(ordersID()), true, false);
                 model->setGroupBySchema(true);
                 const auto group = model->schemaGroup(ordersID());
                 ASSERT_TRUE(group);
                 model->setExpanded(*group, true, false);
             }},
            {"a folder filter on the tables",
             [this] { model->setFolderFilter(QStringLiteral("o"), node(tablesID())); }},
            {"a folder filter that hides a whole group",
             [this] { model->setFolderFilter(QStringLiteral("staff"), node(tablesID())); }},
        };
    }
};

} // namespace

// The tree taken without a filter, narrowed off the model, against the rows the model builds with the
// filter set: same ids, depths, kinds and nodes, over open, collapsed-but-loaded, grouped and
// folder-filtered lists. Each arrangement adds to the ones before it.
TEST_F(ExplorerNarrowingTest, NarrowingTheUnfilteredTreeGivesTheRowsTheFilterBuilds) {
    TempDefaults defaults;
    model = makeModel(defaults.get());
    openDownToOrdersColumns();
    open(salesID() + QStringLiteral("/f:views"));
    const QStringList filters = {QStringLiteral("ORD"),   QStringLiteral("note"),  QStringLiteral("id"),
                                 QStringLiteral("creme"), QStringLiteral("staff"), QStringLiteral("zzz"),
                                 QStringLiteral("s"),     QStringLiteral("o"),     QStringLiteral(" Cust\t")};
    for (const auto& [name, arrange] : narrowingArrangements()) {
        SCOPED_TRACE(name);
        arrange();
        model->setFilter(QString());
        const auto unfiltered = model->rowTree();
        for (const QString& filter : filters) {
            SCOPED_TRACE(filter.toStdString());
            model->setFilter(filter);
            const std::vector<ExplorerRow> expected = model->rows();
            const ExplorerTreeFiltered narrowed =
                ExplorerTreeFilter::apply(model->treeFilterInput(unfiltered));
            std::vector<ExplorerRow> rows;
            flattenFilteredSegment(*narrowed.tree, rows);
            EXPECT_EQ(filteredRowIDs(rows), filteredRowIDs(expected));
            EXPECT_TRUE(rows == expected);
            EXPECT_EQ(narrowed.tree->total, rows.size());
        }
    }
}

// Where the filter hides nothing the unfiltered tree's own segments are kept, so a view comparing
// trees passes over them whole.
TEST_F(ExplorerModelTest, NarrowingKeepsTheSegmentsTheFilterLeavesWhole) {
    openDownToOrdersColumns();
    const QString viewsID = salesID() + QStringLiteral("/f:views");
    open(viewsID);
    const auto unfiltered = model->rowTree();
    model->setFilter(QStringLiteral("o"));
    const ExplorerTreeFiltered narrowed = ExplorerTreeFilter::apply(model->treeFilterInput(unfiltered));
    // The views ("System Views", "vCustomers") all stay; a table and the column "Id" go.
    const auto below = [](const ExplorerRowSegment& segment, const QString& id) -> const ExplorerRowSegment* {
        std::vector<const ExplorerRowSegment*> open{&segment};
        while (!open.empty()) {
            const ExplorerRowSegment* s = open.back();
            open.pop_back();
            for (const auto& part : s->parts) {
                if (part.row.id == id) return part.below.get();
                if (part.below) open.push_back(part.below.get());
            }
        }
        return nullptr;
    };
    ASSERT_NE(below(*unfiltered, viewsID), nullptr);
    EXPECT_EQ(below(*narrowed.tree, viewsID), below(*unfiltered, viewsID));
    EXPECT_NE(below(*narrowed.tree, tablesID()), below(*unfiltered, tablesID()));
    EXPECT_NE(below(*narrowed.tree, ordersColumnsID()), below(*unfiltered, ordersColumnsID()));
    EXPECT_TRUE(narrowed.ancestors.contains(ordersColumnsID()));
}

namespace {

// Every id above every matching item of every loaded list, the long way.
QSet<QString> everyAncestorOfEveryMatch(const QHash<QString, NodeState>& states, const QString& folded) {
    QSet<QString> ids;
    for (const NodeState& state : states)
        for (const ExplorerNode& child : state.children()) {
            if (!child.item() || !child.matchKey.contains(folded)) continue;
            for (qsizetype cut = child.id.lastIndexOf(u'/'); cut > 0;
                 cut = child.id.lastIndexOf(u'/', cut - 1))
                ids.insert(child.id.left(cut));
        }
    return ids;
}

// The rows a narrowing names, in order.
std::vector<ExplorerRow> rowsNamedByKeys(const ExplorerNarrowedRows& narrowed, const ExplorerFlatRows& flat) {
    std::vector<ExplorerRow> rows;
    std::size_t empty = 0;
    for (const std::uint32_t key : narrowed.keys)
        rows.push_back(key % 2 == 0 ? *flat.rows[key / 2] : narrowed.empties.at(empty++));
    return rows;
}

} // namespace

// The narrowing by positions names the very rows the plain filter copies, with the same ids above the
// matches, over open, collapsed-but-loaded, grouped and folder-filtered lists and filters that keep
// everything, some or nothing; the positions' parents are those of the tree.
TEST_F(ExplorerNarrowingTest, NarrowingByPositionNamesTheRowsThePlainFilterCopies) {
    TempDefaults defaults;
    model = makeModel(defaults.get());
    openDownToOrdersColumns();
    open(salesID() + QStringLiteral("/f:views"));
    const QStringList filters = {QStringLiteral("o"), QStringLiteral("ORD"), QStringLiteral("note"),
                                 QStringLiteral("id"), QStringLiteral("zzz"), QStringLiteral("s"),
                                 QStringLiteral("view"), QStringLiteral("creme"), QStringLiteral("e"),
                                 // The lists' names are kept apart by U+0000: a filter holding one
                                 // must not match across two names.
                                 QStringLiteral("s") + QChar(0), QString(QChar(0)) + QStringLiteral("c")};
    for (const auto& [name, arrange] : narrowingArrangements()) {
        SCOPED_TRACE(name);
        arrange();
        model->setFilter(QString());
        const auto unfiltered = model->rowTree();
        const auto flat = ExplorerFlatRows::make(unfiltered);
        ASSERT_EQ(flat->rows.size(), unfiltered->total);
        // Made with the loaded lists' names, the flat rows place each item among the lists' ids.
        const auto lists = ExplorerListKeys::make(model->states());
        const auto placed = ExplorerFlatRows::make(unfiltered, lists);
        ASSERT_EQ(placed->rows, flat->rows);
        ASSERT_EQ(placed->listed.size(), flat->rows.size());
        // The widest list's rows, which a filter reads in parts: every row right below that row.
        ASSERT_GE(flat->widest, 0);
        std::vector<std::uint32_t> widestChildren;
        for (std::size_t i = 0; i < flat->rows.size(); ++i)
            if (flat->parent[i] == flat->widest) widestChildren.push_back(std::uint32_t(i));
        EXPECT_EQ(flat->widestChildren, widestChildren);
        for (std::size_t i = 0; i < flat->rows.size(); ++i)
            EXPECT_LE(std::count(flat->parent.begin(), flat->parent.end(), int(i)),
                      std::ptrdiff_t(widestChildren.size()));
        std::vector<ExplorerRow> all;
        flattenFilteredSegment(*unfiltered, all);
        for (std::size_t i = 0; i < all.size(); ++i) {
            const int p = flat->parent[i];
            if (p < 0) {
                EXPECT_EQ(all[i].depth, 0);
            } else {
                EXPECT_EQ(all[std::size_t(p)].depth, all[i].depth - 1) << all[i].id.toStdString();
            }
            EXPECT_EQ(flat->rowKind[i], all[i].kind) << all[i].id.toStdString();
            const auto held = std::find(lists->ids.begin(), lists->ids.end(), all[i].id);
            const int expected = flat->kind[i] == ExplorerFlatRows::Kind::item && held != lists->ids.end()
                                     ? int(held - lists->ids.begin())
                                     : -1;
            EXPECT_EQ(placed->listed[i], expected) << all[i].id.toStdString();
        }
        for (const QString& filter : filters) {
            SCOPED_TRACE(filter.toStdString());
            model->setFilter(filter);
            const ExplorerTreeFilterInput input = model->treeFilterInput(unfiltered);
            const ExplorerTreeFiltered plain = ExplorerTreeFilter::apply(input);
            std::vector<ExplorerRow> expected;
            flattenFilteredSegment(*plain.tree, expected);
            const ExplorerNarrowedRows narrowed = ExplorerTreeFilter::narrow(input, *flat);
            EXPECT_TRUE(std::is_sorted(narrowed.keys.begin(), narrowed.keys.end()));
            const std::vector<ExplorerRow> rows = rowsNamedByKeys(narrowed, *flat);
            EXPECT_EQ(filteredRowIDs(rows), filteredRowIDs(expected));
            EXPECT_TRUE(rows == expected);
            EXPECT_EQ(narrowed.ancestors.toSet(), plain.ancestors);
            EXPECT_EQ(plain.ancestors, everyAncestorOfEveryMatch(model->states(), input.folded));
            // The same with the loaded lists' names made once beforehand.
            ExplorerTreeFilterInput withLists = input;
            withLists.lists = ExplorerListKeys::make(input.states);
            // Read from the names (a filter holding U+0000 is looked for node by node instead).
            if (!input.folded.contains(QChar(0))) {
                const ExplorerAncestorIds marked =
                    ExplorerTreeFilter::ancestorsOfMatches(withLists.lists, input.folded);
                EXPECT_EQ(marked.toSet(), plain.ancestors);
                EXPECT_EQ(marked.size(), plain.ancestors.size());
                // Marks answer for every id the lists know and for ids they never held.
                for (const QString& id : withLists.lists->ids)
                    EXPECT_EQ(marked.contains(id), plain.ancestors.contains(id)) << id.toStdString();
                EXPECT_FALSE(marked.contains(ordersColumnsID() + QStringLiteral("/nowhere")));
            }
            const ExplorerNarrowedRows fromLists = ExplorerTreeFilter::narrow(withLists, *flat);
            EXPECT_EQ(fromLists.keys, narrowed.keys);
            EXPECT_EQ(fromLists.ancestors.toSet(), plain.ancestors);
            EXPECT_TRUE(rowsNamedByKeys(fromLists, *flat) == expected);
            // The same over flat rows that place their items among the lists' ids.
            ExplorerTreeFilterInput placedLists = input;
            placedLists.lists = lists;
            const ExplorerNarrowedRows byPosition = ExplorerTreeFilter::narrow(placedLists, *placed);
            EXPECT_EQ(byPosition.keys, narrowed.keys);
            EXPECT_EQ(byPosition.ancestors.toSet(), plain.ancestors);
            EXPECT_TRUE(rowsNamedByKeys(byPosition, *placed) == expected);
            // Read in parts of a few rows on several threads (the widest list's rows and the lists'
            // names), joined in order: the rows of one walk.
            for (const std::size_t part : {std::size_t(1), std::size_t(2), std::size_t(5)}) {
                SCOPED_TRACE(part);
                for (const auto& [parted, over] :
                     {std::pair{&withLists, flat.get()}, std::pair{&placedLists, placed.get()}}) {
                    const ExplorerNarrowedRows inParts = ExplorerTreeFilter::narrow(*parted, *over, part);
                    EXPECT_EQ(inParts.keys, narrowed.keys);
                    EXPECT_TRUE(rowsNamedByKeys(inParts, *over) == expected);
                    EXPECT_EQ(inParts.ancestors.toSet(), plain.ancestors);
                }
                if (!input.folded.contains(QChar(0))) {
                    EXPECT_EQ(
                        ExplorerTreeFilter::ancestorsOfMatches(withLists.lists, input.folded, part).toSet(),
                        plain.ancestors);
                }
            }
        }
    }
}

// An id is found among the lists' ids alike whether it is a loaded node's own id (found by where its
// text lives), a copy of it, the lists' own copy or a shorter id over the same text; ids the lists
// never held are not found. The marks of a filter answer for every loaded node as the plain search.
TEST_F(ExplorerModelTest, FindingAnIdAmongTheListsAnswersAlikeForANodesOwnIdAndACopy) {
    openDownToOrdersColumns();
    open(salesID() + QStringLiteral("/f:views"));
    model->setExpanded(node(ordersID()), false, false); // its columns stay loaded
    const auto lists = ExplorerListKeys::make(model->states());
    const auto copied = [](const QString& id) { return QString(id.constData(), id.size()); };
    for (std::size_t k = 0; k < lists->ids.size(); ++k) {
        EXPECT_EQ(lists->find(lists->ids[k]), int(k));
        EXPECT_EQ(lists->find(copied(lists->ids[k])), int(k));
    }
    int itemsAbove = 0;
    for (const NodeState& state : model->states())
        for (const ExplorerNode& child : state.children()) {
            const auto held = std::find(lists->ids.begin(), lists->ids.end(), child.id);
            const int expected = held == lists->ids.end() ? -1 : int(held - lists->ids.begin());
            EXPECT_EQ(lists->find(child.id), expected) << child.id.toStdString();
            EXPECT_EQ(lists->find(copied(child.id)), expected) << child.id.toStdString();
            if (child.item() && expected >= 0) ++itemsAbove;
            // The same text cut short is another id.
            const QString shorter = QStringView(child.id).chopped(1).toString();
            EXPECT_EQ(lists->find(shorter), lists->find(copied(shorter))) << shorter.toStdString();
        }
    EXPECT_GE(itemsAbove, 1); // Orders, above its Columns
    EXPECT_EQ(lists->find(ordersColumnsID() + QStringLiteral("/nowhere")), -1);
    EXPECT_EQ(lists->find(QString()), -1);

    for (const QString& folded : {QStringLiteral("note"), QStringLiteral("o"), QStringLiteral("zzz")}) {
        SCOPED_TRACE(folded.toStdString());
        const ExplorerAncestorIds marked = ExplorerTreeFilter::ancestorsOfMatches(lists, folded);
        const QSet<QString> plain = ExplorerTreeFilter::ancestorsOfMatches(model->states(), folded);
        for (const NodeState& state : model->states())
            for (const ExplorerNode& child : state.children()) {
                EXPECT_EQ(marked.contains(child.id), plain.contains(child.id)) << child.id.toStdString();
                EXPECT_EQ(marked.contains(copied(child.id)), plain.contains(child.id));
            }
    }
}

// A preparation told to stop gives nothing back, of the lists' names or of the flat rows; one never
// told makes the same as one that cannot be stopped.
TEST_F(ExplorerModelTest, MakingTheListsAndFlatRowsGivesUpOnceStopped) {
    openDownToOrdersColumns();
    open(salesID() + QStringLiteral("/f:views"));
    const auto unfiltered = model->rowTree();
    const ExplorerListKeys::Loaded loaded = ExplorerListKeys::loaded(model->states());
    ASSERT_FALSE(loaded.empty());
    const std::atomic<bool> stop = true;
    EXPECT_EQ(ExplorerListKeys::make(loaded, &stop), nullptr);
    const auto lists = ExplorerListKeys::make(loaded);
    EXPECT_EQ(ExplorerFlatRows::make(unfiltered, lists, &stop), nullptr);

    const std::atomic<bool> goOn = false;
    const auto made = ExplorerListKeys::make(loaded, &goOn);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ids, lists->ids);
    EXPECT_EQ(made->up, lists->up);
    EXPECT_EQ(made->keys, lists->keys);
    EXPECT_EQ(made->at, lists->at);
    EXPECT_EQ(made->list, lists->list);
    const auto flat = ExplorerFlatRows::make(unfiltered, lists, &goOn);
    ASSERT_NE(flat, nullptr);
    const auto plain = ExplorerFlatRows::make(unfiltered, lists);
    EXPECT_EQ(flat->rows, plain->rows);
    EXPECT_EQ(flat->parent, plain->parent);
    EXPECT_EQ(flat->end, plain->end);
    EXPECT_EQ(flat->listed, plain->listed);
    EXPECT_EQ(flat->keys, plain->keys);
}

// A match key holds a filter exactly when QString::contains says so: at either end, in the middle,
// overlapping near misses, repeated first units, the whole key, longer than the key, units outside
// Latin-1 and a surrogate pair, and the empty filter.
TEST(ExplorerKeyContains, AnswersAsQStringContains) {
    const QStringList keys = {
        QString(),
        QStringLiteral("c"),
        QStringLiteral("column7"),
        QStringLiteral("dbo.orders"),
        QStringLiteral("sales.orderlines"),
        QStringLiteral("column17_customer_id"),
        QStringLiteral("ccccolumn"),
        QStringLiteral("colcolumcolumn7"),
        QStringLiteral("table_00042.column7"),
        QStringLiteral("straße.größe"),
        QStringLiteral("名前.列7"),
        QString::fromUtf16(u"dbo.\U0001F600x"),
    };
    const QStringList filters = {
        QString(),
        QStringLiteral("c"),
        QStringLiteral("co"),
        QStringLiteral("column"),
        QStringLiteral("column7"),
        QStringLiteral("7"),
        QStringLiteral("n7"),
        QStringLiteral("olumn7x"),
        QStringLiteral("dbo.orders"),
        QStringLiteral("dbo.ordersx"),
        QStringLiteral("orderl"),
        QStringLiteral("ccco"),
        QStringLiteral("ße.g"),
        QStringLiteral("列7"),
        QStringLiteral("前."),
        QString::fromUtf16(u"\U0001F600"),
        QString::fromUtf16(u"\U0001F600x"),
        QStringLiteral("z"),
    };
    for (const QString& key : keys)
        for (const QString& folded : filters)
            EXPECT_EQ(ExplorerTreeFilter::keyContains(key, folded), key.contains(folded))
                << key.toStdString() << " / " << folded.toStdString();
    // Every cut of a key is found in it; the cut with its last unit changed is found where Qt finds it.
    for (const QString& key : keys)
        for (qsizetype from = 0; from < key.size(); ++from)
            for (qsizetype n = 1; from + n <= key.size(); ++n) {
                const QString cut = key.mid(from, n);
                EXPECT_TRUE(ExplorerTreeFilter::keyContains(key, cut));
                QString changed = cut;
                changed[n - 1] = QChar(changed[n - 1].unicode() + 1);
                EXPECT_EQ(ExplorerTreeFilter::keyContains(key, changed), key.contains(changed));
            }
}
