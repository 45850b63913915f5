/*
 * Writes an existing index as T-SQL-like text and converts its kind to and from fixed strings, all
 * through one table of texts, and hashes it for Qt containers.
 */
#include "SQLKit/Advisor/ExistingIndex.h"

#include "SQLKit/Catalog/ObjectScripter.h"
#include <QHash>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

struct KindText {
    ExistingIndex::Kind kind;
    const char16_t* raw;
    const char16_t* label;
};

// `other` must stay last, because textOf falls back to the final entry for a kind it doesn't find.
constexpr std::array<KindText, 6> kindTexts{{
    {ExistingIndex::Kind::heap, u"heap", u"Heap"},
    {ExistingIndex::Kind::clustered, u"clustered", u"Clustered"},
    {ExistingIndex::Kind::nonclustered, u"nonclustered", u"Nonclustered"},
    {ExistingIndex::Kind::clusteredColumnstore, u"clusteredColumnstore", u"Clustered columnstore"},
    {ExistingIndex::Kind::nonclusteredColumnstore, u"nonclusteredColumnstore", u"Nonclustered columnstore"},
    {ExistingIndex::Kind::other, u"other", u"Other"},
}};

const KindText& textOf(ExistingIndex::Kind kind) {
    for (const KindText& entry : kindTexts)
        if (entry.kind == kind) return entry;
    return kindTexts.back();
}

} // namespace

QString ExistingIndex::definition() const {
    if (kind == Kind::heap) return u"(no clustered index)"_s;
    QString text;
    // An index without keys, as a columnstore may be, starts directly with INCLUDE, so the
    // separating space is added only after key text.
    if (!keys.empty()) {
        QStringList written;
        for (const IndexKey& key : keys)
            written.append(key.scripted());
        text = u'(' + written.join(u", "_s) + u')';
    }
    if (!includes.isEmpty()) {
        QStringList written;
        for (const QString& column : includes)
            written.append(ObjectScripter::quote(column));
        if (!text.isEmpty()) text += u' ';
        text += u"INCLUDE ("_s + written.join(u", "_s) + u')';
    }
    if (filter) text += u" WHERE "_s + *filter;
    return text;
}

QString ExistingIndex::rawValue(Kind kind) {
    return QString::fromUtf16(textOf(kind).raw);
}

// The match is exact, case included: "heap" is found, "Heap" is not.
std::optional<ExistingIndex::Kind> ExistingIndex::kindFromRawValue(const QString& raw) {
    for (const KindText& entry : kindTexts)
        if (raw == QStringView(entry.raw)) return entry.kind;
    return std::nullopt;
}

QString ExistingIndex::label(Kind kind) {
    return QString::fromUtf16(textOf(kind).label);
}

// Equality also compares `storage`, which is left out here: indexes that differ only there share a
// hash, while equal ones still hash alike. Whether a filter exists is hashed apart from its text,
// so no filter and an empty one feed the hash differently.
size_t qHash(const ExistingIndex& index, size_t seed) {
    seed = qHashMulti(seed, index.name, ExistingIndex::rawValue(index.kind), index.isUnique,
                      index.isPrimaryKey, index.isUniqueConstraint);
    for (const IndexKey& key : index.keys)
        seed = qHash(key, seed);
    seed = qHashMulti(seed, index.includes, index.filter.has_value());
    if (index.filter) seed = qHash(*index.filter, seed);
    return qHashMulti(seed, index.isDisabled);
}

} // namespace orvek
