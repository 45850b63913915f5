#include "SQLKit/DataEdit/CellValue.h"

#include <QHashFunctions>
#include <functional>

namespace orvek {

std::size_t CellValueHash::operator()(const CellValue& v) const noexcept {
    const std::size_t kind = std::size_t(v.value.index());
    std::size_t payload = 0;
    switch (v.kind()) {
    case CellValue::Kind::int_:
        payload = std::hash<std::int64_t>{}(*v.asInt());
        break;
    case CellValue::Kind::double_: {
        const double d = *v.asDouble();
        payload = std::hash<double>{}(d == 0.0 ? 0.0 : d); // -0.0 hashes as 0.0
        break;
    }
    case CellValue::Kind::text:
        payload = qHash(*v.asText());
        break;
    case CellValue::Kind::bytes:
        payload = qHash(*v.asBytes());
        break;
    case CellValue::Kind::null:
        break;
    }
    return payload ^ (kind + 0x9e3779b97f4a7c15ULL + (payload << 6) + (payload >> 2));
}

} // namespace orvek
