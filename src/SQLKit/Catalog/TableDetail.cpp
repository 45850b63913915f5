#include "SQLKit/Catalog/TableDetail.h"

namespace orvek {

std::optional<ColumnDetail> TableDetail::column(const QString& wanted) const {
    for (const ColumnDetail& c : columns)
        if (c.name == wanted) return c;
    return std::nullopt;
}

} // namespace orvek
