#include "ProfilerCore/SessionSQL.h"

#include "SQLClient/SQLQuote.h"
#include <QRandomGenerator>

namespace orvek {

namespace {

const QString prefix = QStringLiteral("orvek_");

bool isLowerHex(QStringView text) {
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    return true;
}

} // namespace

QString SessionName::make(const QString& installID) {
    const quint32 random = QRandomGenerator::system()->generate();
    return prefix + installID + u'_' + QStringLiteral("%1").arg(random, 8, 16, QLatin1Char('0'));
}

bool SessionName::isOwned(const QString& name, const QString& installID) {
    if (name.size() != 23 || !name.startsWith(prefix) || name.at(14) != u'_') return false;
    const QStringView owner = QStringView(name).mid(6, 8);
    const QStringView random = QStringView(name).mid(15, 8);
    return isLowerHex(owner) && isLowerHex(random) && owner == installID;
}

QString SessionName::likePattern(const QString& installID) {
    // The underscores are bracketed so that LIKE takes them literally.
    return SQLQuote::unicodeLiteral(QStringLiteral("orvek[_]") + installID + QStringLiteral("[_]%"));
}

QString SessionSQL::bracketed(const QString& name) {
    return SQLQuote::identifier(name);
}

QString SessionSQL::start(const QString& name) {
    return QStringLiteral("ALTER EVENT SESSION ") + bracketed(name) +
           QStringLiteral(" ON SERVER STATE = START");
}

QString SessionSQL::stop(const QString& name) {
    return QStringLiteral("IF EXISTS (SELECT 1 FROM sys.dm_xe_sessions WHERE name = ") +
           SQLQuote::unicodeLiteral(name) + QStringLiteral(") ALTER EVENT SESSION ") + bracketed(name) +
           QStringLiteral(" ON SERVER STATE = STOP");
}

QString SessionSQL::drop(const QString& name) {
    return QStringLiteral("IF EXISTS (SELECT 1 FROM sys.server_event_sessions WHERE name = ") +
           SQLQuote::unicodeLiteral(name) + QStringLiteral(") DROP EVENT SESSION ") + bracketed(name) +
           QStringLiteral(" ON SERVER");
}

} // namespace orvek
