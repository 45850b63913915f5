/*
 * Builds quick fixes that insert DECLARE lines above the first code of a batch. One function reads
 * a variable's name out of a server message; another finds the variable token at the caret and
 * asks the shared builder for up to two fixes. The builder picks the batch, keeps only the names
 * that batch leaves undeclared and infers a type for each. Nothing is kept between calls apart
 * from one compiled pattern.
 */
#include "SQLKit/Editing/DeclareVariableFix.h"

#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Parameters/QueryParameters.h"
#include "SQLKit/Structure/StatementSplitter.h"
#include "SQLKit/Text/Regex.h"

namespace orvek {

namespace {

// A caret on the boundary of two touching batches belongs to the earlier one, since an end offset
// counts as inside and the first hit wins.
std::optional<Batch> batchAt(const std::vector<Batch>& batches, qsizetype caret) {
    for (const Batch& b : batches)
        if ((b.range.start <= caret && caret < b.range.end) || caret == b.range.end) return b;
    return std::nullopt;
}

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

std::optional<QString> DeclareVariableFix::variable(QStringView message) {
    static const Regex pattern =
        *Regex::compile(uR"re(Must declare the (scalar|table) variable "(@[^"]+)")re");
    const auto match = pattern.firstMatch(message);
    if (!match) return std::nullopt;
    const QStringView matched = match->captured(message);
    // The match ends at the closing quote, so the slice from the first @ up to that quote is the
    // bare name, such as @id.
    const qsizetype at = matched.indexOf(u'@');
    const qsizetype quote = matched.lastIndexOf(u'"');
    if (at < 0 || quote <= at) return std::nullopt;
    return matched.mid(at, quote - at).toString();
}

std::optional<QuickFix> DeclareVariableFix::fix(const QStringList& names, const QString& text,
                                                qsizetype caret,
                                                const std::optional<SchemaSnapshot>& schema) {
    const std::vector<Token> tokens = Lexer::tokenize(text);
    const std::vector<Batch> batches = StatementSplitter::batches(tokens, text);
    if (batches.empty()) return std::nullopt;
    // A caret outside every batch falls back to the last one.
    const Batch batch = batchAt(batches, caret).value_or(batches.back());
    const QString batchText = text.mid(batch.range.start, batch.range.length());
    const QStringList undeclared = QueryParameters::undeclared(batchText);
    QStringList declare;
    // Names match without regard to case, but the batch's own spelling is declared. A name that is
    // not among the undeclared ones drops out.
    for (const QString& name : names)
        for (const QString& u : undeclared)
            if (u.compare(name, Qt::CaseInsensitive) == 0) {
                declare << u;
                break;
            }
    if (declare.isEmpty()) return std::nullopt;

    // Leading comments and blank lines stay above the new lines; a batch with nothing else in it
    // gets no fix.
    const Token* first = nullptr;
    for (const Token& t : tokens) {
        if (t.range.start < batch.range.start || t.range.start >= batch.range.end) continue;
        if (t.kind == TokenKind::whitespace || t.kind == TokenKind::newline ||
            t.kind == TokenKind::batchSeparator || t.kind == TokenKind::comment)
            continue;
        first = &t;
        break;
    }
    if (!first) return std::nullopt;
    qsizetype at = first->range.start;
    // The insertion goes to the start of that token's line, whose leading spaces and tabs are
    // repeated on each new line.
    while (at > 0 && !isLineBreak(text[at - 1]))
        --at;
    QString indent;
    for (qsizetype i = at; i < first->range.start && (text[i] == u' ' || text[i] == u'\t'); ++i)
        indent += text[i];

    QStringList lines;
    QString lastType;
    for (const QString& name : declare) {
        lastType = QueryParameters::inferredType(name, batchText, schema);
        lines << indent + QStringLiteral("DECLARE ") + name + u' ' + lastType + QStringLiteral(" = ;\n");
    }
    const QString title = declare.size() == 1 ? QStringLiteral("Declare ") + declare[0] + u' ' + lastType
                                              : QStringLiteral("Declare all undeclared variables (") +
                                                    QString::number(declare.size()) + u')';
    QuickFix fix{title, {{at, at}, lines.join(QString())}, std::nullopt, true, std::nullopt};
    // Puts the caret just before the semicolon, where the value goes: "DECLARE @id int = ;" with
    // its line break is 20 units, so the caret is 18 past the insertion point.
    fix.caret = at + lines[0].size() - 2;
    return fix;
}

std::vector<QuickFix> DeclareVariableFix::fixes(const QString& text, qsizetype caret,
                                                const std::vector<Token>& tokens,
                                                const std::optional<SchemaSnapshot>& schema) {
    const Token* variable = nullptr;
    for (const Token& t : tokens) {
        // Both ends count, so a caret right behind the name still hits it.
        if (t.kind != TokenKind::variable || t.range.start > caret || caret > t.range.end) continue;
        if (t.text(text).startsWith(u"@@")) continue;
        variable = &t;
        break;
    }
    if (!variable) return {};
    auto single = fix({variable->text(text).toString()}, text, caret, schema);
    if (!single) return {};
    const auto batch = batchAt(StatementSplitter::batches(tokens, text), caret);
    if (!batch) return {*single};
    const QStringList all =
        QueryParameters::undeclared(QStringView(text).mid(batch->range.start, batch->range.length()));
    // With fewer than two undeclared variables a second fix would only repeat the first.
    if (all.size() < 2) return {*single};
    auto every = fix(all, text, caret, schema);
    if (!every) return {*single};
    return {*single, *every};
}

} // namespace orvek
