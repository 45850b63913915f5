/*
 * Words a failed catalog read, from the missing object's name or the SQL error's own description.
 */
#include "AppLogic/Catalog/CatalogError.h"

namespace orvek {

using namespace Qt::Literals::StringLiterals;

QString CatalogError::description() const {
    return name + u" no longer exists (or this login can't see it)."_s;
}

QString CatalogReadError::description() const {
    // This return is what lets the std::get below count on an SQLError.
    if (const auto* missing = notFound()) return missing->description();
    return std::get<SQLError>(cause).description();
}

} // namespace orvek
