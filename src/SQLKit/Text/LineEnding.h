#pragma once
// The line break a document writes: what Return and every insertion into it put at the end of a
// line. A script keeps the one it came with, so that a file written on Windows stays CR LF line for
// line; text from elsewhere (the formatter, snippets, the clipboard, the assistant) comes with LF and
// is given the document's ending as it goes in.

#include <QString>
#include <QStringView>

#include <vector>

namespace orvek {

enum class LineEnding { lf, crLf, cr };

namespace LineEndings {

// "\n", "\r\n" or "\r".
QStringView text(LineEnding ending);
// The ending most of the text's line breaks have, the first one's among equals; LF for a text
// with none (a new script). A lone CR is a line break of its own, as Scintilla counts it.
LineEnding dominant(QStringView text);
// Whether the text has a line break other than `ending`.
bool hasOtherThan(QStringView text, LineEnding ending);

} // namespace LineEndings

// A text about to go in at `at`, every line break of it (CR LF, CR or LF) made `ending`; and where
// an offset of the document, counted as if the text had gone in unchanged, lands with the text as
// it went in.
class LineEndedText {
public:
    LineEndedText(const QString& original, LineEnding ending, qsizetype at = 0);

    const QString& text() const { return m_text; }
    qsizetype offset(qsizetype offset) const;

private:
    QString m_text;
    qsizetype m_at = 0;
    qsizetype m_originalSize = 0;
    // Each changed break's end in the original, and how much longer the text is up to there.
    std::vector<std::pair<qsizetype, qsizetype>> m_shifts;
};

} // namespace orvek
