#pragma once
// One cell of a result row.

#include <QByteArray>
#include <QString>

#include <QLatin1StringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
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
    // A decimal, numeric or money value: a double for what computes (sorts, sums, spreadsheet
    // numbers), and the server's own digits at the column's scale ("-12.50", "0.0000000001") for
    // everything that shows or writes it, since a double would change them. `text` is plain ASCII:
    // an optional "-", digits, and a "." with digits after it when the scale is above 0.
    static SQLValue fromExactNumber(double value, std::string_view text);
    // The same, the double read from the text (the nearest one).
    static SQLValue fromExactNumber(std::string_view text);

    Kind kind() const {
        const auto index = m_value.index();
        return index == exactIndex ? Kind::double_ : static_cast<Kind>(index);
    }
    bool isNull() const { return kind() == Kind::null; }

    // The payloads; each is valid only for its own kind.
    std::int64_t toInt() const { return std::get<0>(m_value); }
    double toDouble() const {
        if (const auto* exact = std::get_if<exactIndex>(&m_value)) return exact->value;
        return std::get<1>(m_value);
    }
    const QString& toString() const { return std::get<2>(m_value); }
    const QByteArray& toBytes() const { return std::get<3>(m_value); }
    // The server's digits of an exact number; empty for any other value (a double included).
    QLatin1StringView exactText() const {
        if (const auto* exact = std::get_if<exactIndex>(&m_value))
            return QLatin1StringView(exact->text.get());
        return {};
    }

    // Text reading: an exact number's digits; shortest round-trip text of another double ("2.0",
    // "1e+20", "nan"); bytes as UTF-8
    // (absent when invalid); absent for null.
    std::optional<QString> stringValue() const;
    // Integer reading: doubles (an exact number from its digits) rounded half away from zero; text trimmed of
    // spaces and tabs, then an optional sign and ASCII digits; absent when it does not fit in 64 bits or
    // cannot be read.
    std::optional<std::int64_t> intValue() const;

    // Same kind and equal payloads; doubles compare as numbers (NaN equals nothing), and an exact
    // number equals only a value with the same digits.
    bool operator==(const SQLValue& other) const;

private:
    // The digits live in one shared allocation, so that a value stays as small as the others.
    struct ExactNumber {
        double value;
        std::shared_ptr<const char[]> text;
        bool operator==(const ExactNumber& other) const;
    };
    static constexpr std::size_t exactIndex = 5;
    using Storage = std::variant<std::int64_t, double, QString, QByteArray, std::monostate, ExactNumber>;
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
