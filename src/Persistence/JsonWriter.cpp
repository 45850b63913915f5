#include "Persistence/JsonWriter.h"

#include <QStringList>
#include <QVariant>

#include <charconv>
#include <cmath>

namespace orvek::JsonWriter {

namespace {

void writeEscape(QByteArray& out, char16_t unit) {
    static const char digits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(unit >> shift) & 0xf];
}

void writeUtf8(QByteArray& out, char32_t code) {
    if (code < 0x800) {
        out += char(0xc0 | (code >> 6));
    } else if (code < 0x10000) {
        out += char(0xe0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3f));
    } else {
        out += char(0xf0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3f));
        out += char(0x80 | ((code >> 6) & 0x3f));
    }
    out += char(0x80 | (code & 0x3f));
}

void writeString(QByteArray& out, const QString& text) {
    out += '"';
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text.at(i).unicode();
        switch (unit) {
        case u'"':
            out += "\\\"";
            continue;
        case u'\\':
            out += "\\\\";
            continue;
        case u'/':
            out += "\\/";
            continue;
        case u'\b':
            out += "\\b";
            continue;
        case u'\f':
            out += "\\f";
            continue;
        case u'\n':
            out += "\\n";
            continue;
        case u'\r':
            out += "\\r";
            continue;
        case u'\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        if (unit < 0x20) {
            writeEscape(out, unit);
        } else if (unit < 0x80) {
            out += char(unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            writeUtf8(out, QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            writeEscape(out, unit); // a lone half has no UTF-8 form; the escape keeps it
        } else {
            writeUtf8(out, unit);
        }
    }
    out += '"';
}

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
