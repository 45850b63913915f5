#pragma once
// A read-only, selectable text in the fixed-width font with ranges marked by a yellow background and
// bold type (never colour alone); the first mark is scrolled into view. Ranges are UTF-16 offsets;
// a range past the end of the text is skipped.

#include "SQLKit/Search/SQLSearch.h"

#include <QPlainTextEdit>

#include <vector>

namespace orvek {

class HighlightedTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit HighlightedTextView(QWidget* parent = nullptr);

    void show(const QString& text, const std::vector<SQLSearch::MatchRange>& highlights);
    // The marks in effect, after out-of-range ones were dropped.
    const std::vector<SQLSearch::MatchRange>& marks() const { return m_marks; }

private:
    std::vector<SQLSearch::MatchRange> m_marks;
};

} // namespace orvek
