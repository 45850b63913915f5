#include "ProfilerCore/NoiseRules.h"

#include "SQLKit/Text/Unicode.h"

#include <QVarLengthArray>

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

namespace {

bool isAscii(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// The lower case of a text; an ASCII one (nearly every statement and name) by arithmetic alone,
// which gives what full case mapping gives for it.
QString lowered(QStringView text) {
    if (!isAscii(text)) return text.toString().toLower();
    QString out(text.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        o[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    }
    return out;
}

// ASCII text equal to an ASCII lower-case word without regard to case.
bool equalsLowerAscii(QStringView text, QStringView lower) {
    if (text.size() != lower.size()) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        if (c != lower[i].unicode()) return false;
    }
    return true;
}

} // namespace

bool isToolBackground(QStringView applicationName) {
    // The tests read the name's lower case; an ASCII name's is read in place, folding as it goes.
    const bool ascii = isAscii(applicationName);
    const QString lower = ascii ? QString() : applicationName.toString().toLower();
    const QStringView name = ascii ? applicationName : QStringView(lower);
    const auto holdsAt = [&](qsizetype at, QStringView word) {
        if (at < 0 || at + word.size() > name.size()) return false;
        const QStringView part = name.sliced(at, word.size());
        return ascii ? equalsLowerAscii(part, word) : part == word;
    };
    if (holdsAt(name.size() - 7, u"- query") || holdsAt(name.size() - 6, u"-query")) return false;
    for (qsizetype at = 0; at + 12 <= name.size(); ++at)
        if (holdsAt(at, u"intellisense")) return true;
    static const char16_t* const prefixes[] = {u"microsoft sql server management studio",
                                               u"azdata",
                                               u"sqlagent",
                                               u"sqlserverceip",
                                               u"report server",
                                               u"databasemail",
                                               u"orvek riva dovero"};
    for (const char16_t* prefix : prefixes)
        if (holdsAt(0, QStringView(prefix))) return true;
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
    // The piece without its spaces, as far as the tests below read it: one unit past the longest
    // word tells a longer piece from an equal one.
    static constexpr QStringView serverProperty = u"selectserverproperty(";
    constexpr qsizetype kept = 22;
    static_assert(kept > serverProperty.size());
    char16_t squeezedUnits[kept];
    qsizetype length = 0;
    for (QChar c : piece) {
        if (c == u' ') continue;
        if (length == kept) break;
        squeezedUnits[length++] = c.unicode();
    }
    const QStringView squeezed(squeezedUnits, length);
    static const char16_t* const reads[] = {u"select@@spid", u"select@@trancount", u"select@@version",
                                            u"select@@servername", u"select@@options"};
    for (const char16_t* read : reads)
        if (squeezed == QStringView(read)) return true;
    return squeezed.startsWith(serverProperty);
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
    // The trimmed text's lower case. An ASCII text (nearly every statement) is folded into room on
    // the stack, so tagging an event allocates nothing.
    const QStringView trimmed =
        event.text ? Unicode::trimmedWhitespaceAndLineBreaks(*event.text) : QStringView();
    QVarLengthArray<char16_t, 1024> foldedUnits;
    QString foldedText;
    QStringView folded;
    if (isAscii(trimmed)) {
        foldedUnits.resize(trimmed.size());
        for (qsizetype i = 0; i < trimmed.size(); ++i) {
            const char16_t c = trimmed[i].unicode();
            foldedUnits[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        }
        folded = QStringView(foldedUnits.constData(), foldedUnits.size());
    } else {
        foldedText = lowered(trimmed);
        folded = foldedText;
    }
    if (folded.contains(u"sp_reset_connection")) return NoiseRule::connectionReset;
    // The object's lower case equal to a lower-case ASCII word: compared without a copy when ASCII.
    const QStringView objectName = event.objectName ? QStringView(*event.objectName) : QStringView();
    const bool asciiObject = isAscii(objectName);
    const QString objectLower = asciiObject ? QString() : objectName.toString().toLower();
    const auto objectIs = [&](QStringView word) {
        return asciiObject ? equalsLowerAscii(objectName, word) : objectLower == word;
    };
    if (objectIs(u"sp_reset_connection")) return NoiseRule::connectionReset;
    if (event.applicationName && isToolBackground(*event.applicationName)) return NoiseRule::toolBackground;
    if (isHousekeeping(folded)) return NoiseRule::housekeeping;
    if (objectIs(u"sp_unprepare") || objectIs(u"sp_cursorclose") || objectIs(u"sp_cursorunprepare"))
        return NoiseRule::housekeeping;
    if (!folded.isEmpty() && isSessionSetup(folded)) return NoiseRule::sessionSetup;
    return std::nullopt;
}

} // namespace orvek::NoiseRules
