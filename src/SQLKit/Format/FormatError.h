#pragma once
#include <QString>
#include <cstdint>

namespace orvek {

// Why the formatter left a text as it was.
struct FormatError {
    enum class Kind : std::uint8_t { tooDeeplyNested, wouldChangeMeaning };
    Kind kind = Kind::wouldChangeMeaning;
    int limit = 0; // the nesting limit that was exceeded (tooDeeplyNested only)

    static FormatError tooDeeplyNested(int limit) { return {Kind::tooDeeplyNested, limit}; }
    static FormatError wouldChangeMeaning() { return {Kind::wouldChangeMeaning, 0}; }

    // The text shown to the user.
    QString description() const;
    bool operator==(const FormatError&) const = default;
};

} // namespace orvek
