#pragma once
#include "SQLKit/SchemaCompare/CompareObjectType.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstddef>

namespace orvek {

// The identity of an object across the two sides: type, and schema and name lower-cased, so names
// that differ only in letter case meet.
class CompareKey {
public:
    CompareKey(CompareObjectType type, QStringView schema, QStringView name);

    CompareObjectType type() const { return m_type; }
    const QString& schema() const { return m_schema; }
    const QString& name() const { return m_name; }

    bool operator==(const CompareKey&) const = default;
    // Type by raw value, then schema, then name, in code-point order.
    bool operator<(const CompareKey& other) const;

private:
    CompareObjectType m_type;
    QString m_schema;
    QString m_name;
};

struct CompareKeyHash {
    std::size_t operator()(const CompareKey& key) const {
        return qHashMulti(0, static_cast<int>(key.type()), key.schema(), key.name());
    }
};

} // namespace orvek
