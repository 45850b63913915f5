// Why a text could not be turned into a plan.
#pragma once
#include <QString>

namespace orvek {

struct ShowPlanError {
    enum class Kind { malformed, notAPlan };
    Kind kind = Kind::malformed;
    QString detail; // the reader's detail, for malformed

    static ShowPlanError malformed(QString detail) { return {Kind::malformed, std::move(detail)}; }
    static ShowPlanError notAPlan() { return {Kind::notAPlan, QString()}; }

    // The text shown to the user.
    QString description() const;
    bool operator==(const ShowPlanError&) const = default;
};

} // namespace orvek
