/*
 * Checks how external linters are found, started and read: file names, search paths, command
 * lines, environments, and the turning of reported lines and columns into offsets in the text. The
 * tests up to the parsing of sqlfluff's output start no process. The last two go the whole way
 * through diagnosticsBlocking, one with an installed sqlfluff, the other with small fake programs.
 * A linter that fails or runs too long is reported as a finding without a rule id, so ruleID tells
 * trouble from real findings.
 */
#include "AppLogic/ExternalLinters/ExternalLinters.h"
#include "AppLogic/Tools/FakeProgram.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvek;
using orvek::testing::fakeProgram;
using namespace Qt::Literals::StringLiterals;

namespace {

// QDir::tempPath looks at TMPDIR on each call, so the result depends on whether an
// OwnTemporaryFolder is alive.
QStringList workFolders() {
    return QDir(QDir::tempPath()).entryList({u"orvek-lint-*"_s}, QDir::Dirs);
}

// Other test processes lint in the shared temporary folder at the same time: a test that counts
// work folders gives the linters a temporary folder of its own.
class OwnTemporaryFolder {
public:
    // The members are set up before this body runs, so m_previous holds the old value and m_folder
    // itself lies in the old temporary folder.
    OwnTemporaryFolder() { qputenv("TMPDIR", m_folder.path().toLocal8Bit()); }
    ~OwnTemporaryFolder() {
        // This body runs before m_folder deletes itself, so TMPDIR is back before the folder goes.
        // A null value means that the variable wasn't set, so it is removed again.
        if (m_previous.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_previous);
    }

private:
    QByteArray m_previous = qgetenv("TMPDIR");
    QTemporaryDir m_folder;
};

} // namespace

TEST(ExternalLinters, NamesLocationsAndInvocations) {
    // The result always ends in .sql: an ending in capitals is kept, and notes.txt gets a second
    // one. The blank and the é each turn into one underscore, and a name of dots alone falls back
    // to query.sql.
    EXPECT_EQ(ExternalLinters::safeFileName(std::nullopt), u"query.sql"_s);
    EXPECT_EQ(ExternalLinters::safeFileName(u"my script.SQL"_s), u"my_script.SQL"_s);
    EXPECT_EQ(ExternalLinters::safeFileName(u"notes.txt"_s), u"notes.txt.sql"_s);
    EXPECT_EQ(ExternalLinters::safeFileName(u"..."_s), u"query.sql"_s);
    EXPECT_EQ(ExternalLinters::safeFileName(u"café.sql"_s), u"caf_.sql"_s);

    // The search path is empty, which leaves the folders under home. The lambda takes the place of
    // the file system, with just one path that exists.
    const auto found =
        ExternalLinters::locate(ExternalLinterKind::sqlfluff, u""_s, u"/home/u"_s,
                                [](const QString& p) { return p == u"/home/u/.local/bin/sqlfluff"_s; });
    EXPECT_EQ(found, u"/home/u/.local/bin/sqlfluff"_s);
    EXPECT_EQ(
        ExternalLinters::locate(ExternalLinterKind::tsqllint, u""_s, u"/home/u"_s,
                                [](const QString& p) { return p == u"/home/u/.dotnet/tools/tsqllint"_s; }),
        u"/home/u/.dotnet/tools/tsqllint"_s);

    const auto t = ExternalLinters::invocation(ExternalLinterKind::tsqllint, u"/usr/local/bin/tsqllint"_s,
                                               u"/w"_s, u"a.sql"_s, false, u"relative/dotnet"_s);
    EXPECT_EQ(t.environment.value(u"PATH"_s),
              u"/usr/local/bin:/opt/homebrew/bin:/usr/bin:/bin:/usr/sbin:/sbin"_s);
    // A relative DOTNET_ROOT isn't passed on; what it points to would depend on the folder the
    // linter runs in.
    EXPECT_FALSE(t.environment.contains(u"DOTNET_ROOT"_s));
    EXPECT_EQ(t.arguments, (QStringList{u"-c"_s, u"/w/orvek.tsqllintrc"_s, u"/w/a.sql"_s}));
    EXPECT_TRUE(t.configText.startsWith(u"{\n  \"rules\": {\n    \"conditional-begin-end\": \"error\",\n"_s));
    EXPECT_TRUE(t.configText.endsWith(
        u"    \"unicode-string\": \"error\"\n  },\n  \"compatibility-level\": 120\n}\n"_s));
    // Without a file name the text is linted as query.sql. DOTNET_ROOT is absolute this time and
    // still stays out of the environment, as sqlfluff doesn't run on .NET.
    const auto s = ExternalLinters::invocation(ExternalLinterKind::sqlfluff, u"/opt/x/sqlfluff"_s, u"/w"_s,
                                               std::nullopt, true, u"/usr/share/dotnet"_s);
    EXPECT_EQ(s.arguments,
              (QStringList{u"lint"_s, u"--dialect"_s, u"tsql"_s, u"--format"_s, u"json"_s, u"--config"_s,
                           u"/w/orvek.sqlfluff"_s, u"--ignore-local-config"_s, u"/w/query.sql"_s}));
    EXPECT_EQ(s.environment.size(), 6);
    EXPECT_FALSE(s.environment.contains(u"DOTNET_ROOT"_s));
}

TEST(ExternalLinters, LineMapPositions) {
    // Lines and columns count from 1, offsets from 0 in UTF-16 units: a 0, b 1, \r 2, \n 3, the
    // emoji 4 and 5, x 6, the space 7, yz 8 and 9, \n 10, and "last" from 11. Ranges leave out
    // their end.
    const ExternalLinters::LineMap map(u"ab\r\n\U0001F600x yz\nlast"_s);
    EXPECT_EQ(map.offset(2, 2), 6);   // the surrogate pair counts as one character
    EXPECT_EQ(map.offset(2, 99), 10); // beyond the line's end: its end
    EXPECT_EQ(map.offset(99, 1), 11); // beyond the last line: the last line
    EXPECT_EQ(map.word(8), (TextRange{8, 10}));
    EXPECT_EQ(map.word(7), (TextRange{7, 8})); // not a word character: one unit
    EXPECT_EQ(map.word(2), (TextRange{2, 3}));
}

TEST(ExternalLinters, ReadsSqlfluffFieldsOfBothShapes) {
    // Newer sqlfluff writes start_/end_ positions and "warning"; 1.4.5 writes line_no/line_pos.
    const QString text = u"select a from t\nSELECT  b FROM u\n"_s;
    // The log line ahead of the JSON has to be skipped. The last violation has neither a code nor
    // a description and is dropped, so four entries give three findings.
    const QString output = uR"(WARNING: something first
[{"filepath": "q.sql", "violations": [
  {"start_line_no": 1, "start_line_pos": 1, "end_line_no": 1, "end_line_pos": 7, "code": "CP01", "description": "Keywords", "warning": true},
  {"line_no": 2, "line_pos": 8, "code": "LT01", "description": "Spacing"},
  {"start_line_no": 2, "start_line_pos": 1, "end_line_no": 2, "end_line_pos": 1, "code": "X"},
  {"line_no": 2}
]}])"_s;
    const auto parsed = ExternalLinters::parseSQLFluff(output, text);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), 3u);
    EXPECT_EQ((*parsed)[0].range, (TextRange{0, 6}));
    EXPECT_EQ((*parsed)[0].severity, SQLDiagnostic::Severity::info);
    EXPECT_EQ((*parsed)[0].ruleID, u"sqlfluff:CP01"_s);
    EXPECT_EQ((*parsed)[1].range, (TextRange{23, 24}));
    EXPECT_EQ((*parsed)[1].severity, SQLDiagnostic::Severity::warning);
    EXPECT_EQ((*parsed)[2].range, (TextRange{16, 22})); // end = start: the word
    // Without a description the code serves as the message.
    EXPECT_EQ((*parsed)[2].message, u"X"_s);
    const auto bad = ExternalLinters::parseSQLFluff(u"no json here"_s, text);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, u"sqlfluff's output wasn't JSON: no json here"_s);
}

TEST(ExternalLinters, RealSqlfluffFindsTsqlProblems) {
    const auto sqlfluff =
        ExternalLinters::locate(ExternalLinterKind::sqlfluff, qEnvironmentVariable("PATH"), QDir::homePath());
    if (!sqlfluff) GTEST_SKIP() << "sqlfluff is not installed";
    // Has to come before workFolders is first called, so that both listings look at the same
    // private folder.
    const OwnTemporaryFolder temporary;
    const QStringList before = workFolders();
    const QString text = u"select a,b from dbo.t  \n"_s;
    AnalysisConfig config;
    const auto found = ExternalLinters::diagnosticsBlocking({{ExternalLinterKind::sqlfluff, *sqlfluff}}, text,
                                                            u"/x/my query.sql"_s, config);
    ASSERT_FALSE(found.empty());
    for (const auto& d : found) {
        // A failed run gives a finding without a rule id, so this stops the test and prints the
        // linter's own message.
        ASSERT_TRUE(d.ruleID) << d.message.toStdString();
        EXPECT_TRUE(d.ruleID->startsWith(u"sqlfluff:"_s));
    }
    // An override of off by the upper-cased rule id drops those findings.
    const QString first = found.front().ruleID->toUpper();
    config.severities.insert(first, AnalysisSeverity::off);
    const auto filtered = ExternalLinters::diagnosticsBlocking({{ExternalLinterKind::sqlfluff, *sqlfluff}},
                                                               text, std::nullopt, config);
    for (const auto& d : filtered)
        EXPECT_NE(d.ruleID->toUpper(), first);
    // Both runs have to remove the work folders they made.
    EXPECT_EQ(workFolders(), before);
}

TEST(ExternalLinters, FakeTsqllintOnThePathAndFailures) {
    QTemporaryDir dir;
    // Behaves as documented: "file(line,col): severity rule : message" per finding, exit 0.
    fakeProgram(dir, u"tsqllint"_s,
                "[ \"$1\" = -c ] || exit 9\n[ -f \"$2\" ] || exit 8\n"
                "printf '%s(1,8): warning select-star : Avoid SELECT *.   \\r\\n' \"$3\"\n"
                "printf '%s(2,1): information set-nocount : Use SET NOCOUNT ON.\\n' \"$3\"\n"
                "printf 'not a finding\\n'\n");
    // The program is found through the search path, as the home folder doesn't exist. It exits
    // with 9 or 8 unless it gets -c and then a config file that exists, so the run below also
    // checks the order of the arguments.
    const auto tsqllint =
        ExternalLinters::locate(ExternalLinterKind::tsqllint, dir.path(), u"/nonexistent"_s);
    ASSERT_TRUE(tsqllint);
    const QString text = u"SELECT * FROM t;\nGO\n"_s;
    const auto found = ExternalLinters::diagnosticsBlocking({{ExternalLinterKind::tsqllint, *tsqllint}}, text,
                                                            std::nullopt, AnalysisConfig{});
    // The line "not a finding" doesn't have the expected form and is passed over.
    ASSERT_EQ(found.size(), 2u);
    // The blanks and the \r at the end of the printed line are cut off.
    EXPECT_EQ(found[0].message, u"Avoid SELECT *."_s);
    EXPECT_EQ(found[0].ruleID, u"tsqllint:select-star"_s);
    EXPECT_EQ(found[0].range, (TextRange{7, 8}));
    EXPECT_EQ(found[1].severity, SQLDiagnostic::Severity::info);

    const QString failing = fakeProgram(dir, u"broken"_s, "echo 'boom' >&2\nexit 2\n");
    const auto failed = ExternalLinters::diagnosticsBlocking({{ExternalLinterKind::tsqllint, failing}}, text,
                                                             std::nullopt, AnalysisConfig{});
    // A failure becomes a single finding over the first line, 16 units long, with the program's
    // error output in the message.
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].message, u"tsqllint: tsqllint failed: boom\n"_s);
    EXPECT_EQ(failed[0].range, (TextRange{0, 16}));
    EXPECT_FALSE(failed[0].ruleID);

    // exec replaces the shell with sleep, so stopping the program stops the sleep too and leaves
    // no child behind.
    const QString slow = fakeProgram(dir, u"slow"_s, "exec sleep 30\n");
    const auto stopped =
        ExternalLinters::diagnosticsBlocking({{ExternalLinterKind::tsqllint, slow}}, text, std::nullopt,
                                             AnalysisConfig{}, std::chrono::milliseconds(300));
    ASSERT_EQ(stopped.size(), 1u);
    // The limit is given in whole seconds, so 300 ms reads as 0 s.
    EXPECT_EQ(stopped[0].message, u"tsqllint: tsqllint took over 0 s and was stopped"_s);
}
