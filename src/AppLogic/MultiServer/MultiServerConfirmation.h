#pragma once
// What the question before a risky run on several servers shows and what it accepts: the reasons
// and how many servers and databases the run reaches, and, when a target's guard wants a name typed,
// that name.

#include <QString>

#include <optional>

namespace orvek {

struct MultiServerConfirmation {
    QString question;
    bool production = false;             // a target is tagged production
    std::optional<QString> requiredText; // the first target whose guard level asks for its name

    bool operator==(const MultiServerConfirmation&) const = default;

    // Whether the typed text allows the run, by the editor guard's rule (surrounding white space,
    // brackets and letter case ignored); anything goes when no name is required.
    bool accepts(const QString& typed) const;
};

} // namespace orvek
