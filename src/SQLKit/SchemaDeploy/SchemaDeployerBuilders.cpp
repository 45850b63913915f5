// The per-object statement builders of the deployment script.
#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/SchemaCompare/CompareText.h"
#include "SQLKit/SchemaDeploy/SchemaDeployer.h"
#include "SQLKit/Text/Regex.h"

#include <QHash>
#include <algorithm>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace orvek::SchemaDeployer {

const QString leftOutLine =
    u"-- (A commented-out statement was left out here: a name in it contains a line break, so it can't be shown safely as a comment.)"_s;

bool hasOddLineBreak(QStringView text) {
    for (QChar c : text) {
        switch (c.unicode()) {
        case 0x000D:
        case 0x0085:
        case 0x2028:
        case 0x2029:
        case 0x000B:
        case 0x000C:
            return true;
        default:
            break;
        }
    }
    return false;
}

QStringList commentedOut(QStringView statement) {
    if (hasOddLineBreak(statement)) return {leftOutLine};
    for (const Token& token : Lexer::tokenize(statement))
        if (token.kind != TokenKind::newline && token.text(statement).contains(u'\n')) return {leftOutLine};
    QStringList out;
    for (QStringView piece : statement.split(u'\n'))
        out << u"-- "_s + piece.toString();
    return out;
}

QString dropStatement(const CompareObject& object) {
    QString start;
    switch (object.type) {
    case CompareObjectType::schema:
        start = u"DROP SCHEMA IF EXISTS "_s;
        break;
    case CompareObjectType::type:
        start = u"DROP TYPE IF EXISTS "_s;
        break;
    case CompareObjectType::sequence:
        start = u"DROP SEQUENCE IF EXISTS "_s;
        break;
    case CompareObjectType::table:
        start = u"DROP TABLE IF EXISTS "_s;
        break;
    case CompareObjectType::synonym:
        start = u"DROP SYNONYM IF EXISTS "_s;
        break;
    case CompareObjectType::view:
        start = u"DROP VIEW IF EXISTS "_s;
        break;
    case CompareObjectType::function:
        start = u"DROP FUNCTION IF EXISTS "_s;
        break;
    case CompareObjectType::procedure:
        start = u"DROP PROCEDURE IF EXISTS "_s;
        break;
    case CompareObjectType::trigger:
        start = u"DROP TRIGGER IF EXISTS "_s;
        break;
    }
    return start + object.quotedName() + u';';
}

std::vector<CompareObject> moduleOrder(const std::vector<CompareObject>& objects) {
    const size_t n = objects.size();
    // Sorted positions: type, then lower-cased name, then lower-cased schema; stable.
    struct Sorted {
        size_t input;
        QString name, schema;
    };
    std::vector<Sorted> sorted;
    sorted.reserve(n);
    for (size_t i = 0; i < n; ++i)
        sorted.push_back({i, CompareText::key(objects[i].name), CompareText::key(objects[i].schema)});
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Sorted& a, const Sorted& b) {
        const auto ta = objects[a.input].type, tb = objects[b.input].type;
        if (ta != tb) return ta < tb;
        if (const int c = CompareText::compareNormalized(a.name, b.name); c != 0) return c < 0;
        return CompareText::compareNormalized(a.schema, b.schema) < 0;
    });

    // Keys as references name them; a reference counts only when some object of the list has it.
    std::vector<QString> keys(n);
    QHash<QString, std::vector<size_t>> dependents; // key -> sorted positions waiting for it
    QSet<QString> keySet;
    for (size_t p = 0; p < n; ++p) {
        keys[p] = sorted[p].schema + u'.' + sorted[p].name;
        keySet.insert(keys[p]);
    }
    std::vector<int> waiting(n, 0);
    for (size_t p = 0; p < n; ++p) {
        QSet<QString> seen;
        for (const QString& ref : objects[sorted[p].input].references) {
            if (ref == keys[p] || !keySet.contains(ref) || seen.contains(ref)) continue;
            seen.insert(ref);
            dependents[ref].push_back(p);
            ++waiting[p];
        }
    }

    // A ready queue keyed by sorted position: the next object is the first ready one, or the first
    // remaining one when a cycle leaves none ready.
    std::set<size_t> ready, remaining;
    for (size_t p = 0; p < n; ++p) {
        remaining.insert(p);
        if (waiting[p] == 0) ready.insert(p);
    }
    QSet<QString> placed;
    std::vector<CompareObject> out;
    out.reserve(n);
    while (!remaining.empty()) {
        const size_t p = ready.empty() ? *remaining.begin() : *ready.begin();
        ready.erase(p);
        remaining.erase(p);
        out.push_back(objects[sorted[p].input]);
        if (placed.contains(keys[p])) continue;
        placed.insert(keys[p]);
        const auto it = dependents.constFind(keys[p]);
        if (it == dependents.cend()) continue;
        for (size_t d : *it)
            if (--waiting[d] == 0 && remaining.contains(d)) ready.insert(d);
    }
    return out;
}

std::optional<QString> number(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    static const std::optional<Regex> integer = [] {
        auto r = Regex::compile(u"-?\\d+", Regex::Options{.multiline = false});
        return r ? std::optional<Regex>(*r) : std::nullopt;
    }();
    static const std::optional<Regex> pointZeros = [] {
        auto r = Regex::compile(u"-?\\d+\\.0*", Regex::Options{.multiline = false});
        return r ? std::optional<Regex>(*r) : std::nullopt;
    }();
    if (integer && integer->matchesWhole(*text)) return *text;
    if (pointZeros && pointZeros->matchesWhole(*text)) return text->left(text->indexOf(u'.'));
    return std::nullopt;
}

QStringList alterSequence(const CompareObject& source, const CompareObject& target) {
    const auto value = [](const CompareObject& o, const QString& key) -> std::optional<QString> {
        const auto it = o.detail.find(key);
        return it == o.detail.end() ? std::nullopt : std::optional<QString>(it->second);
    };
    const QString sourceType = value(source, u"data_type"_s).value_or(QString()).toLower();
    const QString targetType = value(target, u"data_type"_s).value_or(QString()).toLower();
    if (sourceType != targetType) {
        QStringList out{
            u"-- WARNING: "_s + ObjectScripter::commentSafe(source.quotedName()) +
            u" changes data type, which needs a DROP and CREATE: the current value is lost. Uncomment to opt in:"_s};
        out << commentedOut(QString(dropStatement(target) + u'\n' + source.script));
        return out;
    }
    QStringList options;
    if (const auto inc = number(value(source, u"increment"_s))) options << u"INCREMENT BY "_s + *inc;
    const auto minimum = number(value(source, u"minimum_value"_s));
    options << (minimum ? u"MINVALUE "_s + *minimum : u"NO MINVALUE"_s);
    const auto maximum = number(value(source, u"maximum_value"_s));
    options << (maximum ? u"MAXVALUE "_s + *maximum : u"NO MAXVALUE"_s);
    options << (value(source, u"cycling"_s) == u"1"_s ? u"CYCLE"_s : u"NO CYCLE"_s);
    if (value(source, u"cached"_s) == u"0"_s) {
        options << u"NO CACHE"_s;
    } else {
        const auto size = number(value(source, u"cache_size"_s));
        options << (size ? u"CACHE "_s + *size : u"CACHE"_s);
    }
    const QString statement = u"ALTER SEQUENCE "_s + source.quotedName() + u' ' + options.join(u' ') + u';';
    const auto sourceStart = number(value(source, u"start_value"_s));
    const auto targetStart = number(value(target, u"start_value"_s));
    if (sourceStart == targetStart) return {statement};
    return {
        u"-- The start value differs; it isn't changed (RESTART would reset the target's current value)."_s,
        statement};
}

} // namespace orvek::SchemaDeployer
