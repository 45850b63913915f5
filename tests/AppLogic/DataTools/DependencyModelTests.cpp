// Dependency walks through the real FreeTDS client: each visit is one batch run inside the object's
// database, answered by the test server as the catalog would.

#include "../../SQLClient/ServerFixture.h"

#include "AppLogic/Async/SignalWait.h"
#include "AppLogic/DataTools/CatalogDependencyReader.h"
#include "AppLogic/DataTools/DependencyModel.h"
#include "AppLogic/DataTools/DependencyWalker.h"
#include "SQLKit/Tools/ToolSQL.h"

#include <QSignalSpy>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString db = u"Sa]les"_s; // needs its bracket doubled in the wrapper

// Puts each test object in the same database and the dbo schema, so the bracket in the database
// name runs through every batch built from these names.
DBObjectName named(const QString& name) {
    return {db, u"dbo"_s, name};
}

// One related object as the catalog batch lists it.
struct Rel {
    // The remaining fields have defaults, so a plain local relation needs just a name and a type:
    // {"Mid", "V"} is a view found in the same database.
    QString name;
    QString type; // sys.objects type code; empty: not found
    QString how;  // empty: from the flags
    bool selects = false;
    QString server; // a linked server
    QString database = db;
};

// Builds the answer of one visit: first the self row for the visited object, then one rel row per
// relation. Cells are matched to columns by position, so a change to the column list needs the
// same change in both push_back calls. Without a selfType, the t and found cells of the self row
// are NULL, which is how a missing object looks.
TdsResultSet visitRows(const std::optional<QString>& selfType, const std::vector<Rel>& relations) {
    TdsResultSet set;
    auto text = [](const QString& n) { return TdsColumn{n, TdsType::NVarChar, 256}; };
    set.columns = {text(u"role"_s),
                   text(u"srv"_s),
                   text(u"db"_s),
                   text(u"s"_s),
                   text(u"n"_s),
                   text(u"col"_s),
                   text(u"how"_s),
                   {u"sel"_s, TdsType::Int},
                   {u"upd"_s, TdsType::Int},
                   text(u"t"_s),
                   {u"found"_s, TdsType::Int}};
    const QVariant null;
    set.rows.push_back({u"self"_s, null, db, u"dbo"_s, null, null, null, null, null,
                        selfType ? QVariant(*selfType) : null, selfType ? QVariant(qlonglong(1)) : null});
    // The found cell is set only for a relation that has a type and no linked server. Far, with
    // type U on LINK1, therefore gets t = U but found = NULL, while Gone gets NULL in both. The
    // upd cell stays NULL, so a test that needs an update passes the wording through how.
    for (const Rel& r : relations)
        set.rows.push_back({u"rel"_s, r.server.isEmpty() ? null : QVariant(r.server), r.database, u"dbo"_s,
                            r.name, null, r.how.isEmpty() ? null : QVariant(r.how),
                            r.selects ? QVariant(qlonglong(1)) : null, null,
                            r.type.isEmpty() ? null : QVariant(r.type),
                            r.type.isEmpty() || !r.server.isEmpty() ? null : QVariant(qlonglong(1))});
    return set;
}

// Each test first registers answers with answer() or addRule(), then loads a model whose reader
// sends its batches over the one open connection. The server picks an answer by the batch text, so
// walks may ask in whatever order they like. Afterwards sentCount() tells from the server's log
// which batches went out.
class DependencyModelTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        connection = connect();
        ASSERT_TRUE(connection);
    }
    void TearDown() override {
        // The test framework also runs this after a failed assertion in SetUp, when there may be
        // no connection to close.
        if (connection) QCoro::waitFor(connection->close());
    }

    // The object's batch in that direction is answered with these rows.
    void answer(DependencyDirection direction, const QString& name, const std::optional<QString>& type,
                std::vector<Rel> relations = {}) {
        // The rule's key is the batch after wrapping, built with the same functions the tests
        // count with. A batch that differs in a single character isn't matched by this rule.
        const DBObjectName o = named(name);
        const QString batch = direction == DependencyDirection::dependencies
                                  ? DependencyQueries::dependencies(o)
                                  : DependencyQueries::usages(o);
        addRule(ToolSQL::inDatabase(db, batch), {visitRows(type, relations)});
    }

    // The closure holds its own share of the connection, so a reader stays usable when the
    // fixture's pointer is replaced by a new connection.
    std::unique_ptr<CatalogDependencyReader> reader() {
        return std::make_unique<CatalogDependencyReader>(
            [c = connection](QString sql) { return c->query(std::move(sql)); });
    }

    // How often a batch was sent.
    int sentCount(const QString& batch) const {
        // Whole texts are compared, and only in the server's first session. A test that reconnects
        // has to start a new server too, or the later requests aren't counted.
        int n = 0;
        const auto sessions = server->sessions(); // a copy: the loop reads it
        for (const auto& r : sessions.at(0).requests)
            n += r.text == batch;
        return n;
    }

    // The name must be in the graph: the looked-up index is dereferenced without a check.
    static const DependencyGraph::Node& node(const DependencyGraph& g, const QString& name) {
        return g.nodes.at(std::size_t(*g.node(named(name))));
    }

    std::shared_ptr<FreeTDSConnection> connection;
};

// Counts the visits and can stop the walk after a number of them.
class CountingReader : public DependencyReading {
public:
    CountingReader(DependencyReading& inner, int stopAfter)
        : inner(inner)
        , stopAfter(stopAfter) {}
    QCoro::Task<DependencyVisitResult> visit(DBObjectName object, DependencyDirection direction,
                                             bool isRoot) override {
        DependencyVisitResult result = co_await inner.visit(std::move(object), direction, isRoot);
        // The stop is requested once the inner visit has answered, and the result is still
        // returned. The walk therefore has this visit's rows in hand when it next looks at its
        // token.
        if (++visits == stopAfter) stop.request_stop();
        co_return result;
    }
    // Only a reference, so the wrapped reader has to outlive this one.
    DependencyReading& inner;
    int stopAfter;
    int visits = 0;
    std::stop_source stop;
};

// Holds the first visit until the gate's name is set, so a walk can be overtaken by a later one.
class GatedReader : public DependencyReading {
public:
    GatedReader(std::unique_ptr<DependencyReading> inner, QObject& gate)
        : inner(std::move(inner))
        , gate(gate) {}
    QCoro::Task<DependencyVisitResult> visit(DBObjectName object, DependencyDirection direction,
                                             bool isRoot) override {
        // The counter goes up before the wait. A second visit that starts while the first is held
        // thus sees 1 and passes straight through. The signal comes only when the name really
        // changes, so the gate needs a name it doesn't have yet.
        if (visits++ == 0) co_await nextEmission(&gate, &QObject::objectNameChanged);
        // The inner visit begins after the gate opens, so a held walk hasn't sent its batch yet.
        auto read = inner->visit(std::move(object), direction, isRoot);
        co_return co_await read;
    }
    std::unique_ptr<DependencyReading> inner;
    QObject& gate;
    int visits = 0;
};

// A graph has no empty form, so a test waits for it through an optional.
QCoro::Task<std::optional<DependencyGraph>> walked(DBObjectName root, int depth, DependencyReading& reader,
                                                   std::stop_token stop) {
    co_return co_await DependencyWalker::walk(std::move(root), DependencyDirection::dependencies, depth,
                                              reader, stop);
}

} // namespace

// Covers the shape of a whole graph: five objects reached from the root, two ways back to it, two
// names that can't be followed, and then the same root again with a smaller depth.
TEST_F(DependencyModelTest, AWalkReadsEachObjectOnceAndMarksCycles) {
    using D = DependencyDirection;
    // O'Load uses itself, Mid and Base; Mid uses O'Load back and Base; Base is a table.
    answer(D::dependencies, u"O'Load"_s, u"P"_s,
           {{u"O'Load"_s, u"P"_s},
            {u"Mid"_s, u"V"_s},
            {u"Base"_s, u"U"_s, {}, true},
            {u"Far"_s, u"U"_s, {}, false, u"LINK1"_s},
            {u"Gone"_s, {}}});
    answer(D::dependencies, u"Mid"_s, u"V"_s, {{u"O'Load"_s, u"P"_s}, {u"Base"_s, u"U"_s, {}, true}});
    // Base answers with no relations. It still needs a rule, because a table is visited like any
    // other object.
    answer(D::dependencies, u"Base"_s, u"U"_s);

    DependencyModel model(named(u"O'Load"_s), D::dependencies, reader());
    EXPECT_EQ(model.depth(), 5);
    EXPECT_EQ(model.title(), u"Dependencies of dbo.O'Load"_s);
    // The spy is set up before the load, so it would also catch a graph published halfway through
    // the walk.
    QSignalSpy graphs(&model, &DependencyModel::graphChanged);
    QCoro::waitFor(model.load());
    ASSERT_TRUE(model.graph());
    EXPECT_FALSE(model.isLoading());
    EXPECT_FALSE(model.error());
    EXPECT_EQ(graphs.count(), 1);

    const DependencyGraph& g = *model.graph();
    // O'Load, Mid, Base, Far and Gone. Mid names O'Load and Base again, which adds edges but no
    // nodes.
    ASSERT_EQ(g.nodes.size(), 5u);
    EXPECT_EQ(g.root().typeCode, u"P"_s);
    EXPECT_EQ(node(g, u"Mid"_s).depth, 1);
    EXPECT_EQ(node(g, u"Base"_s).depth, 1) << "the shorter chain is found first";
    EXPECT_EQ(node(g, u"Far"_s).unresolved, u"on linked server LINK1"_s);
    EXPECT_EQ(node(g, u"Gone"_s).unresolved, u"doesn't exist"_s);
    // Depth 5 is more than this graph needs, so nothing is cut off. Base has no edges going out
    // because it was read and had none.
    for (const auto& n : g.nodes)
        EXPECT_FALSE(n.truncated) << n.object.name.toStdString();

    const int mid = *g.node(named(u"Mid"_s)), base = *g.node(named(u"Base"_s));
    // Returns a pointer into the edges of the current graph, or null when the two nodes aren't
    // joined. It is used, like g and the two indexes, only before the second load below puts
    // another graph in the model.
    const auto edge = [&](int from, int to) -> const DependencyGraph::Edge* {
        for (const auto& e : g.edges)
            if (e.from == from && e.to == to) return &e;
        return nullptr;
    };
    // Index 0 is the root. Each edge is asserted to exist before it is dereferenced.
    ASSERT_TRUE(edge(0, 0));
    EXPECT_TRUE(edge(0, 0)->isCycle) << "the root uses itself";
    ASSERT_TRUE(edge(mid, 0));
    EXPECT_TRUE(edge(mid, 0)->isCycle) << "Mid uses the root back";
    ASSERT_TRUE(edge(0, mid));
    EXPECT_FALSE(edge(0, mid)->isCycle);
    ASSERT_TRUE(edge(mid, base));
    // The row gave no wording, only sel = 1, and that flag alone becomes "selects from".
    EXPECT_EQ(edge(0, base)->how, u"selects from"_s);

    // Every object once: the root, Mid and Base; the unresolved never.
    for (const QString& name : {u"O'Load"_s, u"Mid"_s, u"Base"_s})
        EXPECT_EQ(sentCount(ToolSQL::inDatabase(db, DependencyQueries::dependencies(named(name)))), 1)
            << name.toStdString();
    EXPECT_EQ(sentCount(ToolSQL::inDatabase(db, DependencyQueries::dependencies(named(u"Gone"_s)))), 0);

    // At depth 1 the root's relations are truncated leaves, but the unresolved stay unmarked.
    model.setDepth(1);
    // The new depth takes effect with a new load. Mid and Base are now at the limit and stay
    // unread, whereas Gone and Far couldn't be read at any depth.
    QCoro::waitFor(model.load());
    const DependencyGraph& shallow = *model.graph();
    EXPECT_TRUE(node(shallow, u"Mid"_s).truncated);
    EXPECT_TRUE(node(shallow, u"Base"_s).truncated);
    EXPECT_FALSE(node(shallow, u"Gone"_s).truncated);
    EXPECT_FALSE(node(shallow, u"Far"_s).truncated);
    EXPECT_FALSE(shallow.root().truncated);
}

// The root's usages come from two batches: one inside its own database and one across the others.
// The first case merges both answers, the second lets the cross-database batch fail and expects
// the local usages to survive without an error.
TEST_F(DependencyModelTest, UsagesOfTheRootFromOtherDatabasesAreByName) {
    using D = DependencyDirection;
    struct Case {
        const char* name;
        bool crossFails;
        std::vector<QString> relations; // name: how, in order
    };
    const Case cases[] = {
        {"answered",
         false,
         {u"Report: selects from"_s, u"Loader: references by name"_s, u"Sync: selects from, updates"_s}},
        {"failing", true, {u"Report: selects from"_s}},
    };
    for (const Case& c : cases) {
        // Each case gets its own server and connection. The rules of the case before are gone, and
        // the count of sent batches starts at zero in a new first session.
        QCoro::waitFor(connection->close());
        startServer({});
        connection = connect();
        ASSERT_TRUE(connection);
        answer(D::usages, u"Orders"_s, u"U"_s, {{u"Report"_s, u"P"_s, {}, true}});
        // This batch goes out without the inDatabase wrapper, so both the rule and the count below
        // use the bare text.
        const QString across = DependencyQueries::usagesFromOtherDatabases(named(u"Orders"_s));
        if (c.crossFails) {
            addRule(across, {TdsMessage{916,
                                        1,
                                        14,
                                        1,
                                        u"The server principal \"orvek\" is not able to access the database "
                                        u"\"Archive\" under the current security context."_s,
                                        {}}});
        } else {
            // Report comes back here as well as from the local batch, yet the expected list holds
            // it once. Loader's "references" is expected as "references by name", while Sync's
            // wording stays as sent. The self type doesn't matter, since that row is removed next.
            TdsResultSet set = visitRows(
                std::nullopt, {{u"Report"_s, u"P"_s, {}, true},
                               {u"Loader"_s, u"P"_s, u"references"_s, false, {}, u"Archive"_s},
                               {u"Sync"_s, u"P"_s, u"selects from, updates"_s, false, {}, u"Archive"_s}});
            set.rows.erase(set.rows.begin()); // no self row in the cross-database answer
            addRule(across, {set});
        }
        DependencyModel model(named(u"Orders"_s), D::usages, reader());
        // Usages start at depth 1, unlike dependencies, which start at 5.
        EXPECT_EQ(model.depth(), 1);
        EXPECT_EQ(model.title(), u"Usages of dbo.Orders"_s);
        QCoro::waitFor(model.load());
        ASSERT_TRUE(model.graph()) << c.name;
        EXPECT_FALSE(model.error()) << c.name;
        // The edges lead from the used object to its user, so the name is taken from the far end.
        // The comparison covers the order too: local usages first, then those of other databases.
        std::vector<QString> got;
        for (const auto& e : model.graph()->edges)
            got.push_back(model.graph()->nodes[std::size_t(e.to)].object.name + u": "_s + e.how);
        EXPECT_EQ(got, c.relations) << c.name;
        // Starts at 1 to skip the root. At depth 1 each user is a leaf that wasn't read further.
        for (std::size_t i = 1; i < model.graph()->nodes.size(); ++i)
            EXPECT_TRUE(model.graph()->nodes[i].truncated) << c.name;
        EXPECT_EQ(sentCount(across), 1) << "only for the root";
    }
}

// The same two troubles, a missing object and a denied one, are met at the root and below it. At
// the root they become the model's error; below it they stay as text on the node.
TEST_F(DependencyModelTest, TheRootsTroubleIsTheErrorAndOthersStayOnTheirNodes) {
    using D = DependencyDirection;
    answer(D::dependencies, u"Gone"_s, std::nullopt);
    // This one rule serves two walks: the one that starts at Locked and the one that reaches it
    // from Top.
    addRule(ToolSQL::inDatabase(db, DependencyQueries::dependencies(named(u"Locked"_s))),
            {TdsMessage{229, 5, 14, 1, u"The SELECT permission was denied on the object 'Locked'."_s, {}}});
    // Top's answer lists Locked as found, with a type. The walk therefore visits it, and the
    // failure comes from that second batch.
    answer(D::dependencies, u"Top"_s, u"P"_s, {{u"Locked"_s, u"P"_s}});

    DependencyModel missing(named(u"Gone"_s), D::dependencies, reader());
    QCoro::waitFor(missing.load());
    // A missing root still gives a graph, with the root as its only node, next to the error.
    ASSERT_TRUE(missing.graph());
    EXPECT_EQ(missing.graph()->nodes.size(), 1u);
    EXPECT_TRUE(missing.graph()->edges.empty());
    EXPECT_EQ(missing.graph()->root().unresolved, u"doesn't exist"_s);
    // The message shows the database name as it is, with one bracket. The doubled form belongs to
    // the batch text only.
    EXPECT_EQ(missing.error(), u"dbo.Gone doesn't exist in Sa]les (or this login can't see it)."_s);

    DependencyModel locked(named(u"Locked"_s), D::dependencies, reader());
    QCoro::waitFor(locked.load());
    EXPECT_EQ(locked.error(),
              u"SQL Server error 229: The SELECT permission was denied on the object 'Locked'."_s);

    DependencyModel top(named(u"Top"_s), D::dependencies, reader());
    QCoro::waitFor(top.load());
    EXPECT_FALSE(top.error()) << "a failure below the root shows on its node only";
    EXPECT_EQ(node(*top.graph(), u"Locked"_s).unresolved,
              u"SQL Server error 229: The SELECT permission was denied on the object 'Locked'."_s);
}

// The chain A, B, C makes the walks tell themselves apart by size: depth 1 would give two nodes,
// depth 5 gives three, and a walk stopped after A gives two.
TEST_F(DependencyModelTest, OnlyTheLatestWalkPublishesAndAStoppedWalkKeepsWhatItRead) {
    using D = DependencyDirection;
    answer(D::dependencies, u"A"_s, u"P"_s, {{u"B"_s, u"P"_s}});
    answer(D::dependencies, u"B"_s, u"P"_s, {{u"C"_s, u"U"_s}});
    answer(D::dependencies, u"C"_s, u"U"_s);

    // Declared before the model, so it is destroyed after the reader that refers to it.
    QObject gate;
    DependencyModel model(named(u"A"_s), D::dependencies, std::make_unique<GatedReader>(reader(), gate));
    QSignalSpy graphs(&model, &DependencyModel::graphChanged);
    QSignalSpy loading(&model, &DependencyModel::isLoadingChanged);
    model.setDepth(1);
    // The task starts running at the call and suspends at the gate, so this walk is already under
    // way with depth 1 when the second load begins.
    auto first = model.load(); // held at its first visit
    model.setDepth(5);
    auto second = model.load();
    QCoro::waitFor(std::move(second));
    // The first walk is still suspended here, but it no longer counts as loading.
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(graphs.count(), 1);
    ASSERT_TRUE(model.graph());
    EXPECT_EQ(model.graph()->nodes.size(), 3u);
    // Setting the name emits the signal and resumes the held walk. It has to finish before the
    // test ends, as its coroutine still uses the model and the reader.
    gate.setObjectName(u"go"_s);
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(graphs.count(), 1) << "the overtaken walk publishes nothing";
    EXPECT_EQ(model.graph()->nodes.size(), 3u);
    EXPECT_FALSE(model.isLoading());
    // On with the first load and off at the end of the second. Neither the start of the second nor
    // the late end of the first adds a change.
    EXPECT_EQ(loading.count(), 2);

    // A stop after the first visit: the partial graph, with B known but never read.
    CatalogDependencyReader catalog([c = connection](QString sql) { return c->query(std::move(sql)); });
    // Built over a catalog reader that lives on the stack above it, so both outlast the walk,
    // which holds them by reference.
    CountingReader counting(catalog, 1);
    const std::optional<DependencyGraph> partial =
        QCoro::waitFor(walked(named(u"A"_s), 5, counting, counting.stop.get_token()));
    EXPECT_EQ(counting.visits, 1);
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->nodes.size(), 2u);
    // B went unread because of the stop and not because of the depth limit, so it doesn't carry
    // the truncated mark.
    EXPECT_FALSE(partial->nodes[1].truncated);
}

TEST(DependencyModel, DepthStaysWithinOneToTenAndRowsBecomeTexts) {
    DependencyModel model(DBObjectName{u"d"_s, u"dbo"_s, u"x"_s}, DependencyDirection::dependencies,
                          std::make_unique<CatalogDependencyReader>(nullptr));
    QSignalSpy spy(&model, &DependencyModel::depthChanged);
    // The cases run in order on one model that starts at 5, so the number of signals expected
    // below depends on their order.
    const std::pair<int, int> cases[] = {{0, 1}, {-3, 1}, {11, 10}, {7, 7}, {10, 10}};
    for (const auto& [given, kept] : cases) {
        model.setDepth(given);
        EXPECT_EQ(model.depth(), kept) << given;
    }
    EXPECT_EQ(spy.count(), 4) << "1, 10, 7 and 10 change it; 1 again does not";

    const SQLRow row({u"a"_s, u"b"_s, u"a"_s, u"c"_s},
                     {SQLValue::fromString(u"1"_s), SQLValue(), SQLValue::fromString(u"2"_s), SQLValue()});
    const auto rows = CatalogDependencyReader::strings({row});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (CatalogRow{{u"a"_s, u"2"_s}})) << "a NULL leaves its column out; the later name wins";
}
