#pragma once
#include <QString>

namespace orvek {

struct SchemaDeployOptions {
    bool includeDrops = false; // objects only in the target: live drops, else comment lines
    QString sourceLabel = QStringLiteral("source");
    QString targetLabel = QStringLiteral("target");
    bool operator==(const SchemaDeployOptions&) const = default;
};

} // namespace orvek
