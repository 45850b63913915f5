#pragma once
#include <QString>

namespace orvek {

// Why a JSON value could not be decoded into one of the toolkit's value types; `message` is the
// text shown to the user.
struct JsonDecodeError {
    QString message;
    bool operator==(const JsonDecodeError&) const = default;
};

} // namespace orvek
