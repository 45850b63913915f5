#pragma once
#include <QString>
#include <QStringView>

namespace orvek {

// The first problem found in an XML or JSON document. Also the error of the pretty printers.
struct MarkupIssue {
    qint64 line = 1;   // 1-based
    qint64 column = 1; // 1-based, in UTF-16 code units
    QString message;

    // "Line 3, column 7: Expected a value."
    QString description() const;

    // The issue at a UTF-16 offset of `text`: lines count LF only, so a CR counts as a column; the
    // end of the text is a valid position.
    static MarkupIssue at(qint64 offset, QStringView text, QString message);

    bool operator==(const MarkupIssue&) const = default;
};

} // namespace orvek
