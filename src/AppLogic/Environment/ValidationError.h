#pragma once
// A trace model's refusal of bad input: a complete sentence shown to the user unchanged.

#include <QString>

namespace orvek {

struct ValidationError {
    QString text;

    QString description() const { return text; }
    bool operator==(const ValidationError&) const = default;
};

} // namespace orvek
