#include "AppLogic/LocalHistory/LocalHistoryStore.h"

#include "AppLogic/LocalHistory/LocalHistoryQueue.h"
#include "Persistence/AtomicFile.h"
#include "Persistence/JsonFileIO.h"
#include "Persistence/JsonString.h"
#include "Persistence/Lzfse.h"
#include "SQLKit/Diff/TextDiff.h"
#include "SQLKit/Diff/Utf8LineIds.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace LocalHistoryReasons {

QString rawValue(LocalHistoryReason reason) {
    switch (reason) {
    case LocalHistoryReason::saved:
        return u"saved"_s;
    case LocalHistoryReason::beforeRun:
        return u"beforeRun"_s;
    case LocalHistoryReason::auto_:
        return u"auto"_s;
    case LocalHistoryReason::reloaded:
        return u"reloaded"_s;
    }
    return {};
}

std::optional<LocalHistoryReason> fromRawValue(const QString& raw) {
    for (auto r : {LocalHistoryReason::saved, LocalHistoryReason::beforeRun, LocalHistoryReason::auto_,
                   LocalHistoryReason::reloaded})
        if (rawValue(r) == raw) return r;
    return std::nullopt;
}

QString label(LocalHistoryReason reason) {
    switch (reason) {
    case LocalHistoryReason::saved:
        return u"Saved"_s;
    case LocalHistoryReason::beforeRun:
        return u"Before run"_s;
    case LocalHistoryReason::auto_:
        return u"Auto"_s;
    case LocalHistoryReason::reloaded:
        return u"Reloaded from disk"_s;
    }
    return {};
}

} // namespace LocalHistoryReasons

namespace {

// How long the line comparison of one version may refine its matching of moved lines.
constexpr std::chrono::milliseconds localHistoryDiffBudget{250};

// Dates are kept as seconds since 2001-01-01 00:00:00 UTC.
constexpr qint64 referenceEpochSeconds = 978307200;

double toReferenceSeconds(const QDateTime& date) {
    return double(date.toMSecsSinceEpoch()) / 1000.0 - double(referenceEpochSeconds);
}

QDateTime fromReferenceSeconds(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(
        qint64(std::llround((seconds + double(referenceEpochSeconds)) * 1000.0)), Qt::UTC);
}

struct Document {
    QString key;
    std::vector<LocalHistoryVersion> versions;
    // Versions of the file that could not be read and were left out of `versions`: the file must
    // not be written over as it stands, or they would be lost.
    qsizetype unreadable = 0;
};

void appendHistoryJsonString(QByteArray& out, const QString& text) {
    JsonString::appendUtf8(out, text, JsonString::Slash::escaped);
}

void appendNumber(QByteArray& out, double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

// Compact JSON with the members in their documented order.
QByteArray encodeDocument(const Document& document) {
    QByteArray out = "{\"key\":";
    appendHistoryJsonString(out, document.key);
    out += ",\"versions\":[";
    bool first = true;
    for (const LocalHistoryVersion& v : document.versions) {
        if (!first) out += ',';
        first = false;
        out += "{\"id\":";
        appendHistoryJsonString(out, v.id.toString(QUuid::WithoutBraces).toUpper());
        out += ",\"date\":";
        appendNumber(out, toReferenceSeconds(v.date));
        out += ",\"reason\":";
        appendHistoryJsonString(out, LocalHistoryReasons::rawValue(v.reason));
        out += ",\"hash\":";
        appendHistoryJsonString(out, v.hash);
        out += ",\"linesChanged\":" + QByteArray::number(v.linesChanged) + '}';
    }
    out += "]}";
    return out;
}

std::optional<LocalHistoryVersion> decodeVersion(const QJsonValue& item) {
    if (!item.isObject()) return std::nullopt;
    const QJsonObject o = item.toObject();
    const QJsonValue id = o.value(u"id"_s), date = o.value(u"date"_s), reason = o.value(u"reason"_s),
                     hash = o.value(u"hash"_s), lines = o.value(u"linesChanged"_s);
    if (!id.isString() || !date.isDouble() || !reason.isString() || !hash.isString() || !lines.isDouble())
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(id.toString());
    const auto why = LocalHistoryReasons::fromRawValue(reason.toString());
    const double count = lines.toDouble();
    if (uuid.isNull() || !why || count != std::floor(count)) return std::nullopt;
    return LocalHistoryVersion{uuid, fromReferenceSeconds(date.toDouble()), *why, hash.toString(),
                               qint64(count)};
}

std::optional<Document> decodeDocument(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject()) return std::nullopt;
    const QJsonObject root = json.object();
    if (!root.value(u"key"_s).isString() || !root.value(u"versions"_s).isArray()) return std::nullopt;
    Document document{root.value(u"key"_s).toString(), {}, 0};
    // One version that can't be read costs only itself: the others are still listed.
    for (const QJsonValue& item : root.value(u"versions"_s).toArray()) {
        if (auto version = decodeVersion(item))
            document.versions.push_back(std::move(*version));
        else
            ++document.unreadable;
    }
    return document;
}

std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// The UTF-8 of a packed text, a slice at a time: their bytes joined are the whole text's.
template <typename Take>
void eachUtf8Slice(const PackedText& text, Take take) {
    for (qsizetype at = 0; at < text.size();) {
        const QString slice = text.sliceAt(at, LocalHistoryStore::hashSlice);
        take(QStringView(slice).toUtf8());
        at += slice.size();
    }
}

} // namespace

struct LocalHistoryStore::Core {
    QString directory;
    qint64 maxAge = 0;
    qint64 maxBytes = 0;
    mutable std::recursive_mutex lock;

    // A text queued for recording, until the queue takes it; takePacked may change it meanwhile.
    struct Waiting {
        std::mutex lock;
        PackedText text;
    };
    std::mutex waitingLock;
    std::vector<std::weak_ptr<Waiting>> waiting;

    std::shared_ptr<Waiting> wait(const PackedText& text) {
        auto held = std::make_shared<Waiting>();
        held->text = text;
        // Only a text not squeezed yet can be given a smaller form later.
        if (text.isSqueezed()) return held;
        std::lock_guard guard(waitingLock);
        std::erase_if(waiting, [](const std::weak_ptr<Waiting>& w) { return w.expired(); });
        waiting.push_back(held);
        return held;
    }

    QString docsFolder() const { return directory + u"/docs"_s; }
    QString objectsFolder() const { return directory + u"/objects"_s; }
    QString docPath(const QString& key) const {
        return docsFolder() + u'/' + sha256(key.toUtf8()) + u".json"_s;
    }
    QString blobPath(const QString& hash) const { return objectsFolder() + u'/' + hash + u".lzfse"_s; }

    // The history holds whole scripts: its folders are the owner's alone.
    void makeFolder(const QString& folder) const {
        if (QFileInfo(folder).isDir()) return;
        AtomicFile::makeFolder(QFileInfo(directory).absolutePath());
        for (const QString& path : {directory, folder}) {
            const QByteArray native = QFile::encodeName(path);
            if (::mkdir(native.constData(), 0700) == 0) ::chmod(native.constData(), 0700);
        }
    }

    std::optional<Document> load(const QString& path) const {
        const auto bytes = readFile(path);
        if (!bytes) return std::nullopt;
        return decodeDocument(*bytes);
    }

    void store(const Document& document) const {
        makeFolder(docsFolder());
        if (!document.versions.empty())
            (void)AtomicFile::write(docPath(document.key), encodeDocument(document),
                                    AtomicFile::Access::ownerOnly);
        else
            QFile::remove(docPath(document.key));
    }

    // Decoded a block at a time into the text, hashed on the way: a long script's version never
    // stands in memory as its UTF-8 beside the text made of it.
    std::optional<QString> textOf(const QString& hash) const {
        const auto bytes = readFile(blobPath(hash));
        if (!bytes) return std::nullopt;
        const qint64 claimed = Lzfse::claimedSize(*bytes);
        if (claimed < 0 || claimed > Lzfse::defaultOutputLimit) return std::nullopt;
        QCryptographicHash digest(QCryptographicHash::Sha256);
        QStringDecoder decoder(QStringDecoder::Utf8);
        // No more units than bytes, and a unit to spare for a sequence cut by a block's end.
        QString text(qsizetype(claimed) + 1, Qt::Uninitialized);
        QChar* end = text.data();
        qint64 produced = 0;
        const auto decoded = Lzfse::decodeBlocks(*bytes, [&](QByteArrayView block) {
            // Never past the room made for what the headers claimed, whatever a damaged block says.
            if ((produced += block.size()) > claimed) return false;
            digest.addData(block);
            end = decoder.appendToBuffer(end, block);
            return true;
        });
        // A damaged object may still decode, to some other text: only the text its name is the
        // hash of is the version's.
        if (!decoded || produced != claimed || QString::fromLatin1(digest.result().toHex()) != hash ||
            decoder.hasError())
            return std::nullopt;
        text.truncate(end - text.constData());
        return text;
    }

    // Hands a text's UTF-8 to the sink a piece at a time, in order.
    using Utf8Sink = std::function<void(QByteArrayView)>;
    using Utf8Pieces = std::function<void(const Utf8Sink&)>;

    std::optional<LocalHistoryVersion> record(const QString& text, const QString& key,
                                              LocalHistoryReason reason, const QDateTime& now) {
        QByteArray utf8 = text.toUtf8();
        const QString hash = sha256(utf8);
        return recordPieces(
            [&utf8](const Utf8Sink& take) {
                take(utf8);
                utf8 = QByteArray(); // its lines are told: the comparison needs it no more
            },
            key, reason, now, hash);
    }

    // Records the text whose UTF-8 `pieces` gives once, and whose hash is `hash`. The pieces are
    // compressed and their lines told as they come: a long script's version never stands in memory
    // as its UTF-8, nor does its object beyond what it compresses to.
    std::optional<LocalHistoryVersion> recordPieces(const Utf8Pieces& pieces, const QString& key,
                                                    LocalHistoryReason reason, const QDateTime& now,
                                                    const QString& hash) {
        std::lock_guard guard(lock);
        // An index that can't be read, or some of whose versions can't, is set aside (its versions'
        // texts stay, and the sweep keeps them while it lies there) before a new one is started with
        // the versions that could be read; one that can't even be moved is never written over.
        const QString path = docPath(key);
        std::optional<Document> loaded = load(path);
        if ((!loaded || loaded->unreadable > 0) && QFileInfo::exists(path) &&
            JsonFileIO::setAside(path, QStringLiteral("its versions can't be read"), [&path, &now] {
                return JsonFileIO::moveAside(path, now);
            }).setAsideAs.isEmpty())
            return std::nullopt;
        Document document = std::move(loaded).value_or(Document{key, {}, 0});
        document.key = key;
        document.unreadable = 0;
        if (!document.versions.empty() && document.versions.back().hash == hash) return std::nullopt;
        // A text whose object alone is over the whole budget could never be kept: stored, it would
        // have the size limit drop every older version of every document to make room, and then go
        // itself. So it is not recorded, and costs no other version its place.
        const QString blob = blobPath(hash);
        const QFileInfo existing(blob);
        if (existing.exists() && existing.size() > maxBytes) return std::nullopt;
        // The lines of the two versions are told apart by their bytes, the previous one's read a
        // block at a time: neither text is ever held as UTF-16, and the previous one not at all.
        Utf8LineIds ids;
        std::vector<int> before;
        if (!document.versions.empty()) {
            const bool read = addLinesOf(document.versions.back().hash, ids);
            before = ids.takeSide();
            if (!read) before.clear(); // counts as the empty text
        }
        std::optional<Lzfse::Encoder> encoder;
        if (!existing.exists()) encoder.emplace();
        bool over = false; // past the budget already: nothing more of it is worth reading
        pieces([&](QByteArrayView piece) {
            if (over) return;
            ids.add(piece);
            if (encoder) {
                encoder->add(piece);
                over = encoder->size() > maxBytes;
            }
        });
        if (encoder) {
            const QByteArray encoded = encoder->finish();
            if (over || encoded.size() > maxBytes) return std::nullopt;
            makeFolder(objectsFolder());
            if (!AtomicFile::write(blob, encoded, AtomicFile::Access::ownerOnly)) return std::nullopt;
        }
        const std::vector<int> after = ids.takeSide();
        LocalHistoryVersion version{QUuid::createUuid(), now, reason, hash, changedLines(before, after)};
        document.versions.push_back(version);
        store(document);
        prune(now);
        return version;
    }

    // Feeds the lines of a stored text to `ids`; false when its object is missing or damaged, or
    // what it holds is not UTF-8 or not the text its name is the hash of.
    bool addLinesOf(const QString& hash, Utf8LineIds& ids) const {
        const auto bytes = readFile(blobPath(hash));
        if (!bytes) return false;
        QCryptographicHash digest(QCryptographicHash::Sha256);
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString checked; // each block decoded only to be sure it is UTF-8
        const auto decoded = Lzfse::decodeBlocks(*bytes, [&](QByteArrayView block) {
            digest.addData(block);
            if (checked.size() < decoder.requiredSpace(block.size()))
                checked.resize(decoder.requiredSpace(block.size()));
            decoder.appendToBuffer(checked.data(), block);
            ids.add(block);
            return true;
        });
        return decoded && !decoder.hasError() && QString::fromLatin1(digest.result().toHex()) == hash;
    }

    // The lines that differ between two versions. The line comparison is linear in the texts but
    // for the matching of lines that moved, which stops refining after a short while: past it, the
    // stretches still unmatched count as replaced, so a version costs the queue a bounded time and
    // its count is never below the lines that really changed. The budget is an algorithm deadline,
    // on the process's clock.
    static qint64 changedLines(const std::vector<int>& previous, const std::vector<int>& text) {
        return TextDiff::changedLineCount(previous, text,
                                          std::chrono::steady_clock::now() + localHistoryDiffBudget);
    }

    std::vector<LocalHistoryVersion> versionsOf(const QString& key) const {
        std::lock_guard guard(lock);
        auto document = load(docPath(key));
        if (!document) return {};
        return {document->versions.rbegin(), document->versions.rend()};
    }

    std::optional<QString> latestHashOf(const QString& key) const {
        std::lock_guard guard(lock);
        const auto document = load(docPath(key));
        if (!document || document->versions.empty()) return std::nullopt;
        return document->versions.back().hash;
    }

    std::optional<QString> lockedTextOf(const QString& hash) const {
        std::lock_guard guard(lock);
        return textOf(hash);
    }

    void prune(const QDateTime& now) {
        std::lock_guard guard(lock);
        std::vector<Document> documents;
        bool allLoaded = true;
        const QStringList names =
            QDir(docsFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& name : names) {
            // A file with versions that can't be read is left as it is, like one that can't be read
            // at all: pruning would write it over without them.
            if (auto document = load(docsFolder() + u'/' + name); document && document->unreadable == 0)
                documents.push_back(std::move(*document));
            else
                allLoaded = false;
        }
        std::vector<bool> changed(documents.size(), false);

        const QDateTime cutoff = now.addSecs(-maxAge);
        for (std::size_t d = 0; d < documents.size(); ++d) {
            auto& versions = documents[d].versions;
            const auto before = versions.size();
            std::erase_if(versions, [&](const LocalHistoryVersion& v) { return v.date < cutoff; });
            if (versions.size() != before) changed[d] = true;
        }

        QHash<QString, qint64> sizes;
        const auto sizeOf = [&](const QString& hash) {
            auto it = sizes.find(hash);
            if (it == sizes.end()) {
                const QFileInfo info(blobPath(hash));
                it = sizes.insert(hash, info.exists() ? info.size() : 0);
            }
            return *it;
        };
        const auto usedBytes = [&] {
            QSet<QString> seen;
            qint64 total = 0;
            for (const auto& document : documents)
                for (const auto& v : document.versions)
                    if (!seen.contains(v.hash)) {
                        seen.insert(v.hash);
                        total += sizeOf(v.hash);
                    }
            return total;
        };
        // A version whose text alone is over the budget can never fit (a store kept under a larger
        // one holds such): it goes first, rather than every older version before it.
        if (usedBytes() > maxBytes)
            for (std::size_t d = 0; d < documents.size(); ++d)
                if (std::erase_if(documents[d].versions,
                                  [&](const LocalHistoryVersion& v) { return sizeOf(v.hash) > maxBytes; }))
                    changed[d] = true;
        while (usedBytes() > maxBytes) {
            std::optional<std::pair<std::size_t, std::size_t>> oldest;
            for (std::size_t d = 0; d < documents.size(); ++d)
                for (std::size_t v = 0; v < documents[d].versions.size(); ++v)
                    if (!oldest || documents[d].versions[v].date <
                                       documents[oldest->first].versions[oldest->second].date)
                        oldest = std::pair{d, v};
            if (!oldest) break;
            auto& versions = documents[oldest->first].versions;
            versions.erase(versions.begin() + qsizetype(oldest->second));
            changed[oldest->first] = true;
        }
        for (std::size_t d = 0; d < documents.size(); ++d)
            if (changed[d]) store(documents[d]);

        // A document that failed to load may still reference objects the sweep cannot see: then
        // nothing is swept, so a damaged file never costs the texts of its versions.
        if (!allLoaded) return;
        QSet<QString> referenced;
        for (const auto& document : documents)
            for (const auto& v : document.versions)
                referenced.insert(v.hash);
        QDir objects(objectsFolder());
        for (const QString& name : objects.entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System |
                                                     QDir::NoDotAndDotDot)) {
            const qsizetype dot = name.lastIndexOf(u'.');
            const QString stem = dot < 0 ? name : name.left(dot);
            if (!referenced.contains(stem)) {
                if (!objects.remove(name)) QDir(objects.filePath(name)).removeRecursively();
            }
        }
    }
};

LocalHistoryStore::LocalHistoryStore(QString directory, qint64 maxAgeSeconds, qint64 maxBytes,
                                     std::shared_ptr<TimeSource> time)
    : m_core(std::make_shared<Core>())
    , m_time(std::move(time)) {
    m_core->directory = std::move(directory);
    m_core->maxAge = maxAgeSeconds;
    m_core->maxBytes = maxBytes;
}

const QString& LocalHistoryStore::directory() const {
    return m_core->directory;
}
qint64 LocalHistoryStore::maxAgeSeconds() const {
    return m_core->maxAge;
}
qint64 LocalHistoryStore::maxBytes() const {
    return m_core->maxBytes;
}
QDateTime LocalHistoryStore::now() const {
    return m_time->now().toUTC();
}

void LocalHistoryStore::recordInBackground(const QString& text, const QString& key,
                                           LocalHistoryReason reason) {
    LocalHistoryQueue::shared().async(
        [core = m_core, text, key, reason, date = now()] { (void)core->record(text, key, reason, date); });
}

void LocalHistoryStore::recordInBackground(const PackedText& queued, const QString& key,
                                           LocalHistoryReason reason) {
    LocalHistoryQueue::shared().async(
        [core = m_core, waiting = m_core->wait(queued), key, reason, date = now()] {
            PackedText text;
            {
                std::lock_guard guard(waiting->lock);
                text = std::move(waiting->text);
            }
            // Recorded only when it is not the latest version already, as the version before a save
            // mostly is: hashed a slice at a time, a packed text costs no whole copy to tell, and the
            // record goes on with that hash rather than hashing it again.
            if (!text.isPacked()) {
                const QString whole = text.toString();
                if (!QStringView(whole).trimmed().isEmpty()) (void)core->record(whole, key, reason, date);
                return;
            }
            const QString hash = textSha256(text);
            if (core->latestHashOf(key) == hash) return;
            bool blank = true;
            for (qsizetype at = 0; blank && at < text.size(); at += LocalHistoryStore::hashSlice)
                blank = QStringView(text.mid(at, LocalHistoryStore::hashSlice)).trimmed().isEmpty();
            if (blank) return;
            // Its UTF-8 made a slice at a time, the slices of its hash: no whole copy of it, in
            // UTF-16 or UTF-8.
            (void)core->recordPieces([&text](const Core::Utf8Sink& take) { eachUtf8Slice(text, take); }, key,
                                     reason, date, hash);
        });
}

void LocalHistoryStore::recordFileInBackground(
    std::shared_ptr<QFile> file, bool asUtf8, std::function<std::optional<QString>(const QByteArray&)> decode,
    const QString& key, LocalHistoryReason reason) {
    if (!file) return;
    LocalHistoryQueue::shared().async([core = m_core, file = std::move(file), asUtf8,
                                       decode = std::move(decode), key, reason, date = now()] {
        const qint64 start = file->pos();
        if (asUtf8) {
            // Twice through the file a block at a time, from where it stands: once for its hash (and
            // whether it is blank, and UTF-8 at all), then for the record itself, which the hash names.
            constexpr qint64 block = qint64(1) << 20;
            QCryptographicHash digest(QCryptographicHash::Sha256);
            QStringDecoder decoder(QStringDecoder::Utf8);
            QString checked;
            bool blank = true;
            for (QByteArray bytes; !(bytes = file->read(block)).isEmpty();) {
                digest.addData(bytes);
                if (checked.size() < decoder.requiredSpace(bytes.size()))
                    checked.resize(decoder.requiredSpace(bytes.size()));
                const QChar* end = decoder.appendToBuffer(checked.data(), bytes);
                if (blank) blank = QStringView(checked.constData(), end).trimmed().isEmpty();
            }
            const QString hash = QString::fromLatin1(digest.result().toHex());
            if (file->error() != QFileDevice::NoError) return;
            if (!decoder.hasError()) {
                if (blank || core->latestHashOf(key) == hash || !file->seek(start)) return;
                (void)core->recordPieces(
                    [&file](const Core::Utf8Sink& take) {
                        for (QByteArray bytes; !(bytes = file->read(block)).isEmpty();)
                            take(bytes);
                    },
                    key, reason, date, hash);
                return;
            }
            // Not UTF-8 after all (the tab's encoding changed since the file was written): decoded.
            if (!file->seek(start)) return;
        }
        if (!decode) return;
        const auto text = decode(file->readAll());
        if (text && !QStringView(*text).trimmed().isEmpty()) (void)core->record(*text, key, reason, date);
    });
}

void LocalHistoryStore::takePacked(const PackedText& from, const PackedText& packed) {
    std::vector<std::shared_ptr<Core::Waiting>> live;
    {
        std::lock_guard guard(m_core->waitingLock);
        for (const std::weak_ptr<Core::Waiting>& w : m_core->waiting)
            if (auto held = w.lock()) live.push_back(std::move(held));
    }
    for (const auto& held : live) {
        std::lock_guard guard(held->lock);
        // The share given back here is never the text's last: `from` is the caller's.
        if (held->text.isShareOf(from)) held->text = packed;
    }
}

std::optional<LocalHistoryVersion> LocalHistoryStore::record(const QString& text, const QString& key,
                                                             LocalHistoryReason reason) {
    return m_core->record(text, key, reason, now());
}

LocalHistoryRead<std::vector<LocalHistoryVersion>>
LocalHistoryStore::readVersions(const QStringList& keys) const {
    return {LocalHistoryQueue::shared(), [core = m_core, keys] {
                std::vector<LocalHistoryVersion> all;
                for (const QString& key : keys) {
                    auto versions = core->versionsOf(key);
                    all.insert(all.end(), versions.begin(), versions.end());
                }
                return all;
            }};
}

LocalHistoryRead<std::optional<QString>> LocalHistoryStore::readLatestHash(const QString& key) const {
    return {LocalHistoryQueue::shared(), [core = m_core, key] { return core->latestHashOf(key); }};
}

LocalHistoryRead<std::optional<QString>>
LocalHistoryStore::readText(const LocalHistoryVersion& version) const {
    return {LocalHistoryQueue::shared(),
            [core = m_core, hash = version.hash] { return core->lockedTextOf(hash); }};
}

std::vector<LocalHistoryVersion> LocalHistoryStore::versions(const QString& key) const {
    LocalHistoryQueue::shared().sync();
    return m_core->versionsOf(key);
}

std::optional<QString> LocalHistoryStore::latestHash(const QString& key) const {
    LocalHistoryQueue::shared().sync();
    return m_core->latestHashOf(key);
}

std::optional<QString> LocalHistoryStore::text(const LocalHistoryVersion& version) const {
    LocalHistoryQueue::shared().sync();
    return m_core->lockedTextOf(version.hash);
}

qint64 LocalHistoryStore::totalBytes() const {
    LocalHistoryQueue::shared().sync();
    std::lock_guard guard(m_core->lock);
    qint64 total = 0;
    for (const QFileInfo& info :
         QDir(m_core->objectsFolder()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        total += info.size();
    return total;
}

void LocalHistoryStore::prune() {
    m_core->prune(now());
}

QString LocalHistoryStore::sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

qsizetype LocalHistoryStore::hashSliceEnd(QStringView text, qsizetype at) {
    qsizetype end = std::min(text.size(), at + hashSlice);
    if (end < text.size() && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate()) ++end;
    return end;
}

QString LocalHistoryStore::textSha256(QStringView text) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype end = hashSliceEnd(text, at);
        hash.addData(text.sliced(at, end - at).toUtf8());
        at = end;
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString LocalHistoryStore::textSha256(const PackedText& text) {
    if (!text.isPacked()) return textSha256(QStringView(text.toString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    eachUtf8Slice(text, [&](const QByteArray& utf8) { hash.addData(utf8); });
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace orvek
