#pragma once
// Why a catalog read found nothing to read: the object is gone or this login can't see it.

#include "SQLClient/SQLError.h"

#include <QString>

#include <expected>
#include <variant>

namespace orvek {

struct CatalogError {
    QString name; // schema.name as the caller gave them

    static CatalogError notFound(QString name) { return {std::move(name)}; }
    QString description() const;
    bool operator==(const CatalogError&) const = default;
};

// The failure of a catalog read: a missing object, or the server's or the connection's error as it
// came.
struct CatalogReadError {
    std::variant<CatalogError, SQLError> cause;

    const CatalogError* notFound() const { return std::get_if<CatalogError>(&cause); }
    const SQLError* sqlError() const { return std::get_if<SQLError>(&cause); }
    QString description() const;
    bool operator==(const CatalogReadError&) const = default;
};

// What a catalog read gives: the value, or why it could not be read.
template <typename T>
using CatalogResult = std::expected<T, CatalogReadError>;

} // namespace orvek
