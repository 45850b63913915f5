#include "AppLogic/PlanFiles/PlanFiles.h"

#include "AppLogic/FileOperations/OrdinaryFile.h"
#include "AppLogic/FileOperations/ReadProgress.h"
#include "AppLogic/FileOperations/TextFileCodec.h"
#include "SQLKit/Text/Regex.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QSysInfo>

#include <algorithm>
#include <limits>

#include <unistd.h>

namespace orvek::PlanFiles {

namespace {

const QString planSuffix = QStringLiteral(" - execution-plan");

PlanFileError fileError(const QString& what, const QString& path, const QString& reason) {
    return {what + QStringLiteral(" \"") + QFileInfo(path).fileName() + QStringLiteral("\": ") + reason};
}

const Regex& declarationPattern() {
    static const Regex pattern = *Regex::compile(uR"(\s*<\?xml\s[^?]*\?>)");
    return pattern;
}

const Regex& encodingPattern() {
    Regex::Options options;
    options.caseInsensitive = true;
    static const Regex pattern = *Regex::compile(uR"((encoding\s*=\s*)(["'])[^"']*\2)", options);
    return pattern;
}

// UTF-16 without a byte-order mark, told by its first two code units "<?" (plans declare
// encoding="utf-16" and some tools drop the mark); none for any other start or bytes that don't
// decode.
std::optional<QString> unmarkedUtf16(const QByteArray& bytes) {
    const bool little = bytes.startsWith(QByteArrayView("<\0?\0", 4));
    const bool big = bytes.startsWith(QByteArrayView("\0<\0?", 4));
    if (!little && !big) return std::nullopt;
    QStringDecoder decoder(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// Reads `count` bytes into `into`, a slice at a time when there is a progress to tell (and to stop
// once cancelled); what was read, or -1 on an error or once cancelled.
qint64 readTold(QFile& file, char* into, qint64 count, ReadProgress* progress) {
    if (!progress) return file.read(into, count);
    qint64 at = 0;
    while (at < count) {
        if (progress->isCancelled()) return -1;
        const qint64 got = file.read(into + at, std::min<qint64>(count - at, OrdinaryFile::progressSlice));
        if (got < 0) return -1;
        if (got == 0) break;
        at += got;
        progress->add(got);
    }
    return at;
}

// Saved plans are mostly UTF-16 little-endian with a byte-order mark, the machine's own order: their
// code units are read straight into the text, with no byte copy and no decoding pass. Gives the
// text, or the decoding's error for an odd number of bytes after the mark, as the text decoding
// does; none when the file is of another kind or changed while it was read: the caller then reads
// it whole from the start.
std::optional<std::expected<QString, PlanFileError>> markedUtf16LE(QFile& file, ReadProgress* progress) {
    if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian) return std::nullopt;
    if (file.isSequential() || file.peek(2) != QByteArrayView("\xFF\xFE", 2)) return std::nullopt;
    // Files that tell no size (those of the kernel's own file systems) are read whole.
    const qint64 body = file.size() - 2;
    if (body < 0) return std::nullopt;
    if (body % 2 != 0) return std::unexpected(PlanFileError{EditorFileError::unreadable().description()});
    QString text(qsizetype(body / 2), Qt::Uninitialized);
    if (!file.seek(2) || readTold(file, reinterpret_cast<char*>(text.data()), body, progress) != body ||
        !file.atEnd())
        return std::nullopt;
    return text;
}

// The UTF-8 text of a file that holds UTF-8 (the mark dropped, as decoding drops it); the bytes are
// given back for any other kind, and a null array then.
QByteArray utf8Body(QByteArray&& bytes) {
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) return {};
    const bool marked = bytes.startsWith("\xEF\xBB\xBF");
    if (!QByteArrayView(bytes).sliced(marked ? 3 : 0).isValidUtf8()) return {};
    QByteArray body = std::move(bytes);
    if (marked) body.remove(0, 3);
    // Never null, though a marked file may hold nothing else.
    if (body.isNull()) body = QByteArray("");
    return body;
}

// The rest of the file in a buffer of its size: readAll grows its buffer as it reads, which for a
// plan of 90 MB held nearly half as much again unused.
QByteArray readRest(QFile& file, ReadProgress* progress) {
    const qint64 left = file.size() - file.pos();
    // One that tells no size (a file of the kernel's) is read up to the bound for growth.
    if (file.isSequential() || left <= 0 || left >= qint64(std::numeric_limits<qsizetype>::max()))
        return file.read(OrdinaryFile::growthAllowance);
    QByteArray bytes(qsizetype(left), Qt::Uninitialized);
    const qint64 read = readTold(file, bytes.data(), left, progress);
    if (read < 0) return {};
    bytes.truncate(qsizetype(read));
    // A file that grew while read: the rest as it comes, up to a bound (one that never ends would
    // fill the memory).
    if (read == left && !file.atEnd()) bytes += file.read(OrdinaryFile::growthAllowance);
    return bytes;
}

} // namespace

bool isPlanFile(const QString& path) {
    return QFileInfo(path).suffix().toLower() == QStringView(fileExtension);
}

std::expected<PlanDocument, PlanFileError> read(const QString& path, ReadProgress* progress) {
    const PlanFileError cancelled{QStringLiteral("The read was cancelled.")};
    // Only an ordinary file, opened so that it cannot wait (a named pipe would hold the read for good).
    const auto descriptor = OrdinaryFile::open(path);
    if (!descriptor)
        return std::unexpected(fileError(QStringLiteral("Couldn't open"), path, descriptor.error().text));
    QFile file;
    if (!file.open(*descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(*descriptor);
        return std::unexpected(fileError(QStringLiteral("Couldn't open"), path, file.errorString()));
    }
    // Told from the start, before a file of gigabytes of NUL bytes is read whole; plans written as
    // UTF-16 without a mark have their NULs all on one side and read on.
    if (OrdinaryFile::looksBinary(file.peek(OrdinaryFile::headSize)))
        return std::unexpected(fileError(QStringLiteral("Couldn't open"), path,
                                         QStringLiteral("It holds binary data, not a plan.")));
    QString text;
    if (progress) progress->setTotal(file.size());
    if (auto marked = markedUtf16LE(file, progress)) {
        if (!*marked) return std::unexpected(marked->error());
        text = std::move(**marked);
    } else {
        if (file.pos() != 0 && !file.seek(0))
            return std::unexpected(fileError(QStringLiteral("Couldn't read"), path, file.errorString()));
        QByteArray bytes = readRest(file, progress);
        if (progress && progress->isCancelled()) return std::unexpected(cancelled);
        if (file.error() != QFileDevice::NoError)
            return std::unexpected(fileError(QStringLiteral("Couldn't read"), path, file.errorString()));
        if (bytes.isEmpty())
            return std::unexpected(
                fileError(QStringLiteral("Couldn't open"), path, QStringLiteral("the file is empty.")));
        if (auto utf16 = unmarkedUtf16(bytes)) {
            text = std::move(*utf16);
        } else if (auto utf8 = utf8Body(std::move(bytes)); !utf8.isNull()) {
            // UTF-8 as the plan is held: read from the file's own bytes, never widened.
            auto document = PlanDocument::parseUtf8(0, std::move(utf8));
            if (!document) return std::unexpected(PlanFileError{document.error().description()});
            if (progress && progress->isCancelled()) return std::unexpected(cancelled);
            return std::move(*document);
        } else {
            auto decoded = TextFileCodec::decode(bytes);
            if (!decoded) return std::unexpected(PlanFileError{decoded.error().description()});
            text = std::move(decoded->text);
        }
    }
    if (progress && progress->isCancelled()) return std::unexpected(cancelled);
    auto document = PlanDocument::parse(0, text);
    if (!document) return std::unexpected(PlanFileError{document.error().description()});
    if (progress && progress->isCancelled()) return std::unexpected(cancelled);
    return std::move(*document);
}

std::expected<void, PlanFileError> write(const PlanDocument& document, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(fileError(QStringLiteral("Couldn't write"), path, file.errorString()));
    const QByteArray bytes = utf8XML(document.xmlUtf8);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return std::unexpected(fileError(QStringLiteral("Couldn't write"), path, file.errorString()));
    return {};
}

QString utf8XML(const QString& xml) {
    const auto declaration = declarationPattern().firstMatch(xml);
    if (!declaration || declaration->range.start != 0) return xml;
    const qsizetype end = declaration->range.start + declaration->range.length();
    const QString head = xml.left(end);
    QString rewritten;
    qsizetype copied = 0;
    for (const auto& match : encodingPattern().allMatches(head)) {
        rewritten += QStringView(head).mid(copied, match.range.start - copied);
        const QStringView quote = match.captured(head, 2);
        rewritten += match.captured(head, 1);
        rewritten += quote;
        rewritten += QStringLiteral("utf-8");
        rewritten += quote;
        copied = match.range.start + match.range.length();
    }
    rewritten += QStringView(head).mid(copied);
    rewritten += QStringView(xml).mid(end);
    return rewritten;
}

QByteArray utf8XML(const QByteArray& xmlUtf8) {
    // A declaration ends at the first "?>": only the text up to it can change, and the rest is
    // copied as it is, never widened.
    const qsizetype close = xmlUtf8.indexOf("?>");
    if (close < 0) return xmlUtf8;
    const QString head = QString::fromUtf8(xmlUtf8.first(close + 2));
    const QString rewritten = utf8XML(head);
    if (rewritten == head) return xmlUtf8;
    return rewritten.toUtf8() + xmlUtf8.sliced(close + 2);
}

QString suggestedName(const std::optional<QString>& tabTitle) {
    QString name = tabTitle.value_or(QString()).trimmed();
    const QString lower = name.toLower();
    for (const auto& ending : {QStringLiteral(".sqlplan"), QStringLiteral(".sql"), QStringLiteral(".txt")}) {
        if (lower.endsWith(ending)) {
            name.chop(ending.size());
            break;
        }
    }
    if (name.endsWith(planSuffix)) name.chop(planSuffix.size());
    name.replace(u'/', u'-').replace(u':', u'-');
    qsizetype first = 0;
    qsizetype last = name.size();
    while (first < last && (name[first] == u' ' || name[first] == u'\t'))
        ++first;
    while (last > first && (name[last - 1] == u' ' || name[last - 1] == u'\t'))
        --last;
    name = name.mid(first, last - first);
    name = name.isEmpty() ? QStringLiteral("execution-plan") : name.left(80) + planSuffix;
    return name + u'.' + QString::fromUtf16(fileExtension);
}

} // namespace orvek::PlanFiles
