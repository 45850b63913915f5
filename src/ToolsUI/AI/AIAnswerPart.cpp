#include "ToolsUI/AI/AIAnswerPart.h"

#include <QStringList>

#include <optional>

namespace orvek {

namespace {

// Spaces and tabs, not line breaks: a fence may be indented, never preceded by a stray CR.
bool isAnswerBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isFenceLine(QStringView line) {
    qsizetype i = 0;
    while (i < line.size() && isAnswerBlank(line[i]))
        ++i;
    return line.mid(i).startsWith(u"```");
}

} // namespace

std::vector<AIAnswerPart> AIAnswerPart::parts(const QString& answer) {
    std::vector<AIAnswerPart> out;
    QStringList prose;
    std::optional<QStringList> block;
    const auto flushProse = [&] {
        const QString joined = prose.join(u'\n').trimmed();
        if (!joined.isEmpty()) out.push_back(text(joined));
        prose.clear();
    };
    const auto take = [&](QStringView line) {
        if (isFenceLine(line)) {
            if (block) {
                out.push_back(code(block->join(u'\n')));
                block.reset();
            } else {
                flushProse();
                block.emplace();
            }
        } else if (block) {
            block->append(line.toString());
        } else {
            prose.append(line.toString());
        }
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < answer.size(); ++i) {
        // A CR LF pair doesn't end the line: the pair stays in it as text.
        if (answer[i] != u'\n' || (i > 0 && answer[i - 1] == u'\r')) continue;
        take(QStringView(answer).mid(start, i - start));
        start = i + 1;
    }
    take(QStringView(answer).mid(start));
    if (block && !block->isEmpty()) out.push_back(code(block->join(u'\n')));
    flushProse();
    return out;
}

} // namespace orvek
