/*
 * Collects the suppression comments of a script and decides whether they silence a finding. The
 * constructor reads each comment token through directive and files the result by whole file, by
 * line or as a region of offsets. Tokens must come in text order, since a region opens at one
 * comment and closes at a later one. A query asks the three stores in turn, and one match is
 * enough.
 */
#include "SQLKit/Analysis/AnalysisSuppressions.h"

#include <QMap>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Stands for all rules as a map key, where an absent id set could not be used; idsOf turns it
// back.
const QString allMarker = u"*"_s;

bool isCut(QChar c) {
    return c == u',' || c.isSpace();
}

AnalysisSuppressions::Ids idsOf(const QString& key) {
    if (key == allMarker) return std::nullopt;
    return QSet<QString>{key};
}

} // namespace

// For "-- orvek-disable a1, b2" the word is orvek-disable and the ids are A1 and B2. Commas and
// white space both separate ids, and repeats collapse in the set.
std::optional<AnalysisSuppressions::Directive> AnalysisSuppressions::directive(QStringView text) {
    QStringView body;
    if (text.startsWith(u"--")) {
        body = text.mid(2);
    } else if (text.startsWith(u"/*")) {
        body = text.mid(2);
        if (body.endsWith(u"*/")) body.chop(2);
    } else {
        return std::nullopt;
    }
    body = body.trimmed();
    if (!body.left(6).toString().toLower().startsWith(u"orvek-")) return std::nullopt;
    qsizetype end = 0;
    while (end < body.size() && !isCut(body[end]))
        ++end;
    const QString word = body.left(end).toString().toLower();
    if (word != "orvek-disable-next-line"_L1 && word != "orvek-disable"_L1 && word != "orvek-enable"_L1 &&
        word != "orvek-disable-file"_L1)
        return std::nullopt;
    QSet<QString> ids;
    qsizetype i = end;
    while (i < body.size()) {
        while (i < body.size() && isCut(body[i]))
            ++i;
        const qsizetype start = i;
        while (i < body.size() && !isCut(body[i]))
            ++i;
        if (i > start) ids.insert(body.mid(start, i - start).toString().toUpper());
    }
    return Directive{word, ids.isEmpty() ? Ids() : Ids(std::move(ids))};
}

AnalysisSuppressions::AnalysisSuppressions(const std::vector<Token>& tokens, QStringView text,
                                           const std::function<qsizetype(qsizetype)>& line,
                                           qsizetype textLength) {
    QMap<QString, qsizetype> open; // id or "*" to the start of its region
    for (const Token& token : tokens) {
        if (token.kind != TokenKind::comment) continue;
        const auto d = directive(token.text(text));
        if (!d) continue;
        if (d->word == "orvek-disable-next-line"_L1) {
            const qsizetype key = std::max<qsizetype>(line(token.range.end), 0) + 1;
            const auto it = nextLine.find(key);
            // Several directives can aim at one line; their ids are joined, and one without ids
            // widens the entry to all rules.
            if (it == nextLine.end())
                nextLine.insert(key, d->ids);
            else if (!it.value() || !d->ids)
                it.value() = std::nullopt;
            else
                it.value()->unite(*d->ids);
        } else if (d->word == "orvek-disable"_L1) {
            const QSet<QString> ids = d->ids ? *d->ids : QSet<QString>{allMarker};
            // An id that is already open keeps its earlier start.
            for (const QString& id : ids)
                if (!open.contains(id)) open.insert(id, token.range.end);
        } else if (d->word == "orvek-enable"_L1) {
            // Without ids, every open region is closed; the list is a copy, so erasing from the
            // map is fine.
            const QList<QString> ids = d->ids ? d->ids->values() : open.keys();
            for (const QString& id : ids) {
                const auto it = open.find(id);
                // Enabling one id leaves an open region for all rules untouched, as that is held
                // under its own key.
                if (it == open.end()) continue;
                regions.push_back({idsOf(id), {it.value(), token.range.start}});
                open.erase(it);
            }
        } else {
            file.push_back(d->ids);
        }
    }
    // Regions never closed run to the end of the text.
    for (auto it = open.begin(); it != open.end(); ++it)
        regions.push_back({idsOf(it.key()), {it.value(), std::max(it.value(), textLength)}});
}

bool AnalysisSuppressions::suppresses(QStringView ruleID, qsizetype offset, qsizetype lineIndex) const {
    const QString id = ruleID.toString().toUpper();
    for (const Ids& ids : file)
        if (!ids || ids->contains(id)) return true;
    const auto it = nextLine.constFind(lineIndex);
    // A next-line directive for other rules only adds to what silences the line: a region that
    // covers it still applies.
    if (it != nextLine.constEnd() && (!it.value() || it.value()->contains(id))) return true;
    // The range is half-open: an offset where the enabling comment starts is no longer covered.
    for (const Region& r : regions)
        if (r.range.start <= offset && offset < r.range.end && (!r.ids || r.ids->contains(id))) return true;
    return false;
}

} // namespace orvek
