#include "Persistence/Trace/EventKind.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::EventKinds {

namespace {

constexpr std::array<const char16_t*, allCases.size()> kNames{u"rpc_starting",
                                                              u"rpc_completed",
                                                              u"sp_statement_starting",
                                                              u"sp_statement_completed",
                                                              u"sql_batch_starting",
                                                              u"sql_batch_completed",
                                                              u"sql_statement_starting",
                                                              u"sql_statement_completed",
                                                              u"error_reported",
                                                              u"attention",
                                                              u"missing_column_statistics",
                                                              u"sort_warning",
                                                              u"hash_warning",
                                                              u"login",
                                                              u"logout",
                                                              u"existing_connection",
                                                              u"xml_deadlock_report"};

} // namespace

QString rawValue(EventKind kind) {
    return QString::fromUtf16(kNames[size_t(kind)]);
}

std::optional<EventKind> fromRawValue(QStringView raw) {
    for (EventKind kind : allCases)
        if (raw == QStringView(kNames[size_t(kind)])) return kind;
    return std::nullopt;
}

const std::set<EventKind>& defaultSet() {
    static const std::set<EventKind> set{EventKind::rpc_completed, EventKind::sql_batch_completed,
                                         EventKind::error_reported, EventKind::attention,
                                         EventKind::xml_deadlock_report};
    return set;
}

} // namespace orvek::EventKinds
