#pragma once
#include "SQLKit/Lexing/Token.h"
#include "SQLKit/Schema/SchemaSnapshot.h"
#include "SQLKit/Structure/StatementSplitter.h"
#include "SQLKit/Text/TextRange.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>
#include <vector>

namespace orvek {

// One statement as the rules see it: a non-empty half-open range of code indices and its batch.
struct AnalysisUnit {
    TokenSpan code;
    qsizetype batch = 0;
    bool operator==(const AnalysisUnit&) const = default;
};

// A dotted name read from the code tokens.
struct DottedName {
    QStringList parts; // unquoted; db..t gives an empty middle part
    TextRange range;   // the written name, a trailing "." left out
    qsizetype end = 0; // the code index just after the last part
    bool operator==(const DottedName&) const = default;
};

// What a CREATE or ALTER statement makes.
struct CreatedObject {
    QString kind; // TABLE, VIEW, PROC (for PROCEDURE too), ...
    DottedName name;
    qsizetype kindIndex = 0;
    bool operator==(const CreatedObject&) const = default;
};

// Where a data type is written.
enum class TypePosition { declaration, parameter, cast, convert, column };

// A closed range of code indices, both ends included.
struct CodeInterval {
    qsizetype first = 0;
    qsizetype last = 0;
    bool operator==(const CodeInterval&) const = default;
};

// The prepared view of one script that every analysis rule reads: the text lexed once, its code
// tokens with their words upper-cased once, the GO batches, paired parentheses, and views several
// rules need, computed on first use. Positions are indices into `code()` ("code indices") unless
// they are UTF-16 offsets into the text. Every lookup accepts any index: outside `code()` it
// answers false, none or empty. Built and read by one analysis run; its lazy views are filled
// without locks, so another thread reads only the views computed before it was shared.
class AnalysisContext {
public:
    explicit AnalysisContext(QString text, std::optional<SchemaSnapshot> schema = std::nullopt,
                             std::optional<QString> database = std::nullopt);
    AnalysisContext(const AnalysisContext&) = delete;
    AnalysisContext& operator=(const AnalysisContext&) = delete;

    const QString& text() const { return m_text; }
    const std::optional<SchemaSnapshot>& schema() const { return m_schema; }
    const std::optional<QString>& database() const { return m_database; }
    const std::vector<Token>& tokens() const { return m_tokens; }
    // Tokens other than comments, white space, line breaks and batch separators.
    const std::vector<Token>& code() const { return m_code; }
    // Per code token: a word's text upper-cased, any other token's text as written.
    const std::vector<QString>& up() const { return m_up; }
    const std::vector<Batch>& batches() const { return m_batches; }
    const std::vector<TokenSpan>& batchCode() const { return m_batchCode; }
    const std::vector<qsizetype>& depth() const { return m_depth; }
    const std::vector<qsizetype>& partner() const { return m_partner; }
    const std::vector<TokenSpan>& batchTokenSpans() const { return m_batchTokenSpans; }

    // Lazy views.
    const std::vector<Statement>& statements() const;
    const std::vector<AnalysisUnit>& units() const;
    // The text with every string and comment blanked to spaces, line breaks kept.
    const QString& masked() const;
    QStringView utf16() const { return m_text; }
    const std::vector<qsizetype>& lineStarts() const;
    // Per code token: the clause word in force there, or empty.
    const std::vector<QString>& clause() const;
    // Per batch: the lower-cased names of the common table expressions it declares.
    const std::vector<QSet<QString>>& cteNames() const;

    // --- lookups
    qsizetype count() const { return qsizetype(m_code.size()); }
    bool inCode(qsizetype k) const { return k >= 0 && k < count(); }
    // The code token's kind; whitespace (never a code kind) outside `code`.
    TokenKind kind(qsizetype k) const { return inCode(k) ? m_code[size_t(k)].kind : TokenKind::whitespace; }
    // The code token's text as written; empty outside `code`.
    QStringView tokenText(qsizetype k) const;
    // The `up` entry; empty outside `code`.
    const QString& upAt(qsizetype k) const;
    // The upper-cased word at k, or empty when k is no word.
    const QString& word(qsizetype k) const;
    TextRange rangeAt(qsizetype k) const { return inCode(k) ? m_code[size_t(k)].range : TextRange{}; }
    qsizetype partnerAt(qsizetype k) const { return inCode(k) ? m_partner[size_t(k)] : -1; }
    qsizetype depthAt(qsizetype k) const { return inCode(k) ? m_depth[size_t(k)] : 0; }
    const QString& clauseAt(qsizetype k) const;

    // 0-based line of a UTF-16 offset; only line feeds end lines.
    qsizetype line(qsizetype offset) const;
    qsizetype batchOfCode(qsizetype k) const;
    std::optional<AnalysisUnit> unitOfCode(qsizetype k) const;
    bool isWord(qsizetype k, QStringView upperWord) const;
    bool isKeyword(qsizetype k, QStringView upperWord) const;
    bool isPunct(qsizetype k, QStringView punctuation) const;
    // The same for the literals the rules write: a literal's length is known, where a view made from
    // it would search it for its end on every call.
    template <std::size_t N>
    bool isWord(qsizetype k, const char16_t (&upperWord)[N]) const {
        return isWord(k, QStringView(upperWord, qsizetype(N - 1)));
    }
    template <std::size_t N>
    bool isKeyword(qsizetype k, const char16_t (&upperWord)[N]) const {
        return isKeyword(k, QStringView(upperWord, qsizetype(N - 1)));
    }
    template <std::size_t N>
    bool isPunct(qsizetype k, const char16_t (&punctuation)[N]) const {
        return isPunct(k, QStringView(punctuation, qsizetype(N - 1)));
    }
    bool isNamePart(qsizetype k) const;
    std::optional<DottedName> dottedName(qsizetype k, std::optional<qsizetype> limit = std::nullopt) const;
    // The text of a UTF-16 range, clamped to the text.
    QString slice(TextRange range) const;
    // From the start of code token i to the end of code token j, clamped to `code`.
    TextRange span(qsizetype i, qsizetype j) const;

    // --- operations shared by the rules
    std::optional<qsizetype> enclosingOpen(qsizetype k) const;
    std::optional<CreatedObject> createdObject(const AnalysisUnit& unit, bool alter) const;
    bool isFetchFrom(qsizetype k) const;
    std::optional<TypePosition> typePosition(qsizetype k) const;
    bool isColumnList(qsizetype open) const;
    std::optional<CodeInterval> operand(qsizetype op, bool left, const AnalysisUnit& unit) const;
    std::vector<qsizetype> columnRefs(CodeInterval range) const;

    static const QSet<QString>& dateParts();
    static const QSet<QString>& datePartFunctions();

private:
    std::optional<TypePosition> variableRule(qsizetype v) const;

    QString m_text;
    std::optional<SchemaSnapshot> m_schema;
    std::optional<QString> m_database;
    std::vector<Token> m_tokens;
    std::vector<Token> m_code;
    std::vector<QString> m_up;
    std::vector<Batch> m_batches;
    std::vector<TokenSpan> m_batchCode;
    std::vector<qsizetype> m_depth;
    std::vector<qsizetype> m_partner;
    std::vector<TokenSpan> m_batchTokenSpans;

    mutable std::optional<std::vector<Statement>> m_statements;
    mutable std::optional<std::vector<AnalysisUnit>> m_units;
    mutable std::optional<QString> m_masked;
    mutable std::optional<std::vector<qsizetype>> m_lineStarts;
    mutable std::optional<std::vector<QString>> m_clause;
    mutable std::optional<std::vector<QSet<QString>>> m_cteNames;
};

} // namespace orvek
