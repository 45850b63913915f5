// Applying grid edits through the real FreeTDS client against the TDS test server.

#include "../../SQLClient/ServerFixture.h"
#include "GridEditFixture.h"

#include "SQLKit/DataEdit/DataEditScript.h"
#include "support/EventLoopWait.h"

#include <QSignalSpy>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the fixture's orders grid against the test server. A test edits the grid, takes the script
// it would send, registers an answer for exactly that text, and then applies. The answers are
// matched by statement text, so they have to be registered before apply() and for the edits as
// they stand at that moment.
class GridEditApplyTest : public ServerFixture {
protected:
    // The configuration is captured by value because the model calls the function later, when it
    // applies, after this local is gone. The database name decides whether a USE statement comes
    // before the batch.
    std::unique_ptr<GridEditModel> model(std::optional<QString> database = u"Shop"_s) {
        const ConnectionConfig c = config();
        return ordersModel([c]() { return FreeTDSConnection::connectFunction()(c); }, std::move(database));
    }
    // An answer to the re-read, with the five mapped columns in the order of mapped(). The column
    // the query computed is not part of it.
    static TdsResultSet rowSet(std::vector<TdsRow> rows) {
        TdsResultSet set;
        set.columns = {{u"Id"_s, TdsType::Int},
                       {u"Name"_s, TdsType::NVarChar, 100},
                       {u"Price"_s, TdsType::Float},
                       {u"Active"_s, TdsType::Int},
                       {u"Tax"_s, TdsType::Float}};
        set.rows = std::move(rows);
        return set;
    }
    static CellValues key(int id) { return {{u"Id"_s, CellValue::ofInt(id)}}; }
    static QStringList mapped() { return {u"Id"_s, u"Name"_s, u"Price"_s, u"Active"_s, u"Tax"_s}; }
    // Gathers the statements of all sessions in order, leaving out the session setup texts so that
    // tests can count just what the apply sent. Texts are trimmed, as are the ones they are
    // compared with.
    std::vector<QString> sent() const {
        std::vector<QString> out;
        for (const auto& s : server->sessions())
            for (const auto& r : s.requests)
                if (!r.text.startsWith(u"SET ANSI_NULLS"_s) && !r.text.startsWith(u"SELECT @@SPID"_s) &&
                    !r.text.startsWith(u"set textsize"_s))
                    out.push_back(r.text.trimmed());
        return out;
    }
};

} // namespace

TEST_F(GridEditApplyTest, AppliedEditsAreReReadAndBecomeTheLoadedRows) {
    auto grid = model();
    ASSERT_TRUE(grid->setText(u"Ann"_s, r0, 1));
    grid->deleteRows({r1});
    const GridRowID added = grid->addRow();
    ASSERT_TRUE(grid->setText(u"Zed"_s, added, 1));
    ASSERT_TRUE(grid->setText(u"5"_s, added, 2));
    // The script must be taken before apply(), since a successful apply leaves no pending changes
    // to build it from.
    const QString batch = *grid->script();
    TdsResultSet keys;
    keys.columns = {{u"__change"_s, TdsType::Int}, {u"Id"_s, TdsType::Int}};
    // Changes are numbered from 1 as update, delete, insert. Change 3 is therefore the added row,
    // and 101 is the identity value it was given.
    keys.rows = {{qlonglong(3), qlonglong(101)}};
    addRule(batch.trimmed(), {keys});
    // The keys are the updated row 1 and the new row 101. The deleted row 2 is not asked for, and
    // there is one result set for each key.
    const QString reread = *DataEditScript::reread(ordersTarget(), mapped(), {key(1), key(101)});
    // A trigger changed the updated name; the new row comes back with its identity and default.
    addRule(reread.trimmed(), {rowSet({{qlonglong(1), u"Ann (checked)"_s, 10.0, qlonglong(1), 2.0}}),
                               rowSet({{qlonglong(101), u"Zed"_s, 5.0, qlonglong(1), 1.0}})});
    GridRows applied;
    grid->setOnApplied([&](const GridRows& rows) { applied = rows; });
    // Read after the edits, which raise the version too, so that the comparison below counts the
    // apply alone.
    const qint64 version = grid->version();

    EXPECT_TRUE(QCoro::waitFor(grid->apply()));
    EXPECT_EQ(grid->error(), std::nullopt);
    EXPECT_FALSE(grid->isApplying());
    EXPECT_FALSE(grid->hasChanges());
    EXPECT_FALSE(grid->canUndo());
    EXPECT_EQ(grid->version(), version + 1);
    ASSERT_EQ(grid->rows().size(), 3u) << "the deleted row is gone";
    EXPECT_EQ(grid->rows()[0][1], SQLValue::fromString(u"Ann (checked)"_s));
    EXPECT_EQ(grid->rows()[0][5], SQLValue::fromString(u"Ada!"_s)) << "the query's own column stays";
    // Row 3 moves up to index 1 once row 2 is gone, and the inserted row follows the loaded ones.
    EXPECT_EQ(grid->rows()[1][0], SQLValue::fromInt(3));
    EXPECT_EQ(grid->rows()[2][0], SQLValue::fromInt(101));
    EXPECT_EQ(grid->rows()[2][4], SQLValue::fromDouble(1.0));
    // The new row has no value for the query's own column, as the re-read returns only columns of
    // the table.
    EXPECT_EQ(grid->rows()[2][5], SQLValue::null());
    EXPECT_EQ(applied, grid->rows());

    const auto statements = sent();
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[0], u"USE [Shop]"_s);
    EXPECT_EQ(statements[1], batch.trimmed());
    EXPECT_EQ(statements[2], reread.trimmed());
    // The server notices the close on its own time, so the test waits for it instead of checking
    // at once.
    EXPECT_TRUE(server->waitForClosedSessions(1, std::chrono::seconds(10)))
        << "the apply's connection is closed";
}

TEST_F(GridEditApplyTest, ABatchFailingAtTheThirdChangeMarksItsRowAndKeepsTheEdits) {
    auto grid = model(std::nullopt);
    ASSERT_TRUE(grid->setText(u"Ann"_s, r0, 1));
    ASSERT_TRUE(grid->setText(u"Bea"_s, r1, 1));
    ASSERT_TRUE(grid->setText(u"Cyd"_s, r2, 1));
    const QString batch = *grid->script();
    const QString text =
        u"Change 3 (update): The row was changed or deleted by someone else after it was read."_s;
    // The number in the message is the change's place in the batch. Change 3 is the edit of the
    // third row, so the error is attached to r2.
    addRule(batch.trimmed(), {TdsMessage{50000, 1, 16, 1, text, {}}, TdsDone{std::nullopt, true}});
    const qint64 version = grid->version();
    EXPECT_FALSE(QCoro::waitFor(grid->apply()));
    EXPECT_EQ(grid->error(), text);
    EXPECT_EQ(grid->errorRow(), r2);
    EXPECT_EQ(grid->pending().cells().size(), 3u);
    // The loaded value is still the old one; the edit lives on only among the pending cells.
    EXPECT_EQ(grid->rows()[2][1], SQLValue::fromString(u"Cy"_s));
    EXPECT_FALSE(grid->isApplying());
    EXPECT_EQ(grid->version(), version + 1);
    EXPECT_EQ(sent().front(), batch.trimmed()) << "no USE without a database";

    // A change number beyond the changes marks no row; redo keeps the error, undo clears it.
    server->clearRules();
    // The same batch text needs a different answer now, so the rules are built anew, with those
    // that answer the session setup included.
    addSessionRules(*server);
    addRule(batch.trimmed(), {TdsMessage{50000, 1, 16, 1, u"Change 9 (update): gone"_s, {}}});
    EXPECT_FALSE(QCoro::waitFor(grid->apply()));
    EXPECT_EQ(grid->errorRow(), std::nullopt);
    grid->redo();
    EXPECT_TRUE(grid->error());
    grid->undo();
    EXPECT_FALSE(grid->error());
}

TEST_F(GridEditApplyTest, RowsTheReReadMissesAndAFailedReRead) {
    auto grid = model(std::nullopt);
    ASSERT_TRUE(grid->setText(u"Ann"_s, r0, 1));
    const GridRowID added = grid->addRow();
    ASSERT_TRUE(grid->setText(u"Zed"_s, added, 1));
    const QString batch = *grid->script();
    TdsResultSet keys;
    keys.columns = {{u"__change"_s, TdsType::Int}, {u"Id"_s, TdsType::Int}};
    // Change 2 is the insert here, after the single update, and its new key is 7.
    keys.rows = {{qlonglong(2), qlonglong(7)}};
    addRule(batch.trimmed(), {keys});
    const QString reread = *DataEditScript::reread(ordersTarget(), mapped(), {key(1), key(7)});
    // Both result sets are empty. For the update this means the row no longer exists under its
    // key; the insert is kept with the values as entered.
    addRule(reread.trimmed(), {rowSet({}), rowSet({})});
    EXPECT_TRUE(QCoro::waitFor(grid->apply()));
    ASSERT_EQ(grid->rows().size(), 3u) << "the updated row is dropped, the inserted one kept";
    EXPECT_EQ(grid->rows()[0][0], SQLValue::fromInt(2));
    EXPECT_EQ(grid->rows()[2][1], SQLValue::fromString(u"Zed"_s));

    // The re-read fails: still applied, with the entered values and the message.
    ASSERT_TRUE(grid->setText(u"Bo"_s, r0, 1));
    // Dropping row 1 moved the others up, so r0 now stands for the row with Id 2. That is why the
    // re-read below uses key(2).
    const QString second = *grid->script();
    // The batch succeeds without any key rows, because it holds no insert.
    addRule(second.trimmed(), {});
    const QString rereadAgain = *DataEditScript::reread(ordersTarget(), mapped(), {key(2)});
    addRule(rereadAgain.trimmed(), {TdsMessage{208, 1, 16, 1, u"Invalid object name 'dbo.Orders'."_s, {}}});
    EXPECT_TRUE(QCoro::waitFor(grid->apply()));
    EXPECT_EQ(grid->error(),
              u"Applied. Re-reading the changed rows failed: Invalid object name 'dbo.Orders'."_s);
    EXPECT_EQ(grid->rows()[0][1], SQLValue::fromString(u"Bo"_s));
    EXPECT_FALSE(grid->hasChanges());
}

TEST_F(GridEditApplyTest, NothingPendingOrADeclinedProductionQuestionOpensNoConnection) {
    auto grid = model();
    const qint64 version = grid->version();
    // With nothing pending, apply() returns before it touches the state, so even the version stays
    // as it was.
    EXPECT_FALSE(QCoro::waitFor(grid->apply()));
    EXPECT_EQ(grid->version(), version);

    grid->setProduction(true);
    ASSERT_TRUE(grid->setText(u"Ann"_s, r0, 1));
    EXPECT_FALSE(QCoro::waitFor(grid->apply())) << "the default question answers no";
    QString asked;
    // The answer comes from a coroutine, and the question text is kept so the wording can be
    // compared.
    grid->setConfirm([&](QString question) -> QCoro::Task<bool> {
        asked = question;
        co_return false;
    });
    const qint64 before = grid->version();
    EXPECT_FALSE(QCoro::waitFor(grid->apply()));
    EXPECT_EQ(asked, u"This is a production connection. Apply 1 updated to dbo.Orders?"_s);
    // A declined attempt still raises the version once, unlike the attempt with nothing to send.
    EXPECT_EQ(grid->version(), before + 1);
    EXPECT_TRUE(grid->hasChanges());
    // The question is asked before connecting, so a refusal leaves no session on the server.
    EXPECT_TRUE(server->sessions().empty());

    // A connection that can't be opened.
    auto offline = ordersModel();
    ASSERT_TRUE(offline->setText(u"Ann"_s, r0, 1));
    // The fixture's default connector fails with a driver error. No change was reached, so there
    // is a message but no row to mark.
    EXPECT_FALSE(QCoro::waitFor(offline->apply()));
    EXPECT_EQ(offline->error(), u"no server"_s);
    EXPECT_EQ(offline->errorRow(), std::nullopt);
}

// A row whose key is a decimal with more digits than a double keeps is found by the key's exact
// digits: read through the client, the row's edit statement names the key as the server holds it,
// and the cell editor starts from the money value as the grid shows it.
TEST_F(GridEditApplyTest, AnExactKeyIsLookedUpByItsDigits) {
    // The two keys differ only in their thirtieth digit. As doubles they would be equal, and an
    // edit of one row could not be told from an edit of the other.
    TdsResultSet read;
    read.columns = {{u"Ref"_s, TdsType::Decimal, 0, 38, 10, false},
                    {u"Name"_s, TdsType::NVarChar, 100},
                    {u"Price"_s, TdsType::Money}};
    read.rows = {{u"12345678901234567890.1234567890"_s, u"Ada"_s, u"-12.5000"_s},
                 {u"12345678901234567890.1234567891"_s, u"Bob"_s, u"922337203685477.5807"_s}};
    addRule(u"SELECT Ref, Name, Price FROM dbo.Ledger"_s, {read});
    auto connection = connect();
    ASSERT_TRUE(connection);
    const auto rows = QCoro::waitFor(connection->query(u"SELECT Ref, Name, Price FROM dbo.Ledger"_s));
    ASSERT_TRUE(rows) << errorText(rows).toStdString();
    QCoro::waitFor(connection->close());

    EditTarget target;
    target.schema = u"dbo"_s;
    target.table = u"Ledger"_s;
    target.columns = {{u"Ref"_s, u"decimal(38,10)"_s, false},
                      {u"Name"_s, u"nvarchar(100)"_s, true},
                      {u"Price"_s, u"money"_s, true}};
    target.key = {u"Ref"_s};
    // No connector is given, as this grid only builds its script and is never applied.
    GridEditModel grid(target, {u"Ref"_s, u"Name"_s, u"Price"_s}, std::nullopt, {});
    GridRows loaded;
    for (const SQLRow& row : *rows)
        loaded.push_back(row.values);
    grid.load({{u"Ref"_s, u"decimal"_s}, {u"Name"_s, u"nvarchar"_s}, {u"Price"_s, u"money"_s}}, loaded,
              false);

    EXPECT_EQ(grid.editingText(r1, 2), u"922337203685477.5807"_s);
    EXPECT_EQ(grid.editingText(r0, 0), u"12345678901234567890.1234567890"_s);
    ASSERT_TRUE(grid.setText(u"Bea"_s, r1, 1));
    ASSERT_TRUE(grid.setText(u"-12.5000"_s, r0, 2)) << "the shown text is the value itself";
    // Only the new name counts. "-12.5000" equals the loaded money value, so it leaves no pending
    // cell.
    EXPECT_EQ(grid.pending().cells().size(), 1u) << "typing the shown text back changes nothing";
    const auto script = grid.script();
    ASSERT_TRUE(script) << script.error().message.toStdString();
    EXPECT_TRUE(script->contains(u"[Ref] = 12345678901234567890.1234567891"_s)) << script->toStdString();
    // A key that had passed through a double would appear as a conversion or in exponent form, as
    // 1.23...E19. Neither may occur in the statement.
    EXPECT_FALSE(script->contains(u"CAST("_s)) << script->toStdString();
    EXPECT_FALSE(script->contains(u"E19"_s)) << script->toStdString();
}
