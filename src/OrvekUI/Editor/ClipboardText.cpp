/*
 * Offers one range of an editor's text to the clipboard as plain UTF-8. The constructor fills
 * m_text at once or from a pool thread, and retrieveData reads it with QFuture::result, which
 * blocks until the bytes are there.
 */
#include "OrvekUI/Editor/ClipboardText.h"

#include <QStringView>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace orvek {

namespace {

const QString plainText = QStringLiteral("text/plain");

} // namespace

ClipboardText::ClipboardText(QString whole, TextRange range, qsizetype asideFrom) {
    const auto copyOut = [range](const QString& from) {
        QByteArray bytes = QStringView(from).sliced(range.start, range.length()).toUtf8();
        bytes.squeeze(); // made with room for three bytes a unit
        return bytes;
    };
    if (range.length() < asideFrom) {
        // A ready future lets retrieveData read short and long copies the same way.
        m_text = QtFuture::makeReadyFuture(copyOut(whole));
        return;
    }
    m_text = QtConcurrent::run([copyOut, shared = std::move(whole)]() mutable {
        QByteArray copied = copyOut(shared);
        shared = QString(); // let go of the editor's text before the task is done with
        return copied;
    });
}

QStringList ClipboardText::formats() const {
    return {plainText};
}

bool ClipboardText::hasFormat(const QString& mimeType) const {
    return mimeType == plainText;
}

QVariant ClipboardText::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType != plainText) return {};
    const QByteArray bytes = m_text.result();
    // A request for bytes gets the UTF-8 as held; any other type is answered with a decoded
    // QString.
    if (type.id() == QMetaType::QByteArray) return bytes;
    return QString::fromUtf8(bytes);
}

} // namespace orvek
