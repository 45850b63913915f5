#include "AppLogic/CodeAnalysisSettings/CodeAnalysisSettings.h"

#include "Persistence/AtomicFile.h"
#include "Persistence/JsonFileIO.h"
#include "Persistence/JsonWriter.h"
#include "SQLKit/Analysis/AnalysisRule.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

AnalysisSeverity CodeAnalysisSettings::severity(const AnalysisRule& rule, bool hasSchema) const {
    const auto it = rules.find(rule.id().toUpper());
    return it != rules.end() ? *it : rule.defaultSeverity(hasSchema);
}

LintFile CodeAnalysisSettings::lintFile() const {
    return LintFile{rules, customRules};
}

std::optional<CodeAnalysisSettings> CodeAnalysisSettings::fromJson(const QJsonObject& object) {
    CodeAnalysisSettings settings;
    const QJsonValue enabled = object.value(u"enabled"_s);
    if (!enabled.isUndefined() && !enabled.isNull()) {
        if (!enabled.isBool()) return std::nullopt;
        settings.enabled = enabled.toBool();
    }
    const auto layer = LintFile::fromJson(object); // "rules" and "customRules"
    if (!layer) return std::nullopt;
    if (layer->rules) settings.rules = *layer->rules;
    if (layer->customRules) settings.customRules = *layer->customRules;
    const QJsonValue linters = object.value(u"externalLinters"_s);
    if (!linters.isUndefined() && !linters.isNull()) {
        if (!linters.isObject()) return std::nullopt;
        const QJsonObject map = linters.toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!it.value().isBool()) return std::nullopt;
            settings.externalLinters.insert(it.key(), it.value().toBool());
        }
    }
    return settings;
}

QJsonObject CodeAnalysisSettings::toJson() const {
    QJsonObject rulesObject;
    for (auto it = rules.begin(); it != rules.end(); ++it)
        rulesObject.insert(it.key(), jsonText(it.value()));
    QJsonArray custom;
    for (const CustomRuleSpec& rule : customRules)
        custom.append(rule.toJson());
    QJsonObject linters;
    for (auto it = externalLinters.begin(); it != externalLinters.end(); ++it)
        linters.insert(it.key(), it.value());
    return QJsonObject{{u"enabled"_s, enabled},
                       {u"rules"_s, rulesObject},
                       {u"customRules"_s, custom},
                       {u"externalLinters"_s, linters}};
}

CodeAnalysisSettingsStore::CodeAnalysisSettingsStore(const QString& directory, RequiredTimeSource time)
    : m_path(directory + u"/code-analysis.json"_s)
    , m_time(std::move(time)) {}

CodeAnalysisSettings CodeAnalysisSettingsStore::load() const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        if (auto settings = CodeAnalysisSettings::fromJson(document.object())) return *settings;
    }
    // Kept for the user rather than replaced by the defaults at the next save.
    (void)JsonFileIO::setAside(m_path, u"it is not valid code analysis settings"_s, *m_time.shared());
    return {};
}

std::expected<void, StoreError> CodeAnalysisSettingsStore::save(const CodeAnalysisSettings& settings) const {
    return AtomicFile::write(m_path, JsonWriter::pretty(settings.toJson()));
}

std::expected<void, StoreError> CodeAnalysisSettingsStore::disable(const QString& ruleID) const {
    CodeAnalysisSettings settings = load();
    settings.rules.insert(ruleID.toUpper(), AnalysisSeverity::off);
    return save(settings);
}

} // namespace orvek
