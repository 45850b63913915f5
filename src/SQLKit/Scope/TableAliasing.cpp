/*
 * Turns a table name into a short alias that is not yet in the caller's `used` set. The name is
 * split into its parts, a custom alias is looked up, and failing that the table part is cut into
 * words from which candidates are built. These depend on the name and configuration alone, so a
 * memo can keep them, while the choice among them depends on `used` and adds its result there.
 * Call order therefore matters: an earlier table gets the plain alias and a later one a fallback
 * or a number. The configuration also converts to and from JSON, and one process-wide copy of it
 * is kept behind a mutex.
 */
#include "SQLKit/Scope/TableAliasing.h"

#include "SQLKit/Lexing/Keywords.h"
#include "SQLKit/Schema/SchemaSnapshot.h"
#include "TextKit/Unicode.h"

#include <QJsonArray>
#include <cmath>
#include <mutex>

namespace orvek {

namespace {

using namespace Qt::Literals::StringLiterals;

// The user-perceived characters of a text.
QStringList characters(QStringView text) {
    QStringList out;
    bool simple = true;
    for (QChar c : text)
        if (c.unicode() >= 0x300 || c == u'\r') {
            // Below U+0300 there are no combining marks, so one unit is one character; the
            // exception is a carriage return, which forms a single character with a following line
            // feed.
            simple = false;
            break;
        }
    if (simple) {
        for (QChar c : text)
            out.append(QString(c));
        return out;
    }
    const std::vector<qsizetype> boundaries = Unicode::graphemeBoundaries(text);
    // Neighbouring boundaries enclose one character, so the loop starts at the second boundary.
    for (size_t i = 1; i < boundaries.size(); ++i)
        out.append(text.sliced(boundaries[i - 1], boundaries[i] - boundaries[i - 1]).toString());
    return out;
}

// Letter tests look at a character's first code point.
char32_t firstCodePoint(const QString& ch) {
    if (ch.size() >= 2 && ch[0].isHighSurrogate() && ch[1].isLowSurrogate())
        return QChar::surrogateToUcs4(ch[0], ch[1]);
    // Empty input gives 0, which is neither a letter nor of either case, so the tests below need
    // no check of their own.
    return ch.isEmpty() ? 0 : ch[0].unicode();
}
bool isLetter(const QString& ch) {
    return QChar::isLetter(firstCodePoint(ch));
}
bool isUpper(const QString& ch) {
    return QChar::isUpper(firstCodePoint(ch));
}
bool isLower(const QString& ch) {
    return QChar::isLower(firstCodePoint(ch));
}

QString prefixOf(const QStringList& chars, qsizetype n) {
    // `first` must not be asked for more than the list holds, so a word shorter than `n` is
    // returned whole.
    return chars.first(std::min(n, chars.size())).join(QString());
}

// The first character stays even if it is a vowel: "orders" keeps o, r, d, r, s and gives "ord"
// for 3. The vowel list is lower case, so `chars` must come from a lowered word; accented vowels
// are not in it and stay.
QString consonants(const QStringList& chars, qsizetype n) {
    if (chars.isEmpty()) return {};
    QStringList kept{chars.front()};
    static const QStringList vowels{u"a"_s, u"e"_s, u"i"_s, u"o"_s, u"u"_s, u"y"_s};
    for (qsizetype i = 1; i < chars.size(); ++i)
        if (!vowels.contains(chars[i])) kept.append(chars[i]);
    return prefixOf(kept, n);
}

bool isReserved(const QString& candidate) {
    // The word lists are looked up in upper case, whatever the candidate's case. The lookup in
    // `used` is by exact case.
    const QString upper = candidate.toUpper();
    return Keywords::reserved().contains(upper) || Keywords::contextual().contains(upper) ||
           TableAliasing::extraReserved().contains(upper);
}

bool isFree(const QString& candidate, const QSet<QString>& used) {
    return !candidate.isEmpty() && !used.contains(candidate) && !isReserved(candidate);
}

// `hints` holds per base the number last given; with a set that only grew since, every number
// below it is still taken.
QString numbered(const QString& base, const QSet<QString>& used, QHash<QString, qint64>& hints) {
    if (!used.contains(base) && !isReserved(base)) return base;
    qint64& hint = hints[base];
    // Numbering starts at 2, the plain base counting as the first. The hint is the number just
    // given, so the next call finds it taken and moves on by one: after "soh2" comes "soh3". A
    // hint left from a larger set only skips numbers, as the result is still checked against
    // `used`.
    for (qint64 n = std::max<qint64>(hint, 2);; ++n) {
        QString candidate = base + QString::number(n);
        if (!used.contains(candidate)) {
            hint = n;
            return candidate;
        }
    }
}

std::optional<QString> customAlias(const QMap<QString, QString>& custom, const QString& key) {
    // The map is ordered by exact case, so a lookup that ignores case has to walk it. Of keys that
    // differ in case alone, the first in map order wins.
    for (auto it = custom.constBegin(); it != custom.constEnd(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0) return it.value();
    return std::nullopt;
}

struct CurrentHolder {
    std::mutex lock;
    AliasConfig config;
};

// Built on first use, which the language makes safe between threads; the mutex then guards the
// configuration itself.
CurrentHolder& holder() {
    static CurrentHolder h;
    return h;
}

} // namespace

QString AliasConfig::rawValue(SingleWord style) {
    switch (style) {
    case SingleWord::firstLetters:
        return u"firstLetters"_s;
    case SingleWord::consonants:
        return u"consonants"_s;
    case SingleWord::initial:
        return u"initial"_s;
    }
    // Reached only by a value outside the enum.
    return u"firstLetters"_s;
}

std::optional<AliasConfig::SingleWord> AliasConfig::singleWordFromRawValue(QStringView raw) {
    // Matches by exact case against the listed styles, so a new style must be added to
    // `allSingleWords` too or its saved value will not be read back.
    for (SingleWord style : allSingleWords())
        if (raw == rawValue(style)) return style;
    return std::nullopt;
}

QList<AliasConfig::SingleWord> AliasConfig::allSingleWords() {
    return {SingleWord::firstLetters, SingleWord::consonants, SingleWord::initial};
}

QJsonObject AliasConfig::toJson() const {
    QJsonObject customObject;
    for (auto it = custom.constBegin(); it != custom.constEnd(); ++it)
        customObject.insert(it.key(), it.value());
    return QJsonObject{{u"singleWord"_s, rawValue(singleWord)},
                       {u"letters"_s, letters},
                       {u"custom"_s, customObject},
                       {u"ignoredPrefixes"_s, QJsonArray::fromStringList(ignoredPrefixes)},
                       {u"aliasOnCompletion"_s, aliasOnCompletion}};
}

// Only a value that is not an object gives nothing. A missing key or one of the wrong type leaves
// that setting at its default, so the rest of the object still counts.
std::optional<AliasConfig> AliasConfig::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    AliasConfig config;
    if (const QJsonValue v = o.value(u"singleWord"_s); v.isString())
        config.singleWord = singleWordFromRawValue(v.toString()).value_or(config.singleWord);
    if (const QJsonValue v = o.value(u"letters"_s); v.isDouble()) {
        // Only whole numbers within 64 bits are integers.
        const double d = v.toDouble();
        // The bounds lie just inside the 64-bit range, so the cast cannot overflow. 3.0 is taken,
        // 3.5 leaves the default; the range useful for aliases is applied later, when candidates
        // are built.
        if (std::isfinite(d) && d == std::floor(d) && d >= -9.2e18 && d <= 9.2e18) config.letters = qint64(d);
    }
    if (const QJsonValue v = o.value(u"custom"_s); v.isObject()) {
        const QJsonObject map = v.toObject();
        QMap<QString, QString> custom;
        bool ok = true;
        for (auto it = map.constBegin(); it != map.constEnd() && ok; ++it) {
            ok = it.value().isString();
            custom.insert(it.key(), it.value().toString());
        }
        // One value that is not a string rejects the whole map rather than leaving part of it; the
        // prefix list below is treated the same way.
        if (ok) config.custom = custom;
    }
    if (const QJsonValue v = o.value(u"ignoredPrefixes"_s); v.isArray()) {
        QStringList prefixes;
        bool ok = true;
        for (const QJsonValue& item : v.toArray()) {
            ok = ok && item.isString();
            prefixes.append(item.toString());
        }
        if (ok) config.ignoredPrefixes = prefixes;
    }
    if (const QJsonValue v = o.value(u"aliasOnCompletion"_s); v.isBool())
        config.aliasOnCompletion = v.toBool();
    return config;
}

// Entries must be upper case, since `isReserved` looks up the uppercased candidate. Short ones
// matter because initials can spell them: "TableOrders" gives "to".
const QSet<QString>& TableAliasing::extraReserved() {
    static const QSet<QString> words{
        u"USER"_s,    u"SESSION_USER"_s, u"SYSTEM_USER"_s, u"CURRENT_USER"_s, u"KEY"_s,        u"PLAN"_s,
        u"PROC"_s,    u"READ"_s,         u"RULE"_s,        u"SAVE"_s,         u"TRAN"_s,       u"KILL"_s,
        u"LOAD"_s,    u"OFF"_s,          u"OPEN"_s,        u"OVER"_s,         u"PIVOT"_s,      u"PRINT"_s,
        u"TOP"_s,     u"TO"_s,           u"OF"_s,          u"ON"_s,           u"OR"_s,         u"NOT"_s,
        u"NULL"_s,    u"SOME"_s,         u"LINENO"_s,      u"DUMP"_s,         u"DISK"_s,       u"FREETEXT"_s,
        u"RESTORE"_s, u"REVERT"_s,       u"SCHEMA"_s,      u"SETUSER"_s,      u"STATISTICS"_s, u"TEXTSIZE"_s,
    };
    return words;
}

// Splits first at characters that are not letters, then at changes of case, and returns lower-case
// words. A name without letters gives an empty list.
QStringList TableAliasing::words(QStringView name, const QStringList& ignoredPrefixes) {
    // Pieces of letters; everything else separates.
    std::vector<QStringList> pieces(1);
    for (QString& ch : characters(name)) {
        if (isLetter(ch))
            pieces.back().append(std::move(ch));
        else if (!pieces.back().isEmpty())
            pieces.emplace_back();
    }
    QStringList out;
    for (const QStringList& piece : pieces) {
        if (piece.isEmpty()) continue;
        QString word = piece.front();
        for (qsizetype i = 1; i < piece.size(); ++i) {
            const QString& ch = piece[i];
            bool cut = false;
            if (isUpper(ch)) {
                const QString& before = piece[i - 1];
                // Cuts before a capital that follows a small letter, or that ends a run of
                // capitals and begins a word: "SalesOrder" gives sales, order, and "HTTPServer"
                // gives http, server.
                cut = isLower(before) || (isUpper(before) && i + 1 < piece.size() && isLower(piece[i + 1]));
            }
            if (cut) {
                out.append(word.toLower());
                word.clear();
            }
            word += ch;
        }
        out.append(word.toLower());
    }
    // A prefix is dropped only when another word remains, and at most one is. It must equal the
    // whole first word: with "tbl" ignored, "tblOrders" becomes orders, while "tblorders" is a
    // single word and stays.
    if (out.size() >= 2) {
        for (const QString& prefix : ignoredPrefixes) {
            if (out.front().compare(prefix, Qt::CaseInsensitive) == 0) {
                out.removeFirst();
                break;
            }
        }
    }
    return out;
}

QString TableAliasing::alias(QStringView tableName, const AliasConfig& config, QSet<QString>& used) {
    // These hints last for one call, so numbering searches from 2 each time; the overload taking
    // hints avoids that over many tables.
    QHash<QString, qint64> hints;
    return alias(tableName, config, used, hints);
}

namespace {

// What an alias for a table name is chosen from, which the name and the configuration alone decide:
// a custom alias (numbered when taken), or candidates tried in order, the first numbered when all
// are taken.
struct AliasCandidates {
    bool custom = false;
    QStringList candidates;
};

AliasCandidates aliasCandidates(QStringView tableName, const AliasConfig& config) {
    QStringList parts;
    for (const QString& part : SchemaSnapshot::splitName(tableName))
        parts.append(SchemaSnapshot::unquote(part));
    const QString table = parts.isEmpty() ? QString() : parts.back();
    // Only the last two parts count, so "db.dbo.Orders" is looked up as "dbo.Orders" and then as
    // "Orders".
    const QString qualified = parts.size() >= 2 ? parts[parts.size() - 2] + u'.' + table : table;

    auto found = customAlias(config.custom, qualified);
    if (!found) found = customAlias(config.custom, table);
    // An empty alias counts as none and leads to the built candidates; found under the qualified
    // name, it also keeps the bare name from being looked up.
    if (found && !found->isEmpty()) return {true, {*found}};

    const QStringList ws = TableAliasing::words(table, config.ignoredPrefixes);
    // Any configured number is accepted and brought into 2 to 5 here.
    const qsizetype k = qsizetype(std::clamp<qint64>(config.letters, 2, 5));
    QStringList candidates;
    if (ws.size() == 1) {
        const QStringList chars = characters(ws.front());
        switch (config.singleWord) {
        case AliasConfig::SingleWord::firstLetters:
            // For "customer" and 3 letters these are cus, cust, cst and cstm. Short words may
            // yield duplicates, which merely fail the same test twice.
            candidates = {prefixOf(chars, k), prefixOf(chars, k + 1), consonants(chars, k),
                          consonants(chars, k + 1)};
            break;
        case AliasConfig::SingleWord::consonants:
            candidates = {consonants(chars, k), consonants(chars, k + 1), prefixOf(chars, k),
                          prefixOf(chars, k + 1)};
            break;
        case AliasConfig::SingleWord::initial:
            candidates = {prefixOf(chars, 1), prefixOf(chars, k), consonants(chars, k)};
            break;
        }
    } else if (ws.size() >= 2) {
        QString initials;
        for (const QString& w : ws)
            initials += characters(w).front();
        // All initials are used whatever `letters` says: "SalesOrderHeader" gives "soh". There is
        // no second candidate, so a clash goes straight to numbering.
        candidates = {initials};
    } else {
        candidates = {u"t"_s};
    }
    return {false, std::move(candidates)};
}

// `from` must hold at least one candidate, as the first is the base for numbering.
QString chooseAlias(const AliasCandidates& from, QSet<QString>& used, QHash<QString, qint64>& numberHints) {
    if (from.custom) {
        // A custom alias is held to the reserved words too: "key" becomes "key2".
        const QString result = numbered(from.candidates.front(), used, numberHints);
        used.insert(result);
        return result;
    }
    for (const QString& candidate : from.candidates) {
        if (isFree(candidate, used)) {
            used.insert(candidate);
            return candidate;
        }
    }
    QString result = numbered(from.candidates.front(), used, numberHints);
    // The first candidate is never empty: a word has at least one character.
    used.insert(result);
    return result;
}

} // namespace

QString TableAliasing::alias(QStringView tableName, const AliasConfig& config, QSet<QString>& used,
                             QHash<QString, qint64>& numberHints) {
    return chooseAlias(aliasCandidates(tableName, config), used, numberHints);
}

// The memo is keyed by the table name alone, so it must serve one configuration only; under
// another it would return the candidates of the first. Its number hints likewise belong with one
// growing `used` set.
QString TableAliasing::alias(QStringView tableName, const AliasConfig& config, QSet<QString>& used,
                             AliasMemo& memo) {
    const QString name = tableName.toString();
    auto known = memo.candidates.constFind(name);
    if (known == memo.candidates.constEnd()) {
        const AliasCandidates made = aliasCandidates(tableName, config);
        known = memo.candidates.insert(name, {made.custom, made.candidates});
    }
    return chooseAlias({known->first, known->second}, used, memo.numberHints);
}

AliasConfig TableAliasing::current() {
    CurrentHolder& h = holder();
    std::lock_guard guard(h.lock);
    // The copy is made while the lock is held, so the caller's configuration is unaffected by a
    // later `setCurrent`.
    return h.config;
}

// Replaces the whole configuration. Reading it, changing it and setting it are separate steps, so
// two threads doing so can lose one of the changes.
void TableAliasing::setCurrent(const AliasConfig& config) {
    CurrentHolder& h = holder();
    std::lock_guard guard(h.lock);
    h.config = config;
}

} // namespace orvek
