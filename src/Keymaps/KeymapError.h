#pragma once
// Why a keymap file or a coded chord could not be read, in the words shown to the user.

#include <QString>

namespace orvek {

struct KeymapError {
    QString text;
    QString description() const { return text; }
    bool operator==(const KeymapError&) const = default;
};

} // namespace orvek
