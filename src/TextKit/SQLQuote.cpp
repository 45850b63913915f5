#include "TextKit/SQLQuote.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::SQLQuote {

namespace {

QString enclosed(QStringView text, QChar open, QChar close) {
    QString out;
    out.reserve(text.size() + 3);
    out += open;
    for (QChar c : text) {
        out += c;
        if (c == close) out += close;
    }
    out += close;
    return out;
}

} // namespace

QString identifier(QStringView name) {
    return enclosed(name, u'[', u']');
}

QString unicodeLiteral(QStringView text) {
    return u'N' + enclosed(text, u'\'', u'\'');
}

QString doubledQuotes(QStringView text) {
    return text.toString().replace(u'\'', u"''"_s);
}

} // namespace orvek::SQLQuote
