#include "AppLogic/Workspace/LoadedFile.h"

#include "AppLogic/FileOperations/OrdinaryFile.h"
#include "AppLogic/FileOperations/ReadProgress.h"
#include "Persistence/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace orvek {

namespace {

// The real file behind a path: every link in it followed, also to a target that does not exist yet.
QString resolved(const QString& path) {
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(current);
        if (const QString canonical = info.canonicalFilePath(); !canonical.isEmpty()) return canonical;
        if (!info.isSymLink()) return QDir::cleanPath(current);
        current = info.symLinkTarget();
    }
    return QDir::cleanPath(current);
}

// Replaces the real file behind `path` through `write`, and gives the new file the old one's
// permission bits.
template <typename Write>
std::expected<void, QString> writeKeepingMode(const QString& path, Write write) {
    const QString real = resolved(path);
    const QByteArray native = QFile::encodeName(real);
    struct stat st {};
    const bool hadMode = ::stat(native.constData(), &st) == 0;
    if (auto written = write(real); !written) return std::unexpected(written.error().description());
    if (hadMode) ::chmod(native.constData(), st.st_mode & 07777); // a failure here is not the write's
    return {};
}

} // namespace

std::expected<LoadedFile, QString> LoadedFile::read(const QString& path, ReadProgress* progress) {
    const QString real = resolved(path);
    OrdinaryFile::Options options;
    options.textOnly = true;
    options.progress = progress;
    // By the name given: a link that leads to no file says where it leads.
    auto bytes = OrdinaryFile::read(path, options);
    if (!bytes) return std::unexpected(bytes.error().text);
    const QString cancelled = QStringLiteral("The read was cancelled.");
    if (progress && progress->isCancelled()) return std::unexpected(cancelled);
    auto decoded = TextFileCodec::decode(*bytes);
    bytes = QByteArray(); // the bytes go before the text is handed on
    if (!decoded) return std::unexpected(decoded.error().description());
    if (progress && progress->isCancelled()) return std::unexpected(cancelled);
    // Told here, on the reader's thread: asked on the main thread at every save, it was a pass over
    // the whole text.
    const bool wellFormed = QStringView(decoded->text).isValidUtf16();
    const SavedMark mark = SavedMark::of(decoded->text, wellFormed);
    return LoadedFile{std::move(decoded->text), decoded->encoding, FileStamp::of(real), wellFormed, mark};
}

std::expected<void, QString> writeKeepingFile(const QByteArray& bytes, const QString& path) {
    return writeKeepingMode(path, [&](const QString& real) {
        return AtomicFile::write(real, bytes, AtomicFile::Access::document);
    });
}

std::expected<void, QString> writeKeepingFile(const AtomicFile::Slices& slices, const QString& path) {
    return writeKeepingMode(path, [&](const QString& real) {
        return AtomicFile::writeSlices(real, slices, AtomicFile::Access::document);
    });
}

} // namespace orvek
