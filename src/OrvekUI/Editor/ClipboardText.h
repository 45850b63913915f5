#pragma once
// A copied stretch of the editor's text as the clipboard holds it.
//
// The stretch is taken from a share of the editor's text. A large one is copied out of that share
// on a worker, and the share let go once it is: held on, the editor's next keystroke would copy the
// whole text on the window's thread first (600 MB for a 300 MB script), and copying it there at
// once would hold the window as long. Whoever reads the clipboard meanwhile waits for the copy. It is
// held as UTF-8, what the clipboard hands other programs: as UTF-16, a copy of a whole 300 MB script
// kept twice the script's bytes for as long as the clipboard was the window's.

#include "SQLKit/Text/TextRange.h"

#include <QByteArray>
#include <QFuture>
#include <QMetaType>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace orvek {

class ClipboardText : public QMimeData {
public:
    // `range` of `whole`, copied on a worker when it is `asideFrom` UTF-16 units or more.
    ClipboardText(QString whole, TextRange range, qsizetype asideFrom);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QFuture<QByteArray> m_text;
};

} // namespace orvek
