#include "AppLogic/Explorer/ExplorerServerNode.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString ExplorerServerNode::label() const {
    const QString target = connection.host + u',' + QString::number(connection.port);
    if (error) return target + u" ("_s + connection.name + u')';
    return target + u" (SQL Server "_s + info.productVersion + u" \u2013 "_s + info.login + u')';
}

ExplorerNode ExplorerServerNode::node() const {
    ExplorerNode n;
    n.id = ExplorerIds::server(connection.id);
    n.serverID = connection.id;
    n.content = ExplorerNode::Server{};
    if (error) n.note = u"Not connected"_s;
    n.title = label();
    n.isExpandable = !error;
    return n;
}

} // namespace orvek
