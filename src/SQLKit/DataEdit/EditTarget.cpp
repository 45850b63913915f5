#include "SQLKit/DataEdit/EditTarget.h"

#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/Text/Regex.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// A plain type name with an optional length, max, or precision and scale.
bool isPlainTargetType(const QString& type) {
    static const Regex pattern =
        *Regex::compile(u"^[A-Za-z_][A-Za-z0-9_]*( *\\( *([0-9]+|max)( *, *[0-9]+)? *\\))?$"_s,
                        Regex::Options{.caseInsensitive = true, .multiline = false});
    return pattern.matchesWhole(type);
}

QStringList names(const std::vector<KeyColumn>& columns) {
    QStringList out;
    for (const KeyColumn& c : columns)
        out.append(c.name);
    return out;
}

} // namespace

std::optional<EditTarget> EditTarget::fromDetail(const TableDetail& detail) {
    EditTarget target;
    target.schema = detail.schema;
    target.table = detail.name;
    for (const ColumnDetail& c : detail.columns)
        target.columns.push_back(EditColumn{
            .name = c.name,
            .type = c.baseType.value_or(c.type),
            .isNullable = c.isNullable,
            .isIdentity = c.isIdentity,
            .isComputed = c.computedDefinition.has_value(),
            .hasDefault = c.defaultDefinition.has_value(),
        });

    QStringList key;
    if (detail.primaryKey)
        key = names(detail.primaryKey->columns);
    else if (!detail.uniques.empty())
        key = names(detail.uniques.front().columns);
    else
        for (const IndexDetail& index : detail.indexes)
            if (index.isUnique && !index.filter) {
                key = names(index.columns);
                break;
            }
    if (!key.isEmpty()) {
        target.key = key;
        target.isKeyless = false;
        return target;
    }

    target.isKeyless = true;
    for (const EditColumn& c : target.columns) {
        const EditTypeFamily::Kind k = c.family().kind;
        if (k == EditTypeFamily::Kind::large || k == EditTypeFamily::Kind::other ||
            k == EditTypeFamily::Kind::xml)
            continue;
        if (isPlainTargetType(c.type)) target.key.append(c.name);
    }
    if (target.key.isEmpty()) return std::nullopt;
    return target;
}

std::optional<QString> EditColumn::readOnlyReason() const {
    if (isIdentity) return u"Identity column: the server assigns it"_s;
    if (isComputed) return u"Computed column: the server calculates it"_s;
    const EditTypeFamily f = family();
    switch (f.kind) {
    case EditTypeFamily::Kind::large:
    case EditTypeFamily::Kind::other:
        return f.name + u" values are read-only here (double-click opens the cell viewer)"_s;
    case EditTypeFamily::Kind::binary:
        return u"Binary values are read-only here (double-click opens the cell viewer)"_s;
    case EditTypeFamily::Kind::rowversion:
        return u"Row version: the server sets it"_s;
    default:
        return std::nullopt;
    }
}

std::optional<EditColumn> EditTarget::rowversion() const {
    for (const EditColumn& c : columns)
        if (c.isRowversion()) return c;
    return std::nullopt;
}

std::optional<EditColumn> EditTarget::column(const QString& wanted) const {
    for (const EditColumn& c : columns)
        if (c.name == wanted) return c;
    return std::nullopt;
}

} // namespace orvek
