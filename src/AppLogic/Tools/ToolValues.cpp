#include "AppLogic/Tools/ToolValues.h"

#include <charconv>

namespace orvek::ToolValues {

std::optional<double> doubleValue(const SQLValue& value) {
    switch (value.kind()) {
    case SQLValue::Kind::int_:
        return double(value.toInt());
    case SQLValue::Kind::double_:
        return value.toDouble();
    case SQLValue::Kind::string: {
        QStringView text = value.toString();
        while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
            text = text.mid(1);
        while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
            text.chop(1);
        if (text.startsWith(u'+')) text = text.mid(1);
        const QByteArray latin = text.toLatin1();
        if (latin.isEmpty() || latin.front() == '+') return std::nullopt;
        double parsed = 0;
        const auto [end, error] =
            std::from_chars(latin.constData(), latin.constData() + latin.size(), parsed);
        if (error != std::errc() || end != latin.constData() + latin.size()) return std::nullopt;
        return parsed;
    }
    default:
        return std::nullopt;
    }
}

} // namespace orvek::ToolValues
