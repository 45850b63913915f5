#include "AppLogic/CodeAnalysisSettings/LintConfigResolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The script's text when the file is readable and at most the size limit; else none.
std::optional<QString> scriptText(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.size() > LintConfigResolver::maxScriptBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    return QString(decoder(file.readAll()));
}

bool needsScript(const CustomRuleSpec& rule) {
    return !rule.js && rule.script && !rule.script->isEmpty();
}

LintFile mapScripts(const LintFile& file,
                    const std::function<std::optional<QString>(const QString&)>& locate) {
    if (!file.customRules) return file;
    if (std::none_of(file.customRules->begin(), file.customRules->end(), needsScript)) return file;
    LintFile out = file;
    for (CustomRuleSpec& rule : *out.customRules) {
        if (!needsScript(rule)) continue;
        const auto path = locate(*rule.script);
        if (!path) continue;
        if (auto text = scriptText(*path)) rule.js = std::move(*text);
    }
    return out;
}

bool hasJavaScript(const LintFile& file) {
    if (!file.customRules) return false;
    return std::any_of(file.customRules->begin(), file.customRules->end(),
                       [](const CustomRuleSpec& r) { return r.js || (r.script && !r.script->isEmpty()); });
}

} // namespace

LintConfigResolver::LintConfigResolver(QString home, std::shared_ptr<ProjectTrustStore> trust, AskTrust ask)
    : m_home(std::move(home))
    , m_trust(std::move(trust))
    , m_ask(std::move(ask)) {}

LintFile LintConfigResolver::resolvingScripts(const LintFile& file, const QString& base) {
    return mapScripts(file, [&](const QString& script) -> std::optional<QString> {
        QString path = script;
        if (path == u"~"_s || path.startsWith(u"~/"_s)) path = QDir::homePath() + path.mid(1);
        if (path.startsWith(u'/')) return path;
        return QDir(base).filePath(script);
    });
}

LintFile LintConfigResolver::resolvingProjectScripts(const LintFile& file, const QString& folder) {
    const QString root = QFileInfo(folder).canonicalFilePath();
    return mapScripts(file, [&](const QString& script) -> std::optional<QString> {
        // Inside the project's folder only: no absolute path, no "~", and no way out through ".."
        // or a link once every link is resolved.
        if (root.isEmpty() || script.startsWith(u'/') || script.startsWith(u'~')) return std::nullopt;
        const QString real = QFileInfo(QDir(root).filePath(script)).canonicalFilePath();
        if (real.isEmpty() || !real.startsWith(root == u"/"_s ? root : root + u'/')) return std::nullopt;
        return real;
    });
}

std::optional<QString> LintConfigResolver::nearestLintFile(const QString& folder) {
    QString current = QDir::cleanPath(folder);
    for (;;) {
        const QFileInfo candidate(QDir(current).filePath(LintFile::fileName()));
        if (candidate.exists() && !candidate.isDir()) return candidate.filePath();
        const QString parent = QFileInfo(current).path();
        if (current == u"/"_s || parent == current) return std::nullopt;
        current = parent;
    }
}

std::expected<LintFile, LintFileError> LintConfigResolver::read(const QString& path) {
    const QFileInfo info(path);
    const Stamp stamp{info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0,
                      info.exists() ? info.size() : 0};
    {
        std::lock_guard guard(m_lock);
        const auto it = m_cache.find(path);
        if (it != m_cache.end() && it->stamp == stamp) return it->result;
    }
    std::expected<LintFile, LintFileError> result = std::unexpected(LintFileError{});
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result = std::unexpected(LintFileError{file.errorString()});
    } else {
        result = LintFile::parse(file.readAll());
    }
    std::lock_guard guard(m_lock);
    m_cache.insert(path, Entry{stamp, result});
    return result;
}

AnalysisConfig LintConfigResolver::config(const std::optional<QString>& file,
                                          const std::optional<QString>& folderRoot,
                                          const CodeAnalysisSettings& user) {
    const std::optional<QString> start = file ? std::optional(QFileInfo(*file).path()) : folderRoot;
    const LintFile userLayer = resolvingScripts(user.lintFile(), m_home);
    const auto found = start ? nearestLintFile(*start) : std::nullopt;
    if (!found) return AnalysisConfig::layered(userLayer, std::nullopt, std::nullopt, ProjectTrust{});
    auto project = read(*found);
    if (!project)
        return AnalysisConfig::layered(userLayer, std::nullopt, project.error().message, ProjectTrust{});
    const QString folder = QFileInfo(*found).path();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    ProjectTrust trust{QDir::toNativeSeparators(folder), false};
    if (hasJavaScript(*project) && !canonical.isEmpty()) {
        trust.trusted = m_trust && m_trust->isTrusted(canonical);
        if (!trust.trusted && m_ask && m_ask(canonical)) {
            trust.trusted = true;
            if (m_trust) (void)m_trust->trust(canonical);
        }
    }
    const LintFile projectLayer = trust.trusted ? resolvingProjectScripts(*project, folder) : *project;
    return AnalysisConfig::layered(userLayer, projectLayer, std::nullopt, trust);
}

} // namespace orvek
