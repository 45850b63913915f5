#pragma once
// The saved connections as a window reads them each time it needs them (when shown, before a run),
// so one saved meanwhile is offered. The studio's is its one saved-connections model;
// StoredConnections reads a store; tests hand in one with a list of their own. Main thread only.

#include "Persistence/SavedConnection.h"

#include <vector>

namespace orvek {

class SavedConnectionSource {
public:
    virtual std::vector<SavedConnection> savedConnections() = 0;

protected:
    ~SavedConnectionSource() = default;
};

} // namespace orvek
