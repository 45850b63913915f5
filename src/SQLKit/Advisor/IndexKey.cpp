#include "SQLKit/Advisor/IndexKey.h"

#include "SQLKit/Catalog/ObjectScripter.h"
#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString IndexKey::scripted() const {
    return ObjectScripter::quote(name) + (descending ? u" DESC"_s : QString());
}

QJsonObject IndexKey::toJson() const {
    return QJsonObject{{u"name"_s, name}, {u"descending"_s, descending}};
}

std::expected<IndexKey, JsonDecodeError> IndexKey::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::unexpected(JsonDecodeError{u"The index key isn't a JSON object."_s});
    const QJsonObject object = value.toObject();
    const QJsonValue name = object.value(u"name"_s);
    const QJsonValue descending = object.value(u"descending"_s);
    if (!name.isString())
        return std::unexpected(JsonDecodeError{u"The index key has no text \u201cname\u201d."_s});
    if (!descending.isBool())
        return std::unexpected(JsonDecodeError{u"The index key has no Boolean \u201cdescending\u201d."_s});
    return IndexKey{name.toString(), descending.toBool()};
}

size_t qHash(const IndexKey& key, size_t seed) {
    return qHashMulti(seed, key.name, key.descending);
}

} // namespace orvek
