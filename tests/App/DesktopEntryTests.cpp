/*
 * Checks the text DesktopEntry makes for the desktop: the quoting of a command in an Exec line,
 * the whole entry, and the MIME package for trace documents. The entry is judged both by
 * desktop-file-validate, where that is installed, and by taking its MimeType line apart here. The
 * tests share no state, and only the validator's test writes to disk, in a temporary folder.
 */
#include "App/DesktopEntry.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

TEST(DesktopEntryTests, ExecArgumentsAreQuotedOnlyWhenTheyMustBe) {
    struct Case {
        QString argument;
        QString exec;
    };
    // In the third case the entry holds two backslashes before the dollar: reading the value as a
    // string leaves one, and that one escapes the dollar inside the quotes. A percent sign would
    // start a field code, so it is doubled, which by itself calls for no quotes.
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
    // A build tree's binary, and the installed command on the path.
    for (const QString& executable : {u"/home/ana/My Apps/$bin/orvek"_s, u"orvek"_s}) {
        SCOPED_TRACE(executable.toStdString());
        QTemporaryDir folder;
        const QString path = folder.filePath(DesktopEntry::fileName());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(DesktopEntry::text(executable).toUtf8());
        file.close();
        QProcess process;
        process.start(validator, {path});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0)
            << process.readAllStandardOutput().toStdString() << process.readAllStandardError().toStdString();
        // The message above is read only when the exit code is wrong, so after a 0 the output is
        // still unread here, and text printed despite a 0 fails the test.
        EXPECT_TRUE(process.readAllStandardOutput().trimmed().isEmpty());
    }
}

TEST(DesktopEntryTests, TraceDocumentsAreATypeTheEntryOpens) {
    // The entry takes the type; the package gives it the trace documents' name pattern.
    const QString entry = DesktopEntry::text(u"/usr/bin/orvek"_s);
    const QString types = entry.section(u"MimeType="_s, 1).section(u'\n', 0, 0);
    EXPECT_EQ(types.split(u';', Qt::SkipEmptyParts),
              (QStringList{u"x-scheme-handler/orvek"_s, DesktopEntry::traceMimeType()}));
    EXPECT_EQ(DesktopEntry::mimeInfoFileName(), u"org.orvek.RivaDovero.xml"_s);
    QXmlStreamReader xml(DesktopEntry::mimeInfo());
    QStringList seen;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"mime-type"_s) seen << u"type "_s + xml.attributes().value(u"type"_s).toString();
        if (xml.name() == u"glob"_s) seen << u"glob "_s + xml.attributes().value(u"pattern"_s).toString();
    }
    // The loop also stops at malformed XML, so only this tells a complete package from a broken
    // one.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(seen, (QStringList{u"type application/x-orvek-trace"_s, u"glob *.orvektrace"_s}));
}
