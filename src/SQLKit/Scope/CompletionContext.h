#pragma once
#include "SQLKit/Text/TextRange.h"

#include <QString>

namespace orvek {

// What completion expects at the caret. The payload fields are used only by the kinds that carry
// them and stay empty otherwise, so equality is by kind and payload.
struct CompletionContext {
    enum class Kind {
        columnOf,       // name: the alias or table before the full stop
        insertColumns,  // name: the INSERT target
        insertTemplate, // name: the INSERT target
        execParams,     // name: the procedure
        afterStar,      // range: the star
        none,
        tableName,
        columnInScope,
        keywordOrAny,
        procedure,
        variable,
        joinTarget,
    };

    Kind kind = Kind::keywordOrAny;
    QString name;
    TextRange range;

    bool operator==(const CompletionContext&) const = default;

    static CompletionContext columnOf(QString alias) { return {Kind::columnOf, std::move(alias), {}}; }
    static CompletionContext insertColumns(QString table) {
        return {Kind::insertColumns, std::move(table), {}};
    }
    static CompletionContext insertTemplate(QString table) {
        return {Kind::insertTemplate, std::move(table), {}};
    }
    static CompletionContext execParams(QString procedure) {
        return {Kind::execParams, std::move(procedure), {}};
    }
    static CompletionContext afterStar(TextRange star) { return {Kind::afterStar, {}, star}; }
    static CompletionContext of(Kind kind) { return {kind, {}, {}}; }
};

} // namespace orvek
