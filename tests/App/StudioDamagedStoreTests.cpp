// The composed application started over damaged state files: a connections.json, favorites.json,
// snippets.json or session file holding one entry it can't read keeps the others, the file as it was is
// set aside with the bad entry in it, and the window says so once; a settings file that can't be read
// at all is set aside and said too.

#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "Persistence/UserDefaults.h"
#include "StudioTestHarness.h"
#include "StudioUI/Sidebar/HistorySidebar.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/TabStrip.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<ModalAlert> alertsTitled(const QString& title) {
    std::vector<ModalAlert> found;
    for (const auto& shown : Modal::shown())
        if (const auto* alert = std::get_if<ModalAlert>(&shown); alert && alert->text == title)
            found.push_back(*alert);
    return found;
}

TEST(StudioStores, AConnectionsFileWithOneBadEntryKeepsTheOthersAndTellsWhereTheFileWent) {
    StudioHarness app;
    const SavedConnection sales(QUuid::createUuid(), u"Sales"_s, u"127.0.0.1"_s, 1433, u"orvek"_s,
                                std::nullopt, false, false);
    const SavedConnection stock(QUuid::createUuid(), u"Stock"_s, u"127.0.0.1"_s, 1433, u"orvek"_s,
                                std::nullopt, false, false);
    // Between them, a connection written with a colour tag this version doesn't know.
    const QByteArray original = "[" + QJsonDocument(sales.toJson()).toJson() +
                                ",{\"id\":\"6F1C2B3A-0D4E-4F50-8A6B-7C8D9E0F1A2B\",\"name\":\"Later\","
                                "\"host\":\"h\",\"username\":\"u\",\"colorTag\":\"ultraviolet\"}," +
                                QJsonDocument(stock.toJson()).toJson() + "]";
    const QString path = app.folder() + u"/connections.json"_s;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }

    const QString title = u"Some saved connections couldn\u2019t be read"_s;
    app.start();
    std::vector<QString> names;
    for (const SavedConnection& c : app.studio->connections().connections())
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<QString>{u"Sales"_s, u"Stock"_s}));
    EXPECT_EQ(app.studio->connections().loadError(), std::nullopt);

    const QStringList aside =
        QDir(app.folder()).entryList({u"connections.corrupt-*.json"_s}, QDir::Files, QDir::Name);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(fileBytes(app.folder() + u'/' + aside.front()), original);
    const auto alerts = alertsTitled(title);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts.front().informativeText.startsWith(
        u"1 entry of \u201Cconnections.json\u201D could not be read and was left out (entry 2: "_s))
        << alerts.front().informativeText.toStdString();
    EXPECT_TRUE(alerts.front().informativeText.contains(aside.front() + u"\u201D in "_s + app.folder()))
        << alerts.front().informativeText.toStdString();

    // The next start finds a clean file and says nothing.
    app.stop();
    Modal::clearShown();
    app.start();
    EXPECT_EQ(app.studio->connections().connections().size(), 2u);
    EXPECT_TRUE(alertsTitled(title).empty());
    EXPECT_EQ(QDir(app.folder()).entryList({u"connections.corrupt-*.json"_s}, QDir::Files).size(), 1);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(StudioStores, FavouritesSnippetsAndTabsThatCanBeReadAreKeptAndEachStoreSaysOnce) {
    StudioHarness app;
    const QByteArray favorites =
        R"([{"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","name":"Totals","sql":"SELECT 1"},)"
        R"({"id":"later","name":"Later","sql":"SELECT 3"},)"
        R"({"id":"7A9619FF-8B86-D011-B42D-00CF4FC964FF","name":"Stock","sql":"SELECT 2"}])";
    const QByteArray snippets = R"([{"id":"tot","body":"SELECT 1","description":"Totals","isBuiltIn":false},)"
                                R"({"id":"lat","body":"SELECT 3"}])";
    const QByteArray session =
        R"([{"id":"1B9619FF-8B86-D011-B42D-00CF4FC964FF","title":"Sales","text":"SELECT 10","cursor":0},)"
        R"({"id":"2B9619FF-8B86-D011-B42D-00CF4FC964FF","title":"Later","text":"SELECT 30","cursor":0,"language":"cobol"},)"
        R"({"id":"3B9619FF-8B86-D011-B42D-00CF4FC964FF","title":"Stock","text":"SELECT 20","cursor":0}])";
    struct Store {
        QString file;
        QByteArray original;
        QString title;
        QString asideGlob;
        QString lead; // what the text says before the store's own words
    };
    const Store stores[] = {
        {u"favorites.json"_s, favorites, u"Some favourites couldn\u2019t be read"_s,
         u"favorites.corrupt-*.json"_s},
        {u"snippets.json"_s, snippets, u"Some snippets couldn\u2019t be read"_s,
         u"snippets.corrupt-*.json"_s},
        // The tabs that came back did: the session's alert says so, and how many didn't.
        {u"editor-session.json"_s, session, u"1 of 3 tabs couldn\u2019t be restored"_s,
         u"editor-session.corrupt-*.json"_s, u"The other 2 tabs came back.\n\n"_s},
    };
    for (const Store& store : stores)
        writeFile(app.folder() + u'/' + store.file, store.original);

    app.start();
    for (const Store& store : stores) {
        SCOPED_TRACE(store.file.toStdString());
        const auto alerts = alertsTitled(store.title);
        ASSERT_EQ(alerts.size(), 1u);
        const QStringList aside = QDir(app.folder()).entryList({store.asideGlob}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(fileBytes(app.folder() + u'/' + aside.front()), store.original);
        EXPECT_TRUE(alerts.front().informativeText.startsWith(
            store.lead + u"1 entry of \u201C"_s + store.file +
            u"\u201D could not be read and was left out (entry 2: "_s))
            << alerts.front().informativeText.toStdString();
        EXPECT_TRUE(alerts.front().informativeText.contains(aside.front() + u"\u201D in "_s))
            << alerts.front().informativeText.toStdString();
    }

    // The readable tabs are in the strip, the unreadable one is not.
    TabStrip* strip = app.window()->groupsArea()->groupView(0)->strip();
    for (const char* id : {"1B9619FF-8B86-D011-B42D-00CF4FC964FF", "3B9619FF-8B86-D011-B42D-00CF4FC964FF"})
        EXPECT_NE(strip->chip(QUuid(QString::fromLatin1(id))), nullptr) << id;
    EXPECT_EQ(strip->chip(QUuid(u"2B9619FF-8B86-D011-B42D-00CF4FC964FF"_s)), nullptr);
    // The readable favourites are in the sidebar's history pane.
    QAbstractButton* historyButton = nullptr;
    QAbstractButton* shownButton = nullptr; // the pane is a setting: it goes back after the look
    for (QAbstractButton* b : app.window()->sidebar()->findChildren<QAbstractButton*>()) {
        if (b->property("tag").toString() == u"history"_s) historyButton = b;
        if (b->property("tag").isValid() && b->isChecked()) shownButton = b;
    }
    ASSERT_NE(historyButton, nullptr);
    historyButton->click();
    QCoreApplication::processEvents();
    auto* history = app.window()->sidebar()->findChild<HistorySidebar*>();
    ASSERT_NE(history, nullptr);
    std::vector<QString> names;
    for (const Favorite& f : history->favorites())
        names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<QString>{u"Totals"_s, u"Stock"_s}));
    EXPECT_EQ(history->favoritesSection()->childCount(), 2);
    if (shownButton) shownButton->click();

    // The next start finds clean files and says nothing.
    app.stop();
    Modal::clearShown();
    app.start();
    for (const Store& store : stores) {
        EXPECT_TRUE(alertsTitled(store.title).empty()) << store.file.toStdString();
        EXPECT_EQ(QDir(app.folder()).entryList({store.asideGlob}, QDir::Files).size(), 1)
            << store.file.toStdString();
    }
    EXPECT_EQ(app.model().tabs().size(), 2u);
}

constexpr char freshSettingsVariable[] = "ORVEK_APP_FRESH_SETTINGS_CHILD";

// The settings file is opened once per process, by the first holder: this runs in a fresh process of
// this binary (started by the test below), where none has opened it yet.
TEST(StudioSettingsInFreshProcess, ASettingsFileThatCannotBeReadIsSetAsideAndSaidOnce) {
    if (qEnvironmentVariableIsEmpty(freshSettingsVariable)) GTEST_SKIP() << "runs only in its own process";
    const QString path = UserDefaults::standardPath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QByteArray damaged = "{\"editorWordWrap\": tru";
    writeFile(path, damaged);

    StudioHarness app;
    app.start();
    const auto alerts = alertsTitled(u"Settings couldn\u2019t be read"_s);
    ASSERT_EQ(alerts.size(), 1u);
    const QStringList aside =
        QDir(QFileInfo(path).absolutePath()).entryList({u"defaults.corrupt-*.json"_s}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(fileBytes(QFileInfo(path).absolutePath() + u'/' + aside.front()), damaged);
    EXPECT_TRUE(alerts.front().informativeText.startsWith(
        u"The file \u201Cdefaults.json\u201D could not be read: it is not valid JSON"_s))
        << alerts.front().informativeText.toStdString();
    EXPECT_TRUE(alerts.front().informativeText.contains(aside.front()))
        << alerts.front().informativeText.toStdString();

    // Said once: the window of the next start has nothing more to say.
    app.stop();
    Modal::clearShown();
    app.start();
    EXPECT_TRUE(alertsTitled(u"Settings couldn\u2019t be read"_s).empty());
}

TEST(StudioStores, ASettingsFileThatCannotBeReadIsSetAsideAndSaidOnce) {
    if (!qEnvironmentVariableIsEmpty(freshSettingsVariable)) GTEST_SKIP() << "the child runs the other test";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(freshSettingsVariable), u"1"_s);
    // A sharded ctest entry hands its shard to every child; the child runs its one test whole.
    environment.remove(u"GTEST_TOTAL_SHARDS"_s);
    environment.remove(u"GTEST_SHARD_INDEX"_s);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=StudioSettingsInFreshProcess.*"_s});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test"_s)) << output.toStdString();
}

} // namespace
} // namespace orvek::apptest
