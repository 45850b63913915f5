#include "App/InstanceStart.h"
#include "App/SingleInstance.h"
#include "App/SupportFolderLock.h"
#include "OrvekUI/Modal/Modal.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// A second start blocks while it hands over, so it runs on another thread while the first
// instance's event loop answers.
std::expected<SingleInstance::Role, QString>
secondStart(const QString& path, const InstanceMessage& message,
            SingleInstance::Folder folder = SingleInstance::Folder::ours) {
    auto future = QtConcurrent::run(
        [path, message, folder] { return SingleInstance(path).claim(message, 5000, folder); });
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.result();
}

} // namespace

TEST(SingleInstanceTests, ASecondStartHandsItsArgumentsToTheFirst) {
    QTemporaryDir folder;
    const QString path = folder.filePath(u"instance.socket"_s);
    SingleInstance first(path);
    ASSERT_EQ(first.claim({}), SingleInstance::Role::primary);
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    const InstanceMessage message{{u"orvek://query?sql=SELECT%201"_s}, u"token"_s};
    EXPECT_EQ(secondStart(path, message), SingleInstance::Role::handedOver);
    ASSERT_TRUE(received.count() == 1 || received.wait(5000));
    EXPECT_EQ(received.first().first().value<InstanceMessage>(), message);
    // The socket is its user's alone.
    EXPECT_EQ(QFile::permissions(path) &
                  (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());
}

TEST(SingleInstanceTests, AStaleSocketIsTakenOverOnlyWhenNobodyAnswers) {
    QTemporaryDir folder;
    const QString path = folder.filePath(u"instance.socket"_s);
    {
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstance first(path);
    EXPECT_EQ(first.claim({}, 200), SingleInstance::Role::primary);
    EXPECT_EQ(secondStart(path, {}), SingleInstance::Role::handedOver);
}

// The socket's folder is trusted only when it is this user's alone: whatever another user could have
// planted in a shared temporary folder is refused, never used.
TEST(SingleInstanceTests, OnlyAPrivateFolderOfThisUserHoldsTheSocket) {
    QTemporaryDir temp;
    const QString own = temp.filePath(u"orvek-"_s + QString::number(::getuid()));
    const QByteArray ownPath = QFile::encodeName(own);
    const QString elsewhere = temp.filePath(u"elsewhere"_s);
    ASSERT_EQ(::mkdir(QFile::encodeName(elsewhere).constData(), 0700), 0);
    struct Case {
        const char* name;
        std::function<void()> plant; // what is at the folder's place before the start
        bool usable;
    };
    const Case cases[] = {
        {"absent: made private", [] {}, true},
        {"private already", [&] { ::mkdir(ownPath.constData(), 0700); }, true},
        {"open to others",
         [&] {
             ::mkdir(ownPath.constData(), 0700);
             ::chmod(ownPath.constData(), 0777);
         },
         false},
        {"readable by the group",
         [&] {
             ::mkdir(ownPath.constData(), 0700);
             ::chmod(ownPath.constData(), 0750);
         },
         false},
        {"a link to a private folder",
         [&] { ::symlink(QFile::encodeName(elsewhere).constData(), ownPath.constData()); }, false},
        {"a file", [&] { QFile(own).open(QIODevice::WriteOnly); }, false},
        {"another user's",
         [&] {
             ::mkdir(ownPath.constData(), 0700);
             if (::getuid() == 0) (void)::chown(ownPath.constData(), 65534, 65534);
         },
         ::getuid() != 0}, // only root can give a folder away
    };
    for (const Case& c : cases) {
        QFile::remove(own);
        ::rmdir(ownPath.constData());
        c.plant();
        const auto path = SingleInstance::socketPathIn(QString(), temp.path());
        EXPECT_EQ(path.has_value(), c.usable) << c.name << (path ? "" : ": " + path.error().toStdString());
        if (!path) continue;
        EXPECT_TRUE(path->startsWith(own + u'/')) << c.name;
        struct stat info {};
        ASSERT_EQ(::lstat(ownPath.constData(), &info), 0) << c.name;
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << c.name;
        EXPECT_EQ(info.st_mode & 07777, 0700u) << c.name;
    }
    ::rmdir(ownPath.constData());

    // A private runtime folder is used as it is; one open to others is passed over for the temporary one.
    EXPECT_EQ(SingleInstance::socketPathIn(elsewhere, temp.path())->section(u'/', 0, -2), elsewhere);
    ::chmod(QFile::encodeName(elsewhere).constData(), 0755);
    EXPECT_EQ(SingleInstance::socketPathIn(elsewhere, temp.path())->section(u'/', 0, -2), own);
}

TEST(SingleInstanceTests, WithoutASafeFolderEachStartRunsOnItsOwn) {
    QTemporaryDir temp;
    const QString own = temp.filePath(u"orvek-"_s + QString::number(::getuid()));
    ASSERT_EQ(::mkdir(QFile::encodeName(own).constData(), 0777), 0);
    ::chmod(QFile::encodeName(own).constData(), 0777);
    const auto refused = SingleInstance::socketPathIn(QString(), temp.path());
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().contains(own)) << refused.error().toStdString();

    SingleInstance first((QString()));
    EXPECT_EQ(first.claim({}), SingleInstance::Role::primary);
    EXPECT_EQ(secondStart(QString(), {}), SingleInstance::Role::primary);
    EXPECT_TRUE(QDir(own).isEmpty()); // nothing listens in the open folder
}

namespace {

// The file's identity: a socket removed and listened on again is a new file.
ino_t inodeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

// The support folder is one live process's: a second open of its lock file (another process, or
// another open in this one) does not get it while the first is open, and gets it once it closes,
// as when its process ends. A lock file left behind holds nothing.
TEST(SingleInstanceTests, TheSupportFolderLockIsHeldWhileItsHolderLives) {
    QTemporaryDir support;
    {
        QFile left(support.filePath(SupportFolderLock::fileName()));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write("left by an instance that was killed");
    }
    {
        const auto first = SupportFolderLock::take(support.path());
        ASSERT_TRUE(first) << first.error().toStdString();
        EXPECT_TRUE(first->held());                   // the file left behind held nothing
        for (int attempt = 0; attempt < 2; ++attempt) // a refused try leaves the holder's lock alone
            EXPECT_FALSE(SupportFolderLock::take(support.path()).value().held()) << attempt;
    }
    EXPECT_TRUE(SupportFolderLock::take(support.path()).value().held()); // its holder gone: taken
    const auto unwritable = SupportFolderLock::take(support.filePath(u"absent/folder"_s));
    EXPECT_FALSE(unwritable);
}

// A start that finds the support folder held by a running instance that does not answer (busy,
// stopped, frozen) never takes over: it says so and leaves the socket, the folder and its files as
// they are. Whatever stands at the socket's place.
TEST(SingleInstanceTests, AStartFindingTheFolderHeldAndNoAnswerEndsAndTouchesNothing) {
    QTemporaryDir support;
    QTemporaryDir run;
    const QString path = run.filePath(u"instance.socket"_s);
    const auto running = SupportFolderLock::take(support.path()); // the instance that froze
    ASSERT_TRUE(running && running->held());
    {
        QFile session(support.filePath(u"editor-session.json"_s));
        ASSERT_TRUE(session.open(QIODevice::WriteOnly));
        session.write("{}");
    }
    const QStringList files = QDir(support.path()).entryList(QDir::Files | QDir::Hidden);

    struct Case {
        const char* name;
        std::function<void(QLocalServer&)> plant;
        bool socketPath = true;
    };
    const Case cases[] = {
        // Listening, but its event loop never turns: the kernel accepts, nobody reads.
        {"a frozen instance's socket", [&](QLocalServer& frozen) { ASSERT_TRUE(frozen.listen(path)); }},
        {"a socket file nobody listens on",
         [&](QLocalServer&) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
        {"no socket yet", [](QLocalServer&) {}},
        {"no safe folder for a socket", [](QLocalServer&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLocalServer frozen;
        QFile::remove(path);
        c.plant(frozen);
        const ino_t before = inodeOf(path);
        const auto lock = SupportFolderLock::take(support.path());
        ASSERT_TRUE(lock);
        ASSERT_FALSE(lock->held());
        Modal::clearShown();
        SingleInstance second(c.socketPath ? path : QString());
        // No time to wait for: the answer that does not come is looked for once.
        EXPECT_EQ(
            InstanceStart::claim(second, {{u"/tmp/a.sql"_s}, {}}, SingleInstance::Folder::heldByAnother, 0),
            InstanceStart::Outcome::refused);
        ASSERT_EQ(Modal::shown().size(), 1u);
        const auto* alert = std::get_if<ModalAlert>(&Modal::shown()[0]);
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->text.startsWith(u"Orvek Riva Dovero is already running"_s))
            << alert->text.toStdString();
        EXPECT_TRUE(alert->informativeText.contains(u"quit it, then start Orvek Riva Dovero again"_s));
        EXPECT_EQ(inodeOf(path), before); // not removed, not listened on again
        EXPECT_EQ(QDir(support.path()).entryList(QDir::Files | QDir::Hidden), files);
    }
    Modal::clearShown();
}

// With the folder held by the running instance, a start hands its arguments over as ever; with the
// folder free (its holder gone), the socket its holder left is taken over.
TEST(SingleInstanceTests, TheFolderHoldersInstanceTakesTheHandOverAndAFreeFolderTakesOver) {
    QTemporaryDir support;
    QTemporaryDir run;
    const QString path = run.filePath(u"instance.socket"_s);
    {
        auto running = SupportFolderLock::take(support.path());
        ASSERT_TRUE(running && running->held());
        SingleInstance first(path);
        ASSERT_EQ(first.claim({}, 5000, SingleInstance::Folder::ours), SingleInstance::Role::primary);
        QSignalSpy received(&first, &SingleInstance::messageReceived);
        const auto lock = SupportFolderLock::take(support.path());
        ASSERT_TRUE(lock && !lock->held());
        const InstanceMessage message{{u"/tmp/b.sql"_s}, QString()};
        EXPECT_EQ(secondStart(path, message, SingleInstance::Folder::heldByAnother),
                  SingleInstance::Role::handedOver);
        ASSERT_TRUE(received.count() == 1 || received.wait(5000));
        EXPECT_EQ(received.first().first().value<InstanceMessage>(), message);
    }
    // The instance ended abruptly: its socket file stays behind, its lock went with it.
    {
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    const auto lock = SupportFolderLock::take(support.path());
    ASSERT_TRUE(lock && lock->held());
    SingleInstance next(path);
    EXPECT_EQ(InstanceStart::claim(next, {}, SingleInstance::Folder::ours, 0),
              InstanceStart::Outcome::primary);
    EXPECT_EQ(secondStart(path, {}), SingleInstance::Role::handedOver);
}
