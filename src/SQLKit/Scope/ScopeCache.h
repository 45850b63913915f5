#pragma once
#include "SQLKit/Scope/AnalysisResult.h"
#include "SQLKit/Text/TextRange.h"

#include <QString>
#include <memory>
#include <vector>

namespace orvek {

class BatchScope;
class LineLexCache;

// Scope analysis of one large text for caret after caret: the text's lines are lexed once to keep
// where its batches may start and end, so the batch around a caret is found by binary search, and
// the analysis of the last few batches asked about is kept, so carets that stay in a batch reuse it.
// Answers equal ScopeAnalyzer::analyze(text, lines, offset). A text other than the last one (not
// sharing its data and not equal to it) starts the cache afresh, so it is never read stale.
class ScopeCache {
public:
    ScopeCache();
    ~ScopeCache();
    ScopeCache(const ScopeCache&) = delete;
    ScopeCache& operator=(const ScopeCache&) = delete;

    AnalysisResult analyze(const QString& text, const LineLexCache& lines, qsizetype offset);
    // The same with only the parts `needs` asks for at the context found; the others are left empty
    // and, if not yet worked out for the caret's statement, are not worked out now.
    AnalysisResult analyze(const QString& text, const LineLexCache& lines, qsizetype offset,
                           AnalysisNeedsOf needs);
    // The same with the tables in scope, when worked out, given in `scope` instead of the result:
    // the list kept for the caret's statement, shared rather than copied, as a long procedure names
    // thousands. Nothing changes it; an edit that reads the statement again makes a new one.
    AnalysisResult analyze(const QString& text, const LineLexCache& lines, qsizetype offset,
                           AnalysisNeedsOf needs, std::shared_ptr<const std::vector<TableRef>>& scope);
    // The stretch that the analysis at `caret` reads: the one BatchWindow::around gives.
    TextRange window(const QString& text, const LineLexCache& lines, qsizetype caret);
    // Makes one edit to the text last read, in place: its units [start, oldEnd) become `inserted`,
    // and `lines`, which described it, is brought up to date. Only the lines whose tokens may have
    // changed are lexed again, and kept analyses of batches clear of them are kept, moved. False,
    // with nothing changed, when the range does not lie in that text. An edit made so is seen at
    // once; one made to a copy of the text (after which the copy is passed in) starts over.
    bool edit(LineLexCache& lines, qsizetype start, qsizetype oldEnd, QStringView inserted);
    // The text last read, or as edited since.
    const QString& text() const { return m_text; }

    // What a caller works out from the analyses and keeps between requests over this cache (the
    // completion engine keeps its item lists here). The cache never reads it: the caller checks
    // that what it keeps still fits each request.
    struct Keepsake {
        virtual ~Keepsake() = default;
    };
    std::unique_ptr<Keepsake>& keepsake() { return m_keepsake; }

private:
    struct Separator {
        qsizetype start = 0;     // the GO token's start
        qsizetype lineStart = 0; // its line's range
        qsizetype lineEnd = 0;
    };
    // The analysis of one window, which reads the window's stretch of the text: an edit moves the
    // windows past it and takes in the change of the window holding it, so that stretch is always
    // the text the analysis was made from (or brought up to).
    struct Kept {
        TextRange window;
        std::unique_ptr<BatchScope> scope;
    };
    AnalysisResult analyzeInto(const QString& text, const LineLexCache& lines, qsizetype offset,
                               AnalysisNeedsOf needs, std::shared_ptr<const std::vector<TableRef>>* scope);
    void use(const QString& text, const LineLexCache& lines);
    void scan(const LineLexCache& lines, qsizetype firstLine, qsizetype lastLine,
              std::vector<Separator>& separators, std::vector<qsizetype>& contentStarts) const;
    TextRange windowAt(qsizetype caret) const;

    QString m_text; // shares the caller's data, so a change to it is seen at once
    std::vector<Separator> m_separators;
    std::vector<qsizetype> m_contentStarts; // starts of the tokens that make a batch hold something
    std::vector<Kept> m_kept;               // most recently used last
    std::unique_ptr<Keepsake> m_keepsake;
};

} // namespace orvek
