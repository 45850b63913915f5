#pragma once
// An answer of the assistant cut into prose and fenced code, in the order of the text. Lines end at
// a line feed; a carriage return before it stays inside the line. A fence line is one that begins
// with three grave accents after its leading white space; whatever follows them on that line (a
// language name, more accents, any text) is dropped. A block whose closing fence has not arrived
// yet is code already, so a streaming answer shows its SQL as it comes.

#include <QString>

#include <vector>

namespace orvek {

struct AIAnswerPart {
    enum class Kind { text, code };
    Kind kind = Kind::text;
    // Prose trimmed at both ends and never empty; code untrimmed, possibly empty.
    QString content;

    static AIAnswerPart text(QString content) { return {Kind::text, std::move(content)}; }
    static AIAnswerPart code(QString content) { return {Kind::code, std::move(content)}; }

    static std::vector<AIAnswerPart> parts(const QString& answer);

    bool operator==(const AIAnswerPart&) const = default;
};

} // namespace orvek
