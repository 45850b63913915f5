#pragma once

#include <QString>
#include <optional>

namespace orvek {

// Why an edit script could not be built or a changed row not re-read.
struct DataEditError {
    std::optional<int> change; // zero-based position of the change (or key set)
    std::optional<QString> column;
    QString message;

    // "change 3, column [Price]: message", or the message alone.
    QString description() const;
    bool operator==(const DataEditError&) const = default;
};

// A value that cannot become a literal of its column's type, or be compared.
struct DataEditValueError {
    QString message;

    const QString& description() const { return message; }
    bool operator==(const DataEditValueError&) const = default;
};

} // namespace orvek
