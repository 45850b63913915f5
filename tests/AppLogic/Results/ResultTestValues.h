#pragma once
// The short value makers of the result tests: an integer, a double, a string, bytes and NULL as the
// server hands them back, and a QString from UTF-8. The batched build compiles many result tests in
// one unit, so each maker is written here once.

#include "SQLClient/SQLValue.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace orvek::testing {

inline SQLValue I(std::int64_t v) {
    return SQLValue::fromInt(v);
}
inline SQLValue D(double v) {
    return SQLValue::fromDouble(v);
}
// A decimal or money value as the server sends it: its digits, and the double nearest them.
inline SQLValue X(const char* digits) {
    return SQLValue::fromExactNumber(digits);
}
inline SQLValue S(const char* v) {
    return SQLValue::fromString(QString::fromUtf8(v));
}
inline SQLValue S(const QString& v) {
    return SQLValue::fromString(v);
}
inline SQLValue B(QByteArray v) {
    return SQLValue::fromBytes(std::move(v));
}
inline const SQLValue N;

inline QString Q(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace orvek::testing
