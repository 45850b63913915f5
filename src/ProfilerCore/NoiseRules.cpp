#include "ProfilerCore/NoiseRules.h"

#include "SQLKit/Text/Unicode.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::NoiseRules {

QString title(NoiseRule rule) {
    switch (rule) {
    case NoiseRule::connectionReset:
        return u"Connection resets"_s;
    case NoiseRule::toolBackground:
        return u"Tool background queries"_s;
    case NoiseRule::sessionSetup:
        return u"Session setup"_s;
    case NoiseRule::housekeeping:
        return u"Prepare / cursor clean-up"_s;
    }
    return {};
}

QString help(NoiseRule rule) {
    switch (rule) {
    case NoiseRule::connectionReset:
        return u"sp_reset_connection calls connection pools make before reusing a session."_s;
    case NoiseRule::toolBackground:
        return u"IntelliSense, Object Explorer and agent queries from SSMS, Azure Data Studio, SQL Agent, "
               u"telemetry and "
               u"this app. Their query windows are kept."_s;
    case NoiseRule::sessionSetup:
        return u"Batches that only SET session options or read @@SPID, @@TRANCOUNT or SERVERPROPERTY."_s;
    case NoiseRule::housekeeping:
        return u"sp_unprepare, sp_cursorclose and similar clean-up calls."_s;
    }
    return {};
}

bool isToolBackground(QStringView applicationName) {
    const QString name = applicationName.toString().toLower();
    if (name.endsWith(u"- query"_s) || name.endsWith(u"-query"_s)) return false;
    if (name.contains(u"intellisense"_s)) return true;
    static const char16_t* const prefixes[] = {u"microsoft sql server management studio",
                                               u"azdata",
                                               u"sqlagent",
                                               u"sqlserverceip",
                                               u"report server",
                                               u"databasemail",
                                               u"orvek riva dovero"};
    for (const char16_t* prefix : prefixes)
        if (name.startsWith(QStringView(prefix))) return true;
    return false;
}

bool isHousekeeping(QStringView folded) {
    QStringView rest = folded;
    if (rest.startsWith(u"execute "))
        rest = rest.sliced(8);
    else if (rest.startsWith(u"exec "))
        rest = rest.sliced(5);
    return rest.startsWith(u"sp_unprepare") || rest.startsWith(u"sp_cursorclose") ||
           rest.startsWith(u"sp_cursorunprepare");
}

namespace {

bool pieceIsSetup(QStringView piece) {
    if (piece.startsWith(u"set ") || piece.startsWith(u"if @@trancount > 0 commit")) return true;
    QString squeezed;
    squeezed.reserve(piece.size());
    for (QChar c : piece)
        if (c != u' ') squeezed += c;
    static const char16_t* const reads[] = {u"select@@spid", u"select@@trancount", u"select@@version",
                                            u"select@@servername", u"select@@options"};
    for (const char16_t* read : reads)
        if (squeezed == QStringView(read)) return true;
    return squeezed.startsWith(u"selectserverproperty(");
}

} // namespace

bool isSessionSetup(QStringView folded) {
    bool anyPiece = false;
    qsizetype start = 0;
    const qsizetype n = folded.size();
    for (qsizetype i = 0; i <= n; ++i) {
        const bool end = i == n;
        const QChar c = end ? QChar() : folded[i];
        if (!end && c != u';' && c != u'\n' && c != u'\r') continue;
        const QStringView piece = Unicode::trimmedWhitespace(folded.sliced(start, i - start));
        start = i + 1;
        if (piece.isEmpty()) continue;
        anyPiece = true;
        if (!pieceIsSetup(piece)) return false;
    }
    return anyPiece;
}

std::optional<NoiseRule> match(const TraceEvent& event) {
    switch (event.kind) {
    case EventKind::error_reported:
    case EventKind::attention:
    case EventKind::missing_column_statistics:
    case EventKind::sort_warning:
    case EventKind::hash_warning:
    case EventKind::xml_deadlock_report:
        return std::nullopt;
    default:
        break;
    }
    const QString folded =
        event.text ? Unicode::trimmedWhitespaceAndLineBreaks(*event.text).toString().toLower() : QString();
    if (folded.contains(u"sp_reset_connection"_s)) return NoiseRule::connectionReset;
    const QString object = event.objectName ? event.objectName->toLower() : QString();
    if (object == u"sp_reset_connection"_s) return NoiseRule::connectionReset;
    if (event.applicationName && isToolBackground(*event.applicationName)) return NoiseRule::toolBackground;
    if (isHousekeeping(folded)) return NoiseRule::housekeeping;
    if (object == u"sp_unprepare"_s || object == u"sp_cursorclose"_s || object == u"sp_cursorunprepare"_s)
        return NoiseRule::housekeeping;
    if (!folded.isEmpty() && isSessionSetup(folded)) return NoiseRule::sessionSetup;
    return std::nullopt;
}

} // namespace orvek::NoiseRules
