#pragma once
// What one assistant action sends from a query tab: the SQL (the selection, else the statement at
// the caret) and the extra text (the run's redacted errors, a plan summary, or the description
// written as comments for the write action).

#include "AppLogic/AI/AIAction.h"
#include "AppLogic/Query/RunMessage.h"
#include "SQLKit/Plans/PlanDocument.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvek {

class QueryRunModel;

struct AIRequest {
    QString sql;                  // trimmed; empty for the write action
    std::optional<QString> extra; // none for explain and chat

    // What the request reads of a tab's last run.
    struct Run {
        RunMessages messages;
        std::vector<PlanDocument> planDocuments;
    };

    // The selection (UTF-16 location and length) when it is not empty and fits the text, else the
    // statement at the caret, else the whole text. Main thread: it reads the run model.
    static AIRequest make(AIAction action, const QString& text, qsizetype selectionLocation,
                          qsizetype selectionLength, qsizetype cursor, const QueryRunModel* run);
    static AIRequest make(AIAction action, const QString& text, qsizetype selectionLocation,
                          qsizetype selectionLength, qsizetype cursor, const std::optional<Run>& run);
    // The plan statements' text and a summary of every plan.
    static AIRequest plan(const std::vector<PlanDocument>& documents);

    bool isUsable(AIAction action) const;

    bool operator==(const AIRequest&) const = default;
};

} // namespace orvek
