#include "SQLClient/SQLRow.h"

namespace orvek {

SQLValue SQLRow::value(QStringView name) const {
    const qsizetype count = std::min<qsizetype>(columns.size(), static_cast<qsizetype>(values.size()));
    for (qsizetype i = 0; i < count; ++i) {
        if (QStringView(columns[i]).compare(name, Qt::CaseInsensitive) == 0) return values[i];
    }
    return SQLValue::null();
}

} // namespace orvek
