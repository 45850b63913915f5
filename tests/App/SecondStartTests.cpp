// The built program started twice, each with the same temporary XDG and support folders: the
// second start hands its link to the first and ends with 0; the first opens the link's tab.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class SecondStartTests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        for (const char* sub : {"run", "config", "data", "cache", "support"})
            ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromLatin1(sub)));
        QFile::setPermissions(home.filePath(u"run"_s),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_RUNTIME_DIR"_s, home.filePath(u"run"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        env.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
        env.insert(u"ORVEK_SUPPORT_DIR"_s, home.filePath(u"support"_s));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"ORVEK_STARTUP_PROBE"_s, u"1"_s);
        env.remove(u"XDG_ACTIVATION_TOKEN"_s);
    }
    void TearDown() override {
        if (first.state() != QProcess::NotRunning) {
            first.terminate();
            if (!first.waitForFinished(10000)) first.kill();
            first.waitForFinished(5000);
        }
    }

    // Reads the first instance's error output until it holds `line`.
    bool firstSays(const QString& line, int timeoutMs = 60000) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            output += QString::fromUtf8(first.readAllStandardError());
            if (output.contains(line)) return true;
            if (first.state() == QProcess::NotRunning) return false;
            first.waitForReadyRead(200);
        }
        return false;
    }

    // Waits for a later start to end; one that does not is stopped, and what it wrote is the reason.
    static ::testing::AssertionResult ends(QProcess& start) {
        if (start.waitForFinished(60000)) return ::testing::AssertionSuccess();
        start.kill();
        start.waitForFinished(5000);
        return ::testing::AssertionFailure()
               << "the start did not end in 60 s; it wrote: " << start.readAllStandardError().toStdString();
    }

    QTemporaryDir home;
    QProcessEnvironment env;
    QProcess first;
    QString output;
};

TEST_F(SecondStartTests, ASecondStartHandsItsLinkToTheFirstAndEndsWithZero) {
    first.setProcessEnvironment(env);
    first.start(QString::fromUtf8(ORVEK_BINARY), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(firstSays(u"orvek-startup-idle"_s)) << output.toStdString();

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QString::fromUtf8(ORVEK_BINARY), {u"orvek://query?sql=SELECT%2042%20AS%20answer"_s});
    ASSERT_TRUE(ends(second));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    EXPECT_TRUE(firstSays(u"orvek-tab-opened SELECT 42 AS answer"_s)) << output.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    // The desktop's "Query Editor" action starts the program without arguments: it too hands over.
    QProcess third;
    third.setProcessEnvironment(env);
    third.start(QString::fromUtf8(ORVEK_BINARY), {});
    ASSERT_TRUE(ends(third));
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
}

// Killed, the instance leaves its lock file and its socket behind but not its lock: the next start
// takes the folder and the socket over and runs, and the start after it hands over to that one.
TEST_F(SecondStartTests, AStartAfterTheInstanceWasKilledTakesTheFolderOver) {
    first.setProcessEnvironment(env);
    first.start(QString::fromUtf8(ORVEK_BINARY), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(firstSays(u"orvek-startup-idle"_s)) << output.toStdString();
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_TRUE(QFile::exists(home.filePath(u"support/instance.lock"_s)));
    // The socket it left (a socket is a "system" entry to QDir).
    EXPECT_FALSE(QDir(home.filePath(u"run"_s)).entryList(QDir::System | QDir::NoDotAndDotDot).isEmpty());

    output.clear();
    first.start(QString::fromUtf8(ORVEK_BINARY), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(firstSays(u"orvek-startup-idle"_s)) << output.toStdString();

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QString::fromUtf8(ORVEK_BINARY), {u"orvek://query?sql=SELECT%207%20AS%20after"_s});
    ASSERT_TRUE(ends(second));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(firstSays(u"orvek-tab-opened SELECT 7 AS after"_s)) << output.toStdString();
}

} // namespace
