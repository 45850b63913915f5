#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <variant>

namespace orvek {

// A typed cell value. Equal when the case and the payload are equal, so the integer 1, the double
// 1.0 and the text "1" are three different values; doubles compare numerically (0.0 == -0.0).
struct CellValue {
    struct Null {
        bool operator==(const Null&) const = default;
    };
    enum class Kind { int_, double_, text, bytes, null };
    std::variant<std::int64_t, double, QString, QByteArray, Null> value = Null{};

    static CellValue ofInt(std::int64_t v) { return {v}; }
    static CellValue ofDouble(double v) { return {v}; }
    static CellValue ofText(QString v) { return {std::move(v)}; }
    static CellValue ofBytes(QByteArray v) { return {std::move(v)}; }
    static CellValue null() { return {}; }

    Kind kind() const { return Kind(value.index()); }
    bool isNull() const { return kind() == Kind::null; }
    const std::int64_t* asInt() const { return std::get_if<std::int64_t>(&value); }
    const double* asDouble() const { return std::get_if<double>(&value); }
    const QString* asText() const { return std::get_if<QString>(&value); }
    const QByteArray* asBytes() const { return std::get_if<QByteArray>(&value); }

    bool operator==(const CellValue&) const = default;
};

struct CellValueHash {
    std::size_t operator()(const CellValue& v) const noexcept;
};

} // namespace orvek
