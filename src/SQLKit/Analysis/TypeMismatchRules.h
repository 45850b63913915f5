#pragma once
#include "SQLKit/Analysis/AnalysisContext.h"
#include "SQLKit/Analysis/BuiltInRule.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvek {

// OV020: values that don't fit the type their variable was declared with, and, with a catalog,
// variables compared with a column of a type that makes SQL Server convert the column.
namespace TypeMismatchRules {

const BuiltInRule& ov020();
// The one rule.
const std::vector<BuiltInRule>& all();

// One scalar variable declaration.
struct Declared {
    QString name;        // with its "@", as written
    QString type;        // as written, through its closing parenthesis: decimal(18, 2)
    TextRange typeRange; // of `type` in the text
    bool operator==(const Declared&) const = default;
};

// The comparison family of a type.
struct Family {
    enum class Kind { string, number, date, other };
    Kind kind = Kind::other;
    bool unicode = false;            // string: nchar, nvarchar, ntext
    std::optional<qsizetype> length; // string: the declared length, none for max, text, ntext
    bool integer = false;            // number: int, bigint, smallint, tinyint, bit
    bool operator==(const Family&) const = default;

    static Family of(QStringView type);
};

struct Declarations {
    QHash<QString, Declared> types; // by lower-cased name; the last declaration wins
    std::vector<std::pair<Declared, qsizetype>>
        values; // a declaration and the code index of its literal value
};

Declarations declarations(const AnalysisContext& c, qsizetype batch);
// The code index of a lone string or number literal starting at a (a sign before a number is
// skipped) and ending before b, a "," or a ";"; none for an expression.
std::optional<qsizetype> literal(const AnalysisContext& c, qsizetype a, qsizetype b);
// The content of a string literal: quotes and N prefix dropped, doubled quotes made single.
QString stringValue(QStringView literal);

struct Misfit {
    QString message;
    AnalysisSeverity severity = AnalysisSeverity::warning;
    std::optional<QString> replacement; // the literal rewritten to fit
    bool operator==(const Misfit&) const = default;
};
std::optional<Misfit> misfit(const Declared& declared, QStringView literalText, TokenKind literalKind);
std::optional<QString> columnMismatch(const Declared& declared, const QString& column,
                                      const QString& columnType);

std::vector<AnalysisFinding> detectOV020(const AnalysisContext& c);

} // namespace TypeMismatchRules
} // namespace orvek
