/*
 * Cuts text into cells in one pass over its characters, with two flags as its state: quoted makes
 * tabs and breaks part of the cell, and atStart lets a quote open a quoted cell only as its first
 * character.
 */
#include "AppLogic/Results/PasteGrid.h"

namespace orvek {

std::vector<QStringList> PasteGrid::parse(const QString& text) {
    qsizetype end = text.size();
    // Only one final break goes: a followed by two line feeds gives a row with a and a row with
    // one empty cell.
    if (end >= 2 && text[end - 2] == u'\r' && text[end - 1] == u'\n')
        end -= 2;
    else if (end >= 1 && (text[end - 1] == u'\n' || text[end - 1] == u'\r'))
        end -= 1;

    std::vector<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    bool atStart = true;
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < end && text[i + 1] == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    // atStart stays false, so text after the closing quote joins the cell and a
                    // later quote is literal: "a"b" reads ab".
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        if (c == u'"' && atStart) {
            quoted = true;
            atStart = false;
        } else if (c == u'\t') {
            row.append(cell);
            cell.clear();
            atStart = true;
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < end && text[i + 1] == u'\n') ++i;
            row.append(cell);
            rows.push_back(row);
            row.clear();
            cell.clear();
            atStart = true;
        } else {
            cell += c;
            atStart = false;
        }
    }
    row.append(cell);
    rows.push_back(row);
    return rows;
}

} // namespace orvek
