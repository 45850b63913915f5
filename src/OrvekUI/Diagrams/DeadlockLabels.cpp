/*
 * Turns processes and resources into short lists of text lines, dropping missing values. The
 * canvas styles lines by index, so whichever value comes first gets the title font.
 */
#include "OrvekUI/Diagrams/DeadlockLabels.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::DeadlockLabels {

namespace {

struct KindName {
    const char16_t* base;
    const char16_t* name;
};

// Holds names that capitalising alone can't produce, such as "RID" and "Allocation Unit", beside
// plain ones.
constexpr KindName kindNames[] = {
    {u"key", u"Key"},
    {u"page", u"Page"},
    {u"rid", u"RID"},
    {u"object", u"Object"},
    {u"database", u"Database"},
    {u"hobt", u"HoBT"},
    {u"allocunit", u"Allocation Unit"},
    {u"metadata", u"Metadata"},
    {u"file", u"File"},
    {u"application", u"Application"},
};

// Each word's first letter upper-cased, the rest lower-cased.
QString capitalised(const QString& text) {
    // Any character other than a letter or digit starts a new word: "foo_bar" becomes "Foo_Bar".
    QString out = text.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (c.isLetterOrNumber()) {
            if (start) c = c.toUpper();
            start = false;
        } else {
            start = true;
        }
    }
    return out;
}

QStringList present(std::initializer_list<std::optional<QString>> candidates) {
    QStringList lines;
    for (const std::optional<QString>& c : candidates)
        if (c && !c->isEmpty()) lines << *c;
    return lines;
}

} // namespace

QStringList process(const DeadlockProcess& process) {
    const QString title = process.spid ? u"SPID "_s + QString::number(*process.spid) : process.id;
    return present({title, process.loginName, process.clientApp});
}

QStringList resource(const DeadlockResource& resource) {
    return present({kindName(resource.kind), resource.objectName, resource.indexName});
}

QString kindName(const QString& kind) {
    // The suffix test is case-sensitive, and the size test leaves a bare "lock" alone. "xactlock"
    // gives the base "xact", misses the table and ends as "Xact Lock".
    if (!kind.endsWith(u"lock"_s) || kind.size() < 5) return kind;
    const QString base = kind.left(kind.size() - 4);
    for (const KindName& k : kindNames)
        if (base == QStringView(k.base)) return QString::fromUtf16(k.name) + u" Lock"_s;
    return capitalised(base) + u" Lock"_s;
}

} // namespace orvek::DeadlockLabels
