// The options that print and end, run on the built program with no display at all: no platform
// plugin named, no X or Wayland display. Each prints what it answers and ends with 0 before the
// program looks for a display or a running instance.

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct PrintedOption {
    QStringList arguments;
    // Lines the output holds, each whole.
    QStringList lines;
};

TEST(ProgramOptionsTests, PrintingOptionsNeedNoDisplay) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s})
        env.remove(name);
    // Were an option to start the program after all, it would find only this folder's stores.
    env.insert(u"HOME"_s, home.path());
    env.insert(u"XDG_RUNTIME_DIR"_s, home.path());
    env.insert(u"XDG_CONFIG_HOME"_s, home.path());
    env.insert(u"XDG_DATA_HOME"_s, home.path());
    env.insert(u"ORVEK_SUPPORT_DIR"_s, home.path());

    const PrintedOption cases[] = {
        {{u"--version"_s}, {u"orvek "_s + QString::fromLatin1(ORVEK_VERSION)}},
        {{u"--help"_s},
         {u"Usage: orvek [FILE | orvek://LINK]..."_s,
          u"  -h, --help                 print this help and exit"_s,
          u"  --version                  print the version and exit"_s,
          u"  --mime-info                print the shared MIME-info package of trace documents and exit"_s}},
        // After files and links too: the program prints and ends, opening none of them.
        {{u"notes.sql"_s, u"-h"_s}, {u"Usage: orvek [FILE | orvek://LINK]..."_s}},
        {{u"orvek://query?sql=SELECT%201"_s, u"--version"_s},
         {u"orvek "_s + QString::fromLatin1(ORVEK_VERSION)}},
        // The installed entry: the command on the path, and the theme's icon.
        {{u"--desktop-entry"_s, u"orvek"_s},
         {u"[Desktop Entry]"_s, u"Exec=orvek %U"_s, u"Icon=org.orvek.RivaDovero"_s}},
        {{u"--mime-info"_s}, {u"    <glob pattern=\"*.orvektrace\"/>"_s}},
    };
    for (const PrintedOption& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QString::fromUtf8(ORVEK_BINARY), c.arguments);
        ASSERT_TRUE(program.waitForFinished(60000));
        const QString error = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << error.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << error.toStdString();
        const QStringList printed = QString::fromUtf8(program.readAllStandardOutput()).split(u'\n');
        for (const QString& line : c.lines)
            EXPECT_TRUE(printed.contains(line)) << line.toStdString() << "\nin:\n"
                                                << printed.join(u'\n').toStdString();
        EXPECT_TRUE(QDir(home.path()).isEmpty()) << "the option touched the stores";
    }
}

} // namespace
