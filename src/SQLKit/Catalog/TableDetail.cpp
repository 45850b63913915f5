#include "SQLKit/Catalog/TableDetail.h"

#include "SQLKit/Catalog/SQLTypeRules.h"

namespace orvek {

bool ColumnDetail::isSortable() const {
    return SQLTypeRules::isSortable(comparisonType());
}

bool ColumnDetail::isLOB() const {
    const QString lower = type.toLower();
    if (lower.endsWith(u"(max)")) return true;
    static const QSet<QString> lobs{u"text"_qs,      u"ntext"_qs,    u"image"_qs,       u"xml"_qs,
                                    u"geography"_qs, u"geometry"_qs, u"hierarchyid"_qs, u"sql_variant"_qs};
    return lobs.contains(lower);
}

bool ColumnDetail::isGenerated() const {
    if (isIdentity || computedDefinition) return true;
    const QString lower = type.toLower();
    return lower == u"timestamp" || lower == u"rowversion";
}

std::optional<ColumnDetail> TableDetail::column(const QString& wanted) const {
    for (const ColumnDetail& c : columns)
        if (c.name == wanted) return c;
    return std::nullopt;
}

} // namespace orvek
