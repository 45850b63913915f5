/*
 * Builds names for generated indexes out of a prefix, an optional schema, the table and the key
 * columns. name() cleans each part, joins the parts with underscores and passes the result to
 * fitted(), which shortens a long name and ends it in a hash. unique() is a separate step that
 * name() doesn't run; it numbers a name that is already taken. Nothing is kept between calls, so
 * equal input gives equal names.
 */
#include "SQLKit/Plans/IndexNaming.h"

#include "TextKit/Unicode.h"
#include <unicode/uchar.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek::IndexNaming {

namespace {

const QString& prefix(Kind kind, const IndexNamingConfig& config) {
    switch (kind) {
    case Kind::nonclustered:
        return config.nonclustered;
    case Kind::unique:
        return config.unique;
    case Kind::clustered:
        return config.clustered;
    case Kind::primaryKey:
        return config.primaryKey;
    }
    return config.nonclustered;
}

// The grapheme must not be empty, since its first code unit is read. A letter followed by
// combining marks passes as a whole.
bool isIdentifierCharacter(QStringView grapheme) {
    if (grapheme == u"_") return true;
    if (grapheme.size() == 1 && grapheme[0] >= u'0' && grapheme[0] <= u'9') return true;
    // The first Unicode scalar decides.
    char32_t first = grapheme[0].unicode();
    if (QChar::isHighSurrogate(first) && grapheme.size() > 1 && grapheme[1].isLowSurrogate())
        first = QChar::surrogateToUcs4(grapheme[0], grapheme[1]);
    return u_hasBinaryProperty(UChar32(first), UCHAR_ALPHABETIC);
}

} // namespace

// Works by grapheme, so a character of several code units turns into one underscore, not several:
// "Order Id" becomes "Order_Id".
QString sanitize(const QString& text) {
    QString result;
    result.reserve(text.size());
    const std::vector<qsizetype> boundaries = Unicode::graphemeBoundaries(text);
    for (size_t i = 1; i < boundaries.size(); ++i) {
        const QStringView grapheme =
            QStringView(text).sliced(boundaries[i - 1], boundaries[i] - boundaries[i - 1]);
        result += isIdentifierCharacter(grapheme) ? grapheme : QStringView(u"_");
    }
    return result;
}

QString hash6(const QString& text) {
    quint32 hash = 0x811C9DC5u;
    for (const char byte : text.toUtf8()) {
        // Without the cast a signed char of 0x80 or more would be sign-extended and change the
        // upper bits of the hash.
        hash ^= quint8(byte);
        hash *= 0x01000193u;
    }
    // Small values are padded to keep the fixed width: 0x1A2B gives "001a2b".
    return QString::number(hash & 0xFFFFFFu, 16).rightJustified(6, u'0');
}

QString name(Kind kind, const QString& schema, const QString& table, const QStringList& keys,
             const IndexNamingConfig& config, bool qualifySchema) {
    QStringList parts;
    if (!prefix(kind, config).isEmpty()) parts.append(prefix(kind, config));
    if (qualifySchema) parts.append(schema);
    parts.append(table);
    // A primary key's name leaves out its columns: "PK_Orders".
    if (kind != Kind::primaryKey) parts += keys;
    for (QString& part : parts)
        part = sanitize(part);
    return fitted(parts.join(u'_'));
}

QString fitted(const QString& joined) {
    if (Unicode::graphemeCount(joined) <= maxLength) return joined;
    // 121 characters, the underscore and six digits make 128. The hash covers the whole name, so
    // long names that differ only after the cut still get different endings, barring a collision.
    return Unicode::graphemePrefix(joined, maxLength - 7).toString() + u'_' + hash6(joined);
}

QString unique(const QString& candidate, const QSet<QString>& taken) {
    QSet<QString> lowered;
    lowered.reserve(taken.size());
    for (const QString& t : taken)
        lowered.insert(t.toLower());
    if (!lowered.contains(candidate.toLower())) return candidate;
    for (qint64 n = 2;; ++n) {
        const QString suffix = u'_' + QString::number(n);
        // The candidate gives way to the suffix: "_2" leaves it 126 characters, "_10" leaves 125.
        const QString numbered =
            Unicode::graphemePrefix(candidate, maxLength - suffix.size()).toString() + suffix;
        if (!lowered.contains(numbered.toLower())) return numbered;
    }
}

QString preview(const IndexNamingConfig& config) {
    const QString schema = u"dbo"_s, table = u"Orders"_s;
    return QStringList{name(Kind::nonclustered, schema, table, {u"CustomerId"_s, u"Status"_s}, config, false),
                       name(Kind::unique, schema, table, {u"OrderNumber"_s}, config, false),
                       name(Kind::clustered, schema, table, {u"OrderDate"_s}, config, false),
                       name(Kind::primaryKey, schema, table, {u"Id"_s}, config, false)}
        .join(u'\n');
}

} // namespace orvek::IndexNaming
