#include "AppLogic/Settings/FormatterSettings.h"

#include "Persistence/JsonWriter.h"
#include "Persistence/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace orvek::FormatterSettings {

FormatOptions load(const UserDefaults& defaults) {
    const auto bytes = defaults.bytes(key());
    if (!bytes) return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return {};
    return formatOptionsFromJson(document.object()).value_or(FormatOptions{});
}

void save(const FormatOptions& options, UserDefaults& defaults) {
    defaults.setBytes(key(), JsonWriter::compact(options.toJson()));
}

} // namespace orvek::FormatterSettings
