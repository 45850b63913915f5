#pragma once
#include "SQLKit/Lexing/Token.h"
#include "SQLKit/Scope/AnalysisResult.h"
#include "SQLKit/Structure/SqlWord.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <QStringView>
#include <memory>
#include <vector>

namespace orvek {

// The scope analysis of one stretch of text, lexed once. Its batches, each batch's statements and
// declared variables, and each statement's tables are worked out on first use and kept, so that
// further carets in the same stretch cost only what finding their own context costs. Every call is
// given the stretch's text, which must stay the one it was made with. Answers equal those of
// ScopeAnalyzer::analyze on the same text. The stretch's whitespace tokens (spaces and tabs) are not
// kept: nothing here reads them, and a large stretch has tens of thousands.
class BatchScope {
public:
    explicit BatchScope(QStringView text);
    ~BatchScope();
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;

    // The analysis at `caret`, clamped to the stretch. With `needs`, only the parts it asks for at
    // the context found are worked out and given; the others are left empty. With `sharedScope`, the
    // tables in scope are given there, as the statement's own kept list, and left out of the result.
    AnalysisResult at(QStringView text, qsizetype caret, AnalysisNeedsOf needs = nullptr,
                      std::shared_ptr<const std::vector<TableRef>>* sharedScope = nullptr);
    // Takes in one edit of the stretch: `text` is the stretch as edited, in which the units
    // [start, oldEnd) of the text before have become [start, newEnd). The lines around the edit are
    // lexed again and the tokens after it moved; what was worked out from the tokens is worked out
    // again on first use. Afterwards the answers are those of a scope made from `text`.
    void edit(QStringView text, qsizetype start, qsizetype oldEnd, qsizetype newEnd);

private:
    struct StatementScope;
    struct BatchPart;
    BatchPart& part(QStringView text, size_t batch);

    // The tokens but whitespace and code (comments, line breaks and GO lines), which tell where the
    // batches start and where lexing again after an edit starts and stops. Made with the code's.
    std::vector<Token> m_rest;
    // The code tokens alone and their words, read once for every statement of the stretch: the
    // splitter cuts them as it cuts the whole list, whose other tokens it passes over.
    std::vector<Token> m_code;
    std::vector<SqlWord> m_words;
    std::vector<TextRange> m_batches;                // the ranges of the stretch's batches
    std::vector<std::unique_ptr<BatchPart>> m_parts; // per batch, made on first use
};

} // namespace orvek
