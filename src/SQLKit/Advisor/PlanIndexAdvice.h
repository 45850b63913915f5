// The index advice of a whole plan document: the suggestions of each statement, the catalog they
// were checked against and how far the catalog read has come.
#pragma once
#include "SQLKit/Advisor/IndexCatalogSnapshot.h"
#include "SQLKit/Advisor/IndexSuggestion.h"
#include "SQLKit/Plans/IndexNamingConfig.h"
#include "SQLKit/Plans/PlanDocument.h"
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvek {

struct PlanIndexAdvice {
    // A plan whose text is longer than this (about 5,000 operators) has its advice worked out off
    // the main thread: it takes longer than a turn of the window.
    static constexpr qsizetype longPlanText = 1'000'000;

    // The state of the catalog read behind the advice, or of the advice itself while a long plan's
    // is worked out.
    struct Check {
        enum class State { notChecked, checking, checked, working };
        State state = State::notChecked;
        std::optional<QString> reason; // why it was not checked, when known

        static Check notChecked(std::optional<QString> reason = std::nullopt) {
            return Check{State::notChecked, std::move(reason)};
        }
        static Check checking() { return Check{State::checking, std::nullopt}; }
        static Check checked() { return Check{State::checked, std::nullopt}; }
        static Check working() { return Check{State::working, std::nullopt}; }
        bool operator==(const Check&) const = default;
    };

    // Per statement, in rank order. Shared between copies: the advice model keeps the advice it
    // gives, each pane keeps what it was given, and a plan of hundreds of thousands of statements
    // holds a list for each.
    QList<std::vector<IndexSuggestion>> statements;
    Check check;
    std::optional<IndexCatalogSnapshot> catalog;

    static PlanIndexAdvice compute(const PlanDocument& document,
                                   const std::optional<IndexCatalogSnapshot>& catalog, const Check& check,
                                   const IndexNamingConfig& config);
    // The suggestions of the statement at `index`; none for a position outside the document.
    std::vector<IndexSuggestion> suggestions(qsizetype index) const;
    // The table's existing indexes in the catalog; none without a catalog or for an unlisted table.
    std::optional<std::vector<ExistingIndex>> existing(const QString& table) const;
    // Per database name (empty when the plan names none), the table keys the plan reads, in order
    // of discovery; temporary tables, table variables and tempdb are left out.
    static QMap<QString, QStringList> tables(const PlanDocument& document);

    bool operator==(const PlanIndexAdvice&) const = default;
};

} // namespace orvek
