/*
 * Turns configuration bytes into a `LintFile` and back, and words the failures. `parse` hands the
 * one parsed value to `fromJson` and passes any failure through `describe`, so its callers get
 * text where those of `fromJson` get a kind and a path. Decoding stops at the first failure and
 * returns no partial result. Top-level keys other than the two read here are ignored, so `toJson`
 * doesn't write them back.
 */
#include "SQLKit/Analysis/LintFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

using Failure = LintDecodeFailure;

// Joins keys with dots and puts indexes in brackets: "customRules", 2, "id" becomes
// ".customRules[2].id", and the trimming below takes off the leading dot. An empty path gives an
// empty string, which `describe` tests for.
QString pathText(const std::vector<Failure::PathKey>& path) {
    QString out;
    for (const Failure::PathKey& key : path) {
        if (const auto* index = std::get_if<qsizetype>(&key))
            out += u'[' + QString::number(*index) + u']';
        else
            out += u'.' + std::get<QString>(key);
    }
    qsizetype a = 0, b = out.size();
    while (a < b && out[a] == u'.')
        ++a;
    while (b > a && out[b - 1] == u'.')
        --b;
    return out.mid(a, b - a);
}

} // namespace

QString LintFile::fileName() {
    return u".orveklint.json"_s;
}

QString LintFile::describe(const LintDecodeFailure& failure) {
    const QString path = pathText(failure.path);
    switch (failure.kind) {
    case Failure::Kind::typeMismatch:
    case Failure::Kind::valueNotFound:
        return u"wrong type at "_s + path;
    case Failure::Kind::keyNotFound:
        // The path names the container here, so a key missing from the top level gets no " in "
        // part.
        return u"missing \""_s + failure.key + u'"' + (path.isEmpty() ? QString() : u" in "_s + path);
    case Failure::Kind::dataCorrupted:
        return path.isEmpty() ? u"not valid JSON"_s : u"bad value at "_s + path;
    case Failure::Kind::other:
        break;
    }
    return u"unreadable"_s;
}

std::expected<LintFile, LintDecodeFailure> LintFile::fromJson(const QJsonValue& value) {
    // A null top level is a failure, while a null section below counts as absent.
    if (value.isNull()) return std::unexpected(Failure{Failure::Kind::valueNotFound, {}, {}});
    if (!value.isObject()) return std::unexpected(Failure{Failure::Kind::typeMismatch, {}, {}});
    const QJsonObject o = value.toObject();
    LintFile file;
    const QJsonValue rules = o.value(u"rules"_s);
    // An absent or null section leaves the member unset; an empty object gives an empty map, and
    // `toJson` keeps the two apart.
    if (!rules.isUndefined() && !rules.isNull()) {
        if (!rules.isObject()) return std::unexpected(Failure{Failure::Kind::typeMismatch, {u"rules"_s}, {}});
        QMap<QString, AnalysisSeverity> map;
        const QJsonObject r = rules.toObject();
        for (auto it = r.begin(); it != r.end(); ++it) {
            const QJsonValue v = it.value();
            const std::vector<Failure::PathKey> at{u"rules"_s, it.key()};
            if (v.isNull()) return std::unexpected(Failure{Failure::Kind::valueNotFound, at, {}});
            if (!v.isString()) return std::unexpected(Failure{Failure::Kind::typeMismatch, at, {}});
            const auto s = analysisSeverityFromJson(v);
            // A string that is no severity is a bad value, not a wrong type.
            if (!s) return std::unexpected(Failure{Failure::Kind::dataCorrupted, at, {}});
            map.insert(it.key(), *s);
        }
        file.rules = std::move(map);
    }
    const QJsonValue custom = o.value(u"customRules"_s);
    if (!custom.isUndefined() && !custom.isNull()) {
        if (!custom.isArray())
            return std::unexpected(Failure{Failure::Kind::typeMismatch, {u"customRules"_s}, {}});
        std::vector<CustomRuleSpec> list;
        const QJsonArray a = custom.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            // The element's path goes along so that a failure can name the rule by its index; the
            // error is returned unchanged.
            auto rule = CustomRuleSpec::fromJson(a.at(i), {u"customRules"_s, i});
            if (!rule) return std::unexpected(rule.error());
            list.push_back(std::move(*rule));
        }
        file.customRules = std::move(list);
    }
    return file;
}

std::expected<LintFile, LintFileError> LintFile::parse(const QByteArray& bytes) {
    // Wrapped in an array so that a bare top-level value parses too and is reported as the wrong
    // type rather than as no JSON.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson('[' + bytes + ']', &error);
    // The size check catches what the wrapping lets through: empty input becomes "[]" with no
    // element, and "1,2" becomes two.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::unexpected(LintFileError{describe(Failure{Failure::Kind::dataCorrupted, {}, {}})});
    auto file = fromJson(doc.array().at(0));
    if (!file) return std::unexpected(LintFileError{describe(file.error())});
    return *file;
}

QJsonObject LintFile::toJson() const {
    QJsonObject o;
    // Unset sections are left out, so reading the result back leaves them unset again.
    if (rules) {
        QJsonObject r;
        for (auto it = rules->begin(); it != rules->end(); ++it)
            r.insert(it.key(), jsonText(it.value()));
        o.insert(u"rules"_s, r);
    }
    if (customRules) {
        QJsonArray a;
        for (const CustomRuleSpec& rule : *customRules)
            a.append(rule.toJson());
        o.insert(u"customRules"_s, a);
    }
    return o;
}

} // namespace orvek
