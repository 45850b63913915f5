// "Show in Folder" asks the file manager over D-Bus and opens the folder when none answers. The
// bus is a private dbus-daemon on a socket in a temporary folder, with no service activation, so
// no file manager of the machine ever starts; a virtual object stands in for the file manager.

#include "StudioUI/Shell/ShowInFolder.h"
#include "support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

// A file manager that records what it is asked and answers as told.
class RecordingFileManager : public QDBusVirtualObject {
public:
    bool fails = false;
    QStringList members;
    QVariantList arguments;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        members << message.interface() + u"."_s + message.member();
        arguments = message.arguments();
        connection.send(fails
                            ? message.createErrorReply(u"org.freedesktop.DBus.Error.Failed"_s, u"no window"_s)
                            : message.createReply());
        return true;
    }
};

class ShowInFolderBus : public ::testing::Test {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
        if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(m_dir.isValid());
        const QString config = m_dir.filePath(u"bus.conf"_s);
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // No <servicedir>: a name nobody owns stays unknown instead of starting a program.
        file.write(("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                    "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                    "<busconfig><type>session</type><listen>unix:path=" +
                    QFile::encodeName(m_dir.filePath(u"socket"_s)) +
                    "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                    "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                    "<allow own=\"*\"/></policy></busconfig>"));
        file.close();
        m_daemon.start(daemon, {u"--config-file="_s + config, u"--nofork"_s, u"--print-address=1"_s});
        ASSERT_TRUE(m_daemon.waitForStarted());
        while (!m_daemon.canReadLine())
            ASSERT_TRUE(m_daemon.waitForReadyRead(10000)) << m_daemon.readAllStandardError().toStdString();
        const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        static int serial = 0;
        ++serial;
        m_callerName = u"show-in-folder-caller-"_s + QString::number(serial);
        m_managerName = u"show-in-folder-manager-"_s + QString::number(serial);
        caller.emplace(QDBusConnection::connectToBus(address, m_callerName));
        manager.emplace(QDBusConnection::connectToBus(address, m_managerName));
        ASSERT_TRUE(caller->isConnected()) << caller->lastError().message().toStdString();
        ASSERT_TRUE(manager->isConnected());
    }

    void TearDown() override {
        if (manager && manager->isConnected()) offerFileManager(false);
        caller.reset();
        manager.reset();
        if (!m_callerName.isEmpty()) QDBusConnection::disconnectFromBus(m_callerName);
        if (!m_managerName.isEmpty()) QDBusConnection::disconnectFromBus(m_managerName);
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000)) m_daemon.kill();
        }
    }

    // Puts the recording file manager on the bus under the interface's well-known name, or takes
    // it off.
    void offerFileManager(bool offered) {
        if (offered) {
            ASSERT_TRUE(manager->registerService(u"org.freedesktop.FileManager1"_s));
            ASSERT_TRUE(manager->registerVirtualObject(u"/org/freedesktop/FileManager1"_s, &fileManager));
        } else {
            manager->unregisterObject(u"/org/freedesktop/FileManager1"_s);
            manager->unregisterService(u"org.freedesktop.FileManager1"_s);
        }
    }

    // Shows the file and waits until the answer has been handled; the folders opened instead.
    QList<QUrl> showAndWait(const QString& path) {
        QList<QUrl> opened;
        QDBusPendingCallWatcher* call =
            ShowInFolder::show(path, *caller, [&opened](const QUrl& folder) { opened << folder; });
        EXPECT_NE(call, nullptr);
        if (!call) return opened;
        // Connected after the call's own handling, so told once that has run.
        bool answered = false;
        QObject::connect(call, &QDBusPendingCallWatcher::finished, [&answered] { answered = true; });
        EXPECT_TRUE(test::waitUntil([&answered] { return answered; }));
        return opened;
    }

    RecordingFileManager fileManager;
    std::optional<QDBusConnection> caller;
    std::optional<QDBusConnection> manager;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_callerName;
    QString m_managerName;
};

TEST(ShowInFolderRequest, AsksTheFileManagerForTheFilesURI) {
    const QDBusMessage call = ShowInFolder::request(u"/tmp/Quarterly exports/résumé #2.csv"_s);
    EXPECT_EQ(call.service(), u"org.freedesktop.FileManager1"_s);
    EXPECT_EQ(call.path(), u"/org/freedesktop/FileManager1"_s);
    EXPECT_EQ(call.interface(), u"org.freedesktop.FileManager1"_s);
    EXPECT_EQ(call.member(), u"ShowItems"_s);
    ASSERT_EQ(call.arguments().size(), 2);
    // A URI: the space, the accents and the "#" are percent-encoded.
    EXPECT_EQ(call.arguments()[0].toStringList(),
              QStringList{u"file:///tmp/Quarterly%20exports/r%C3%A9sum%C3%A9%20%232.csv"_s});
    EXPECT_EQ(call.arguments()[1].toString(), QString());
    EXPECT_EQ(ShowInFolder::folder(u"/tmp/Quarterly exports/résumé #2.csv"_s),
              QUrl::fromLocalFile(u"/tmp/Quarterly exports"_s));
}

TEST(ShowInFolderRequest, NoBusOpensTheFolderAtOnce) {
    QList<QUrl> opened;
    const QDBusConnection none(u"show-in-folder-no-such-connection"_s);
    ASSERT_FALSE(none.isConnected());
    QDBusPendingCallWatcher* call = ShowInFolder::show(u"/var/tmp/out/results.csv"_s, none,
                                                       [&opened](const QUrl& folder) { opened << folder; });
    EXPECT_EQ(call, nullptr);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(u"/var/tmp/out"_s)});
}

TEST_F(ShowInFolderBus, AnAnsweringFileManagerShowsTheFileAndNoFolderOpens) {
    offerFileManager(true);
    const QList<QUrl> opened = showAndWait(u"/tmp/exports/results.xlsx"_s);
    EXPECT_EQ(fileManager.members, QStringList{u"org.freedesktop.FileManager1.ShowItems"_s});
    ASSERT_EQ(fileManager.arguments.size(), 2);
    EXPECT_EQ(fileManager.arguments[0].toStringList(), QStringList{u"file:///tmp/exports/results.xlsx"_s});
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ShowInFolderBus, WithoutAnAnsweringFileManagerTheFolderOpens) {
    const struct {
        const char* what;
        bool offered;
        bool fails;
    } cases[] = {
        {"no file manager on the bus", false, false},
        {"the file manager answers with an error", true, true},
    };
    for (const auto& c : cases) {
        fileManager.fails = c.fails;
        offerFileManager(c.offered);
        EXPECT_EQ(showAndWait(u"/tmp/exports/results.csv"_s),
                  QList<QUrl>{QUrl::fromLocalFile(u"/tmp/exports"_s)})
            << c.what;
        offerFileManager(false);
    }
}

} // namespace
} // namespace orvek::testing
