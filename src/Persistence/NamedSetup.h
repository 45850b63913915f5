#pragma once
// A trace setup saved under a name of its own.

#include "Persistence/TraceSetup.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <expected>

namespace orvek {

struct NamedSetup {
    QUuid id;
    QString name;
    TraceSetup setup;

    NamedSetup() = default;
    NamedSetup(QUuid id, QString name, TraceSetup setup)
        : id(id)
        , name(std::move(name))
        , setup(std::move(setup)) {}

    bool operator==(const NamedSetup&) const = default;

    QJsonObject toJson() const;
    // All three keys are required.
    static std::expected<NamedSetup, QString> fromJson(const QJsonValue& value);
};

} // namespace orvek
