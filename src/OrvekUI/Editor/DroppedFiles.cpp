#include "OrvekUI/Editor/DroppedFiles.h"

#include "AppLogic/FileOperations/TextFileCodec.h"

#include <QFile>
#include <QFileInfo>

namespace orvek::DroppedFiles {

QStringList read(const QList<QUrl>& urls, qint64 limit) {
    QStringList texts;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        QFile file(url.toLocalFile());
        const QFileInfo info(file);
        if (!info.isFile() || info.size() > limit) continue;
        if (!file.open(QIODevice::ReadOnly)) continue;
        // Read at most one byte past the limit: a file that grew after the check is still refused.
        const QByteArray bytes = file.read(limit + 1);
        if (bytes.size() > limit) continue;
        auto decoded = TextFileCodec::decode(bytes);
        if (!decoded) continue;
        texts.append(std::move(decoded->text));
    }
    return texts;
}

} // namespace orvek::DroppedFiles
