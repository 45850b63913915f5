// Saving the editor session: only what changed is written, the periodic save writes off the main
// thread, large texts live in files of their own beside the small session file, and the save of the
// way out lands whole after any background save.

#include "AppLogic/Workspace/EditorTabModel.h"
#include "WorkspaceTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace orvek::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// Which file is at a path: every atomic replace makes a new one.
struct WrittenAs {
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const WrittenAs& o) const {
        return inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

std::optional<WrittenAs> writtenAs(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return WrittenAs{st.st_ino, st.st_mtim};
}

unsigned permissions(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

QJsonArray savedRecords(const Workspace& ws) {
    return QJsonDocument::fromJson(fileContents(ws.file(u"editor-session.json"_s))).array();
}

// A text longer than the store keeps in the session file, with letters UTF-8 writes in 2 and 4 bytes.
QString largeSQL(QChar mark) {
    QString text;
    while (text.size() <= EditorSessionStore::largeText)
        text += u"SELECT N'caf\u00E9 \U0001F600', "_s + mark + u" FROM dbo.Orders;\n"_s;
    return text;
}

QString textFilePath(const Workspace& ws, const EditorTabModel& tab, bool baseline = false) {
    return ws.file(u"editor-session-texts/"_s) + uuidText(tab.id()) +
           (baseline ? u"-baseline.txt"_s : u".txt"_s);
}

TEST(EditorSessionSave, OnlyAChangeIsWrittenAndThePeriodicSaveLandsBeforeTheNextSave) {
    Workspace ws;
    auto window = ws.window();
    EditorTabModel* tab = window->newTab({}, {}, u"SELECT 1"_s);
    const QString session = ws.file(u"editor-session.json"_s);
    const QString layout = ws.file(u"editor-layout.json"_s);
    window->saveSessionInBackground();
    window->sessionStore()->flush();
    ASSERT_EQ(savedRecords(ws).size(), 1);
    const auto first = writtenAs(session);
    const auto firstLayout = writtenAs(layout);
    ASSERT_TRUE(first && firstLayout);

    // Nothing changed: neither the periodic save nor the save of the way out writes again.
    window->saveSessionInBackground();
    window->sessionStore()->flush();
    EXPECT_TRUE(window->saveSession().has_value());
    EXPECT_EQ(writtenAs(session), first);
    EXPECT_EQ(writtenAs(layout), firstLayout);

    // Each change is written, and only the file it changes.
    struct Change {
        const char* what;
        std::function<void()> make;
        std::function<bool(const QJsonObject&)> saved;
    };
    const Change changes[] = {
        {"text", [&] { tab->setText(u"SELECT 2"_s); },
         [](const QJsonObject& o) { return o.value(u"text"_s) == u"SELECT 2"_s; }},
        {"caret", [&] { tab->setCursor(4); }, [](const QJsonObject& o) { return o.value(u"cursor"_s) == 4; }},
        {"pin", [&] { tab->setPinned(true); },
         [](const QJsonObject& o) { return o.value(u"isPinned"_s) == true; }},
    };
    auto before = writtenAs(session);
    for (const Change& c : changes) {
        c.make();
        window->saveSessionInBackground();
        window->sessionStore()->flush();
        EXPECT_NE(writtenAs(session), before) << c.what;
        ASSERT_EQ(savedRecords(ws).size(), 1) << c.what;
        EXPECT_TRUE(c.saved(savedRecords(ws)[0].toObject())) << c.what;
        EXPECT_EQ(writtenAs(layout), firstLayout) << c.what;
        before = writtenAs(session);
    }
    // A second tab changes the layout too.
    window->newTab({}, {}, u"SELECT 3"_s);
    window->saveSessionInBackground();
    window->sessionStore()->flush();
    EXPECT_EQ(savedRecords(ws).size(), 2);
    EXPECT_NE(writtenAs(layout), firstLayout);
}

TEST(EditorSessionSave, TheSaveOfTheWayOutHoldsTheLatestTextAtOnce) {
    Workspace ws;
    {
        auto window = ws.window();
        EditorTabModel* tab = window->newTab({}, {}, u"SELECT 1"_s);
        window->saveSessionInBackground(); // may still be waiting
        tab->setText(largeSQL(u'a'));
        window->saveSessionInBackground();
        tab->setText(u"SELECT 'last'"_s);
        ASSERT_TRUE(window->saveSession().has_value());
        // Read at once: nothing is left for a background write to finish.
        ASSERT_EQ(savedRecords(ws).size(), 1);
        EXPECT_EQ(savedRecords(ws)[0].toObject().value(u"text"_s), u"SELECT 'last'"_s);
        // The large text of the save in between is gone with the session that named it.
        EXPECT_TRUE(QDir(ws.file(u"editor-session-texts"_s)).entryList(QDir::Files).isEmpty());
    }
    auto window = ws.window();
    window->restoreSession();
    ASSERT_EQ(window->tabs().size(), 1u);
    EXPECT_EQ(window->tabs()[0]->text(), u"SELECT 'last'"_s);
}

TEST(EditorSessionSave, ALargeTextLivesInAFileOfItsOwnAndComesBackWhole) {
    Workspace ws;
    const QString baseline = largeSQL(u'b');
    const QString text = largeSQL(u't');
    QString textFile, baselineFile;
    QUuid id;
    {
        auto window = ws.window();
        EditorTabModel* tab = window->newTab({}, {}, baseline);
        tab->setText(text);
        window->newTab({}, {}, u"SELECT small"_s);
        id = tab->id();
        textFile = textFilePath(ws, *tab);
        baselineFile = textFilePath(ws, *tab, true);
        window->saveSessionInBackground();
        window->sessionStore()->flush();

        const QJsonObject record = savedRecords(ws)[0].toObject();
        EXPECT_EQ(record.value(u"text"_s), u""_s); // present, as every reader requires
        EXPECT_EQ(record.value(u"baselineText"_s), u""_s);
        EXPECT_EQ(record.value(u"textFile"_s), uuidText(id) + u".txt"_s);
        EXPECT_EQ(record.value(u"baselineTextFile"_s), uuidText(id) + u"-baseline.txt"_s);
        EXPECT_EQ(savedRecords(ws)[1].toObject().value(u"text"_s), u"SELECT small"_s);
        EXPECT_LT(QFileInfo(ws.file(u"editor-session.json"_s)).size(), 2048);
        EXPECT_EQ(fileContents(textFile), text.toUtf8());
        EXPECT_EQ(permissions(textFile), 0600u);
        EXPECT_EQ(permissions(ws.file(u"editor-session-texts"_s)), 0700u);

        // An edit rewrites the text's file only; the baseline's stays as it was.
        const auto baselineWritten = writtenAs(baselineFile);
        const auto textWritten = writtenAs(textFile);
        tab->setText(text + u"-- more\n"_s);
        window->saveSessionInBackground();
        window->sessionStore()->flush();
        EXPECT_EQ(writtenAs(baselineFile), baselineWritten);
        EXPECT_NE(writtenAs(textFile), textWritten);
        ASSERT_TRUE(window->saveSession().has_value());
    }
    {
        auto window = ws.window();
        window->restoreSession();
        ASSERT_EQ(window->tabs().size(), 2u);
        EditorTabModel* tab = window->tabs()[0];
        EXPECT_EQ(tab->id(), id);
        EXPECT_EQ(tab->text(), text + u"-- more\n"_s);
        EXPECT_EQ(tab->queryBaseline(), baseline);
        EXPECT_EQ(window->sessionNotice(), std::nullopt);
        // Restored and unchanged: the first save writes nothing.
        const auto written = writtenAs(ws.file(u"editor-session.json"_s));
        const auto textWritten = writtenAs(textFile);
        window->saveSessionInBackground();
        window->sessionStore()->flush();
        EXPECT_EQ(writtenAs(ws.file(u"editor-session.json"_s)), written);
        EXPECT_EQ(writtenAs(textFile), textWritten);

        // Closed, and the session without it written: its files go.
        window->close(tab->id());
        ASSERT_TRUE(window->saveSession().has_value());
        EXPECT_FALSE(QFile::exists(textFile));
        EXPECT_FALSE(QFile::exists(baselineFile));
    }
}

// A large text is encoded and written a slice at a time: with pairs cut at every slice boundary a
// power of two would make, the file is still the text's UTF-8 form whole. Saves for another tab's
// change leave it alone; a file someone else replaced is written again, though the text is the same.
TEST(EditorSessionSave, ATextOfManySlicesIsWrittenWholeAndOnlyWhenItOrItsFileChanged) {
    Workspace ws;
    const qsizetype every = qsizetype(1) << 16;
    QString text;
    while (text.size() < 24 * every)
        text += u"SELECT N'caf\u00E9', 1 FROM dbo.Orders;\n"_s;
    for (qsizetype at = every; at < text.size(); at += every)
        text.replace(at - 1, 2, u"\U0001F600"_s);
    ASSERT_TRUE(text.isValidUtf16());
    QString textFile;
    {
        auto window = ws.window();
        EditorTabModel* tab = window->newTab({}, {}, u"SELECT 0"_s);
        EditorTabModel* other = window->newTab({}, {}, u"SELECT 1"_s);
        tab->setText(text);
        textFile = textFilePath(ws, *tab);
        window->saveSessionInBackground();
        window->sessionStore()->flush();
        ASSERT_EQ(fileContents(textFile), text.toUtf8());
        EXPECT_EQ(permissions(textFile), 0600u);

        struct Step {
            const char* what;
            std::function<void()> make;
            bool rewritten;        // the text's file
            bool sessionRewritten; // the small file, which names the text's file only
        };
        const Step steps[] = {
            {"another tab's text", [&] { other->setText(u"SELECT 2"_s); }, false, true},
            {"another tab's caret", [&] { other->setCursor(3); }, false, true},
            {"its file replaced by someone else",
             [&] {
                 writeFileAt(textFile, "SELECT 'not mine'");
                 other->setText(u"SELECT 3"_s);
             },
             true, true},
            {"its own text", [&] { tab->setText(text + u"-- more\n"_s); }, true, false},
        };
        for (const Step& step : steps) {
            const auto session = writtenAs(ws.file(u"editor-session.json"_s));
            const auto before = writtenAs(textFile);
            step.make();
            window->saveSessionInBackground();
            window->sessionStore()->flush();
            EXPECT_FALSE(window->sessionStore()->lastSaveFailed()) << step.what;
            EXPECT_EQ(writtenAs(textFile) != before, step.rewritten) << step.what;
            EXPECT_EQ(fileContents(textFile), tab->text().toUtf8()) << step.what;
            EXPECT_EQ(writtenAs(ws.file(u"editor-session.json"_s)) != session, step.sessionRewritten)
                << step.what;
        }
        ASSERT_TRUE(window->saveSession().has_value());
    }
    auto window = ws.window();
    window->restoreSession();
    ASSERT_EQ(window->tabs().size(), 2u);
    EXPECT_EQ(window->tabs()[0]->text(), text + u"-- more\n"_s);
}

// Large texts of one, two, three and four UTF-8 bytes a character, each with a pair cut at every
// boundary a power-of-two slice would make: each file is the text's UTF-8 form, and comes back.
TEST(EditorSessionSave, LargeTextsOfEveryWidthAreWrittenAsTheirUtf8AndComeBack) {
    struct Case {
        const char* what;
        QString piece;
        bool pairs; // a text of pairs alone, one unit off, has one across each boundary already
    };
    const Case cases[] = {
        {"ASCII", u"SELECT 1 FROM t;\n"_s, false},
        {"two-byte letters", u"\u00E9\u00E0\u00FC\u00F6\n"_s, false},
        {"three-byte letters", u"\u65E5\u672C\u8A9E\u306E\u6587\n"_s, false},
        {"pairs only", u"\U0001F600\U0001D11E"_s, true},
    };
    const qsizetype every = qsizetype(1) << 16;
    Workspace ws;
    std::vector<QString> texts;
    {
        auto window = ws.window();
        for (const Case& c : cases) {
            QString text = c.pairs ? u"x"_s : QString();
            while (text.size() < 9 * every)
                text += c.piece;
            if (!c.pairs) {
                for (qsizetype at = every; at < text.size(); at += every)
                    text.replace(at - 1, 2, u"\U0001F600"_s);
            }
            ASSERT_TRUE(text.isValidUtf16()) << c.what;
            EditorTabModel* tab = window->newTab({}, {}, u"SELECT 0"_s);
            tab->setText(text);
            texts.push_back(text);
        }
        window->saveSessionInBackground();
        window->sessionStore()->flush();
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(fileContents(textFilePath(ws, *window->tabs()[i])), texts[i].toUtf8()) << cases[i].what;
    }
    auto window = ws.window();
    window->restoreSession();
    ASSERT_EQ(window->tabs().size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(window->tabs()[i]->text(), texts[i]) << cases[i].what;
}

TEST(EditorSessionSave, AnUnreadableTextFileLosesOnlyThatTextAndTheUserIsTold) {
    struct Case {
        const char* what;
        std::function<void(const Workspace&, const QString& textFile)> damage;
    };
    const Case cases[] = {
        {"missing", [](const Workspace&, const QString& textFile) { QFile::remove(textFile); }},
        {"named elsewhere",
         [](const Workspace& ws, const QString&) {
             const QString path = ws.file(u"editor-session.json"_s);
             QByteArray bytes = fileContents(path);
             const qsizetype at = bytes.indexOf("\"textFile\":\"") + 12;
             bytes.insert(at, "..\\/");
             writeFileAt(path, bytes);
         }},
    };
    for (const Case& c : cases) {
        Workspace ws;
        QString textFile;
        {
            auto window = ws.window();
            EditorTabModel* large = window->newTab({}, {}, u"SELECT 0"_s);
            large->setText(largeSQL(u'x'));
            window->newTab({}, {}, u"SELECT 'kept'"_s);
            textFile = textFilePath(ws, *large);
            ASSERT_TRUE(window->saveSession().has_value());
        }
        c.damage(ws, textFile);
        auto window = ws.window();
        window->restoreSession();
        ASSERT_EQ(window->tabs().size(), 2u) << c.what;
        EXPECT_EQ(window->tabs()[0]->title(), u"Query 1"_s) << c.what;
        EXPECT_EQ(window->tabs()[0]->text(), u""_s) << c.what;
        EXPECT_EQ(window->tabs()[0]->queryBaseline(), u"SELECT 0"_s) << c.what;
        EXPECT_EQ(window->tabs()[1]->text(), u"SELECT 'kept'"_s) << c.what;
        ASSERT_TRUE(window->sessionNotice().has_value()) << c.what;
        EXPECT_EQ(window->sessionNoticeTitle(), u"Some tabs\u2019 saved text couldn\u2019t be read"_s)
            << c.what;
        EXPECT_TRUE(window->sessionNotice()->startsWith(
            u"The saved text of these tabs couldn\u2019t be read, so they came back with what the session "
            "held: \u201CQuery 1\u201D ("_s))
            << window->sessionNotice()->toStdString();
    }
}

TEST(EditorSessionSave, AWriteCutShortLeavesThePreviousFilesWhole) {
    Workspace ws;
    const QString text = largeSQL(u'k');
    QString textFile;
    {
        auto window = ws.window();
        EditorTabModel* tab = window->newTab({}, {}, u"SELECT 0"_s);
        tab->setText(text);
        textFile = textFilePath(ws, *tab);
        ASSERT_TRUE(window->saveSession().has_value());
    }
    // A process killed mid-write leaves only its temporary files beside the whole ones.
    const QString session = ws.file(u"editor-session.json"_s);
    writeFileAt(session + u".Xa1b2C"_s, fileContents(session).left(20));
    writeFileAt(textFile + u".Yc3d4E"_s, text.toUtf8().left(1000));

    auto window = ws.window();
    window->restoreSession();
    ASSERT_EQ(window->tabs().size(), 1u);
    EXPECT_EQ(window->tabs()[0]->text(), text);
    EXPECT_EQ(window->sessionNotice(), std::nullopt);
    window->tabs()[0]->setText(text + u"-- again\n"_s);
    ASSERT_TRUE(window->saveSession().has_value());
    EXPECT_EQ(QDir(ws.file(u"editor-session-texts"_s)).entryList(QDir::Files),
              QStringList{QFileInfo(textFile).fileName()});
}

TEST(EditorSessionSave, AFailedPeriodicSaveIsTriedAgainWithoutAChange) {
    Workspace ws;
    auto window = ws.window();
    window->newTab({}, {}, u"SELECT 1"_s);
    // A folder where the file goes: no write can replace it, even for root.
    const QString session = ws.file(u"editor-session.json"_s);
    writeFileAt(session + u"/inside"_s, "x");
    window->saveSessionInBackground();
    window->sessionStore()->flush();
    EXPECT_TRUE(window->sessionStore()->lastSaveFailed());
    ASSERT_TRUE(QDir(session).removeRecursively());
    window->saveSessionInBackground();
    window->sessionStore()->flush();
    EXPECT_FALSE(window->sessionStore()->lastSaveFailed());
    EXPECT_EQ(savedRecords(ws).size(), 1);
}

// A text of several slices, each of a million units, with letters UTF-8 writes in 2 and 4 bytes.
QString textOfSlices(QChar mark) {
    QString line = u"SELECT N'caf\u00E9 \U0001F600', "_s + mark + u" FROM dbo.Orders;\n"_s;
    return line.repeated(4'500'000 / line.size());
}

// The periodic save never shares a large text with its worker, so a key typed while it writes
// changes the editor's text where it is instead of copying all of it. The main thread hands the text
// over a slice per turn; an edit before the last one leaves the file as it was, and the next save
// writes the new text.
TEST(EditorSessionSave, ALargeTextEditedWhileItIsWrittenKeepsItsFileWholeAndIsWrittenNextTime) {
    Workspace ws;
    auto window = ws.window();
    EditorTabModel* tab = window->newTab({}, {}, u"SELECT 0"_s);
    tab->setText(textOfSlices(u'a'));
    const QString textFile = textFilePath(ws, *tab);
    window->saveSessionInBackground();
    EXPECT_TRUE(tab->text().isDetached());
    window->sessionStore()->flush();
    ASSERT_EQ(fileContents(textFile), tab->text().toUtf8());
    const QByteArray first = fileContents(textFile);

    // Edited before the first slice is handed over: the file is left as it was, and the next save
    // writes the new text.
    const auto written = writtenAs(textFile);
    tab->setText(textOfSlices(u'b'));
    window->saveSessionInBackground();
    EXPECT_TRUE(tab->text().isDetached());
    tab->setText(textOfSlices(u'c'));
    window->sessionStore()->flush();
    EXPECT_TRUE(window->sessionStore()->lastSaveFailed());
    EXPECT_EQ(writtenAs(textFile), written);
    EXPECT_EQ(fileContents(textFile), first);
    window->saveSessionInBackground();
    window->sessionStore()->flush();
    EXPECT_FALSE(window->sessionStore()->lastSaveFailed());
    EXPECT_EQ(fileContents(textFile), tab->text().toUtf8());

    // A large text with half a pair alone can't be UTF-8: its record holds it, and the file goes.
    QString lone = textOfSlices(u'd');
    lone[lone.size() / 2] = QChar(0xD800);
    tab->setText(lone);
    window->saveSessionInBackground();
    window->sessionStore()->flush();
    EXPECT_FALSE(window->sessionStore()->lastSaveFailed());
    ASSERT_EQ(savedRecords(ws).size(), 1);
    EXPECT_EQ(savedRecords(ws)[0].toObject().value(u"text"_s).toString(), lone);
    EXPECT_FALSE(QFileInfo::exists(textFile));
}

// A live text that is edited once the store has asked for a number of its slices.
class EditedAfter final : public EditorSessionStore::LiveText {
public:
    EditedAfter(QString text, int slices)
        : m_text(std::move(text))
        , m_slices(slices) {}
    const QString* current() const override { return m_asked++ < m_slices ? &m_text : nullptr; }

private:
    QString m_text;
    int m_slices;
    mutable int m_asked = 0;
};

// Edited after some slices reached the file, on the event loop's turns as in the window: the file
// is not replaced, and the session file still names it.
TEST(EditorSessionSave, ALiveTextEditedMidwayLeavesItsFileAsItWas) {
    Workspace ws;
    EditorSessionStore store(ws.dir.path());
    const QUuid id = QUuid::createUuid();
    const auto snapshot = [&](int slices, quint64 edits) {
        EditorSessionStore::Snapshot s;
        s.tabs.push_back(EditorTabState(id, u"Query 1"_s, std::nullopt, std::nullopt, QString(), 0));
        s.revisions.push_back(EditorSessionStore::Revision{1, edits});
        s.live.push_back(std::make_shared<EditedAfter>(textOfSlices(QChar(char16_t(u'a' + edits))), slices));
        return s;
    };
    const QString textFile = store.textsDirectory() + u'/' + uuidText(id) + u".txt"_s;
    // The worker asks this thread for each slice, which the event loop's turns hand over.
    store.saveInBackground(snapshot(100, 1));
    for (int turns = 0; turns < 100'000 && !QFileInfo::exists(textFile); ++turns)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    ASSERT_TRUE(QFileInfo::exists(textFile));
    store.flush();
    ASSERT_FALSE(store.lastSaveFailed());
    const QByteArray first = textOfSlices(u'b').toUtf8();
    ASSERT_EQ(fileContents(textFile), first);
    const auto written = writtenAs(textFile);

    for (const int slices : {1, 2, 3}) {
        store.saveInBackground(snapshot(slices, 2));
        store.flush();
        EXPECT_TRUE(store.lastSaveFailed()) << slices;
        EXPECT_EQ(writtenAs(textFile), written) << slices;
        EXPECT_EQ(fileContents(textFile), first) << slices;
        ASSERT_EQ(savedRecords(ws).size(), 1);
        EXPECT_EQ(savedRecords(ws)[0].toObject().value(u"textFile"_s), QFileInfo(textFile).fileName());
    }
    store.saveInBackground(snapshot(100, 3));
    store.flush();
    EXPECT_FALSE(store.lastSaveFailed());
    EXPECT_EQ(fileContents(textFile), textOfSlices(u'd').toUtf8());
}

} // namespace
} // namespace orvek::testing
