// Tool tabs: one per reuse key, the content behind a tab, scripts opened from a tool, and the load
// phase the tool views draw.

#include "AppLogic/Tools/SchemaCompareModel.h"
#include "AppLogic/Tools/ToolPhase.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "WorkspaceTestSupport.h"
#include "support/EventLoopWait.h"

namespace orvek::testing {
namespace {

// Answers every prompt at once with consent or discard, so that closeTab can run to its end
// without a user.
TabClosePrompts quietClose() {
    return TabClosePrompts{
        [](EditorTabModel&) -> QCoro::Task<bool> { co_return true; },
        [](EditorTabModel&, CloseQuestion) -> QCoro::Task<CloseAnswer> { co_return CloseAnswer::discard; },
        [](EditorTabModel&) -> QCoro::Task<bool> { co_return true; }, [](EditorTabModel&) {},
        [](EditorTabModel&) -> QCoro::Task<PendingEditsChoice> { co_return PendingEditsChoice::discard; }};
}

// Makes a new model on each call, so two contents with the same key can still be told apart by
// their model.
ToolTabContent content(const QString& title, const QString& key) {
    return {title, QStringLiteral("wrench.and.screwdriver"), key, std::make_shared<QObject>()};
}

// The key alone decides about reuse. The second open with the same key differs in title and model,
// and both have to replace the old ones in the existing tab.
TEST(ToolTabs, OneTabPerReuseKeyHoldingTheNewestModel) {
    Workspace ws;
    auto window = ws.window();
    EditorTabModel* query = window->newTab({}, {}, {});
    EditorTabModel* first = window->openTool(
        content(QStringLiteral("Index Maintenance — Shop"), QStringLiteral("index-maintenance:s/Shop")));
    EditorTabModel* other =
        window->openTool(content(QStringLiteral("Query Store — Shop"), QStringLiteral("query-store:s/Shop")));
    EXPECT_NE(first, other);
    ToolTabContent again =
        content(QStringLiteral("Index Maintenance (2)"), QStringLiteral("index-maintenance:s/Shop"));
    // Kept to check below that the tab now holds this model and not the one it was first opened
    // with.
    const auto model = again.model;
    EditorTabModel* reused = window->openTool(again);
    EXPECT_EQ(reused, first);
    EXPECT_EQ(first->title(), QStringLiteral("Index Maintenance (2)"));
    EXPECT_EQ(first->toolSystemImage(), QStringLiteral("wrench.and.screwdriver"));
    // Opening a tool again also brings its tab to the front.
    EXPECT_EQ(window->selectedTabID(), first->id());
    ASSERT_NE(window->tool(*first), nullptr);
    EXPECT_EQ(window->tool(*first)->model, model);
    EXPECT_EQ(window->tool(*query), nullptr);
    // The query tab and one tab for each of the two keys; the third openTool added none.
    EXPECT_EQ(window->tabs().size(), 3u);

    // A closed tool tab's entry is dropped at the next open, which makes a new tab.
    const QUuid closedID = first->id();
    ASSERT_TRUE(QCoro::waitFor(window->closeTab(*first, quietClose())));
    EditorTabModel* fresh = window->openTool(
        content(QStringLiteral("Index Maintenance"), QStringLiteral("index-maintenance:s/Shop")));
    EXPECT_NE(fresh->id(), closedID);
    EXPECT_FALSE(window->toolContents.contains(closedID));
}

TEST(ToolTabs, AToolsScriptOpensInANewQueryTabWithItsTitle) {
    Workspace ws;
    auto window = ws.window();
    // Counted beforehand, so the test doesn't depend on how many tabs a new window starts with.
    const std::size_t before = window->tabs().size();
    EditorTabModel* script =
        window->openToolScript(QStringLiteral("ALTER INDEX [IX] ON [dbo].[T] REBUILD;"),
                               QStringLiteral("Index maintenance"), std::nullopt, QStringLiteral("Shop"));
    EXPECT_EQ(window->tabs().size(), before + 1);
    EXPECT_TRUE(script->kind().isQuery());
    EXPECT_EQ(script->title(), QStringLiteral("Index maintenance"));
    EXPECT_EQ(script->text(), QStringLiteral("ALTER INDEX [IX] ON [dbo].[T] REBUILD;"));
    // A script tab is an ordinary query tab: it gets no entry in toolContents, although a tool
    // opened it.
    EXPECT_EQ(window->tool(*script), nullptr);
    EXPECT_TRUE(window->toolContents.isEmpty());
}

// Two phases are equal only if both case and text agree: "Reading…" as loading differs from
// "Reading…" as failed.
TEST(ToolPhase, CasesAndTheirTexts) {
    EXPECT_EQ(ToolPhase::loading(QStringLiteral("Reading…")), ToolPhase::loading(QStringLiteral("Reading…")));
    EXPECT_NE(ToolPhase::loading(QStringLiteral("Reading…")), ToolPhase::failed(QStringLiteral("Reading…")));
    EXPECT_NE(ToolPhase::loading(QStringLiteral("a")), ToolPhase::loading(QStringLiteral("b")));
    EXPECT_NE(ToolPhase::idle(), ToolPhase::loaded());
    EXPECT_EQ(ToolPhase{}, ToolPhase::idle());
    // Only a failed phase has an error; the text of a loading phase isn't one.
    EXPECT_EQ(ToolPhase::loading(QStringLiteral("x")).error(), std::nullopt);
    EXPECT_EQ(ToolPhase::failed(QStringLiteral("Login failed")).error(), QStringLiteral("Login failed"));
    EXPECT_FALSE(ToolPhase::failed(QStringLiteral("x")).isLoading());
    // The case decides, not the text, so loading with an empty text is still loading.
    EXPECT_TRUE(ToolPhase::loading(QString()).isLoading());
}

} // namespace
} // namespace orvek::testing

namespace orvek::testing {
namespace {

TEST(SchemaCompareTabs, OpenFindAndDeployFromTheWindow) {
    Workspace ws;
    auto window = ws.window();
    const DatabaseEndpoint alpha{QUuid::createUuid(), QStringLiteral("alpha"), QStringLiteral("Sales")};
    const DatabaseEndpoint beta{QUuid::createUuid(), QStringLiteral("beta"), QStringLiteral("Sales")};
    // Counts the calls of the reader, which captures it by reference; it must therefore outlive
    // the comparison.
    int reads = 0;
    // Stands in for a server: finds no objects on either side and finishes without waiting.
    SchemaCompareModel::Reader reader =
        [&reads](DatabaseEndpoint, SchemaCompareModel::Progress,
                 std::stop_token) -> QCoro::Task<SchemaCompareModel::ReadResult> {
        ++reads;
        co_return std::vector<CompareObject>{};
    };
    EditorTabModel* query = window->newTab({}, {}, {});
    EditorTabModel* compare = window->openSchemaCompare(alpha, beta, reader);
    EXPECT_EQ(compare->title(), QStringLiteral("Compare alpha \u2014 Sales \u2194 beta \u2014 Sales"));
    EXPECT_EQ(compare->kind().kind, EditorTabKind::Case::schemaCompare);
    auto model = window->schemaCompare(*compare);
    ASSERT_TRUE(model);
    EXPECT_EQ(window->schemaCompare(*query), nullptr);
    // Opening the tab starts the comparison by itself. It ends asynchronously, so the test waits
    // for the done phase before it looks at the count.
    ASSERT_TRUE(
        orvek::test::waitUntil([&] { return model->phase().kind == SchemaCompareModel::Phase::Case::done; }));
    // One read for each of the two endpoints.
    EXPECT_EQ(reads, 2);

    EditorTabModel* script = window->openUpdateScript(*model);
    // The script changes the second endpoint, beta. The title shows this; the database name can't,
    // as it is Sales on both sides.
    EXPECT_EQ(script->title(), QStringLiteral("Update beta \u2014 Sales"));
    EXPECT_EQ(script->database(), QStringLiteral("Sales"));

    // The id is copied because the tab may be gone once it is closed.
    const QUuid closed = compare->id();
    ASSERT_TRUE(QCoro::waitFor(window->closeTab(*compare, quietClose())));
    window->openSchemaCompare(beta, alpha, reader);
    // After the next open, the closed tab's entry is gone and only the new comparison is left.
    EXPECT_FALSE(window->schemaCompareTabs.contains(closed));
    EXPECT_EQ(window->schemaCompareTabs.size(), 1);
}

} // namespace
} // namespace orvek::testing
