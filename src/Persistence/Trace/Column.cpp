#include "Persistence/Trace/Column.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::Columns {

namespace {

struct Row {
    const char16_t* name;
    const char16_t* header;
    bool numeric;
    const char16_t* action;
};

constexpr std::array<Row, allCases.size()> kRows{{
    {u"event", u"Event", false, nullptr},
    {u"startTime", u"Start Time", false, nullptr},
    {u"endTime", u"End Time", false, nullptr},
    {u"duration", u"Duration (ms)", true, nullptr},
    {u"cpu", u"CPU (ms)", true, nullptr},
    {u"reads", u"Reads", true, nullptr},
    {u"physicalReads", u"Physical Reads", true, nullptr},
    {u"writes", u"Writes", true, nullptr},
    {u"rowCount", u"Row Count", true, nullptr},
    {u"spid", u"SPID", true, u"sqlserver.session_id"},
    {u"applicationName", u"Application Name", false, u"sqlserver.client_app_name"},
    {u"databaseName", u"Database Name", false, u"sqlserver.database_name"},
    {u"loginName", u"Login Name", false, u"sqlserver.server_principal_name"},
    {u"hostName", u"Host Name", false, u"sqlserver.client_hostname"},
    {u"clientProcessID", u"Client Process ID", true, u"sqlserver.client_pid"},
    {u"text", u"Text", false, nullptr},
    {u"errorNumber", u"Error", true, nullptr},
    {u"severity", u"Severity", true, nullptr},
    {u"message", u"Message", false, nullptr},
    {u"objectName", u"Object Name", false, nullptr},
}};

} // namespace

QString rawValue(Column column) {
    return QString::fromUtf16(kRows[size_t(column)].name);
}

std::optional<Column> fromRawValue(QStringView raw) {
    for (Column column : allCases)
        if (raw == QStringView(kRows[size_t(column)].name)) return column;
    return std::nullopt;
}

QString displayName(Column column) {
    return QString::fromUtf16(kRows[size_t(column)].header);
}

bool isNumeric(Column column) {
    return kRows[size_t(column)].numeric;
}

bool isMicroseconds(Column column) {
    return column == Column::duration || column == Column::cpu;
}

std::optional<QString> xeAction(Column column) {
    const char16_t* action = kRows[size_t(column)].action;
    if (!action) return std::nullopt;
    return QString::fromUtf16(action);
}

const std::vector<Column>& defaultVisible() {
    static const std::vector<Column> columns{
        Column::event,  Column::startTime, Column::duration,        Column::cpu,          Column::reads,
        Column::writes, Column::spid,      Column::applicationName, Column::databaseName, Column::text};
    return columns;
}

} // namespace orvek::Columns
