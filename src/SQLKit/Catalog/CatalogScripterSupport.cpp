#include "SQLKit/Catalog/CatalogScripter.h"

#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Text/Regex.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::CatalogScripter {

namespace {
const Regex& plainType() {
    // ASCII digits only: the text is written into scripts unquoted.
    static const Regex r = *Regex::compile(uR"([A-Za-z_][A-Za-z0-9_]*( ?\((max|[0-9]+)(, ?[0-9]+)?\))?)",
                                           Regex::Options{.multiline = false});
    return r;
}
const Regex& twoPartType() {
    static const Regex r =
        *Regex::compile(uR"(\[([^\]]|\]\])+\]\.\[([^\]]|\]\])+\])", Regex::Options{.multiline = false});
    return r;
}
} // namespace

bool isTypeName(QStringView text) {
    if (text.isEmpty()) return false;
    return plainType().matchesWhole(text) || twoPartType().matchesWhole(text);
}

bool flag(const std::optional<QString>& value) {
    if (!value) return false;
    return *value == u"1"_s || value->toLower() == u"true"_s;
}

bool isInteger(const std::optional<QString>& value) {
    if (!value) return false;
    QStringView v = *value;
    if (v.startsWith(u'-')) v = v.mid(1);
    if (v.isEmpty()) return false;
    for (QChar c : v)
        if (c < u'0' || c > u'9') return false;
    return true;
}

QString integer(const std::optional<QString>& value) {
    return isInteger(value) ? *value : u"0"_s;
}

QString key(const std::vector<KeyColumn>& columns) {
    return ObjectScripter::keyList(columns);
}

const QSet<QString>& builtInUsers() {
    static const QSet<QString> names{u"dbo"_s, u"guest"_s, u"INFORMATION_SCHEMA"_s, u"sys"_s};
    return names;
}

const QSet<QString>& numericTypes() {
    static const QSet<QString> names{u"int"_s,     u"bigint"_s,     u"smallint"_s, u"tinyint"_s,
                                     u"decimal"_s, u"numeric"_s,    u"float"_s,    u"real"_s,
                                     u"money"_s,   u"smallmoney"_s, u"bit"_s};
    return names;
}

QString placeholderNote(QStringView thing) {
    return u"-- Partial script: SQL Server never returns "_s + thing.toString() +
           u". Replace the <\u2026> placeholder before running: it is a syntax error until you do.\n"_s;
}

} // namespace orvek::CatalogScripter
