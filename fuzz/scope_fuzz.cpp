// Feeds arbitrary UTF-16 to the statement splitter and to the scope analyzer at sampled offsets.
// Checks that batches and statements lie inside the text, in order and without overlap, that the
// two ways of cutting a batch into statements agree, that the statement at an offset is one of
// the batch statements, and that every analysis result points inside the text.
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Schema/SchemaSnapshot.h"
#include "SQLKit/Scope/ScopeAnalyzer.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include "FuzzReader.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace orvek;

namespace {

void check(bool ok, const char* what) {
    if (!ok) fuzz::stop("scope_fuzz", what);
}

// Units that break naive code (surrogate halves, combining marks, line separators, long s).
constexpr char16_t special[] = {0x00A0, 0x017F, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0x2028, 0x2029,
                                0x0085, 0x00DF, 0xFEFF, 0xFFFF, 0x0131, 0x212A, 0x00E9, 0x0301};

bool inside(const TextRange& r, qsizetype size) {
    return r.start >= 0 && r.start <= r.end && r.end <= size;
}

void checkRefs(const std::vector<TableRef>& refs) {
    for (const TableRef& r : refs) {
        check(!r.name.isEmpty(), "a table reference without a name");
        (void)r.handle();
    }
}

// The carets scope_fuzz analyses: -1, 0, n and n + 1, and a few inside the text that follow from a
// hash of the input, so an input keeps its carets from run to run while different inputs spread them.
std::vector<qsizetype> sampledCarets(const std::uint8_t* data, size_t size, qsizetype n) {
    std::vector<qsizetype> carets = {-1, 0, n, n + 1};
    std::uint64_t hash = 0xcbf29ce484222325u; // FNV-1a
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 0x100000001b3u;
    for (int k = 0; k < 6 && n > 1; ++k) {
        hash ^= hash >> 29;
        hash *= 0xbf58476d1ce4e5b9u;
        hash ^= hash >> 32;
        carets.push_back(1 + qsizetype(hash % std::uint64_t(n - 1)));
    }
    return carets;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    fuzz::Reader in{data, size, special};
    QString text;
    while (!in.atEnd())
        text.append(QChar(in.unit()));
    const qsizetype n = text.size();

    const std::vector<Token> tokens = Lexer::tokenize(text);
    const auto spans = StatementSplitter::batchSpans(tokens, text);
    const auto batches = StatementSplitter::batches(tokens, text);
    check(spans.size() == batches.size(), "batches and batch spans differ in number");

    std::vector<Statement> all;
    qsizetype batchEnd = 0;
    qsizetype tokenEnd = 0;
    for (size_t b = 0; b < spans.size(); ++b) {
        const BatchSpan& span = spans[b];
        check(span.batch == batches[b], "a batch differs from its span");
        check(inside(span.batch.range, n), "a batch range outside the text");
        check(span.batch.range.start >= batchEnd, "batches out of order");
        check(span.batch.repeatCount >= 1, "a repeat count below 1");
        check(span.batch.startLine >= 0, "a negative start line");
        check(span.tokens.start >= tokenEnd && span.tokens.start <= span.tokens.end &&
                  span.tokens.end <= qsizetype(tokens.size()),
              "a batch token span out of order or outside the list");
        batchEnd = span.batch.range.end;
        tokenEnd = span.tokens.end;

        const auto byIndices = StatementSplitter::statements(tokens, text, span.tokens);
        const auto byBatch = StatementSplitter::statements(tokens, text, span.batch);
        check(byIndices == byBatch, "statements by batch and by token span differ");
        qsizetype statementEnd = span.batch.range.start;
        for (const Statement& s : byIndices) {
            check(inside(s.range, n) && !s.range.isEmpty(), "a statement range outside the text or empty");
            check(s.range.start >= statementEnd, "statements out of order");
            check(s.range.end <= span.batch.range.end, "a statement outside its batch");
            statementEnd = s.range.end;
        }
        all.insert(all.end(), byIndices.begin(), byIndices.end());
    }

    // Any index range, even a wrong one, is clamped.
    if (size >= 2) {
        const qsizetype a = qsizetype(data[0]) - 64;
        const qsizetype b = qsizetype(data[1]) * 3 - 64;
        for (const Statement& s : StatementSplitter::statements(tokens, text, TokenSpan{a, b}))
            check(inside(s.range, n), "a statement of a clamped range outside the text");
    }

    std::vector<Token> code;
    for (const Token& t : tokens)
        if (!t.isTrivia()) code.push_back(t);
    const auto ctes = ScopeAnalyzer::parseCTEs(code, text);
    checkRefs(ScopeAnalyzer::tableRefs(code, text, ctes, false));
    checkRefs(ScopeAnalyzer::tableRefs(code, text, ctes, true));
    (void)ScopeAnalyzer::selectOutputNames(code, text);
    (void)ScopeAnalyzer::currentClause(code, text);
    if (const auto open = ScopeAnalyzer::unclosedParen(code, text))
        check(*open >= 0 && *open < qsizetype(code.size()), "an unclosed parenthesis outside the list");
    for (qsizetype i = -1; i <= qsizetype(code.size()); ++i) {
        if (i >= 0 && i < qsizetype(code.size()) && code[size_t(i)].text(text) == u"*")
            checkRefs(ScopeAnalyzer::selectLevelRefs(code, text, i, ctes));
        const qsizetype last = ScopeAnalyzer::lastNamePart(code, text, i);
        check(last == -1 || (last >= i && last < qsizetype(code.size())),
              "a last name part outside the list");
        if (const auto name = ScopeAnalyzer::nameEnding(code, text, i))
            check(name->start >= 0 && name->start <= i, "a name start outside the list");
    }
    (void)ScopeAnalyzer::selectLevelRefs(code, text, -3, ctes);
    (void)ScopeAnalyzer::selectLevelRefs(code, text, qsizetype(code.size()) + 3, ctes);

    // Both ends, one caret past each, and a few carets drawn from the input itself. Every caret of
    // every input would cost time quadratic in its length, and the fuzzer would try few inputs.
    for (const qsizetype offset : sampledCarets(data, size, n)) {
        const AnalysisResult r = ScopeAnalyzer::analyze(text, offset);
        const qsizetype caret = std::clamp<qsizetype>(offset, 0, n);
        check(inside(r.prefixRange, n) && r.prefixRange.end == caret, "a prefix range outside the text");
        check(r.prefix.size() == r.prefixRange.length(), "a prefix that is not its range's text");
        if (r.context.kind == CompletionContext::Kind::afterStar)
            check(inside(r.context.range, n) && r.context.range.end == caret,
                  "a star range outside the text");
        checkRefs(r.scope);
        for (const DeclaredVariable& v : r.variables)
            check(v.name.startsWith(u'@'), "a variable without its @");

        if (const auto s = StatementSplitter::statement(offset, text, tokens)) {
            bool known = false;
            for (const Statement& t : all)
                known = known || t == *s;
            check(known, "the statement at an offset is none of the batch statements");
        }
    }

    // The name helpers on the text as one name.
    const QStringList parts = SchemaSnapshot::splitName(text);
    check(!parts.isEmpty(), "a name without parts");
    qsizetype total = parts.size() - 1; // the full stops between parts
    for (const QString& p : parts) {
        total += p.size();
        check(SchemaSnapshot::unquote(p).size() <= p.size(), "unquoting made a part longer");
    }
    check(total == n, "split parts do not add up to the name");
    return 0;
}
