#pragma once
#include <QString>
#include <variant>
#include <vector>

namespace orvek {

// Why a configuration layer's JSON did not decode, and where: the raw facts that
// `LintFile::describe` turns into the text shown to the user.
struct LintDecodeFailure {
    enum class Kind {
        typeMismatch,  // a value of the wrong JSON type
        valueNotFound, // null where a value is required
        keyNotFound,   // a required key is missing
        dataCorrupted, // no JSON at all (empty path), or a value none of the allowed texts
        other,
    };
    using PathKey = std::variant<QString, qsizetype>; // an object key or an array index

    Kind kind = Kind::other;
    std::vector<PathKey> path; // of the container (keyNotFound) or of the value
    QString key;               // keyNotFound: the missing key
    bool operator==(const LintDecodeFailure&) const = default;
};

} // namespace orvek
