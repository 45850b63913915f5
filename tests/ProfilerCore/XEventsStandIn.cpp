/*
 * Answers T-SQL batches about event sessions by matching the statement text against regular
 * expressions and reading or changing one XEventsState. The rule takes the lock, trims the text
 * and hands both to answer, which tries its patterns in order and returns at the first match. A
 * CREATE must come before START, and START before the target and dropped-count queries give a row.
 * Errors and answers set in the state beforehand take precedence over what the recorded sessions
 * and rows would give.
 */
#include "XEventsStandIn.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;
using namespace orvek::test;

namespace orvek::testing {

namespace {

// Holds one capture group, so each use inside a larger pattern shifts the numbers of the groups
// after it. The captured text still has its quotes doubled: N'it''s' captures it''s, which
// unquoteLiteral turns into it's.
const QString literal = u"N'((?:[^']|'')*)'"_s;
// Also one capture group, with closing brackets still doubled: [a]]b] captures a]]b, and
// unquoteName gives a]b.
const QString bracketed = u"\\[((?:[^\\]]|\\]\\])*)\\]"_s;

QString unquoteLiteral(QString text) {
    return text.replace(u"''"_s, u"'"_s);
}
QString unquoteName(QString text) {
    return text.replace(u"]]"_s, u"]"_s);
}

// The dot has to match line breaks too, because the target query is matched with ".*" across text
// that may span several lines.
QRegularExpression pattern(const QString& text) {
    return QRegularExpression(text, QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::DotMatchesEverythingOption);
}

std::vector<TdsAction> failure(const TdsMessage& message) {
    return {message, TdsDone{{}, true}};
}

// LIKE as the server's default collation takes it: "[_]" a literal underscore, "_" any one
// character, "%" any run; letter case ignored.
bool like(const QString& text, const QString& likePattern) {
    QString regex;
    for (qsizetype i = 0; i < likePattern.size(); ++i) {
        if (likePattern.mid(i, 3) == u"[_]"_s) {
            // Together with the loop's own increment this steps over all three characters of
            // "[_]". The test must come before the single "_" case, or the underscore would turn
            // into a wildcard.
            regex += u"_"_s;
            i += 2;
        } else if (likePattern[i] == u'%') {
            regex += u".*"_s;
        } else if (likePattern[i] == u'_') {
            regex += u"."_s;
        } else {
            regex += QRegularExpression::escape(QString(likePattern[i]));
        }
    }
    // Anchored, so the whole name has to match: "ab[_]%" takes "ab_1" but neither "abc1" nor
    // "xab_1".
    return QRegularExpression(QRegularExpression::anchoredPattern(regex),
                              QRegularExpression::CaseInsensitiveOption)
        .match(text)
        .hasMatch();
}

bool wildcard(const QString& file, const QString& filePattern) {
    QString regex = QRegularExpression::escape(filePattern);
    // Escaping has already turned "*" into "\*", so that is the form to replace. Everything else
    // in the path, dots included, stays literal.
    regex.replace(u"\\*"_s, u".*"_s);
    return QRegularExpression(QRegularExpression::anchoredPattern(regex),
                              QRegularExpression::CaseInsensitiveOption)
        .match(file)
        .hasMatch();
}

TdsResultSet oneColumn(const QString& name, TdsType type, int length = 0) {
    TdsResultSet set;
    set.columns.push_back({name, type, length});
    return set;
}

} // namespace

TdsRule XEventsStandIn::rule() {
    TdsRule rule;
    rule.respond = [shared = m_shared](const TdsStatement& statement) {
        // Held for the whole answer, so counting a read and taking a scripted answer from its
        // queue cannot interleave with a test's change or snapshot.
        const std::lock_guard guard(shared->lock);
        return answer(shared->state, statement.text.trimmed());
    };
    return rule;
}

// An empty vector means the statement was recognised and has nothing to return; nullopt means no
// pattern matched it.
std::optional<std::vector<TdsAction>> XEventsStandIn::answer(XEventsState& s, const QString& sql) {
    QRegularExpressionMatch m;

    if (sql.startsWith(u"SELECT SUSER_SNAME() AS login"_s)) {
        TdsResultSet set;
        set.columns = {{u"login"_s, TdsType::NVarChar, 256}};
        set.rows.push_back({u"tracer"_s});
        for (const char* column : {"alter_any", "view_state"}) {
            set.columns.push_back({QString::fromLatin1(column), TdsType::Int});
            set.rows.back().push_back(qlonglong(s.grantPermissions ? 1 : 0));
        }
        return std::vector<TdsAction>{set};
    }
    // Not anchored at the end, since the event and target clauses follow; the full text is kept in
    // createStatement.
    if ((m = pattern(u"^CREATE EVENT SESSION "_s + bracketed + u" ON SERVER"_s).match(sql)).hasMatch()) {
        const QString name = unquoteName(m.captured(1));
        // The exchange clears the error, so it fails one CREATE and the next goes through. No
        // session is recorded for the failed one.
        if (s.createError) return failure(*std::exchange(s.createError, std::nullopt));
        if (s.sessions.contains(name))
            return failure(serverError(
                25631, u"The event session, \""_s + name +
                           u"\", already exists.  Choose a unique name for the event session."_s));
        s.sessions[name].createStatement = sql;
        return std::vector<TdsAction>{};
    }
    if ((m = pattern(u"^ALTER EVENT SESSION "_s + bracketed + u" ON SERVER STATE = START$"_s).match(sql))
            .hasMatch()) {
        const QString name = unquoteName(m.captured(1));
        if (s.startError) return failure(*std::exchange(s.startError, std::nullopt));
        // Checked before the subscript below, which would otherwise create the missing session.
        if (!s.sessions.contains(name))
            return failure(
                serverError(15151, u"Cannot alter the event session '"_s + name +
                                       u"', because it does not exist or you do not have permission."_s));
        s.sessions[name].running = true;
        return std::vector<TdsAction>{};
    }
    if ((m = pattern(u"^IF EXISTS \\(SELECT 1 FROM sys\\.dm_xe_sessions WHERE name = "_s + literal +
                     u"\\) ALTER EVENT SESSION "_s + bracketed + u" ON SERVER STATE = STOP$"_s)
                 .match(sql))
            .hasMatch()) {
        // A missing session is left alone, as the IF EXISTS would do. A stopped one stays in the
        // map with its statement and dropped count.
        if (const auto it = s.sessions.find(unquoteLiteral(m.captured(1))); it != s.sessions.end())
            it->second.running = false;
        return std::vector<TdsAction>{};
    }
    if ((m = pattern(u"^IF EXISTS \\(SELECT 1 FROM sys\\.server_event_sessions WHERE name = "_s + literal +
                     u"\\) DROP EVENT SESSION "_s + bracketed + u" ON SERVER$"_s)
                 .match(sql))
            .hasMatch()) {
        s.sessions.erase(unquoteLiteral(m.captured(1)));
        return std::vector<TdsAction>{};
    }
    if ((m = pattern(u"^SELECT name FROM sys\\.server_event_sessions WHERE name LIKE "_s + literal + u"$"_s)
                 .match(sql))
            .hasMatch()) {
        TdsResultSet set = oneColumn(u"name"_s, TdsType::NVarChar, 256);
        for (const auto& [name, session] : s.sessions)
            if (like(name, unquoteLiteral(m.captured(1)))) set.rows.push_back({name});
        return std::vector<TdsAction>{set};
    }
    if ((m = pattern(u"FROM sys\\.dm_xe_session_targets t.*WHERE s\\.name = "_s + literal +
                     u" AND t\\.target_name = 'event_file'$"_s)
                 .match(sql))
            .hasMatch()) {
        const QString name = unquoteLiteral(m.captured(1));
        TdsResultSet set = oneColumn(u"target_data"_s, TdsType::NVarChar, -1);
        if (const auto it = s.sessions.find(name); it != s.sessions.end() && it->second.running) {
            QString path =
                s.logFolder + (s.logFolder.contains(u'\\') ? u"\\"_s : u"/"_s) + name + u"_0_133497.xel"_s;
            // The ampersand has to go first: done last, it would turn the &quot; made from a quote
            // into &amp;quot;.
            path.replace(u"&"_s, u"&amp;"_s).replace(u"\""_s, u"&quot;"_s).replace(u"<"_s, u"&lt;"_s);
            set.rows.push_back(
                {u"<EventFileTarget truncated=\"0\"><Buffers logged=\"0\" dropped=\"0\" /><File name=\""_s +
                 path + u"\" /></EventFileTarget>"_s});
        }
        return std::vector<TdsAction>{set};
    }
    if ((m = pattern(
                 u"^SELECT (?:TOP \\((\\d+)\\) )?CAST\\(event_data AS nvarchar\\(max\\)\\) AS event_data, "
                 u"file_name, file_offset\\s+FROM sys\\.fn_xe_file_target_read_file\\("_s +
                 literal + u", NULL, (NULL|"_s + literal + u"), (NULL|-?\\d+)\\)$"_s)
                 .match(sql))
            .hasMatch()) {
        // Counted before the scripted answers are tried, so those use up numbers too: after two of
        // them, the first read served from rows is number 3.
        ++s.reads;
        if (!s.readAnswers.empty()) {
            auto scripted = std::move(s.readAnswers.front());
            s.readAnswers.pop_front();
            return scripted;
        }
        const QString filePattern = unquoteLiteral(m.captured(2));
        // Points into s.rows, which stays unchanged while the lock is held.
        std::vector<const XEventsState::FileRow*> matching;
        for (const auto& row : s.rows)
            if (wildcard(row.file, filePattern)) matching.push_back(&row);
        std::size_t first = 0;
        // Group 3 is NULL or the whole literal, group 4 the text inside that literal, group 5 the
        // offset.
        if (m.captured(3) != u"NULL"_s) {
            const QString file = unquoteLiteral(m.captured(4));
            const qint64 offset = m.captured(5).toLongLong();
            // The server starts with the block after the one at the position.
            std::optional<std::size_t> after;
            // Runs on past the first hit because several events can share one offset. With offsets
            // 0, 0, 512 in a file, position 0 gives 2, so reading resumes at the row with 512.
            for (std::size_t i = 0; i < matching.size(); ++i)
                if (matching[i]->file == file && matching[i]->offset == offset) after = i + 1;
            if (!after || std::find(s.rolledFiles.begin(), s.rolledFiles.end(), file) != s.rolledFiles.end())
                return failure(serverError(
                    25717, u"The offset "_s + QString::number(offset) + u" is invalid for log file \""_s +
                               file + u"\". Specify an offset that exists in the log file and retry."_s));
            first = *after;
        }
        TdsResultSet set;
        set.columns = {{u"event_data"_s, TdsType::NVarChar, -1},
                       {u"file_name"_s, TdsType::NVarChar, 520},
                       {u"file_offset"_s, TdsType::BigInt}};
        // Without TOP the limit is the number of matching rows, which cuts nothing. TOP counts
        // from the start position: five rows, first 2 and TOP (2) give the rows at 2 and 3.
        const std::size_t top = m.captured(1).isEmpty() ? matching.size() : m.captured(1).toULongLong();
        for (std::size_t i = first; i < matching.size() && set.rows.size() < top; ++i)
            set.rows.push_back({matching[i]->xml, matching[i]->file, matching[i]->offset});
        // The rows are gathered before the hold, so changes made while the read waits do not show
        // in it.
        if (s.heldRead == s.reads && s.readGate) return std::vector<TdsAction>{TdsHold{s.readGate}, set};
        return std::vector<TdsAction>{set};
    }
    if ((m = pattern(u"^SELECT dropped_event_count FROM sys\\.dm_xe_sessions WHERE name = "_s + literal +
                     u"$"_s)
                 .match(sql))
            .hasMatch()) {
        if (!s.droppedAnswers.empty()) {
            auto scripted = std::move(s.droppedAnswers.front());
            s.droppedAnswers.pop_front();
            return scripted;
        }
        TdsResultSet set = oneColumn(u"dropped_event_count"_s, TdsType::BigInt);
        // A stopped or unknown session gives an empty set, not a row with zero.
        if (const auto it = s.sessions.find(unquoteLiteral(m.captured(1)));
            it != s.sessions.end() && it->second.running)
            set.rows.push_back({it->second.dropped});
        return std::vector<TdsAction>{set};
    }
    if (sql.startsWith(u"SELECT CAST(SERVERPROPERTY('ProductMajorVersion') AS int) AS v,"_s)) {
        TdsResultSet set;
        set.columns = {{u"v"_s, TdsType::Int}, {u"log"_s, TdsType::NVarChar, 8000}};
        set.rows.push_back({s.majorVersion, s.errorLog});
        return std::vector<TdsAction>{set};
    }
    if ((m = pattern(u"FROM sys\\.dm_os_enumerate_filesystem\\("_s + literal + u", N'\\*\\.xel'\\)"_s)
                 .match(sql))
            .hasMatch()) {
        // A NULL version converts to 0 and so gets this error as well.
        if (s.majorVersion.toLongLong() < 14)
            return failure(serverError(208, u"Invalid object name 'sys.dm_os_enumerate_filesystem'."_s));
        // Copied, not cleared, so every listing fails until the test resets it, unlike createError
        // and startError.
        if (s.folderError) return failure(*s.folderError);
        TdsResultSet set;
        set.columns = {{u"path"_s, TdsType::NVarChar, 1040},
                       {u"size"_s, TdsType::BigInt},
                       {u"modified"_s, TdsType::NVarChar, 60}};
        for (const auto& file : s.folder)
            set.rows.push_back({file.path, file.size, file.modified});
        return std::vector<TdsAction>{set};
    }
    return std::nullopt;
}

} // namespace orvek::testing
