#pragma once
// One cell of a result row.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace orvek {

class SQLValue {
public:
    enum class Kind { int_, double_, string, bytes, null };

    SQLValue() = default; // null
    // The values of fromInt, fromDouble and fromString built where they are to stay, as by a row's
    // emplace_back(SQLValue::inPlace, v), rather than built aside and moved there.
    struct InPlace {};
    static constexpr InPlace inPlace{};
    SQLValue(InPlace, std::int64_t v)
        : m_value(std::in_place_index<0>, v) {}
    SQLValue(InPlace, double v)
        : m_value(std::in_place_index<1>, v) {}
    SQLValue(InPlace, QString&& v)
        : m_value(std::in_place_index<2>, std::move(v)) {}
    static SQLValue fromInt(std::int64_t v) { return SQLValue(Storage(std::in_place_index<0>, v)); }
    static SQLValue fromDouble(double v) { return SQLValue(Storage(std::in_place_index<1>, v)); }
    static SQLValue fromString(QString v) { return SQLValue(Storage(std::in_place_index<2>, std::move(v))); }
    static SQLValue fromBytes(QByteArray v) {
        return SQLValue(Storage(std::in_place_index<3>, std::move(v)));
    }
    static SQLValue null() { return SQLValue(); }

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    bool isNull() const { return kind() == Kind::null; }

    // The payloads; each is valid only for its own kind.
    std::int64_t toInt() const { return std::get<0>(m_value); }
    double toDouble() const { return std::get<1>(m_value); }
    const QString& toString() const { return std::get<2>(m_value); }
    const QByteArray& toBytes() const { return std::get<3>(m_value); }

    // Text reading: shortest round-trip text of a double ("2.0", "1e+20", "nan"); bytes as UTF-8
    // (absent when invalid); absent for null.
    std::optional<QString> stringValue() const;
    // Integer reading: doubles rounded half away from zero; text trimmed of spaces and tabs, then an
    // optional sign and ASCII digits; absent when it does not fit in 64 bits or cannot be read.
    std::optional<std::int64_t> intValue() const;

    // Same kind and equal payloads; doubles compare as numbers (NaN equals nothing).
    bool operator==(const SQLValue&) const = default;

private:
    using Storage = std::variant<std::int64_t, double, QString, QByteArray, std::monostate>;
    explicit SQLValue(Storage v)
        : m_value(std::move(v)) {}
    Storage m_value{std::in_place_index<4>};
};

namespace SQLValueText {
// The shortest decimal text that reads back as the same double, in the forms `stringValue` gives.
QString formatDouble(double value);
// Strict reading of a decimal integer after trimming spaces and tabs (not line breaks).
std::optional<std::int64_t> parseInt(QStringView text);
// Trims Unicode space separators and tabs from both ends; line breaks stay.
QStringView trimSpacesAndTabs(QStringView text);
} // namespace SQLValueText

} // namespace orvek
