#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace orvek {

// One server message of a running backup or restore.
struct RestoreMessage {
    QString text;               // trimmed
    std::optional<int> percent; // "NN percent processed."

    // Reads one message text.
    static RestoreMessage read(QStringView message);
    bool operator==(const RestoreMessage&) const = default;
};

} // namespace orvek
