#include "SQLKit/Advisor/IndexCatalogSnapshot.h"

namespace orvek {

void IndexCatalogSnapshot::merge(const IndexCatalogSnapshot& other) {
    for (auto it = other.indexes.cbegin(); it != other.indexes.cend(); ++it)
        if (!indexes.contains(it.key())) indexes.insert(it.key(), it.value());
    for (auto it = other.tables.cbegin(); it != other.tables.cend(); ++it)
        if (!tables.contains(it.key())) tables.insert(it.key(), it.value());
}

} // namespace orvek
