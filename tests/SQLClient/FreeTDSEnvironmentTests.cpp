#include "SQLClient/FreeTDSEnvironment.h"

#include "Persistence/AppPaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

TEST(FreeTDSEnvironment, HostCheck) {
    struct Case {
        QString host;
        bool valid;
    };
    const Case cases[] = {
        {QStringLiteral("db.example.com"), true},
        {QStringLiteral("127.0.0.1"), true},
        {QStringLiteral("[::1]"), true},
        {QStringLiteral("my_server-01"), true},
        {QString(), false},
        {QStringLiteral("a,1433"), false},
        {QStringLiteral("HOST\\INSTANCE"), false},
        {QStringLiteral("a b"), false},
        {QStringLiteral("s\u00e9rver"), false},
        {QStringLiteral("host\n[global]"), false},
        {QStringLiteral("host;port=1"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreeTDSEnvironment::isValidHost(c.host), c.valid) << c.host.toStdString();
}

TEST(FreeTDSEnvironment, ConfEntryLines) {
    ConnectionConfig config(QStringLiteral("db.example.com"), 14330, QStringLiteral("sa"),
                            QStringLiteral("secret"), std::nullopt, false, false, QStringLiteral("app"));
    const QString head = QStringLiteral("[global]\n"
                                        "\ttds version = 7.4\n"
                                        "\ttext size = 2147483647\n"
                                        "\tclient charset = UTF-8\n"
                                        "[orvek_0a1b2c3d]\n"
                                        "\thost = db.example.com\n"
                                        "\tport = 14330\n"
                                        "\ttds version = 7.4\n"
                                        "\tclient charset = UTF-8\n");
    const QString ca = QStringLiteral("/x/trusted-roots.pem");
    const QString alias = QStringLiteral("orvek_0a1b2c3d");

    EXPECT_EQ(FreeTDSEnvironment::confEntry(alias, config, ca),
              head + QStringLiteral("\tencryption = request\n"));
    config.encrypt = true;
    config.trustServerCertificate = true;
    EXPECT_EQ(FreeTDSEnvironment::confEntry(alias, config, ca),
              head + QStringLiteral("\tencryption = require\n"));
    config.trustServerCertificate = false;
    const QString verified = FreeTDSEnvironment::confEntry(alias, config, ca);
    EXPECT_EQ(verified, head + QStringLiteral("\tencryption = require\n"
                                              "\tca file = /x/trusted-roots.pem\n"
                                              "\tcheck certificate hostname = yes\n"));
    EXPECT_EQ(verified.count(u'\n'), 12);
    // The password never reaches the file.
    EXPECT_FALSE(verified.contains(QStringLiteral("secret")));
}

TEST(FreeTDSEnvironment, ConfigFileIsPerProcess) {
    const QString path = FreeTDSEnvironment::configFilePath();
    EXPECT_TRUE(path.startsWith(FreeTDSEnvironment::configDirectory() + QStringLiteral("/orvek_")));
    EXPECT_TRUE(path.endsWith(u'-' + QString::number(::getpid()) + QStringLiteral(".conf")));
    EXPECT_EQ(path, FreeTDSEnvironment::configFilePath());
    EXPECT_EQ(QString::fromLocal8Bit(qgetenv("FREETDSCONF")), path); // set by the test main's set-up
}

// The set-up runs from a static initialiser, before main and before other files' statics: its
// folder, and the home every test of the run sees, still lie inside the run's own folder.
TEST(FreeTDSEnvironment, ATestRunWritesOnlyInItsOwnFolder) {
    const QString own = AppPaths::testDirectory() + u'/';
    EXPECT_TRUE(FreeTDSEnvironment::configDirectory().startsWith(own))
        << qPrintable(FreeTDSEnvironment::configDirectory());
    for (const char* variable :
         {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        EXPECT_TRUE(qEnvironmentVariable(variable).startsWith(own)) << variable;
    EXPECT_TRUE(AppPaths::applicationSupportDirectory().startsWith(own));
}

namespace {
constexpr char freetdsChildVariable[] = "ORVEK_FREETDS_EXIT_CHILD";
// Read and write for the owner (Qt reports the owner's bits twice: as owner and as user).
const int ownerOnly =
    (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser)
        .toInt();
} // namespace

// Run only as the child of the test below: opens an entry and ends normally with it still in flight,
// as an application quitting during a login does.
TEST(FreeTDSEnvironmentChild, EndsWithAnEntryInFlight) {
    if (qEnvironmentVariableIsEmpty(freetdsChildVariable)) GTEST_SKIP() << "run by ConfigFileIsItsOwnersAloneAndGoesAtExit";
    FreeTDSEnvironment::ensureSetUp();
    ASSERT_FALSE(FreeTDSEnvironment::addConfigEntry(QStringLiteral("child"), QStringLiteral("[child]\n")));
    const QString path = FreeTDSEnvironment::configFilePath();
    std::printf("config file: %s mode %d\n", qPrintable(path), QFileInfo(path).permissions().toInt());
}

TEST(FreeTDSEnvironment, ConfigFileIsItsOwnersAloneAndGoesAtExit) {
    if (!qEnvironmentVariableIsEmpty(freetdsChildVariable)) GTEST_SKIP() << "the child runs the other test";
    // This process's file: readable and writable by its owner only, from the first entry.
    ASSERT_FALSE(FreeTDSEnvironment::addConfigEntry(QStringLiteral("modes"), QStringLiteral("[modes]\n")));
    const QString path = FreeTDSEnvironment::configFilePath();
    EXPECT_EQ(QFileInfo(path).permissions().toInt(), ownerOnly);
    FreeTDSEnvironment::removeConfigEntry(QStringLiteral("modes"));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(freetdsChildVariable), QStringLiteral("1"));
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=FreeTDSEnvironmentChild.*")});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    const QRegularExpression line(QStringLiteral("config file: (\\S+) mode (\\d+)"));
    const QRegularExpressionMatch match = line.match(output);
    ASSERT_TRUE(match.hasMatch()) << output.toStdString();
    EXPECT_EQ(match.captured(2).toInt(), ownerOnly);
    EXPECT_FALSE(QFile::exists(match.captured(1))) << "left behind at exit";
}

// A process that died during a login left its file; the next start removes it, and only the files
// of processes that are gone.
TEST(FreeTDSEnvironment, TheFilesOfEndedProcessesAreSwept) {
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 gone = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    QTemporaryDir folder;
    struct Case {
        QString name;
        bool swept;
    };
    const QString live = QString::number(::getppid());
    const QString self = QString::number(::getpid());
    const QString dead = QString::number(gone);
    const Case cases[] = {
        {u"orvek_0a1b2c3d-"_s + dead + u".conf"_s, true},
        {u"orvek_0a1b2c3d-"_s + dead + u".conf.Xa12bc"_s, true}, // a half-written copy
        {u"orvek_0a1b2c3d-"_s + live + u".conf"_s, false},
        {u"orvek_0a1b2c3d-"_s + self + u".conf"_s, false},
        {u"orvek_0a1b2c3d-1.conf"_s, false}, // init always runs
        {u"orvek_zz-"_s + dead + u".conf"_s, false},
        {u"roots-"_s + dead + u".pem"_s, false},
        {u"notes.conf"_s, false},
    };
    for (const Case& c : cases) {
        QFile file(folder.filePath(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    int expected = 0;
    for (const Case& c : cases)
        expected += c.swept;
    EXPECT_EQ(FreeTDSEnvironment::sweepLeftovers(folder.path()), expected);
    for (const Case& c : cases)
        EXPECT_EQ(QFile::exists(folder.filePath(c.name)), !c.swept) << c.name.toStdString();
}
