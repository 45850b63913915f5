#include "App/DesktopEntry.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

TEST(DesktopEntryTests, ExecArgumentsAreQuotedOnlyWhenTheyMustBe) {
    struct Case {
        QString argument;
        QString exec;
    };
    const Case cases[] = {
        {u"/opt/orvek/bin/orvek"_s, u"/opt/orvek/bin/orvek"_s},
        {u"/home/ana/My Apps/orvek"_s, u"\"/home/ana/My Apps/orvek\""_s},
        {u"/tmp/$x/orvek"_s, u"\"/tmp/\\\\$x/orvek\""_s},
        {u"/tmp/100%/orvek"_s, u"/tmp/100%%/orvek"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopEntry::quotedArgument(c.argument), c.exec);
}

TEST(DesktopEntryTests, TheEntryValidates) {
    const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
    if (validator.isEmpty()) GTEST_SKIP() << "desktop-file-validate is not installed";
    QTemporaryDir folder;
    const QString path = folder.filePath(DesktopEntry::fileName());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(DesktopEntry::text(u"/home/ana/My Apps/$bin/orvek"_s).toUtf8());
    file.close();
    QProcess process;
    process.start(validator, {path});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString()
                                     << process.readAllStandardError().toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().trimmed().isEmpty());
}
