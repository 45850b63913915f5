/*
 * Converts the index name prefixes to and from JSON. fromJsonData() parses the bytes and leaves
 * the checks of the content to fromJson(), which returns either a complete configuration or an
 * error for the first key that fails.
 */
#include "SQLKit/Plans/IndexNamingConfig.h"

#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QJsonObject IndexNamingConfig::toJson() const {
    return QJsonObject{{u"nonclustered"_s, nonclustered},
                       {u"unique"_s, unique},
                       {u"clustered"_s, clustered},
                       {u"primaryKey"_s, primaryKey}};
}

std::expected<IndexNamingConfig, JsonDecodeError> IndexNamingConfig::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::unexpected(JsonDecodeError{u"The index name prefixes aren't a JSON object."_s});
    const QJsonObject object = value.toObject();
    IndexNamingConfig config;
    // Pairs each key with the member it fills, so that one loop applies the same checks to all
    // four. The keys must match those written by toJson().
    const std::pair<QString, QString*> fields[] = {{u"nonclustered"_s, &config.nonclustered},
                                                   {u"unique"_s, &config.unique},
                                                   {u"clustered"_s, &config.clustered},
                                                   {u"primaryKey"_s, &config.primaryKey}};
    // An empty string is accepted; IndexNaming::name() then leaves the prefix and its underscore
    // out.
    for (const auto& [key, field] : fields) {
        const QJsonValue v = object.value(key);
        if (v.isUndefined())
            return std::unexpected(
                JsonDecodeError{u"The index name prefixes lack the key \u201c"_s + key + u"\u201d."_s});
        if (!v.isString())
            return std::unexpected(
                JsonDecodeError{u"The index name prefix \u201c"_s + key + u"\u201d isn't a string."_s});
        *field = v.toString();
    }
    return config;
}

std::expected<IndexNamingConfig, JsonDecodeError> IndexNamingConfig::fromJsonData(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(
            JsonDecodeError{u"The index name prefixes couldn't be read: "_s + error.errorString()});
    // A document that parses but holds an array is passed on as a null value, so fromJson()
    // reports it with its own message.
    return fromJson(document.isObject() ? QJsonValue(document.object()) : QJsonValue());
}

} // namespace orvek
