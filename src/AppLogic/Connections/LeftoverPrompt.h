#pragma once
// The question about trace sessions an earlier run left on a server.

#include <QString>
#include <QStringList>
#include <QUuid>

namespace orvek {

struct LeftoverPrompt {
    QUuid id;           // fixed at creation
    QStringList names;  // ascending, as the search returned them
    QUuid connectionID; // the saved connection on whose server they were found

    QString message() const {
        return QStringLiteral("Found ") + QString::number(names.size()) +
               QStringLiteral(
                   " trace session(s) left on this server by an earlier run of Orvek Riva Dovero on "
                   "this computer. Remove them?");
    }
    bool operator==(const LeftoverPrompt&) const = default;
};

} // namespace orvek
