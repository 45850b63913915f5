#include "SQLKit/Catalog/TableDetail.h"

#include "SQLKit/Catalog/SQLTypeRules.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

bool ColumnDetail::isSortable() const {
    return SQLTypeRules::isSortable(comparisonType());
}

bool ColumnDetail::isLOB() const {
    const QString lower = type.toLower();
    if (lower.endsWith(u"(max)")) return true;
    static const QSet<QString> lobs{u"text"_s,      u"ntext"_s,    u"image"_s,       u"xml"_s,
                                    u"geography"_s, u"geometry"_s, u"hierarchyid"_s, u"sql_variant"_s};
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
