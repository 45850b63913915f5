#include "App/SingleInstance.h"

#include <QDir>
#include <QFile>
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
std::expected<SingleInstance::Role, QString> secondStart(const QString& path,
                                                         const InstanceMessage& message) {
    auto future = QtConcurrent::run([path, message] { return SingleInstance(path).claim(message, 5000); });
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
