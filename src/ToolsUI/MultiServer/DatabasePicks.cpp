#include "ToolsUI/MultiServer/DatabasePicks.h"

#include <algorithm>

namespace orvek {

bool DatabasePicks::isOn(const QUuid& server, const QString& name) const {
    const auto found = byServer.find(server);
    return found != byServer.end() && found->second.contains(name);
}

void DatabasePicks::set(bool on, const QUuid& server, const QString& name) {
    if (on) {
        byServer[server].insert(name);
        return;
    }
    if (const auto found = byServer.find(server); found != byServer.end()) found->second.remove(name);
}

void DatabasePicks::setAll(bool on, const QUuid& server, const std::vector<QString>& names) {
    QSet<QString> now;
    if (on)
        for (const QString& n : names)
            now.insert(n);
    byServer[server] = std::move(now);
}

void DatabasePicks::tick(const QString& patterns, const QUuid& server, const std::vector<QString>& names) {
    for (const QString& n : names)
        if (MultiServerScopeRules::matches(n, patterns)) byServer[server].insert(n);
}

qsizetype DatabasePicks::count(const std::vector<SavedConnection>& servers) const {
    qsizetype total = 0;
    for (const SavedConnection& s : servers)
        if (const auto found = byServer.find(s.id); found != byServer.end()) total += found->second.size();
    return total;
}

MultiServerScope DatabasePicks::scope(const std::vector<SavedConnection>& servers,
                                      const std::map<QUuid, DatabaseList>& lists) const {
    MultiServerScopes::Chosen chosen;
    for (const SavedConnection& s : servers) {
        const auto found = byServer.find(s.id);
        if (found == byServer.end() || found->second.isEmpty()) continue;
        const QSet<QString>& ticked = found->second;
        std::vector<QString> names;
        const auto list = lists.find(s.id);
        if (list != lists.end() && list->second.state == DatabaseList::State::loaded) {
            for (const QString& n : list->second.names)
                if (ticked.contains(n)) names.push_back(n);
        } else {
            names.assign(ticked.begin(), ticked.end());
            // By character code: "Zeta" before "alpha".
            std::ranges::sort(names, [](const QString& a, const QString& b) {
                return QString::compare(a, b, Qt::CaseSensitive) < 0;
            });
        }
        chosen.databases[s.id] = std::move(names);
    }
    return chosen;
}

} // namespace orvek
