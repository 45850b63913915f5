#pragma once
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>
#include <utility>

namespace orvek {

// The user's style of generated table aliases.
struct AliasConfig {
    enum class SingleWord { firstLetters, consonants, initial };

    SingleWord singleWord = SingleWord::firstLetters;
    qint64 letters = 3;            // clamped to 2...5 when used, kept as set
    QMap<QString, QString> custom; // table name (bare or schema.table, unquoted) to alias
    QStringList ignoredPrefixes{QStringLiteral("tbl"), QStringLiteral("vw")};
    bool aliasOnCompletion = false;

    bool operator==(const AliasConfig&) const = default;

    static QString rawValue(SingleWord style);
    static std::optional<SingleWord> singleWordFromRawValue(QStringView raw);
    static QList<SingleWord> allSingleWords();

    // The "tableAliasConfig" JSON object; every key is written.
    QJsonObject toJson() const;
    // Reads each key on its own: a missing, null, mistyped or unknown value takes that field's
    // default. Fails only when the value is not a JSON object.
    static std::optional<AliasConfig> fromJson(const QJsonValue& value);
};

namespace TableAliasing {

// A short alias for a table name as written, never in `used` and never a T-SQL keyword; it is
// added to `used`. `used` holds lower-case aliases and is compared exactly.
QString alias(QStringView tableName, const AliasConfig& config, QSet<QString>& used);
// The same for a caller that chooses many aliases against one set that only grows between the
// calls: `numberHints` remembers, per base, the number last given, where the search for a free
// numbered alias may start, so that many tables of one name do not make it quadratic.
QString alias(QStringView tableName, const AliasConfig& config, QSet<QString>& used,
              QHash<QString, qint64>& numberHints);
// What a caller choosing many aliases under one configuration keeps between the calls: the number
// hints, and per table name what its alias is chosen from, which the name and the configuration
// alone decide (a procedure joins the same few tables hundreds of times).
struct AliasMemo {
    QHash<QString, qint64> numberHints;
    QHash<QString, std::pair<bool, QStringList>> candidates;
};
// The same as above, the memo kept for one configuration only.
QString alias(QStringView tableName, const AliasConfig& config, QSet<QString>& used, AliasMemo& memo);

// Words, beyond the keyword tables, that an alias must not be.
const QSet<QString>& extraReserved();

// The configuration in force for the whole process; each access takes a lock.
AliasConfig current();
void setCurrent(const AliasConfig& config);

// The name cut into lower-case words (Order_Details, OrderDetails: order, details), a leading
// ignored prefix dropped when more words follow.
QStringList words(QStringView name, const QStringList& ignoredPrefixes);

} // namespace TableAliasing
} // namespace orvek
