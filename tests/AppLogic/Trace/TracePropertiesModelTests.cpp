#include "AppLogic/Trace/TracePropertiesModel.h"
#include "TextKit/TimeSource.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray traceFileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Properties : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<ConnectionStore> connections =
        std::make_shared<ConnectionStore>(dir.path(), TimeSource::live());
    std::shared_ptr<SetupStore> setups = std::make_shared<SetupStore>(dir.path(), TimeSource::live());
    SavedConnection connection{
        QUuid::createUuid(), u"Orders"_s, u"127.0.0.1"_s, 1433,         u"sa"_s,
        std::nullopt,        false,       false,          std::nullopt, ConnectionColorTag::none};
    SavedConnection other{
        QUuid::createUuid(), u"Other"_s, u"127.0.0.1"_s, 1433,         u"sa"_s,
        std::nullopt,        false,      false,          std::nullopt, ConnectionColorTag::none};

    void SetUp() override { ASSERT_TRUE(connections->save({other, connection})); }
    std::unique_ptr<TracePropertiesModel> make() {
        return std::make_unique<TracePropertiesModel>(connection, connections, setups);
    }
    static QString failure(const auto& result) { return result ? QString() : userMessage(result.error()); }
};

TEST_F(Properties, OpensOnTheLastSetupAndTogglesEventsAndGroups) {
    EXPECT_EQ(make()->setup(), TraceSetup::defaultSetup());
    TraceSetup last = TraceSetup::defaultSetup();
    last.events = {EventKind::attention};
    connection.lastSetup = last;
    auto model = make();
    EXPECT_EQ(model->setup(), last);
    EXPECT_EQ(model->connectionID(), connection.id);
    EXPECT_TRUE(model->namedSetups().empty());
    EXPECT_FALSE(model->storeError());

    const std::vector<EventKind> procedures = EventGroups::events(EventGroup::storedProcedures);
    ASSERT_GT(procedures.size(), 1u);
    QSignalSpy changed(model.get(), &TracePropertiesModel::setupChanged);
    model->setGroup(EventGroup::storedProcedures, true);
    EXPECT_EQ(model->groupState(EventGroup::storedProcedures), GroupState::all);
    model->toggle(procedures[0]);
    EXPECT_EQ(model->groupState(EventGroup::storedProcedures), GroupState::some);
    model->toggle(procedures[0]);
    EXPECT_EQ(model->groupState(EventGroup::storedProcedures), GroupState::all);
    model->setGroup(EventGroup::storedProcedures, false);
    EXPECT_EQ(model->groupState(EventGroup::storedProcedures), GroupState::none);
    EXPECT_EQ(model->setup().events, std::set<EventKind>{EventKind::attention}); // other groups untouched
    EXPECT_EQ(changed.count(), 4);
    model->setGroup(EventGroup::storedProcedures, false); // no change, no notice
    EXPECT_EQ(changed.count(), 4);
}

TEST_F(Properties, ColumnsShowHideAndMoveAsOneBlock) {
    auto model = make();
    const Column a = Column::event, b = Column::text, c = Column::duration, d = Column::reads;
    TraceSetup setup = model->setup();
    setup.visibleColumns = {a, b, c, d};
    model->setSetup(setup);

    struct Move {
        QSet<int> offsets;
        int destination;
        std::vector<Column> result;
    };
    const Move moves[] = {
        {{0}, 3, {b, c, a, d}},    {{1, 3}, 0, {b, d, a, c}}, {{0}, 10, {b, c, d, a}},
        {{3, 2}, 1, {a, c, d, b}}, {{}, 2, {a, b, c, d}},
    };
    for (const Move& m : moves) {
        model->setSetup(setup);
        model->moveColumns(m.offsets, m.destination);
        EXPECT_EQ(model->setup().visibleColumns, m.result) << m.destination;
    }

    model->setSetup(setup);
    model->showColumn(b); // already shown: the order stays
    EXPECT_EQ(model->setup().visibleColumns, (std::vector<Column>{a, b, c, d}));
    model->hideColumn(d);
    model->hideColumn(a);
    std::vector<Column> hidden;
    for (Column column : Columns::allCases)
        if (column != b && column != c) hidden.push_back(column);
    EXPECT_EQ(model->hiddenColumns(), hidden); // the full list's order, not the order of hiding
    model->showColumn(a);
    EXPECT_EQ(model->setup().visibleColumns, (std::vector<Column>{b, c, a}));
    model->hideColumn(b);
    model->hideColumn(c);
    model->hideColumn(a);
    EXPECT_TRUE(model->setup().visibleColumns.empty());
    EXPECT_EQ(model->validationError(), u"Show at least one column."_s);
}

TEST_F(Properties, FiltersKeepOnePerColumnAndDropWhenEmpty) {
    auto model = make();
    const FilterCondition like = TextCondition{TextOp::like, u"%orders%"_s};
    const FilterCondition notLike = TextCondition{TextOp::notLike, u"%sys%"_s};
    const auto filters = [&] { return model->setup().filters; };

    model->addCondition(like, FilterColumn::text);
    model->addCondition(notLike, FilterColumn::text);
    ASSERT_EQ(filters().size(), 1u);
    EXPECT_EQ(filters()[0], (ColumnFilter{FilterColumn::text, {like, notLike}, false}));
    model->removeCondition(5, FilterColumn::text);  // outside: nothing
    model->removeCondition(0, FilterColumn::reads); // no filter: nothing
    EXPECT_EQ(filters()[0].conditions.size(), 2u);
    model->removeCondition(0, FilterColumn::text);
    model->removeCondition(0, FilterColumn::text);
    EXPECT_TRUE(filters().empty());

    model->addCondition(like, FilterColumn::text);
    model->setExcludeEmpty(true, FilterColumn::text);
    model->removeCondition(0, FilterColumn::text);
    EXPECT_EQ(filters(), (std::vector<ColumnFilter>{{FilterColumn::text, {}, true}})); // stays
    model->setExcludeEmpty(false, FilterColumn::text);
    EXPECT_TRUE(filters().empty());
    model->setExcludeEmpty(false, FilterColumn::hostName); // none, off: nothing
    EXPECT_TRUE(filters().empty());
    model->setExcludeEmpty(true, FilterColumn::hostName);
    EXPECT_EQ(filters(), (std::vector<ColumnFilter>{{FilterColumn::hostName, {}, true}}));
}

TEST_F(Properties, ValidationNamesTheFirstProblem) {
    auto model = make();
    struct Case {
        std::set<EventKind> events;
        std::vector<Column> columns;
        std::vector<ColumnFilter> filters;
        std::optional<QString> problem;
    };
    const std::set<EventKind> some{EventKind::rpc_completed};
    const std::vector<Column> shown{Column::text};
    const auto text = [](QString value) { return FilterCondition(TextCondition{TextOp::like, value}); };
    const auto number = [](qint64 value) {
        return FilterCondition(NumberCondition{NumberOp::greaterOrEqual, value});
    };
    const Case cases[] = {
        {{}, {}, {}, u"Select at least one event."_s},
        {some, {}, {}, u"Show at least one column."_s},
        {some, shown, {{FilterColumn::text, {text(u"   "_s)}, false}}, u"Filter values can't be empty."_s},
        {some,
         shown,
         {{FilterColumn::text, {text(u"\t\u00A0 "_s)}, false}},
         u"Filter values can't be empty."_s},
        {some, shown, {{FilterColumn::text, {text(u"\n"_s)}, false}}, std::nullopt}, // line breaks stay
        {some, shown, {{FilterColumn::reads, {number(0)}, false}}, std::nullopt},
        {some, shown, {{FilterColumn::reads, {number(-1)}, false}}, u"Filter numbers can't be negative."_s},
        {some,
         shown,
         {{FilterColumn::reads, {number(-1)}, false}, {FilterColumn::text, {text(u""_s)}, false}},
         u"Filter numbers can't be negative."_s},
        {some, shown, {{FilterColumn::text, {text(u"x"_s)}, true}}, std::nullopt},
    };
    for (const Case& c : cases) {
        TraceSetup setup = TraceSetup::defaultSetup();
        setup.events = c.events;
        setup.visibleColumns = c.columns;
        setup.filters = c.filters;
        model->setSetup(setup);
        EXPECT_EQ(model->validationError(), c.problem) << c.problem.value_or(u"none"_s).toStdString();
    }
}

TEST_F(Properties, CommitForRunStoresTheSetupAsTheConnectionsLastOne) {
    auto model = make();
    model->toggle(EventKind::attention);
    // Edited in the store after the sheet opened: the stored fields win.
    SavedConnection renamed = connection;
    renamed.name = u"Orders (renamed)"_s;
    ASSERT_TRUE(connections->save({other, renamed}));
    const auto committed = model->commitForRun();
    ASSERT_TRUE(committed) << failure(committed).toStdString();
    EXPECT_EQ(*committed, model->setup());
    const auto stored = connections->load();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 2u);
    EXPECT_EQ((*stored)[1].name, u"Orders (renamed)"_s);
    EXPECT_EQ((*stored)[1].lastSetup, model->setup());
    EXPECT_EQ((*stored)[0].lastSetup, std::nullopt);

    // Invalid: refused, nothing stored.
    model->hideColumn(model->setup().visibleColumns[0]);
    TraceSetup none = model->setup();
    none.events.clear();
    model->setSetup(none);
    EXPECT_EQ(failure(model->commitForRun()), u"Select at least one event."_s);
    EXPECT_NE(connections->load()->at(1).lastSetup, model->setup());

    // The connection was deleted meanwhile: the setup comes back, nothing is written.
    model->toggle(EventKind::attention);
    ASSERT_TRUE(connections->save({other}));
    const QByteArray before = traceFileBytes(dir.filePath(u"connections.json"_s));
    const auto orphan = model->commitForRun();
    ASSERT_TRUE(orphan);
    EXPECT_EQ(*orphan, model->setup());
    EXPECT_EQ(traceFileBytes(dir.filePath(u"connections.json"_s)), before);
}

TEST_F(Properties, NamedSetupsSaveReplaceLoadAndDelete) {
    auto model = make();
    EXPECT_EQ(failure(model->saveAsNamed(u" \t "_s)), u"Give the setup a name."_s);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"setups.json"_s)));

    ASSERT_TRUE(model->saveAsNamed(u"  Slow queries  "_s));
    ASSERT_EQ(model->namedSetups().size(), 1u);
    const NamedSetup first = model->namedSetups()[0];
    EXPECT_EQ(first.name, u"Slow queries"_s);
    EXPECT_EQ(first.setup, model->setup());

    model->toggle(EventKind::attention);
    const TraceSetup changed = model->setup();
    ASSERT_TRUE(model->saveAsNamed(u"SLOW QUERIES"_s)); // the same entry, other letter case
    ASSERT_EQ(model->namedSetups().size(), 1u);
    EXPECT_EQ(model->namedSetups()[0].id, first.id);
    EXPECT_EQ(model->namedSetups()[0].name, u"Slow queries"_s);
    EXPECT_EQ(model->namedSetups()[0].setup, changed);
    ASSERT_TRUE(model->saveAsNamed(u"Errors"_s));
    EXPECT_EQ(setups->load().value(), model->namedSetups());

    // A fresh sheet reads them; loading an unknown id changes nothing.
    auto again = make();
    EXPECT_EQ(again->namedSetups(), model->namedSetups());
    again->load(QUuid::createUuid());
    EXPECT_EQ(again->setup(), TraceSetup::defaultSetup());
    again->load(first.id);
    EXPECT_EQ(again->setup(), changed);

    // Deleting an unknown id still writes the list; a known one leaves the rest.
    QFile::remove(dir.filePath(u"setups.json"_s));
    ASSERT_TRUE(again->deleteNamed(QUuid::createUuid()));
    EXPECT_EQ(setups->load().value().size(), 2u);
    ASSERT_TRUE(again->deleteNamed(first.id));
    ASSERT_EQ(again->namedSetups().size(), 1u);
    EXPECT_EQ(again->namedSetups()[0].name, u"Errors"_s);
    EXPECT_EQ(setups->load().value(), again->namedSetups());
}

TEST_F(Properties, UnreadableNamedSetupsAreNeverWrittenOver) {
    const QString file = dir.filePath(u"setups.json"_s);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"([{"id":"not a uuid","name":"Kept","setup":{}}])");
    }
    const QStringList before = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    auto model = make();
    ASSERT_TRUE(model->storeError());
    EXPECT_TRUE(model->storeError()->startsWith(u"Saved setups could not be read: "_s))
        << model->storeError()->toStdString();
    EXPECT_TRUE(model->namedSetups().empty());
    const QString refused = u"The saved setups could not be read, so they can't be changed now. "
                            u"Fix or remove setups.json, then open the properties again."_s;
    EXPECT_EQ(failure(model->saveAsNamed(u"New"_s)), refused);
    EXPECT_EQ(failure(model->deleteNamed(QUuid::createUuid())), refused);
    EXPECT_EQ(failure(model->saveAsNamed(u" "_s)), u"Give the setup a name."_s);
    // Whatever the store did with the unreadable file, no list built from nothing took its place.
    const QStringList after = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_FALSE(traceFileBytes(file).contains("New")) << after.join(u", "_s).toStdString();
    bool keptSomewhere = false;
    for (const QString& name : after)
        keptSomewhere |= traceFileBytes(dir.filePath(name)).contains("Kept");
    EXPECT_TRUE(keptSomewhere) << before.join(u", "_s).toStdString() << " / "
                               << after.join(u", "_s).toStdString();
}

} // namespace
