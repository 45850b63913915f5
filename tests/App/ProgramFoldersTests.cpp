// The built program started with ORVEK_SUPPORT_DIR, as its manual page says: everything it keeps
// (the settings, the connection layer's folder) goes into that folder and nothing into the user's
// configuration or data folders; settings kept in the configuration folder before come along.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Gives each test its own home with separate XDG and support folders, so that whatever the program
// writes shows up in the folder it chose. The tests prepare files first, then call startAndEnd(),
// and look at the folders only after the program has ended.
class ProgramFoldersTests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        for (const char* sub : {"run", "config", "data", "cache", "support"})
            ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromLatin1(sub)));
        // The runtime folder must be its user's alone, whatever the umask made of it: the program
        // passes over one open to others and looks for a place in the temporary folder.
        QFile::setPermissions(home.filePath(u"run"_s),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_RUNTIME_DIR"_s, home.filePath(u"run"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        env.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
        env.insert(u"ORVEK_SUPPORT_DIR"_s, home.filePath(u"support"_s));
        env.insert(u"ORVEK_DEVELOPMENT_PASSWORDS"_s, u"1"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"ORVEK_STARTUP_PROBE"_s, u"1"_s);
        // Inherited from the desktop session that runs the tests, these two would tie the program
        // to that session.
        env.remove(u"XDG_ACTIVATION_TOKEN"_s);
        env.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    }

    // Starts the program, waits until it is idle, and ends it.
    void startAndEnd() {
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QString::fromUtf8(ORVEK_BINARY), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        QString output;
        QElapsedTimer waited;
        waited.start();
        // Three things end the wait: the idle line, the program's own end, or 60 seconds. The
        // output is gathered over the rounds because the line can arrive in pieces.
        while (!output.contains(u"orvek-startup-idle"_s) && program.state() != QProcess::NotRunning &&
               waited.elapsed() < 60000) {
            program.waitForReadyRead(200);
            output += QString::fromUtf8(program.readAllStandardError());
        }
        // A failure here does not return, so the program is still ended below.
        EXPECT_TRUE(output.contains(u"orvek-startup-idle"_s)) << output.toStdString();
        program.terminate();
        if (!program.waitForFinished(20000)) program.kill();
        // After a kill this waits for the process to be gone, so nothing writes to the folders
        // while the test reads them.
        program.waitForFinished(5000);
    }

    QStringList entries(const char* sub) const {
        return QDir(home.filePath(QString::fromLatin1(sub)))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    QTemporaryDir home;
    QProcessEnvironment env;
};

TEST_F(ProgramFoldersTests, AChosenSupportFolderHoldsEverythingTheProgramKeeps) {
    startAndEnd();
    // Only names holding "Orvek" count in the configuration folder, so what a library leaves there
    // under another name is accepted; the data folder must stay empty.
    EXPECT_TRUE(entries("config").filter(u"Orvek"_s).isEmpty())
        << entries("config").join(u", "_s).toStdString();
    EXPECT_TRUE(entries("data").isEmpty()) << entries("data").join(u", "_s).toStdString();
    EXPECT_TRUE(QFileInfo(home.filePath(u"support/freetds"_s)).isDir())
        << entries("support").join(u", "_s).toStdString();
}

TEST_F(ProgramFoldersTests, SettingsKeptInTheConfigurationFolderComeAlongOnce) {
    const QString earlier = home.filePath(u"config/Orvek Riva Dovero/defaults.json"_s);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(earlier).path()));
    const QByteArray kept = "{\n    \"showLineNumbers\": false\n}\n";
    {
        // The block closes the file, so its text is on disk before the program starts.
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kept);
    }
    startAndEnd();
    QFile moved(home.filePath(u"support/defaults.json"_s));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly)) << entries("support").join(u", "_s).toStdString();
    const QJsonObject settings = QJsonDocument::fromJson(moved.readAll()).object();
    // A missing key or unreadable JSON gives an undefined value, which is not equal to false, so a
    // default cannot pass for the setting that was kept.
    EXPECT_EQ(settings.value(u"showLineNumbers"_s), QJsonValue(false));
    // Neither read bit may be set: mode 0600 passes, 0640 and 0644 fail.
    EXPECT_EQ(moved.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    // The earlier file is left as it was.
    QFile original(earlier);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), kept);
}

} // namespace
