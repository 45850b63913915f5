/*
 * Shifts the selected lines by one indent unit. What happens to a line depends on that line alone,
 * so the planners ignore the list of lines and just supply a writer.
 */
#include "SQLKit/Lexing/Indenter.h"

#include "SQLKit/Lexing/SelectedLines.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace orvek {

TextEdit Indenter::indent(const QString& text, TextRange selection, QStringView unit) {
    return SelectedLines::apply(text, selection, [unit](const std::vector<QStringView>&) {
        return SelectedLines::LineWriter([unit](QStringView line, QString& out) {
            // Empty lines gain no trailing whitespace, but a line holding only spaces is indented
            // like the others.
            if (!line.isEmpty()) out += unit;
            out += line;
        });
    });
}

TextEdit Indenter::outdent(const QString& text, TextRange selection, QStringView unit) {
    const qsizetype width = unit.size();
    return SelectedLines::apply(text, selection, [width](const std::vector<QStringView>&) {
        return SelectedLines::LineWriter([width](QStringView line, QString& out) {
            qsizetype worth = 0;
            qsizetype cut = 0;
            // A tab is taken whole whenever less than one unit has been removed: with a unit of
            // four, two spaces and a tab all go, worth six in total. An empty unit removes
            // nothing.
            while (cut < line.size() && worth < width && (line[cut] == u' ' || line[cut] == u'\t')) {
                worth += line[cut] == u' ' ? 1 : width;
                ++cut;
            }
            out += line.sliced(cut);
        });
    });
}

} // namespace orvek
