#pragma once
#include <QString>
#include <array>
#include <optional>

namespace orvek {

// The comparable object types, in the order of the compare tab's groups and of the difference list.
enum class CompareObjectType : int {
    schema,
    type,
    sequence,
    table,
    synonym,
    view,
    function,
    procedure,
    trigger
};

namespace CompareObjectTypes {
inline constexpr std::array<CompareObjectType, 9> allCases{
    CompareObjectType::schema,   CompareObjectType::type,      CompareObjectType::sequence,
    CompareObjectType::table,    CompareObjectType::synonym,   CompareObjectType::view,
    CompareObjectType::function, CompareObjectType::procedure, CompareObjectType::trigger};
inline int rawValue(CompareObjectType type) {
    return static_cast<int>(type);
}
inline std::optional<CompareObjectType> fromRawValue(int raw) {
    if (raw < 0 || raw > 8) return std::nullopt;
    return static_cast<CompareObjectType>(raw);
}
QString title(CompareObjectType type);
// Views, functions, procedures and triggers: the types whose script is a module definition.
inline bool isModule(CompareObjectType type) {
    return type >= CompareObjectType::view;
}
} // namespace CompareObjectTypes

} // namespace orvek
