#include "AppLogic/Explorer/ProfilerTemplate.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::ProfilerTemplates {

const std::array<ProfilerTemplate, 2>& allCases() {
    static const std::array<ProfilerTemplate, 2> all = {ProfilerTemplate::standard, ProfilerTemplate::tsql};
    return all;
}

QString rawValue(ProfilerTemplate t) {
    return t == ProfilerTemplate::standard ? u"Standard"_s : u"TSQL"_s;
}

std::optional<ProfilerTemplate> fromRawValue(QStringView raw) {
    if (raw == u"Standard") return ProfilerTemplate::standard;
    if (raw == u"TSQL") return ProfilerTemplate::tsql;
    return std::nullopt;
}

QStringList events(ProfilerTemplate t) {
    if (t == ProfilerTemplate::standard)
        return {
            u"attention"_s,           u"existing_connection"_s, u"login"_s, u"logout"_s, u"rpc_completed"_s,
            u"sql_batch_completed"_s, u"sql_batch_starting"_s};
    return {u"existing_connection"_s, u"login"_s, u"logout"_s, u"rpc_starting"_s, u"sql_batch_starting"_s};
}

TraceSetup setup(ProfilerTemplate t, TraceSetup defaults) {
    defaults.events.clear();
    for (const QString& name : events(t))
        if (const auto kind = EventKinds::fromRawValue(name)) defaults.events.insert(*kind);
    return defaults;
}

} // namespace orvek::ProfilerTemplates
