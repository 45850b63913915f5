/*
 * Drives the connection form's model through loading, selecting, editing, saving, deleting,
 * testing and connecting, with a fake server and password store but a real connections file in a
 * temporary folder. A typical test writes the file first, then builds a model, which reads it on
 * construction, and checks the model, the disk and the fakes against each other. Building a second
 * model on the same fixture stands for a restart, since the folder and the passwords outlive the
 * first. The coroutines are waited out with QCoro::waitFor, so each step has finished before its
 * results are checked.
 */
#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Connections/PasswordRevisions.h"
#include "ConnectionFakes.h"
#include "ProfilerCore/LeftoverSessions.h"
#include "ProfilerCore/SessionSQL.h"
#include "ProfilerCore/TracePreflight.h"
#include "TextKit/TimeSource.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;

namespace {

// Each call makes a new identifier, so two connections with the same name are still different
// ones. Tests that compare servers rely on the defaults: host db1, port 1433, login sa.
SavedConnection saved(const char* name, const char* host = "db1") {
    return SavedConnection(QUuid::createUuid(), QString::fromLatin1(name), QString::fromLatin1(host), 1433,
                           QStringLiteral("sa"), std::nullopt, false, false);
}

// A save waited out. No test here cancels one, so a save without an outcome fails the test.
std::expected<SavedConnection, AppError> saveWaited(ConnectionsViewModel& model) {
    // The result has two layers: an empty optional means the save was cancelled, and otherwise the
    // expected inside holds the saved connection or the error.
    const ConnectionsViewModel::SaveResult result = QCoro::waitFor(model.saveDraft());
    if (!result) return std::unexpected(ValidationError{QStringLiteral("the save was cancelled")});
    return *result;
}

// An error means the deletion failed. A success may still carry a text, which is the warning that
// the password stayed behind.
std::expected<std::optional<QString>, AppError> deleteWaited(ConnectionsViewModel& model, const QUuid& id) {
    return QCoro::waitFor(model.deleteConnection(id));
}

// A file that can't be opened gives empty bytes, so a comparison with expected content fails
// instead of crashing.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fixture keeps the folder, the password store and the fake server for one test, while models
// come and go on top of them.
class ConnectionsModelTest : public ::testing::Test {
protected:
    // Stores the connections (with their passwords) as an earlier run would have.
    void store(const std::vector<SavedConnection>& list) {
        // An ASSERT in a helper leaves only the helper: the test is marked as failed but runs on,
        // without the passwords below.
        ASSERT_TRUE(ConnectionStore(fake.dir.path(), TimeSource::live()).save(list));
        for (const auto& c : list)
            fake.passwords->passwords.insert(c.id, QStringLiteral("secret-") + c.name);
    }
    // Call this after store(), because the new model takes the list as the file has it at that
    // moment.
    std::unique_ptr<ConnectionsViewModel> model() {
        return std::make_unique<ConnectionsViewModel>(fake.env(), traces);
    }
    // Reads through a store of its own, so the answer is what was written and not what a model has
    // in memory. The file must be one that loads.
    std::vector<SavedConnection> onDisk() {
        return *ConnectionStore(fake.dir.path(), TimeSource::live()).load();
    }

    FakeEnvironment fake;
    FakeRunningTraces traces;
};

} // namespace

// A missing file is a normal first start and not a load error, so the form opens on an unsaved
// draft with its defaults.
TEST_F(ConnectionsModelTest, WithoutAFileStartsOnANewConnection) {
    const auto m = model();
    EXPECT_TRUE(m->connections().empty());
    EXPECT_FALSE(m->selection());
    EXPECT_FALSE(m->loadError());
    EXPECT_TRUE(m->isNewDraft());
    EXPECT_EQ(m->draft().name, QStringLiteral("New Connection"));
    EXPECT_EQ(m->draft().host, QStringLiteral("localhost"));
    EXPECT_EQ(m->draft().port, 1433);
    EXPECT_TRUE(m->draft().encrypt);
    EXPECT_FALSE(m->draft().trustServerCertificate);
    EXPECT_FALSE(m->hasSavedPassword());
}

TEST_F(ConnectionsModelTest, AnUnreadableFileIsNeverWritten) {
    QFile file(fake.connectionsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not json");
    file.close();
    const auto m = model();
    ASSERT_TRUE(m->loadError());
    EXPECT_TRUE(m->loadError()->startsWith(QStringLiteral("Saved connections could not be read (")));

    // After a failed load the model doesn't know what the file held, so saving and deleting are
    // both refused with the load error itself. Writing the list then would replace connections the
    // user still has.
    const auto saveResult = saveWaited(*m);
    ASSERT_FALSE(saveResult);
    EXPECT_EQ(userMessage(saveResult.error()), *m->loadError());
    const auto deleteResult = deleteWaited(*m, m->draft().id);
    ASSERT_FALSE(deleteResult);
    EXPECT_EQ(userMessage(deleteResult.error()), *m->loadError());
    // The store set the unreadable file aside on reading; the model wrote nothing in its place.
    EXPECT_FALSE(QFile::exists(fake.connectionsFile()));
    const QStringList files = QDir(fake.dir.path()).entryList(QDir::Files);
    // Exactly one file may be there: the one set aside, with its bytes unchanged. A second would
    // mean that the refused save or delete had written something.
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(fileBytes(fake.dir.filePath(files.front())), QByteArray("not json"));
    // The message names the file's new place, not the old one.
    EXPECT_TRUE(m->loadError()->endsWith(QStringLiteral("). The file was set aside as “") +
                                         fake.dir.filePath(files.front()) + QStringLiteral("”.")))
        << m->loadError()->toStdString();
    EXPECT_FALSE(m->loadError()->contains(QStringLiteral("left unchanged")));
}

TEST_F(ConnectionsModelTest, SelectsTheFirstAndIgnoresUnknownIdentifiers) {
    const auto a = saved("a");
    const auto b = saved("b");
    store({a, b});
    const auto m = model();
    EXPECT_EQ(m->selection(), a.id);
    EXPECT_EQ(m->draft(), a);

    // The status text serves as a marker: a selection that really changes clears it, while an
    // unknown identifier must leave it, the draft and the signals alone.
    m->setStatusMessage(QStringLiteral("kept"));
    QSignalSpy draftSpy(m.get(), &ConnectionsViewModel::draftChanged);
    QSignalSpy statusSpy(m.get(), &ConnectionsViewModel::statusMessageChanged);
    m->select(QUuid::createUuid());
    EXPECT_EQ(draftSpy.count(), 0);
    EXPECT_EQ(m->statusMessage(), QStringLiteral("kept"));

    m->select(b.id);
    EXPECT_EQ(m->draft(), b);
    EXPECT_FALSE(m->statusMessage());
    EXPECT_EQ(draftSpy.count(), 1);
    EXPECT_EQ(statusSpy.count(), 1);
}

// A new connection stores its password even if the field was never touched, so that an empty
// password is told apart from one that was never stored.
TEST_F(ConnectionsModelTest, SavingANewConnectionStoresEvenAnEmptyPassword) {
    const auto m = model();
    SavedConnection draft = m->draft();
    draft.name = QString(); // nothing is validated
    m->setDraft(draft);
    QSignalSpy listSpy(m.get(), &ConnectionsViewModel::connectionsChanged);
    ASSERT_TRUE(saveWaited(*m));
    // The fallback "none" makes the difference visible: a missing entry would give "none", a
    // stored empty password gives the empty string.
    EXPECT_EQ(fake.passwords->passwords.value(draft.id, QStringLiteral("none")), QString());
    // The draft's identifier is fresh, so its revision starts at 0 and the one password write
    // brings it to 1.
    EXPECT_EQ(PasswordRevisions::current(draft.id), 1u);
    EXPECT_EQ(m->selection(), draft.id);
    EXPECT_FALSE(m->isNewDraft());
    ASSERT_EQ(m->connections().size(), 1u);
    EXPECT_EQ(m->connections().back(), draft);
    EXPECT_EQ(onDisk(), m->connections());
    EXPECT_EQ(listSpy.count(), 1);
}

// For a connection that has a stored password, an empty field means keep it. Typing "x" and
// clearing it again therefore writes nothing, and only "new" replaces the stored text.
TEST_F(ConnectionsModelTest, AnExistingPasswordIsWrittenOnlyWhenANewOneWasTyped) {
    const auto a = saved("a");
    store({a});
    struct Case {
        std::vector<const char*> typed;
        bool written;
    };
    const Case cases[] = {{{}, false}, {{"x", ""}, false}, {{"new"}, true}};
    for (const auto& c : cases) {
        const auto m = model();
        // The fake store and the revisions carry over from case to case, so each case compares
        // with the counts taken before it: a difference of 1 when the password is written and 0
        // when not.
        const int writes = fake.passwords->writes;
        const quint64 revision = PasswordRevisions::current(a.id);
        for (const char* text : c.typed)
            m->setDraftPassword(QString::fromLatin1(text));
        ASSERT_TRUE(saveWaited(*m));
        EXPECT_EQ(fake.passwords->writes - writes, c.written ? 1 : 0);
        EXPECT_EQ(PasswordRevisions::current(a.id) - revision, c.written ? 1u : 0u);
        EXPECT_EQ(m->draftPassword(), c.typed.empty() ? QString() : QString::fromLatin1(c.typed.back()));
    }
    EXPECT_EQ(fake.passwords->passwords.value(a.id), QStringLiteral("new"));
}

// A connection whose password was never stored can't connect until one is; an empty password
// typed for it (the field edited and left empty) is stored, while an untouched field stores none.
TEST_F(ConnectionsModelTest, AnEmptyPasswordTypedForAConnectionWithNoneStoredIsStored) {
    const auto a = saved("a");
    // Saved directly and not with store(), which would also put a password in the fake keyring.
    ASSERT_TRUE(ConnectionStore(fake.dir.path(), TimeSource::live()).save({a}));
    {
        const auto m = model();
        ASSERT_TRUE(saveWaited(*m));
        EXPECT_FALSE(fake.passwords->passwords.contains(a.id));
    }
    const auto m = model();
    // The same typing as the {"x", ""} case above, with the opposite outcome: there a stored
    // password was kept, here there is none to keep, so the empty one is written.
    m->setDraftPassword(QStringLiteral("x"));
    m->setDraftPassword(QString());
    ASSERT_TRUE(saveWaited(*m));
    ASSERT_TRUE(fake.passwords->passwords.contains(a.id));
    EXPECT_EQ(fake.passwords->passwords.value(a.id), QString());
}

TEST_F(ConnectionsModelTest, AssigningTheSamePasswordStillCountsAsAnEdit) {
    const auto a = saved("a");
    store({a});
    const auto m = model();
    EXPECT_TRUE(m->hasSavedPassword());
    QSignalSpy editedSpy(m.get(), &ConnectionsViewModel::passwordEditedChanged);
    QSignalSpy textSpy(m.get(), &ConnectionsViewModel::draftPasswordChanged);
    // The field is already empty, so the text doesn't change and its signal stays silent, but the
    // edited flag still turns on. Saving depends on that flag to tell an emptied field from an
    // untouched one.
    m->setDraftPassword(QString());
    EXPECT_TRUE(m->passwordEdited());
    EXPECT_EQ(editedSpy.count(), 1);
    EXPECT_EQ(textSpy.count(), 0);
    EXPECT_TRUE(m->hasSavedPassword()); // the field is empty
    // The second "p" changes nothing, so the text signal has come once in all. With text in the
    // field the model no longer counts on the saved password.
    m->setDraftPassword(QStringLiteral("p"));
    m->setDraftPassword(QStringLiteral("p"));
    EXPECT_FALSE(m->hasSavedPassword());
    EXPECT_EQ(textSpy.count(), 1);
    // Both the text and the edited flag must go with the old draft, or a password typed for one
    // connection could be saved for the next.
    m->newConnection();
    EXPECT_FALSE(m->passwordEdited());
    EXPECT_EQ(m->draftPassword(), QString());
}

TEST_F(ConnectionsModelTest, ANewConnectionHasNoSavedPasswordWhateverTheStoreHolds) {
    const auto m = model();
    // The entry is planted under the draft's own identifier, so the answer can't come from the
    // store alone: an unsaved draft has no saved password by definition.
    fake.passwords->passwords.insert(m->draft().id, QStringLiteral("stray"));
    EXPECT_FALSE(m->hasSavedPassword());
}

// A draft without a trace setup doesn't erase the stored one. Here severity 11 survives a rename
// made with the setup reset, and a draft that brings its own value, 16, replaces it.
TEST_F(ConnectionsModelTest, SavingKeepsTheLastTraceSetupUnlessTheDraftHasOne) {
    auto a = saved("a");
    a.lastSetup = TraceSetup{};
    a.lastSetup->errorMinSeverity = 11;
    store({a});
    const auto m = model();
    SavedConnection draft = m->draft();
    draft.lastSetup.reset();
    draft.name = QStringLiteral("renamed");
    m->setDraft(draft);
    ASSERT_TRUE(saveWaited(*m));
    // The draft gets the kept setup back too, so the next edit starts from it.
    EXPECT_EQ(m->draft().lastSetup, a.lastSetup);
    EXPECT_EQ(onDisk().front().lastSetup, a.lastSetup);

    draft = m->draft();
    draft.lastSetup->errorMinSeverity = 16;
    m->setDraft(draft);
    ASSERT_TRUE(saveWaited(*m));
    EXPECT_EQ(onDisk().front().lastSetup->errorMinSeverity, 16);
}

TEST_F(ConnectionsModelTest, FailedWritesLeaveTheListAlone) {
    const auto a = saved("a");
    store({a});
    const auto m = model();
    m->newConnection();
    // The keyring refuses while the file could be written, so the save has to undo its file part.
    // The list, the selection and the file all stay as they were before.
    fake.passwords->failWrites = true;
    const auto result = saveWaited(*m);
    ASSERT_FALSE(result);
    EXPECT_EQ(userMessage(result.error()), QStringLiteral("write refused"));
    EXPECT_EQ(m->connections().size(), 1u);
    EXPECT_FALSE(m->selection());
    // The file goes back to what it held: a connection kept without the password it was saved
    // with would log in with an empty one later.
    EXPECT_EQ(onDisk(), std::vector<SavedConnection>{a});
    EXPECT_FALSE(fake.passwords->passwords.contains(m->draft().id));

    // A folder that can't be made: the connection store's own failure.
    AppEnvironment env = fake.env();
    // The connections file is a regular file, so no folder can be made below it. The model loads
    // nothing from there, and its list must still be empty after the failed save.
    env.connectionStore = std::make_shared<ConnectionStore>(fake.connectionsFile() + QStringLiteral("/sub"),
                                                            TimeSource::live());
    ConnectionsViewModel broken(env, traces);
    EXPECT_FALSE(saveWaited(broken));
    EXPECT_TRUE(broken.connections().empty());
}

TEST_F(ConnectionsModelTest, DeletingMovesTheSelection) {
    const auto a = saved("a");
    const auto b = saved("b");
    const auto c = saved("c");
    store({a, b, c});
    const auto m = model();
    m->select(b.id);
    ASSERT_TRUE(deleteWaited(*m, a.id));
    EXPECT_EQ(m->selection(), b.id); // another one: selection and draft stay

    // The selected connection goes, so the selection moves to the one that is left, and its
    // password is removed with it.
    ASSERT_TRUE(deleteWaited(*m, b.id));
    EXPECT_EQ(m->selection(), c.id);
    EXPECT_FALSE(fake.passwords->passwords.contains(b.id));

    // With the list empty there is nothing to select, and the form falls back to an unsaved draft
    // as on a first start.
    ASSERT_TRUE(deleteWaited(*m, c.id));
    EXPECT_FALSE(m->selection());
    EXPECT_TRUE(m->isNewDraft());
    EXPECT_TRUE(onDisk().empty());
}

// The deletion counts as done once the connection is out of the list. A password that can't be
// removed gives a text in a successful result, not an error, and the same text goes to the status.
TEST_F(ConnectionsModelTest, AFailedPasswordRemovalIsAWarningAndTheConnectionStaysDeleted) {
    const auto a = saved("a");
    const auto b = saved("b");
    store({a, b});
    const auto m = model();
    fake.passwords->failDeletes = true;
    const auto result = deleteWaited(*m, a.id);
    ASSERT_TRUE(result);
    ASSERT_TRUE(*result);
    EXPECT_EQ(**result, QStringLiteral("The connection was deleted, but its password could not be removed: "
                                       "Keyring error -128"));
    EXPECT_EQ(m->statusMessage(), **result);
    EXPECT_EQ(m->connections(), std::vector<SavedConnection>{b});
    EXPECT_EQ(m->selection(), b.id);

    // The next save writes the list without it.
    ASSERT_TRUE(saveWaited(*m));
    EXPECT_EQ(onDisk(), std::vector<SavedConnection>{b});
}

// Plays a change made to the file behind the model's back. The list takes all of it, but the draft
// takes only the trace setup: its edited host stays, and its name stays "a" although the file now
// says "elsewhere".
TEST_F(ConnectionsModelTest, ReloadTakesTheSavedTraceSetupAndKeepsOtherEdits) {
    const auto a = saved("a");
    store({a});
    const auto m = model();
    SavedConnection draft = m->draft();
    draft.host = QStringLiteral("edited");
    m->setDraft(draft);
    auto changed = a;
    changed.lastSetup = TraceSetup{};
    changed.name = QStringLiteral("elsewhere");
    ASSERT_TRUE(ConnectionStore(fake.dir.path(), TimeSource::live()).save({changed}));
    m->reload();
    EXPECT_EQ(m->connections(), std::vector<SavedConnection>{changed});
    EXPECT_EQ(m->draft().host, QStringLiteral("edited"));
    EXPECT_EQ(m->draft().name, QStringLiteral("a"));
    EXPECT_EQ(m->draft().lastSetup, changed.lastSetup);
}

TEST_F(ConnectionsModelTest, TestReportsTheOutcomeAndNeverSaves) {
    const auto a = saved("a");
    store({a});
    const auto m = model();
    // Two changes are expected, one when the test begins and one when it ends; a third would make
    // the form flicker between states.
    QSignalSpy busySpy(m.get(), &ConnectionsViewModel::isBusyChanged);
    QCoro::waitFor(m->test());
    EXPECT_EQ(m->statusMessage(), QStringLiteral("Connected. This login can create traces."));
    EXPECT_FALSE(m->isBusy());
    EXPECT_EQ(busySpy.count(), 2);
    ASSERT_EQ(fake.server.opened.size(), 1u);
    const ConnectionConfig& config = fake.server.opened.front();
    // The field was left untouched, so the password comes from the store, where the fixture put
    // "secret-" and the name.
    EXPECT_EQ(config.password, QStringLiteral("secret-a"));
    EXPECT_EQ(config.queryTimeout, 30);
    EXPECT_EQ(config.appName, QStringLiteral("Orvek Riva Dovero 0a1b2c3d"));
    EXPECT_EQ(fake.server.connections.front()->closes, 1);

    // The login may alter sessions but not view the server state, so the text asks for just the
    // missing permission.
    fake.server.answer(TracePreflight::fullQuery(), permissionRows(QStringLiteral("sa"), true, false));
    const auto m2 = model();
    QCoro::waitFor(m2->test());
    // The login connected: that comes first, the missing permission on a line of its own.
    EXPECT_EQ(m2->statusMessage(),
              QStringLiteral(
                  "Connected.\nThis login can't create traces. Ask a DBA to grant VIEW SERVER STATE to sa."));

    fake.server.failure = SQLError::loginFailed(QStringLiteral("bad"));
    QCoro::waitFor(m2->test());
    EXPECT_EQ(m2->statusMessage(), QStringLiteral("Login failed: bad"));
    EXPECT_FALSE(m2->isBusy());
    // Counts across all three runs: neither a success nor a failure may write a password.
    EXPECT_EQ(fake.passwords->writes, 0);
}

// A stored password belongs to the host, port and login it was saved with. Each case changes one
// of the three, which must be enough to hold it back until the user types a password for the new
// target.
TEST_F(ConnectionsModelTest, TheStoredPasswordNeverGoesToAnEditedServer) {
    const auto a = saved("a");
    store({a});
    struct Case {
        const char* host;
        qint64 port;
        const char* user;
    };
    const Case cases[] = {{"evil.example", 1433, "sa"}, {"db1", 1444, "sa"}, {"db1", 1433, "other"}};
    for (const auto& c : cases) {
        const auto m = model();
        SavedConnection draft = m->draft();
        draft.host = QString::fromLatin1(c.host);
        draft.port = c.port;
        draft.username = QString::fromLatin1(c.user);
        m->setDraft(draft);
        EXPECT_FALSE(m->hasSavedPassword());
        // The fake server keeps the connections of earlier cases, so the count before this one is
        // the base: test, connect and save must leave it unchanged, and the test with a typed
        // password adds exactly one.
        const std::size_t before = fake.server.opened.size();
        QCoro::waitFor(m->test());
        EXPECT_EQ(m->statusMessage(), ConnectionsViewModel::passwordNeededText());
        EXPECT_FALSE(QCoro::waitFor(m->connectAndStart()));
        // Saving is refused as well. Otherwise the edited server would be stored beside the old
        // password, and the next connect would send it there.
        EXPECT_FALSE(saveWaited(*m));
        EXPECT_EQ(fake.server.opened.size(), before);
        EXPECT_EQ(onDisk(), std::vector<SavedConnection>{a});

        // A typed password is the user's own choice for this server, so it goes to the edited
        // host.
        m->setDraftPassword(QStringLiteral("typed"));
        QCoro::waitFor(m->test());
        ASSERT_EQ(fake.server.opened.size(), before + 1);
        EXPECT_EQ(fake.server.opened.back().password, QStringLiteral("typed"));
        EXPECT_EQ(fake.server.opened.back().host, QString::fromLatin1(c.host));
    }
}

TEST_F(ConnectionsModelTest, ConnectAndStartOffersOnlyLeftoversOfFinishedRuns) {
    const auto a = saved("a");
    store({a});
    const QStringList leftovers = {QStringLiteral("orvek_0a1b2c3d_00000001")};
    traces.running = {QStringLiteral("orvek_0a1b2c3d_00000002")};
    const QString find = LeftoverSessions::findQuery(QStringLiteral("0a1b2c3d"));
    // The server lists the running trace's session too: the model leaves it out.
    fake.server.answer(find, sessionNameRows({QStringLiteral("orvek_0a1b2c3d_00000002"), leftovers.front()}));
    const auto m = model();
    m->setStatusMessage(QStringLiteral("old"));
    const auto first = QCoro::waitFor(m->connectAndStart());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->connectionID, a.id);
    // A plain connect names only the connection; the template and the goal stay unset.
    EXPECT_FALSE(first->templateName || first->goal || first->goalOptions);
    EXPECT_FALSE(m->statusMessage());
    EXPECT_FALSE(m->isBusy());
    ASSERT_TRUE(m->leftoverPrompt());
    EXPECT_EQ(m->leftoverPrompt()->names, leftovers);
    EXPECT_EQ(m->leftoverPrompt()->connectionID, a.id);
    EXPECT_EQ(m->leftoverPrompt()->message(),
              QStringLiteral(
                  "Found 1 trace session(s) left on this server by an earlier run of Orvek Riva Dovero on "
                  "this computer. Remove them?"));
    EXPECT_EQ(fake.server.received(find), 1); // named after this install
    EXPECT_EQ(fake.server.connections.back()->closes, 1);

    fake.server.answer(find, std::unexpected(SQLError::timedOut())); // a failed search shows nothing
    // The first run's prompt is cleared by hand, so a prompt after the second run could only come
    // from its failed search.
    m->setLeftoverPrompt(std::nullopt);
    const auto second = QCoro::waitFor(m->connectAndStart());
    ASSERT_TRUE(second);
    // Two connects to the same connection give requests that differ by their token, so the second
    // can be told from the first.
    EXPECT_NE(second->token, first->token);
    EXPECT_FALSE(m->leftoverPrompt());
    EXPECT_FALSE(m->statusMessage());
}

TEST_F(ConnectionsModelTest, ConnectAndStartStopsAtEachFailure) {
    const auto a = saved("a");
    store({a});
    const auto m = model();
    // Both forms of the permission query lose the connection, so the result is the same whichever
    // of them the check ends on.
    for (const QString& query : {TracePreflight::fullQuery(), TracePreflight::shortQuery()})
        fake.server.answer(query, std::unexpected(SQLError::connectionLost(QStringLiteral("gone"))));
    EXPECT_FALSE(QCoro::waitFor(m->connectAndStart()));
    EXPECT_EQ(m->statusMessage(), QStringLiteral("Connection lost: gone."));
    EXPECT_EQ(fake.server.connections.back()->closes, 1);
    // The search for leftovers comes after the permission check, so it must never have been sent.
    EXPECT_EQ(fake.server.received(LeftoverSessions::findQuery(QStringLiteral("0a1b2c3d"))), 0);

    // Now the connection itself fails, one step earlier. The driver's text becomes the status, and
    // the busy state ends here too.
    fake.server.failure = SQLError::driver(QStringLiteral("unreachable"));
    EXPECT_FALSE(QCoro::waitFor(m->connectAndStart()));
    EXPECT_EQ(m->statusMessage(), QStringLiteral("unreachable"));
    EXPECT_FALSE(m->isBusy());
    EXPECT_FALSE(m->leftoverPrompt());
}

TEST_F(ConnectionsModelTest, ResolvingLeftoversDropsThemWithTheStoredPassword) {
    const auto a = saved("a");
    store({a});
    const auto m = model();
    // The prompt is built by hand, with names no search returned: removal works only from the
    // names and the connection identifier it carries.
    const LeftoverPrompt prompt{QUuid::createUuid(), {QStringLiteral("s1"), QStringLiteral("s2")}, a.id};

    m->setLeftoverPrompt(prompt);
    // Declining closes the prompt without opening a connection.
    QCoro::waitFor(m->resolveLeftovers(false));
    EXPECT_FALSE(m->leftoverPrompt());
    EXPECT_TRUE(fake.server.opened.empty());

    m->setLeftoverPrompt(prompt);
    // Text in the password field belongs to the draft, which may be another connection by now. The
    // removal must log in with the password stored for the prompt's connection.
    m->setDraftPassword(QStringLiteral("field text"));
    QCoro::waitFor(m->resolveLeftovers(true));
    // One connection, the names dropped in order.
    ASSERT_EQ(fake.server.connections.size(), 1u);
    EXPECT_EQ(fake.server.statements->received,
              (QStringList{SessionSQL::drop(QStringLiteral("s1")), SessionSQL::drop(QStringLiteral("s2"))}));
    EXPECT_EQ(fake.server.opened.back().password, QStringLiteral("secret-a"));
    EXPECT_EQ(fake.server.connections.back()->closes, 1);
    EXPECT_FALSE(m->statusMessage());

    fake.server.fail(SessionSQL::drop(QStringLiteral("s1")),
                     SQLError::server(3701, 14, QStringLiteral("no permission")));
    m->setLeftoverPrompt(prompt);
    QCoro::waitFor(m->resolveLeftovers(true));
    EXPECT_EQ(m->statusMessage(),
              QStringLiteral("Could not remove old trace sessions: SQL Server error 3701: no permission"));
    // The first refusal ends the drops: s2 was sent by the first removal only.
    EXPECT_EQ(fake.server.received(SessionSQL::drop(QStringLiteral("s2"))), 1);
    EXPECT_EQ(fake.server.connections.back()->closes, 0); // let go, not closed

    // The prompt now points to a connection that is gone. Accepting it just closes it, with no
    // attempt to connect.
    ASSERT_TRUE(deleteWaited(*m, a.id));
    m->setLeftoverPrompt(prompt);
    const std::size_t opened = fake.server.opened.size();
    QCoro::waitFor(m->resolveLeftovers(true));
    EXPECT_FALSE(m->leftoverPrompt());
    EXPECT_EQ(fake.server.opened.size(), opened);
}
