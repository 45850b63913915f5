#include "AppLogic/Tools/DatabaseToolModel.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

DatabaseToolModel::DatabaseToolModel(Names names, DatabaseEndpoint endpoint, Query query, QObject* parent)
    : ToolModel(parent)
    , m_endpoint(std::move(endpoint))
    , m_query(std::move(query))
    , m_names(std::move(names)) {}

QString DatabaseToolModel::title() const {
    return m_names.tool + u": "_s + m_endpoint.database;
}

QString DatabaseToolModel::reuseKey() const {
    return m_names.kind + u':' + m_endpoint.serverID.toString(QUuid::WithoutBraces).toUpper() + u'/' +
           m_endpoint.database;
}

} // namespace orvek
