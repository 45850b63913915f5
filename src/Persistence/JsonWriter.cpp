/*
 * Turns a QJsonValue tree into UTF-8 JSON text. Both public functions start the same recursive
 * writer on an empty buffer, which every level appends to, and differ only in whether line breaks
 * and indents are added. The depth handed down with each nested value sets its indent, and strings
 * and object keys share one escaping path.
 */
#include "Persistence/JsonWriter.h"

#include "Persistence/JsonString.h"

#include <QStringList>
#include <QVariant>

#include <charconv>
#include <cmath>

namespace orvek::JsonWriter {

namespace {

void writeString(QByteArray& out, const QString& text) {
    JsonString::appendUtf8(out, text, JsonString::Slash::escaped);
}

// toVariant tells an integer from a double, so integers keep all 64 bits instead of passing
// through a double, which holds every integer only up to 2^53. to_chars ignores the locale, so the
// decimal sign is a point everywhere.
void writeNumber(QByteArray& out, const QJsonValue& value) {
    const QVariant variant = value.toVariant();
    char buffer[64];
    if (variant.typeId() == QMetaType::LongLong) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, variant.toLongLong());
        out.append(buffer, result.ptr - buffer);
        return;
    }
    const double d = value.toDouble();
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    const QByteArray text(buffer, result.ptr - buffer);
    out += text;
    // A double whose digits look like an integer gets a fraction to mark it as a double: 2^64
    // leaves to_chars as 18446744073709551616 and is written 18446744073709551616.0, while 1e+300
    // stays as it is.
    if (!text.contains('.') && !text.contains('e')) out += ".0";
}

void newline(QByteArray& out, int depth) {
    out += '\n';
    out += QByteArray(depth * 2, ' ');
}

void write(QByteArray& out, const QJsonValue& value, bool indented, int depth) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        break;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double:
        writeNumber(out, value);
        break;
    case QJsonValue::String:
        writeString(out, value.toString());
        break;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out += "[]";
            break;
        }
        out += '[';
        bool first = true;
        for (const QJsonValue& element : array) {
            if (!first) out += ',';
            first = false;
            if (indented) newline(out, depth + 1);
            write(out, element, indented, depth + 1);
        }
        // Back to the container's own depth, so the closing bracket lines up with the line that
        // opened it.
        if (indented) newline(out, depth);
        out += ']';
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) {
            out += "{}";
            break;
        }
        QStringList keys = object.keys();
        std::sort(keys.begin(), keys.end()); // by UTF-16 code unit, whatever the container keeps
        out += '{';
        bool first = true;
        for (const QString& key : keys) {
            if (!first) out += ',';
            first = false;
            if (indented) newline(out, depth + 1);
            writeString(out, key);
            out += indented ? " : " : ":";
            write(out, object.value(key), indented, depth + 1);
        }
        if (indented) newline(out, depth);
        out += '}';
        break;
    }
    }
}

} // namespace

QByteArray pretty(const QJsonValue& value) {
    QByteArray out;
    write(out, value, true, 0);
    return out;
}

QByteArray compact(const QJsonValue& value) {
    QByteArray out;
    write(out, value, false, 0);
    return out;
}

} // namespace orvek::JsonWriter
