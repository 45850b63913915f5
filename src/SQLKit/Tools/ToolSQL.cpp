#include "SQLKit/Tools/ToolSQL.h"

#include "SQLKit/Catalog/ObjectScripter.h"
#include "TextKit/SQLQuote.h"

#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace orvek::ToolSQL {

QString comment(QStringView text) {
    return ObjectScripter::commentSafe(text);
}

QString nstring(QStringView text) {
    return SQLQuote::unicodeLiteral(text);
}

QString inDatabase(QStringView database, QStringView statement) {
    return u"EXEC "_s + ObjectScripter::quote(database) + u".sys.sp_executesql "_s + nstring(statement) +
           u';';
}

QString header(QStringView title, QStringView server, QStringView database, const QDateTime& date) {
    const QString when = date.toUTC().toString(Qt::ISODate);
    return u"-- "_s + comment(title) + u'\n' + u"-- Server: "_s + comment(server) + u" \u00B7 Database: "_s +
           comment(database) + u" \u00B7 Generated "_s + when + u" by Orvek Riva Dovero\n"_s +
           u"-- Review before running: nothing has been run yet.\n"_s + u"USE "_s +
           ObjectScripter::quote(database) + u";\n"_s + u"GO\n"_s;
}

} // namespace orvek::ToolSQL
