#include "App/SingleInstance.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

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
