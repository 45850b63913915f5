/*
 * Turns advice data into strings and link runs without keeping any state but one compiled pattern.
 * Reasons pass through two stages: reason() splits the text into plain and linked runs, and html()
 * escapes and joins them. Badge tooltips and the details line both start from byNode(), so they
 * name the same suggestions for an operator. An empty optional tells the caller that there is
 * nothing to show.
 */
#include "OrvekUI/Plans/IndexSuggestionText.h"

#include "OrvekUI/Plans/PlanDiagramText.h"
#include "SQLKit/Text/Regex.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::IndexSuggestionText {
namespace {

// Compiled once, on the first call. If compiling fails the result is null from then on, and
// reason() returns its text unlinked.
const Regex* stepPattern() {
    static const std::optional<Regex> pattern = [] {
        auto compiled = Regex::compile(u"\\b[Ss]tep (\\d+)\\b");
        return compiled ? std::optional<Regex>(*compiled) : std::nullopt;
    }();
    return pattern ? &*pattern : nullptr;
}

QString plural(qsizetype count) {
    return count == 1 ? QString() : u"s"_s;
}

} // namespace

// In "Scan at step 3 is slow" the match covers 8 to 14, which gives the plain run "Scan at ", the
// linked run "step 3" and the plain run " is slow". Joining the runs' texts gives back the input.
std::vector<Run> reason(const QString& text, const std::optional<PlanSteps>& steps, qint64 document,
                        qint64 statement) {
    const Regex* pattern = stepPattern();
    if (!steps || !pattern) return {{text, std::nullopt}};
    std::vector<Run> runs;
    qsizetype copied = 0;
    for (const RegexMatch& match : pattern->allMatches(text)) {
        bool ok = false;
        const qint64 n = match.captured(text, 1).toLongLong(&ok);
        // A number too large for 64 bits, a zero or a step past the count is skipped without
        // moving copied, so the mention stays part of the next plain run.
        if (!ok || n < 1 || n > steps->count()) continue;
        if (match.range.start > copied)
            runs.push_back({text.mid(copied, match.range.start - copied), std::nullopt});
        // Steps count from 1 and order from 0, so step 3 is found at order[2].
        runs.push_back({text.mid(match.range.start, match.range.length()),
                        PlanSelection{document, statement, steps->order[size_t(n - 1)]}});
        copied = match.range.end;
    }
    // Adds the rest after the last link. An empty text still yields one empty run, so the result
    // is never empty.
    if (copied < text.size() || runs.empty()) runs.push_back({text.mid(copied), std::nullopt});
    return runs;
}

QString html(const std::vector<Run>& runs) {
    QString out;
    for (const Run& run : runs) {
        const QString span =
            u"<span style=\"white-space:pre-wrap\">"_s + run.text.toHtmlEscaped() + u"</span>"_s;
        if (run.link)
            out += u"<a href=\""_s + PlanDiagramText::link(*run.link) + u"\">"_s + span + u"</a>"_s;
        else
            out += span;
    }
    return out;
}

std::vector<PlanSummaryPart> summaryParts(qsizetype count) {
    if (count == 0) return {};
    return {{u" "_s + QString::number(count) + u" index suggestion"_s + plural(count) + u"."_s, std::nullopt,
             false}};
}

QHash<qint64, QStringList> byNode(const std::vector<IndexSuggestion>& suggestions) {
    QHash<qint64, QStringList> map;
    for (const IndexSuggestion& s : suggestions)
        for (qint64 node : s.nodeIDs) {
            // The subscript creates the list on first use. Two suggestions of the same name on one
            // node leave a single entry.
            QStringList& names = map[node];
            if (!names.contains(s.name)) names.append(s.name);
        }
    return map;
}

QString badgeTooltip(const QStringList& names) {
    return u"Index suggestion"_s + plural(names.size()) + u": "_s + names.join(u", "_s) +
           u". See Index suggestions above the diagram for the script."_s;
}

QHash<qint64, QString> badgeTips(const std::vector<IndexSuggestion>& suggestions) {
    QHash<qint64, QString> tips;
    const auto map = byNode(suggestions);
    for (auto it = map.begin(); it != map.end(); ++it)
        tips.insert(it.key(), badgeTooltip(it.value()));
    return tips;
}

// A node without suggestions gets an empty list from value(), and so no line. The whole map is
// rebuilt at each call.
std::optional<QString> detailLine(qint64 node, const std::vector<IndexSuggestion>& suggestions) {
    const QStringList names = byNode(suggestions).value(node);
    if (names.isEmpty()) return std::nullopt;
    return u"Index suggestion"_s + plural(names.size()) + u": "_s + names.join(u", "_s) + u" (see above)"_s;
}

// A finished check has no text, so it leaves the switch and returns nothing; the section then
// hides its label.
std::optional<QString> check(const PlanIndexAdvice::Check& check) {
    using State = PlanIndexAdvice::Check::State;
    switch (check.state) {
    case State::notChecked:
        return check.reason ? u"Not checked against the database: "_s + *check.reason
                            : u"Not checked against the database"_s;
    case State::checking:
        return u"Checking the tables' indexes…"_s;
    case State::working:
        return u"Looking for index suggestions…"_s;
    case State::checked:
        break;
    }
    return std::nullopt;
}

std::vector<ExistingRow> existingRows(const std::vector<ExistingIndex>& indexes) {
    std::vector<ExistingRow> rows;
    rows.reserve(indexes.size());
    for (const ExistingIndex& index : indexes) {
        QStringList parts{ExistingIndex::label(index.kind)};
        // Only the strongest of the three is named: an index flagged as both primary key and
        // unique reads "primary key" alone. Disabled is independent and can follow it, and the
        // definition comes last.
        if (index.isPrimaryKey)
            parts << u"primary key"_s;
        else if (index.isUniqueConstraint)
            parts << u"unique constraint"_s;
        else if (index.isUnique)
            parts << u"unique"_s;
        if (index.isDisabled) parts << u"disabled"_s;
        parts << index.definition();
        rows.push_back(
            {index.kind == ExistingIndex::Kind::heap ? u"(heap)"_s : index.name, parts.join(u" · "_s)});
    }
    return rows;
}

} // namespace orvek::IndexSuggestionText
