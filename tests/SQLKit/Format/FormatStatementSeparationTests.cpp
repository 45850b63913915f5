#include "SQLKit/Format/SQLFormatter.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {

// Blanks and parentheses' spacing aside: the printer's inline spacing is not at stake here.
QString squeezed(QString s) {
    s.replace(u"("_s, u" ("_s);
    return s.simplified().replace(u" ("_s, u"("_s);
}

} // namespace

// Statements that end in ALL, and statements before a statement word (RECONFIGURE, SHUTDOWN,
// REVERT, DISABLE TRIGGER, MOVE CONVERSATION, ...), are printed as statements of their own in every
// style, from a script with Windows line breaks too; SET OFFSETS keeps its list of statement words.
TEST(FormatStatementSeparation, EachStatementIsPrintedOnItsOwn) {
    const char* statements[] = {
        "ALTER TABLE dbo.t DISABLE TRIGGER ALL",
        "DELETE FROM dbo.t",
        "ALTER TABLE dbo.t ENABLE TRIGGER ALL",
        "ALTER TABLE dbo.t NOCHECK CONSTRAINT ALL",
        "ALTER TABLE dbo.t WITH CHECK CHECK CONSTRAINT ALL",
        "ALTER INDEX ALL ON dbo.t REBUILD PARTITION = ALL",
        "ALTER INDEX ix ON dbo.u REBUILD PARTITION = ALL",
        "UPDATE STATISTICS dbo.t WITH ALL",
        "EXEC sp_configure 'show advanced options', 1",
        "RECONFIGURE",
        "SELECT 1",
        "DISABLE TRIGGER tr ON dbo.t",
        "REVERT",
        "MOVE CONVERSATION @h TO @g",
        "SET OFFSETS SELECT, FROM, EXECUTE ON",
        "SHUTDOWN WITH NOWAIT",
    };
    for (const QString& lineEnd : {u"\n"_s, u"\r\n"_s}) {
        QString text;
        for (const char* s : statements)
            text += QString::fromUtf8(s) + lineEnd;
        for (SQLFormatStyle style : allSQLFormatStyles) {
            FormatOptions options;
            options.style = style;
            const auto out = SQLFormatter::format(text, options);
            ASSERT_TRUE(out) << out.error().description().toStdString();
            QString plain = *out;
            plain.replace(u"\r\n"_s, u"\n"_s);
            const QStringList paragraphs = plain.trimmed().split(u"\n\n"_s);
            ASSERT_EQ(paragraphs.size(), qsizetype(std::size(statements))) << plain.toStdString();
            for (qsizetype i = 0; i < paragraphs.size(); ++i)
                EXPECT_EQ(squeezed(paragraphs[i]).toStdString(),
                          squeezed(QString::fromUtf8(statements[i])).toStdString())
                    << plain.toStdString();
        }
    }
}
