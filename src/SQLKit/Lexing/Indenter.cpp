#include "SQLKit/Lexing/Indenter.h"

#include "SQLKit/Lexing/SelectedLines.h"

namespace orvek {

TextEdit Indenter::indent(const QString& text, TextRange selection, QStringView unit) {
    return SelectedLines::apply(text, selection, [unit](QStringList& lines) {
        for (QString& line : lines)
            if (!line.isEmpty()) line.prepend(unit);
    });
}

TextEdit Indenter::outdent(const QString& text, TextRange selection, QStringView unit) {
    const qsizetype width = unit.size();
    return SelectedLines::apply(text, selection, [width](QStringList& lines) {
        for (QString& line : lines) {
            qsizetype worth = 0;
            qsizetype cut = 0;
            while (cut < line.size() && worth < width && (line[cut] == u' ' || line[cut] == u'\t')) {
                worth += line[cut] == u' ' ? 1 : width;
                ++cut;
            }
            line.remove(0, cut);
        }
    });
}

} // namespace orvek
