#pragma once
// The prose of an assistant's answer as styled text: inline Markdown only (code spans, emphasis,
// strong, strikethrough, backslash escapes), line breaks kept as written. A link or image keeps
// only its text, looks like the text around it and opens nothing; HTML shows as typed. Answers
// come from outside, so the text goes into the document as plain runs with character formats,
// never through an HTML or Markdown reader.

#include <QString>

#include <vector>

class QTextDocument;

namespace orvek::ChatProse {

struct Run {
    QString text;
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    bool strike = false;
    bool operator==(const Run&) const = default;
};

// Adjacent runs of the same style are merged; no run is empty.
std::vector<Run> runs(const QString& prose);
// Replaces the document's content with the runs of the prose, in the document's default font.
void fill(QTextDocument& document, const QString& prose);

} // namespace orvek::ChatProse
