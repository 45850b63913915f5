#pragma once
// The grapheme boundaries of one text asked for again and again, as the rows of a long line ask at
// each of their ends: one ICU iterator over the whole text, made on the first question that needs
// it, where Unicode::graphemeBoundaryAtOrBefore makes one per question. The text must outlive it;
// one thread at a time.

#include <QStringView>

#include <memory>

namespace orvek {

class GraphemeBreaks {
public:
    explicit GraphemeBreaks(QStringView text);
    ~GraphemeBreaks();
    GraphemeBreaks(const GraphemeBreaks&) = delete;
    GraphemeBreaks& operator=(const GraphemeBreaks&) = delete;

    QStringView text() const { return m_text; }
    // The boundary at or before `offset` (clamped to the text): never between a character and its
    // accents, the halves of a pair or the parts of an emoji sequence.
    qsizetype atOrBefore(qsizetype offset);

private:
    struct Iterator;
    QStringView m_text;
    std::unique_ptr<Iterator> m_iterator;
};

} // namespace orvek
