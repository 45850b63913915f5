#include "AppLogic/ExternalLinters/ExternalLinters.h"

#include "AppLogic/Tools/ExecutableLocator.h"
#include "SQLKit/Text/Regex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <mutex>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace ExternalLinterKinds {

QString rawValue(ExternalLinterKind kind) {
    return kind == ExternalLinterKind::sqlfluff ? u"sqlfluff"_s : u"tsqllint"_s;
}
QString title(ExternalLinterKind kind) {
    return kind == ExternalLinterKind::sqlfluff ? u"SQLFluff"_s : u"TSQLLint"_s;
}
QString prefix(ExternalLinterKind kind) {
    return rawValue(kind) + u':';
}
QString installHint(ExternalLinterKind kind) {
    return kind == ExternalLinterKind::sqlfluff ? u"pipx install sqlfluff"_s
                                                : u"dotnet tool install -g TSQLLint"_s;
}

} // namespace ExternalLinterKinds

namespace ExternalLinters {

namespace {

using ExternalLinterKinds::rawValue;

struct HelpCache {
    std::mutex lock;
    QHash<QString, bool> byPath;
};

// Whether each sqlfluff knows "--ignore-local-config", asked once per program for the process.
HelpCache& helpCache() {
    static HelpCache cache;
    return cache;
}

bool writeText(const QString& path, const QString& text, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = file.errorString();
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        error = file.errorString();
        return false;
    }
    return true;
}

SQLDiagnostic finding(TextRange range, SQLDiagnostic::Severity severity, QString message,
                      std::optional<QString> rule) {
    SQLDiagnostic d;
    d.range = range;
    d.severity = severity;
    d.message = std::move(message);
    d.source = SQLDiagnostic::Source::analysis;
    d.ruleID = std::move(rule);
    return d;
}

} // namespace

const QString& tsqllintConfig() {
    static const QString text = [] {
        const QStringList rules = {u"conditional-begin-end"_s,
                                   u"count-star"_s,
                                   u"cross-database-transaction"_s,
                                   u"data-compression"_s,
                                   u"data-type-length"_s,
                                   u"delete-where"_s,
                                   u"disallow-cursors"_s,
                                   u"full-text"_s,
                                   u"information-schema"_s,
                                   u"keyword-capitalization"_s,
                                   u"linked-server"_s,
                                   u"multi-table-alias"_s,
                                   u"named-constraint"_s,
                                   u"non-sargable"_s,
                                   u"object-property"_s,
                                   u"print-statement"_s,
                                   u"schema-qualify"_s,
                                   u"select-star"_s,
                                   u"semicolon-termination"_s,
                                   u"set-ansi"_s,
                                   u"set-nocount"_s,
                                   u"set-quoted-identifier"_s,
                                   u"set-transaction-isolation-level"_s,
                                   u"set-variable"_s,
                                   u"update-where"_s,
                                   u"upper-lower"_s,
                                   u"unicode-string"_s};
        QString out = u"{\n  \"rules\": {\n"_s;
        for (qsizetype i = 0; i < rules.size(); ++i)
            out += u"    \""_s + rules[i] + u"\": \"error\""_s + (i + 1 < rules.size() ? u",\n"_s : u"\n"_s);
        out += u"  },\n  \"compatibility-level\": 120\n}\n"_s;
        return out;
    }();
    return text;
}

LineMap::LineMap(QString text)
    : m_text(std::move(text)) {
    m_starts.push_back(0);
    for (qsizetype i = 0; i < m_text.size(); ++i)
        if (m_text[i] == u'\n') m_starts.push_back(i + 1);
}

qsizetype LineMap::offset(qint64 line, qint64 character) const {
    const qint64 n = qint64(m_starts.size());
    const qint64 index = std::clamp<qint64>(line, 1, n) - 1;
    const qsizetype start = m_starts[std::size_t(index)];
    const qsizetype end = index + 1 < n ? m_starts[std::size_t(index + 1)] - 1 : m_text.size();
    qsizetype at = start;
    for (qint64 step = 1; step < character && at < end; ++step)
        at += m_text[at].isHighSurrogate() ? 2 : 1;
    return std::min(at, end);
}

TextRange LineMap::word(qsizetype at) const {
    if (m_text.isEmpty()) return {0, 0};
    const qsizetype start = std::min(at, m_text.size() - 1);
    qsizetype end = start;
    while (end < m_text.size()) {
        const QChar c = m_text[end];
        if (c.isSurrogate() || !(c == u'_' || c.isLetterOrNumber())) break;
        ++end;
    }
    end = std::max(end, start + 1);
    return {start, end};
}

std::optional<QString> locate(ExternalLinterKind kind, const std::optional<QString>& path,
                              const QString& home, const std::function<bool(const QString&)>& isExecutable) {
    const QString name = rawValue(kind);
    const auto test = isExecutable
                          ? isExecutable
                          : std::function<bool(const QString&)>(&ExecutableLocator::isExecutableFile);
    if (auto found = ExecutableLocator::find(name, path.value_or(QString()), test)) return found;
    for (const QString& folder : {u"/.local/bin/"_s, u"/.dotnet/tools/"_s}) {
        const QString candidate = home + folder + name;
        if (test(candidate)) return candidate;
    }
    return std::nullopt;
}

QString makeWorkDirectory() {
    const QString path =
        QDir::tempPath() + u"/orvek-lint-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), 0700);
    return path;
}

QString safeFileName(const std::optional<QString>& name) {
    QString out;
    const QString given = name.value_or(QString());
    for (qsizetype i = 0; i < given.size(); ++i) {
        const QChar c = given[i];
        const bool plain = c.unicode() < 128 && (c.isLetterOrNumber() || c == u'.' || c == u'_' || c == u'-');
        out += plain ? c : u'_';
        if (c.isHighSurrogate() && i + 1 < given.size()) ++i; // one character, one "_"
        // Combining marks belong to the character before them.
        while (i + 1 < given.size() && given[i + 1].category() == QChar::Mark_NonSpacing)
            ++i;
    }
    while (out.startsWith(u'.'))
        out.remove(0, 1);
    while (out.endsWith(u'.'))
        out.chop(1);
    if (out.isEmpty()) return u"query.sql"_s;
    if (out.toLower().endsWith(u".sql"_s)) return out;
    return out + u".sql"_s;
}

Invocation invocation(ExternalLinterKind kind, const QString& executable, const QString& workDir,
                      const std::optional<QString>& fileName, bool ignoresLocalConfig,
                      std::optional<QString> dotnetRoot) {
    Invocation inv;
    inv.executable = executable;
    inv.currentDirectory = workDir;
    inv.sqlFile = workDir + u'/' + safeFileName(fileName);
    QStringList search;
    for (const QString& folder : {QFileInfo(executable).path(), u"/usr/local/bin"_s, u"/opt/homebrew/bin"_s,
                                  u"/usr/bin"_s, u"/bin"_s, u"/usr/sbin"_s, u"/sbin"_s})
        if (!search.contains(folder)) search << folder;
    inv.environment = {{u"PATH"_s, search.join(u':')},
                       {u"HOME"_s, workDir},
                       {u"TMPDIR"_s, workDir},
                       {u"LANG"_s, u"en_US.UTF-8"_s}};
    if (kind == ExternalLinterKind::tsqllint) {
        inv.configFile = workDir + u"/orvek.tsqllintrc"_s;
        if (dotnetRoot && dotnetRoot->startsWith(u'/')) inv.environment.insert(u"DOTNET_ROOT"_s, *dotnetRoot);
        inv.arguments = {u"-c"_s, inv.configFile, inv.sqlFile};
        inv.configText = tsqllintConfig();
    } else {
        inv.configFile = workDir + u"/orvek.sqlfluff"_s;
        inv.environment.insert(u"XDG_CONFIG_HOME"_s, workDir);
        inv.environment.insert(u"PYTHONIOENCODING"_s, u"utf-8"_s);
        inv.arguments = {u"lint"_s, u"--dialect"_s, u"tsql"_s,     u"--format"_s,
                         u"json"_s, u"--config"_s,  inv.configFile};
        if (ignoresLocalConfig) inv.arguments << u"--ignore-local-config"_s;
        inv.arguments << inv.sqlFile;
        inv.configText = u"[sqlfluff]\ndialect = tsql\ntemplater = raw\n"_s;
    }
    return inv;
}

bool supportsIgnoreLocalConfig(const QString& help) {
    return help.contains(u"--ignore-local-config"_s);
}

bool sqlfluffIgnoresLocalConfig(const QString& executable) {
    {
        std::lock_guard guard(helpCache().lock);
        if (const auto it = helpCache().byPath.find(executable); it != helpCache().byPath.end()) return *it;
    }
    const QString work = makeWorkDirectory();
    const Invocation inv =
        invocation(ExternalLinterKind::sqlfluff, executable, work, std::nullopt, false, std::nullopt);
    ProcessRunner::Options options;
    options.timeout = std::chrono::seconds(10);
    options.currentDirectory = work;
    options.environment = inv.environment;
    const auto result = ProcessRunner::runBlocking(executable, {u"lint"_s, u"--help"_s}, options);
    const bool answer = result && supportsIgnoreLocalConfig(result->stdout_ + result->stderr_);
    {
        std::lock_guard guard(helpCache().lock);
        helpCache().byPath.insert(executable, answer);
    }
    QDir(work).removeRecursively();
    return answer;
}

std::expected<std::vector<SQLDiagnostic>, ToolError> parseSQLFluff(const QString& output,
                                                                   const QString& text) {
    const qsizetype bracket = output.indexOf(u'[');
    const auto notJson = [&] {
        return std::unexpected(ToolError(u"sqlfluff's output wasn't JSON: "_s + output.left(200)));
    };
    if (bracket < 0) return notJson();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(output.mid(bracket).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return notJson();
    const QJsonArray files = document.array();
    for (const QJsonValue& f : files)
        if (!f.isObject()) return notJson();
    const LineMap map(text);
    std::vector<SQLDiagnostic> out;
    for (const QJsonValue& f : files) {
        const QJsonValue violations = f.toObject().value(u"violations"_s);
        if (!violations.isArray()) continue;
        for (const QJsonValue& item : violations.toArray()) {
            if (!item.isObject()) continue;
            const QJsonObject v = item.toObject();
            const auto number = [&](const QString& first, const QString& second) -> std::optional<qint64> {
                if (v.value(first).isDouble()) return qint64(v.value(first).toDouble());
                if (!second.isEmpty() && v.value(second).isDouble())
                    return qint64(v.value(second).toDouble());
                return std::nullopt;
            };
            const auto line = number(u"start_line_no"_s, u"line_no"_s);
            const auto position = number(u"start_line_pos"_s, u"line_pos"_s);
            if (!line || !position) continue;
            const QString code = v.value(u"code"_s).isString() ? v.value(u"code"_s).toString() : u"?"_s;
            const qsizetype start = map.offset(*line, *position);
            TextRange range = map.word(start);
            const auto endLine = number(u"end_line_no"_s, {});
            const auto endPos = number(u"end_line_pos"_s, {});
            if (endLine && endPos) {
                const qsizetype end = map.offset(*endLine, *endPos);
                if (start < end) range = {start, end};
            }
            const bool warningOnly = v.value(u"warning"_s).isBool() && v.value(u"warning"_s).toBool();
            const QString message =
                v.value(u"description"_s).isString() ? v.value(u"description"_s).toString() : code;
            out.push_back(
                finding(range, warningOnly ? SQLDiagnostic::Severity::info : SQLDiagnostic::Severity::warning,
                        message, u"sqlfluff:"_s + code));
        }
    }
    return out;
}

std::vector<SQLDiagnostic> parseTSQLLint(const QString& output, const QString& text) {
    static const auto pattern =
        Regex::compile(uR"(^(.+?)\((\d+),(\d+)\): (error|warning|information|info) (\S+) : (.*)$)"_s,
                       Regex::Options{false, false, false});
    const LineMap map(text);
    std::vector<SQLDiagnostic> out;
    QString normalized = output;
    normalized.replace(u"\r\n"_s, u"\n"_s);
    for (const QChar breakChar :
         {QChar(u'\r'), QChar(u'\v'), QChar(u'\f'), QChar(0x85), QChar(0x2028), QChar(0x2029)})
        normalized.replace(breakChar, u'\n');
    for (const QString& line : normalized.split(u'\n', Qt::SkipEmptyParts)) {
        if (!pattern) break;
        const auto match = pattern->firstMatch(line);
        if (!match || match->groups[0]->start != 0 || match->groups[0]->end != line.size()) continue;
        const auto group = [&](int n) {
            const auto r = match->group(n);
            return r ? line.mid(r->start, r->length()) : QString();
        };
        bool okLine = false, okColumn = false;
        const qint64 lineNo = group(2).toLongLong(&okLine);
        const qint64 column = group(3).toLongLong(&okColumn);
        if (!okLine || !okColumn) continue;
        const QString word = group(4);
        const auto severity = word == u"error"_s     ? SQLDiagnostic::Severity::error
                              : word == u"warning"_s ? SQLDiagnostic::Severity::warning
                                                     : SQLDiagnostic::Severity::info;
        QString message = group(6);
        while (!message.isEmpty() && (message.front() == u' ' || message.front() == u'\t'))
            message.remove(0, 1);
        while (!message.isEmpty() && (message.back() == u' ' || message.back() == u'\t'))
            message.chop(1);
        out.push_back(
            finding(map.word(map.offset(lineNo, column)), severity, message, u"tsqllint:"_s + group(5)));
    }
    return out;
}

std::expected<std::vector<SQLDiagnostic>, ToolError>
runBlocking(ExternalLinterKind kind, const QString& executable, const QString& text,
            const std::optional<QString>& file, std::chrono::milliseconds limit) {
    const bool ignores = kind == ExternalLinterKind::sqlfluff && sqlfluffIgnoresLocalConfig(executable);
    const QString work = makeWorkDirectory();
    const auto done = [&](auto result) {
        QDir(work).removeRecursively();
        return result;
    };
    using Result = std::expected<std::vector<SQLDiagnostic>, ToolError>;
    const std::optional<QString> name = file ? std::optional(QFileInfo(*file).fileName()) : std::nullopt;
    const QByteArray dotnet = qgetenv("DOTNET_ROOT");
    const Invocation inv =
        invocation(kind, executable, work, name, ignores,
                   dotnet.isEmpty() ? std::nullopt : std::optional(QString::fromLocal8Bit(dotnet)));
    QString error;
    if (!writeText(inv.sqlFile, text, error) || !writeText(inv.configFile, inv.configText, error))
        return done(Result(std::unexpected(
            ToolError(u"Couldn't write a temp copy for "_s + rawValue(kind) + u": "_s + error))));
    ProcessRunner::Options options;
    options.timeout = limit;
    options.currentDirectory = inv.currentDirectory;
    options.environment = inv.environment;
    const auto ran = ProcessRunner::runBlocking(inv.executable, inv.arguments, options);
    if (!ran)
        return done(
            Result(std::unexpected(ToolError(rawValue(kind) + u" couldn't run: "_s + ran.error().message))));
    if (ran->timedOut) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
        return done(Result(std::unexpected(ToolError(rawValue(kind) + u" took over "_s +
                                                     QString::number(seconds) + u" s and was stopped"_s))));
    }
    if (kind == ExternalLinterKind::tsqllint) {
        auto findings = parseTSQLLint(ran->stdout_, text);
        if (!findings.empty() || ran->status == 0 || ran->stderr_.isEmpty())
            return done(Result(std::move(findings)));
        return done(Result(std::unexpected(ToolError(u"tsqllint failed: "_s + ran->stderr_.left(300)))));
    }
    auto parsed = parseSQLFluff(ran->stdout_, text);
    if (parsed) return done(Result(std::move(*parsed)));
    const QString stderrText = ran->stderr_.trimmed();
    if (!stderrText.isEmpty())
        return done(Result(std::unexpected(ToolError(u"sqlfluff failed: "_s + stderrText.left(300)))));
    return done(Result(std::unexpected(parsed.error())));
}

std::vector<SQLDiagnostic>
diagnosticsBlocking(const std::vector<std::pair<ExternalLinterKind, QString>>& linters, const QString& text,
                    const std::optional<QString>& file, const AnalysisConfig& config,
                    std::chrono::milliseconds limit) {
    std::vector<SQLDiagnostic> out;
    for (const auto& [kind, executable] : linters) {
        auto result = runBlocking(kind, executable, text, file, limit);
        if (!result) {
            qsizetype end = text.indexOf(u'\n');
            if (end < 0) end = text.size();
            while (end > 0 && (text[end - 1] == u'\r' || text[end - 1] == u'\n'))
                --end;
            end = text.isEmpty() ? 0 : std::clamp<qsizetype>(end, 1, text.size());
            out.push_back(finding({0, end}, SQLDiagnostic::Severity::warning,
                                  rawValue(kind) + u": "_s + result.error().message, std::nullopt));
            continue;
        }
        for (SQLDiagnostic& d : *result) {
            if (d.ruleID) {
                const auto it = config.severities.find(d.ruleID->toUpper());
                if (it != config.severities.end()) {
                    if (*it == AnalysisSeverity::off) continue;
                    d.severity = *it == AnalysisSeverity::error     ? SQLDiagnostic::Severity::error
                                 : *it == AnalysisSeverity::warning ? SQLDiagnostic::Severity::warning
                                                                    : SQLDiagnostic::Severity::info;
                }
            }
            out.push_back(std::move(d));
        }
    }
    return out;
}

QCoro::Task<std::vector<SQLDiagnostic>>
diagnostics(std::vector<std::pair<ExternalLinterKind, QString>> linters, QString text,
            std::optional<QString> file, AnalysisConfig config) {
    if (linters.empty()) co_return {};
    auto future = QtConcurrent::run(
        [linters = std::move(linters), text = std::move(text), file = std::move(file),
         config = std::move(config)] { return diagnosticsBlocking(linters, text, file, config); });
    co_return co_await std::move(future);
}

} // namespace ExternalLinters

} // namespace orvek
