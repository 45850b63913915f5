#pragma once
// Finds the project lint file (".orveklint.json") nearest to a script, reads it through a cache
// keyed by its modification time and size, loads custom-rule scripts, and layers the user's
// settings with the project file into the configuration an analysis runs with. Safe from any
// thread.
//
// A project file comes with whatever folder the user opened, so its JavaScript rules run only once
// the user trusts the folder holding it, and its script paths must stay inside that folder.

#include "AppLogic/CodeAnalysisSettings/CodeAnalysisSettings.h"
#include "AppLogic/CodeAnalysisSettings/ProjectTrustStore.h"
#include "SQLKit/Analysis/AnalysisConfig.h"

#include <QDateTime>
#include <QHash>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace orvek {

class LintConfigResolver {
public:
    // Asked, with the folder's canonical path, whether a project folder may run its JavaScript
    // rules; the answer "yes" is remembered. Handed in by the views; may be called off the main
    // thread.
    using AskTrust = std::function<bool(const QString& folder)>;

    LintConfigResolver(QString home, std::shared_ptr<ProjectTrustStore> trust = nullptr, AskTrust ask = {});

    // Script paths of the user's own layer: "~" expanded, relative ones under `base`.
    static LintFile resolvingScripts(const LintFile& file, const QString& base);
    // Script paths of a project layer: only files inside `folder` (links resolved).
    static LintFile resolvingProjectScripts(const LintFile& file, const QString& folder);
    static std::optional<QString> nearestLintFile(const QString& folder);
    std::expected<LintFile, LintFileError> read(const QString& path);
    AnalysisConfig config(const std::optional<QString>& file, const std::optional<QString>& folderRoot,
                          const CodeAnalysisSettings& user);

    static constexpr qint64 maxScriptBytes = 1000000;

private:
    struct Stamp {
        qint64 modifiedMs = 0;
        qint64 size = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp stamp;
        std::expected<LintFile, LintFileError> result;
    };

    std::mutex m_lock;
    QHash<QString, Entry> m_cache;
    QString m_home;
    std::shared_ptr<ProjectTrustStore> m_trust;
    AskTrust m_ask;
};

} // namespace orvek
