#pragma once
// One table on one server, as the data tools name it.

#include "AppLogic/Tools/DatabaseEndpoint.h"

#include <QString>

namespace orvek {

struct DataTableRef {
    DatabaseEndpoint endpoint;
    QString schema;
    QString table;

    // "Prod — Sales — dbo.Orders".
    QString label() const {
        using namespace Qt::Literals::StringLiterals;
        return endpoint.serverName + u" \u2014 "_s + endpoint.database + u" \u2014 "_s + schema + u'.' +
               table;
    }
    // "<SERVER UUID>/Sales/dbo.Orders": the display name of the server takes no part.
    QString id() const {
        return endpoint.serverID.toString(QUuid::WithoutBraces).toUpper() + u'/' + endpoint.database + u'/' +
               schema + u'.' + table;
    }
    bool operator==(const DataTableRef&) const = default;
};

inline size_t qHash(const DataTableRef& r, size_t seed = 0) {
    return qHashMulti(seed, r.endpoint, r.schema, r.table);
}

} // namespace orvek
