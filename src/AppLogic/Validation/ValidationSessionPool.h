#pragma once
// The validation sessions of the process, one per saved connection: the one for the newest key
// asked for. Main thread only.

#include "AppLogic/Validation/ValidationSessionKey.h"

#include <QHash>

#include <functional>
#include <vector>

namespace orvek {

template <typename Session>
struct ValidationSessionPool {
    struct Lookup {
        Session session;
        std::vector<Session> stale; // the caller closes these
    };

    QHash<ValidationSessionKey, Session> sessions;

    qsizetype count() const { return sessions.size(); }

    Lookup session(const ValidationSessionKey& key, const std::function<Session()>& make) {
        if (const auto found = sessions.constFind(key); found != sessions.cend()) return {*found, {}};
        std::vector<Session> stale;
        for (auto it = sessions.begin(); it != sessions.end();) {
            if (it.key().connectionID == key.connectionID) {
                stale.push_back(it.value());
                it = sessions.erase(it);
            } else {
                ++it;
            }
        }
        Session made = make();
        sessions.insert(key, made);
        return {made, std::move(stale)};
    }
};

} // namespace orvek
