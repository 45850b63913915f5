/*
 * Judges how wide a column is when stored and finds columns in a table, for size estimates and for
 * deciding what an index may include.
 */
#include "SQLKit/Advisor/CatalogTable.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

bool CatalogColumn::isLOB() const {
    const QString lowered = type.toLower();
    return maxLength == -1 || lowered.startsWith(u"text"_s) || lowered.startsWith(u"ntext"_s) ||
           lowered.startsWith(u"image"_s);
}

bool CatalogColumn::isWide() const {
    return isLOB() || maxLength > IndexAdvisor::wideColumnBytes;
}

// A length below 2, -1 included, counts as 1 before any halving. An nvarchar of 100 bytes averages
// 50, while an int of 4 stays at 4.
double CatalogColumn::averageBytes() const {
    const double length = maxLength < 2 ? 1.0 : double(maxLength);
    const QString lowered = type.toLower();
    const bool variable =
        lowered.startsWith(u"var"_s) || lowered.startsWith(u"nvar"_s) || lowered.startsWith(u"sql_variant"_s);
    return variable ? length / 2 : length;
}

size_t qHash(const CatalogColumn& column, size_t seed) {
    return qHashMulti(seed, column.name, column.type, column.maxLength, column.isIdentity);
}

// The pointer leads into `columns`, so it is valid only until that vector changes.
const CatalogColumn* CatalogTable::column(const QString& name) const {
    for (const CatalogColumn& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

std::optional<QString> CatalogTable::identityColumn() const {
    for (const CatalogColumn& c : columns)
        if (c.isIdentity) return c.name;
    return std::nullopt;
}

} // namespace orvek
