#pragma once
// What the window that shows the connection form does with a connection the form has just saved
// (connect to it, offer it where the window points), and what it answers: none when that went well
// and the form may close, else the text the form keeps showing while it stays open with everything
// typed. The explorer implements it and hands itself to each form it opens. Main thread only.

#include "Persistence/SavedConnection.h"
#include "StudioUI/Sidebar/ConnectionFormMode.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace orvek {

class ConnectionSheetHost {
public:
    // The connection as saved, by the form opened for `mode`.
    virtual QCoro::Task<std::optional<QString>> connectionSaved(SavedConnection connection,
                                                                ConnectionFormMode mode) = 0;

protected:
    ~ConnectionSheetHost() = default;
};

} // namespace orvek
