#include "SQLKit/DataEdit/CellValue.h"

#include <QByteArrayView>
#include <QHashFunctions>
#include <QStringView>
#include <functional>

namespace orvek {

namespace {

// A long text or binary value hashes its length and its two ends: a selected 60 MB cell would
// otherwise be read whole on every summary of the selection. Equality stays exact, so values that
// differ only in their middle cost a comparison, never a wrong answer.
constexpr qsizetype hashedEnd = 1024;

template <typename View>
std::size_t boundedHash(View v) {
    if (v.size() <= 2 * hashedEnd) return qHash(v);
    const std::size_t head = qHash(v.first(hashedEnd));
    const std::size_t tail = qHash(v.last(hashedEnd));
    return head ^ (tail + 0x9e3779b97f4a7c15ULL + (head << 6) + (head >> 2)) ^
           std::hash<qsizetype>{}(v.size());
}

} // namespace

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
        payload = boundedHash(QStringView(*v.asText()));
        break;
    case CellValue::Kind::bytes:
        payload = boundedHash(QByteArrayView(*v.asBytes()));
        break;
    case CellValue::Kind::null:
        break;
    }
    return payload ^ (kind + 0x9e3779b97f4a7c15ULL + (payload << 6) + (payload >> 2));
}

} // namespace orvek
