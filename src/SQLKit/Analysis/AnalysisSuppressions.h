#pragma once
#include "SQLKit/Lexing/Token.h"
#include "SQLKit/Text/TextRange.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

namespace orvek {

// The suppression comments of one script ("orvek-disable-next-line", "orvek-disable",
// "orvek-enable", "orvek-disable-file", each for listed rule ids or for all rules), and whether a
// finding is silenced by them. An absent id set means all rules.
struct AnalysisSuppressions {
    using Ids = std::optional<QSet<QString>>; // upper-cased; none: all rules

    struct Region {
        Ids ids;
        TextRange range;
        bool operator==(const Region&) const = default;
    };

    // One directive read from a comment: its word in lower case and its ids.
    struct Directive {
        QString word;
        Ids ids;
        bool operator==(const Directive&) const = default;
    };

    QHash<qsizetype, Ids> nextLine; // 0-based line index to the rules silenced on it
    std::vector<Region> regions;    // in the order closed; those left open last
    std::vector<Ids> file;

    AnalysisSuppressions() = default;
    // `line` gives the 0-based line of a UTF-16 offset.
    AnalysisSuppressions(const std::vector<Token>& tokens, QStringView text,
                         const std::function<qsizetype(qsizetype)>& line, qsizetype textLength);

    bool suppresses(QStringView ruleID, qsizetype offset, qsizetype line) const;

    // The directive a comment's text holds, or none.
    static std::optional<Directive> directive(QStringView commentText);

    bool operator==(const AnalysisSuppressions&) const = default;
};

} // namespace orvek
