/*
 * Converts the search's object types, hits and options to and from the strings used for storage,
 * display and catalog codes. The list in allCases drives both allSet and fromRawValue, so a new
 * type has to be added there as well as in each switch. A hit's description is also part of its
 * id, which ties the wording shown to the identity of the hit.
 */
#include "SQLKit/Search/SQLSearchTypes.h"

#include "TextKit/Unicode.h"

#include <QJsonValue>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace SQLSearchObjectTypes {

// Use this list where order matters; the set from allSet has none.
const std::vector<SQLSearchObjectType>& allCases() {
    static const std::vector<SQLSearchObjectType> all{
        SQLSearchObjectType::table,    SQLSearchObjectType::view,    SQLSearchObjectType::procedure,
        SQLSearchObjectType::function, SQLSearchObjectType::trigger, SQLSearchObjectType::agentJob};
    return all;
}

QSet<SQLSearchObjectType> allSet() {
    const auto& all = allCases();
    return QSet<SQLSearchObjectType>(all.begin(), all.end());
}

// fromRawValue compares with these strings, so changing one makes values written earlier
// unreadable.
QString rawValue(SQLSearchObjectType type) {
    switch (type) {
    case SQLSearchObjectType::table:
        return u"table"_s;
    case SQLSearchObjectType::view:
        return u"view"_s;
    case SQLSearchObjectType::procedure:
        return u"procedure"_s;
    case SQLSearchObjectType::function:
        return u"function"_s;
    case SQLSearchObjectType::trigger:
        return u"trigger"_s;
    case SQLSearchObjectType::agentJob:
        return u"agentJob"_s;
    }
    // Reached only with a value outside the enum.
    return {};
}

// Reverses rawValue by trying each type in turn. The comparison is exact, so "Table" gives
// nullopt.
std::optional<SQLSearchObjectType> fromRawValue(const QString& raw) {
    for (SQLSearchObjectType t : allCases())
        if (rawValue(t) == raw) return t;
    return std::nullopt;
}

QString title(SQLSearchObjectType type) {
    switch (type) {
    case SQLSearchObjectType::table:
        return u"Tables"_s;
    case SQLSearchObjectType::view:
        return u"Views"_s;
    case SQLSearchObjectType::procedure:
        return u"Procedures"_s;
    case SQLSearchObjectType::function:
        return u"Functions"_s;
    case SQLSearchObjectType::trigger:
        return u"Triggers"_s;
    case SQLSearchObjectType::agentJob:
        return u"Agent jobs"_s;
    }
    return {};
}

// Maps the type codes of sys.objects, accepting padding and lower case: "u " becomes U, a table.
// Several codes share a type, such as P, PC and X for procedures. The codes accepted are those
// that indexQuery selects, so the two lists must change together; a code missing here makes the
// index drop the row.
std::optional<SQLSearchObjectType> from(QStringView code) {
    const QString c = Unicode::trimmedWhitespace(code).toString().toUpper();
    if (c == u"U") return SQLSearchObjectType::table;
    if (c == u"V") return SQLSearchObjectType::view;
    if (c == u"P" || c == u"PC" || c == u"X") return SQLSearchObjectType::procedure;
    if (c == u"FN" || c == u"IF" || c == u"TF" || c == u"FS" || c == u"FT")
        return SQLSearchObjectType::function;
    if (c == u"TR") return SQLSearchObjectType::trigger;
    return std::nullopt;
}

} // namespace SQLSearchObjectTypes

// Only column and step hits carry a detail, which keeps the ids of several hits in one object
// apart.
QString SQLSearchHit::matchDescription() const {
    switch (matchedIn.kind) {
    case MatchedIn::Kind::column:
        return u"Column "_s + matchedIn.detail;
    case MatchedIn::Kind::jobStep:
        return u"Step "_s + matchedIn.detail;
    case MatchedIn::Kind::name:
        return u"Name"_s;
    case MatchedIn::Kind::definition:
        return u"Definition"_s;
    }
    return {};
}

// A hit on column Id of dbo.Orders in Sales gives "Sales|dbo|Orders|Column Id". A job hit has an
// empty schema, so two bars stand together.
QString SQLSearchHit::id() const {
    return database + u'|' + schema + u'|' + name + u'|' + matchDescription();
}

QJsonObject SQLSearchOptions::toJson() const {
    return QJsonObject{{u"matchCase"_s, matchCase}, {u"wholeWord"_s, wholeWord}, {u"wildcards"_s, wildcards}};
}

// Stricter than falling back to defaults: all three keys must be there and be booleans, and the
// first that is not ends the reading with an error. A JSON null is present but not a boolean, so
// it gets the second message.
std::expected<SQLSearchOptions, JsonDecodeError> SQLSearchOptions::fromJson(const QJsonObject& object) {
    SQLSearchOptions out;
    // Each key is paired with the address of its field in out, so one loop checks and fills all
    // three.
    const std::pair<QString, bool*> keys[] = {
        {u"matchCase"_s, &out.matchCase}, {u"wholeWord"_s, &out.wholeWord}, {u"wildcards"_s, &out.wildcards}};
    for (const auto& [key, field] : keys) {
        const QJsonValue v = object.value(key);
        if (v.isUndefined())
            return std::unexpected(
                JsonDecodeError{u"The search options have no \u201C"_s + key + u"\u201D."_s});
        if (!v.isBool())
            return std::unexpected(
                JsonDecodeError{u"The search option \u201C"_s + key + u"\u201D is not true or false."_s});
        *field = v.toBool();
    }
    return out;
}

} // namespace orvek
