// One editor tab: its kinds, close questions, notifications, connection attachment, snapshot and
// outside text replacement.

#include "AppLogic/Dialect/TabDialect.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/SavedMark.h"
#include "WorkspaceTestSupport.h"

#include <QPointer>
#include <QSignalSpy>

namespace orvek::testing {
namespace {

// The constructor's arguments come back unchanged through the getters, and the fourth one, the
// text, is also the query baseline. The rest pins the starting values other tests count from:
// schema version, text revision and cursor at 0, automatic transactions, no run model and no flag
// set.
TEST(EditorTabModel, StartsWithItsDeclaredValues) {
    const QUuid id = QUuid::createUuid();
    const QUuid connection = QUuid::createUuid();
    EditorTabModel tab(id, EditorTabKind::query, QStringLiteral("Query 1"), QStringLiteral("SELECT 1"),
                       connection, QStringLiteral("Sales"));
    EXPECT_EQ(tab.id(), id);
    EXPECT_EQ(tab.queryBaseline(), QStringLiteral("SELECT 1"));
    EXPECT_EQ(tab.connectionID(), connection);
    EXPECT_EQ(tab.database(), QStringLiteral("Sales"));
    EXPECT_EQ(tab.connectionState(), ConnectionState::notConnected());
    EXPECT_EQ(tab.transactionMode(), TransactionMode::auto_);
    EXPECT_EQ(tab.language(), EditorLanguage::sql);
    EXPECT_EQ(tab.fileEncoding(), TextFileEncoding::utf8);
    EXPECT_FALSE(tab.dialect().tracker().current.has_value());
    EXPECT_FALSE(tab.dialect().forcedTSQL());
    EXPECT_TRUE(tab.parameterMemory().byName.isEmpty());
    EXPECT_EQ(tab.runModel(), nullptr);
    EXPECT_EQ(tab.schemaVersion(), 0);
    EXPECT_EQ(tab.textRevision(), 0);
    EXPECT_EQ(tab.cursor(), 0);
    EXPECT_FALSE(tab.isPinned() || tab.resultsHidden() || tab.diskChanged() || tab.isDirty());
}

TEST(EditorTabModel, KindsCompareByCaseAndBrowserTable) {
    EXPECT_EQ(EditorTabKind::browser(QStringLiteral("dbo"), QStringLiteral("T")),
              EditorTabKind::browser(QStringLiteral("dbo"), QStringLiteral("T")));
    EXPECT_NE(EditorTabKind::browser(QStringLiteral("dbo"), QStringLiteral("T")),
              EditorTabKind::browser(QStringLiteral("dbo"), QStringLiteral("U")));
    EXPECT_NE(EditorTabKind::plan, EditorTabKind::query);
    EXPECT_EQ(EditorTabKind::tool, EditorTabKind::tool);
}

// Each row is played on a fresh tab whose baseline is "SELECT 1". Without a file, the close
// question depends on the text differing from that baseline and not being blank, and the tab does
// not count as dirty. With a file, the saved text is the measure for both answers, and blank text
// counts as an edit like any other.
TEST(EditorTabModel, CloseConfirmationByKindFileAndText) {
    struct Case {
        const char* name;
        EditorTabKind kind;
        const char* text;
        std::optional<QString> file;
        std::optional<QString> saved;
        bool dirty, confirm;
    };
    const EditorTabKind others[] = {
        EditorTabKind::plan,          EditorTabKind::compare,
        EditorTabKind::problems,      EditorTabKind::serverReport,
        EditorTabKind::schemaCompare, EditorTabKind::erDiagram,
        EditorTabKind::tool,          EditorTabKind::browser(QStringLiteral("dbo"), QStringLiteral("T"))};
    // The rows come in pairs around one difference. "SELECT 2" without a file asks but is not
    // dirty, while "y" over a saved "x" is both. The file without saved text holds exactly the
    // baseline and is still dirty, because there is no saved text to match. A blank query may go
    // unasked, but a blanked file may not: closing it would lose the difference from "x".
    std::vector<Case> cases = {
        {"untouched query", EditorTabKind::query, "SELECT 1", {}, {}, false, false},
        {"edited query", EditorTabKind::query, "SELECT 2", {}, {}, false, true},
        {"cleared query", EditorTabKind::query, "", {}, {}, false, false},
        {"blanked query", EditorTabKind::query, " \n\t\r\n", {}, {}, false, false},
        {"typed back", EditorTabKind::query, "SELECT 1", {}, {}, false, false},
        {"file without saved text",
         EditorTabKind::query,
         "SELECT 1",
         QStringLiteral("/a.sql"),
         {},
         true,
         true},
        {"file as saved", EditorTabKind::query, "x", QStringLiteral("/a.sql"), QStringLiteral("x"), false,
         false},
        {"file edited", EditorTabKind::query, "y", QStringLiteral("/a.sql"), QStringLiteral("x"), true, true},
        {"file blanked", EditorTabKind::query, " ", QStringLiteral("/a.sql"), QStringLiteral("x"), true,
         true},
    };
    // These kinds get a text that differs from the baseline, so a false answer comes from the kind
    // and not from unchanged text.
    for (const auto& kind : others)
        cases.push_back({"other kind", kind, "edited", {}, {}, false, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorTabModel tab(QUuid::createUuid(), c.kind, QStringLiteral("T"), QStringLiteral("SELECT 1"), {},
                           {});
        // The detour through another text matters for the "typed back" row: the tab really leaves
        // "SELECT 1" and returns to it, which shows that the answer compares texts and does not
        // remember that an edit took place.
        tab.setText(QStringLiteral("SELECT 9"));
        tab.setText(QString::fromUtf8(c.text));
        // File and saved text arrive after the text, so the dirty answer has to take in later
        // changes to either of them, not just the moment of typing.
        tab.setFileURL(c.file);
        tab.setSavedText(c.saved);
        EXPECT_EQ(tab.isDirty(), c.dirty);
        EXPECT_EQ(tab.needsCloseConfirmation(), c.confirm);
        // A file tab's baseline is its file, of which it keeps the mark.
        EXPECT_EQ(tab.savedMark(), c.file && c.saved ? std::optional(SavedMark::of(*c.saved)) : std::nullopt);
        EXPECT_EQ(tab.baselineText(),
                  c.file ? std::nullopt : std::optional<QString>(QStringLiteral("SELECT 1")));
    }
}

// The second pass repeats the values of the first. Title, cursor, database and connection compare
// before they notify and stay at one signal, while parameter memory and browser notify on both
// passes, even though the memory is handed its own current value and the browser is null both
// times.
TEST(EditorTabModel, EqualValuesNotifyNobodyButRunModelAndMemoryAlwaysDo) {
    EditorTabModel tab;
    QSignalSpy title(&tab, &EditorTabModel::titleChanged), cursor(&tab, &EditorTabModel::cursorChanged),
        database(&tab, &EditorTabModel::databaseChanged),
        connection(&tab, &EditorTabModel::connectionIDChanged),
        memory(&tab, &EditorTabModel::parameterMemoryChanged), browser(&tab, &EditorTabModel::browserChanged);
    const QUuid id = QUuid::createUuid();
    for (int i = 0; i < 2; ++i) {
        tab.setTitle(QStringLiteral("A"));
        tab.setCursor(4);
        tab.setDatabase(QStringLiteral("Sales"));
        tab.setConnectionID(id);
        tab.setParameterMemory(tab.parameterMemory());
        tab.setBrowser(nullptr);
    }
    EXPECT_EQ(title.count(), 1);
    EXPECT_EQ(cursor.count(), 1);
    EXPECT_EQ(database.count(), 1);
    EXPECT_EQ(connection.count(), 1);
    EXPECT_EQ(memory.count(), 2);
    EXPECT_EQ(browser.count(), 2);
}

// Attaching swaps the run model and throws away what belonged to the previous connection: schema,
// schema status and connection state. The transaction mode is the tab's own setting and survives.
TEST(EditorTabModel, AttachResetsSchemaAndStateAndFollowsTheRunModel) {
    EditorTabModel tab;
    // Set while there is no run model yet, so the mode found on the attached model further down
    // can have come from the tab alone.
    tab.setTransactionMode(TransactionMode::manual);
    tab.setConnectionState(ConnectionState::failed(QStringLiteral("down")));
    SchemaSnapshot snapshot;
    snapshot.schemas = {QStringLiteral("dbo")};
    tab.setSchema(snapshot, QStringLiteral("1 object"));
    ASSERT_EQ(tab.schemaVersion(), 1);
    // The spies start after the first setSchema, so they count the three attach calls below and
    // not the step to version 1.
    QSignalSpy runModel(&tab, &EditorTabModel::runModelChanged),
        version(&tab, &EditorTabModel::schemaVersionChanged);

    const QUuid id = QUuid::createUuid();
    tab.attach(id, QStringLiteral("Sales"), idleRunModel());
    EXPECT_EQ(tab.connectionID(), id);
    EXPECT_EQ(tab.database(), QStringLiteral("Sales"));
    ASSERT_NE(tab.runModel(), nullptr);
    EXPECT_EQ(tab.runModel()->transactionMode(), TransactionMode::manual);
    EXPECT_FALSE(tab.schema().has_value());
    EXPECT_FALSE(tab.schemaStatus().has_value());
    EXPECT_EQ(tab.schemaVersion(), 2);
    EXPECT_EQ(tab.connectionState(), ConnectionState::notConnected());

    // Emitting the run model's signal by hand stands in for a real connect: the tab's state
    // changes because attach connected the tab to this model's reports.
    Q_EMIT tab.runModel()->connectionStateReported(ConnectionState::connected());
    EXPECT_EQ(tab.connectionState(), ConnectionState::connected());

    // No snapshot before: attach still counts a version; the same (none) run model still notifies.
    tab.attach(id, QStringLiteral("Sales"), nullptr);
    tab.attach(id, QStringLiteral("Sales"), nullptr);
    // The version goes from 2 to 3 to 4 although both calls find no snapshot to clear. With the
    // first attach that makes three notices on each spy.
    EXPECT_EQ(tab.schemaVersion(), 4);
    EXPECT_EQ(runModel.count(), 3);
    EXPECT_EQ(version.count(), 3);
}

TEST(EditorTabModel, LateReportOfADroppedTabChangesNothing) {
    auto tab = std::make_unique<EditorTabModel>();
    tab->attach(std::nullopt, std::nullopt, idleRunModel());
    // The guarded pointer turns null once the object is destroyed. No event loop runs in this
    // test, so a null pointer also shows that the run model is destroyed at once and not by a
    // deferred delete.
    QPointer<QueryRunModel> run(tab->runModel());
    // A replaced run model goes, and with it anything it could still report.
    tab->attach(std::nullopt, std::nullopt, idleRunModel());
    EXPECT_TRUE(run.isNull());
    // The pointer was cleared with the first model, so it has to be aimed at the second one before
    // the tab is dropped.
    run = tab->runModel();
    tab.reset();
    EXPECT_TRUE(run.isNull()); // the tab's run model goes with it: no late report reaches it
}

// Snapshot and status are compared separately. The second call brings an equal snapshot with a new
// status, so the version stays at 1 while the status notifies a second time. Clearing the snapshot
// is a difference too and gives version 2.
TEST(EditorTabModel, SchemaVersionCountsOnlyDifferentSnapshots) {
    EditorTabModel tab;
    QSignalSpy status(&tab, &EditorTabModel::schemaStatusChanged);
    SchemaSnapshot a;
    a.schemas = {QStringLiteral("dbo")};
    tab.setSchema(a, QStringLiteral("Loading"));
    tab.setSchema(a, QStringLiteral("1 object"));
    EXPECT_EQ(tab.schemaVersion(), 1);
    EXPECT_EQ(tab.schemaStatus(), QStringLiteral("1 object"));
    EXPECT_EQ(status.count(), 2);
    tab.setSchema(std::nullopt, std::nullopt);
    EXPECT_EQ(tab.schemaVersion(), 2);
}

// Replacing "A" with "A" leaves textChanged silent but still raises the revision and tells the
// editor, then "B" does all three. Hence one text change against two revisions and two texts told.
TEST(EditorTabModel, ReplaceTextAlwaysCountsARevisionAndTellsTheEditor) {
    EditorTabModel tab(QUuid::createUuid(), EditorTabKind::query, QStringLiteral("T"), QStringLiteral("A"),
                       {}, {});
    QSignalSpy text(&tab, &EditorTabModel::textChanged), revision(&tab, &EditorTabModel::textRevisionChanged);
    QStringList told;
    QObject::connect(&tab, &EditorTabModel::textReplacedExternally, &tab,
                     [&](const QString& t) { told.append(t); });
    tab.replaceText(QStringLiteral("A"));
    tab.replaceText(QStringLiteral("B"));
    EXPECT_EQ(text.count(), 1);
    EXPECT_EQ(revision.count(), 2);
    EXPECT_EQ(tab.textRevision(), 2);
    EXPECT_EQ(told, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

// An editor's text followed by the tab: read through, never shared, so the editor's next edit is
// made in place; every view of the tab (dirty marks, close question, saved record) sees it.
TEST(EditorTabModel, AFollowedEditorTextIsReadThroughAndNeverShared) {
    EditorTabModel tab(QUuid::createUuid(), EditorTabKind::query, QStringLiteral("T"),
                       QStringLiteral("SELECT 1"), {}, {});
    QSignalSpy changed(&tab, &EditorTabModel::textChanged);
    QString editor = QStringLiteral("SELECT 1");
    editor.detach(); // the editor's copy of its own
    // The callback returns a reference. Returning a QString by value would share the editor's
    // buffer, and the next edit would then have to copy the whole text.
    tab.followEditorText([&editor]() -> const QString& { return editor; });
    EXPECT_TRUE(tab.followsEditorText());
    EXPECT_EQ(changed.count(), 0) << "the same text: no change";
    // The count is read after following has begun, so the check below measures the one edit and
    // does not depend on where the counter started.
    const quint64 edits = tab.textEdits();

    // "SELECT 1" has 8 characters, so inserting at position 8 appends and gives "SELECT 12".
    editor.insert(8, u'2'); // the editor's own edit, then its change notice
    // The tab holds a callback and no copy, so it learns of the edit through this call, which must
    // come after the text has changed.
    tab.editorTextChanged();
    EXPECT_TRUE(editor.isDetached()) << "the tab holds no share of the editor's text";
    // Comparing addresses proves that text() hands out the editor's own string, where equal
    // contents could also be a copy.
    EXPECT_EQ(&tab.text(), &editor);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(tab.textEdits(), edits + 1);
    EXPECT_TRUE(tab.needsCloseConfirmation());
    EXPECT_EQ(tab.sessionState().text, QStringLiteral("SELECT 12"));
    EXPECT_EQ(tab.sessionState().baselineText, QStringLiteral("SELECT 1"));

    // A file tab's dirty mark follows the editor's text.
    tab.setFileURL(QStringLiteral("/tmp/orvek-follow.sql"));
    tab.setSavedText(QStringLiteral("SELECT 12"));
    EXPECT_FALSE(tab.isDirty());
    // Chopping one character gives "SELECT 1", which equals the query baseline. The tab still
    // turns dirty, because with a file set the saved "SELECT 12" is what counts.
    editor.chop(1);
    tab.editorTextChanged();
    EXPECT_TRUE(tab.isDirty());
    EXPECT_TRUE(tab.sessionState().isDirty.value_or(false));

    // The editor goes: the tab keeps the text as it was last.
    tab.releaseEditorText();
    EXPECT_FALSE(tab.followsEditorText());
    editor = QStringLiteral("gone");
    EXPECT_EQ(tab.text(), QStringLiteral("SELECT 1"));
}

TEST(EditorTabModel, ATextSetFromOutsideEndsTheFollowingAndCountsOnlyAChange) {
    struct Case {
        const char* name;
        const char* editorText;
        const char* set;
        int changes;
    };
    const Case cases[] = {{"the editor's own text", "SELECT 1", "SELECT 1", 0},
                          {"another text", "SELECT 1", "SELECT 2", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorTabModel tab(QUuid::createUuid(), EditorTabKind::query, QStringLiteral("T"), QString(), {}, {});
        const QString editor = QString::fromLatin1(c.editorText);
        tab.followEditorText([&editor]() -> const QString& { return editor; });
        // The spy is made after following begins, since that step already moves the tab from empty
        // text to "SELECT 1" and would blur the count for setText.
        QSignalSpy changed(&tab, &EditorTabModel::textChanged);
        tab.setText(QString::fromLatin1(c.set));
        EXPECT_FALSE(tab.followsEditorText());
        EXPECT_EQ(tab.text(), QString::fromLatin1(c.set));
        EXPECT_EQ(changed.count(), c.changes);
    }
}

TEST(EditorTabModel, TransactionModeReachesTheRunModelEvenWhenUnchanged) {
    EditorTabModel tab;
    tab.attach(std::nullopt, std::nullopt, idleRunModel());
    QSignalSpy mode(&tab, &EditorTabModel::transactionModeChanged);
    // The model is moved to manual behind the tab's back, so the tab still says automatic. Setting
    // automatic again is no change for the tab and emits nothing, yet it must reach the model;
    // returning early on an equal value would leave the model on manual.
    tab.runModel()->setTransactionMode(TransactionMode::manual); // out of line with the tab
    tab.setTransactionMode(TransactionMode::auto_);
    EXPECT_EQ(mode.count(), 0);
    EXPECT_EQ(tab.runModel()->transactionMode(), TransactionMode::auto_);
    tab.setTransactionMode(TransactionMode::manual);
    EXPECT_EQ(mode.count(), 1);
    EXPECT_EQ(tab.runModel()->transactionMode(), TransactionMode::manual);
}

} // namespace
} // namespace orvek::testing
