#include "AppLogic/Workspace/EditorSessionStore.h"

#include "Persistence/AtomicFile.h"
#include "Persistence/JsonFileIO.h"
#include "Persistence/JsonWriter.h"
#include "Persistence/ReadableEntries.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaObject>
#include <QObject>
#include <QStringEncoder>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Which file is at a path: a file replaced or touched by anyone else since no longer matches.
struct SessionFileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 seconds = 0; // of its last change, its mode's included
    qint64 nanoseconds = 0;
    quint32 mode = 0;
    bool operator==(const SessionFileIdentity&) const = default;
};

std::optional<SessionFileIdentity> sessionFileIdentity(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return SessionFileIdentity{quint64(st.st_dev),        quint64(st.st_ino),         qint64(st.st_size),
                               qint64(st.st_ctim.tv_sec), qint64(st.st_ctim.tv_nsec), quint32(st.st_mode)};
}

// What this store last wrote to (or read from) a file, and the revision of the text it holds.
struct WrittenFile {
    QByteArray digest; // empty for a large text written from its revision: that one tells
    SessionFileIdentity identity;
    std::optional<EditorSessionStore::Revision> revision;
};

// Only ever compared with another digest of this process, never stored: BLAKE2b hashes a 30 MB
// script four times as fast as SHA-256, which took a quarter of a second over it.
constexpr auto digestAlgorithm = QCryptographicHash::Blake2b_256;

QByteArray sessionDigest(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, digestAlgorithm);
}

// A text's UTF-8 form a slice at a time, into one buffer of a slice's size: a 30 MB script is never
// held whole as UTF-8 beside the editor's copy. The encoder keeps a pair cut between two slices.
class Utf8Slices {
public:
    static constexpr qsizetype units = qsizetype(1) << 19;

    explicit Utf8Slices(QStringView text)
        : m_text(text)
        // Room for a piece, and for the half pair the piece before may have left (four bytes with
        // its other half, where the piece's space counts three).
        , m_buffer(m_encoder.requiredSpace(std::min(units, text.size())) + 4, Qt::Uninitialized) {}

    // The next slice's bytes, valid until the next call; empty at the end only (a piece that ends in
    // half a pair gives the half with the next one).
    QByteArrayView next() {
        while (m_at < m_text.size()) {
            const QStringView piece = m_text.sliced(m_at, std::min(units, m_text.size() - m_at));
            m_at += piece.size();
            char* end = m_encoder.appendToBuffer(m_buffer.data(), piece);
            if (end != m_buffer.constData())
                return QByteArrayView(m_buffer.constData(), end - m_buffer.constData());
        }
        return {};
    }

private:
    QStringView m_text;
    QStringEncoder m_encoder{QStringConverter::Utf8};
    QByteArray m_buffer;
    qsizetype m_at = 0;
};

// sessionDigest of the text's UTF-8 form, encoded a slice at a time.
QByteArray textDigest(QStringView text) {
    QCryptographicHash hash(digestAlgorithm);
    Utf8Slices slices(text);
    for (QByteArrayView bytes = slices.next(); !bytes.isEmpty(); bytes = slices.next())
        hash.addData(bytes);
    return hash.result();
}

// The name of the file a tab's large text (or baseline) is kept in.
QString textFileName(const QUuid& id, bool baseline) {
    return uuidText(id) + (baseline ? u"-baseline.txt"_s : u".txt"_s);
}

// A text kept apart from the session file. One with an unpaired surrogate stays in the record,
// whose JSON escapes keep it, where UTF-8 would not.
bool keptApart(const QString& text) {
    return text.size() > EditorSessionStore::largeText && text.isValidUtf16();
}

QString sessionName() {
    return QStringLiteral("editor-session.json");
}

std::expected<QByteArray, QString> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::unexpected(file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::unexpected(file.errorString());
    return bytes;
}

std::expected<void, QString> writeFile(const QString& path, const QByteArray& bytes,
                                       AtomicFile::Access access) {
    if (auto written = AtomicFile::write(path, bytes, access); !written)
        return std::unexpected(written.error().description());
    return {};
}

struct SessionRead {
    QJsonArray array;
    QByteArray bytes;
};

// The session file's list of records, with the bytes they were read from; an empty one when there is
// no file.
std::expected<SessionRead, QString> readSession(const QString& path) {
    if (!QFileInfo::exists(path)) return SessionRead{};
    auto bytes = readFile(path);
    if (!bytes) return std::unexpected(bytes.error());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(QStringLiteral("The file isn't JSON: %1.").arg(error.errorString()));
    if (!doc.isArray()) return std::unexpected(QStringLiteral("The file doesn't hold a list of tabs."));
    return SessionRead{doc.array(), std::move(*bytes)};
}

// A live text being written: the worker asks for its slices one after another, the main thread
// encodes each. What only the main thread touches is marked so; the rest is guarded by the store's
// queue mutex.
struct LiveFeed {
    // Units a slice encodes: a millisecond or so of the main thread's turn.
    static constexpr qsizetype units = qsizetype(1) << 20;
    enum class Stop { edited, notUtf8 };

    std::shared_ptr<const EditorSessionStore::LiveText> source; // main thread only
    qsizetype at = 0;                                           // main thread only

    bool asked = false;              // the worker waits for (or will soon take) the next slice
    bool serving = false;            // the main thread is encoding it
    std::optional<QByteArray> slice; // encoded, not yet taken; an empty one is the end
    std::optional<Stop> stopped;
    QString whole; // notUtf8: the text, for its record to hold instead
};

} // namespace

struct EditorSessionStore::State {
    // One write at a time, from whichever thread; guards `written`.
    std::mutex writeMutex;
    std::map<QString, WrittenFile> written;
    std::atomic<bool> failed = false;

    // The worker: the snapshot waiting for it, and whether it is writing one.
    std::mutex queueMutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::optional<Snapshot> waiting;
    bool busy = false;
    bool stopping = false;
    std::thread thread;
    // The live text the worker is writing, and where its asks for slices are served: an object of
    // the main thread, made with the store.
    std::condition_variable sliced;
    LiveFeed* feed = nullptr;
    std::unique_ptr<QObject> mainThread = std::make_unique<QObject>();

    // On the worker: the feed's next slice, asking for the one after it at once, so the main thread
    // encodes it while this one is written.
    std::expected<QByteArray, LiveFeed::Stop> takeSlice(LiveFeed& f) {
        std::unique_lock lock(queueMutex);
        const auto ask = [&] {
            f.asked = true;
            idle.notify_all(); // a flush() waiting serves it
            QMetaObject::invokeMethod(
                mainThread.get(), [this] { serve(); }, Qt::QueuedConnection);
        };
        if (!f.slice && !f.stopped && !f.asked && !f.serving) ask();
        sliced.wait(lock, [&f] { return f.slice || f.stopped; });
        if (!f.slice) return std::unexpected(*f.stopped);
        QByteArray bytes = std::move(*f.slice);
        f.slice.reset();
        if (!bytes.isEmpty()) ask();
        return bytes;
    }
    // On the worker, once a feed's write is over: the main thread no longer reaches it.
    void endFeed(LiveFeed& f) {
        std::unique_lock lock(queueMutex);
        sliced.wait(lock, [&f] { return !f.serving; });
        feed = nullptr;
    }
    // On the main thread: encodes the slice the worker asked for, if it asked for one. The text is read
    // in place, never shared, so a key typed after this turn changes it where it is.
    void serve() {
        std::unique_lock lock(queueMutex);
        LiveFeed* f = feed;
        if (!f || !f->asked) return;
        f->asked = false;
        f->serving = true;
        lock.unlock();
        std::optional<QByteArray> slice;
        std::optional<LiveFeed::Stop> stopped;
        QString whole;
        if (const QString* text = f->source->current(); !text) {
            stopped = LiveFeed::Stop::edited;
        } else if (f->at >= text->size()) {
            slice.emplace();
        } else {
            qsizetype n = std::min(LiveFeed::units, text->size() - f->at);
            // A pair is never cut between two slices, so each is valid alone.
            if (f->at + n < text->size() && text->at(f->at + n - 1).isHighSurrogate()) --n;
            const QStringView piece = QStringView(*text).sliced(f->at, n);
            if (piece.isValidUtf16()) {
                slice = piece.toUtf8();
                f->at += n;
            } else {
                // UTF-8 can't hold a lone half of a pair: the record's JSON escapes keep it.
                stopped = LiveFeed::Stop::notUtf8;
                whole = *text;
            }
        }
        lock.lock();
        f->slice = std::move(slice);
        f->stopped = stopped;
        f->whole = std::move(whole);
        f->serving = false;
        sliced.notify_all();
    }

    // Remembers that the file at path now holds bytes of that digest.
    void remember(const QString& path, QByteArray digest, std::optional<Revision> revision = std::nullopt) {
        if (const auto identity = sessionFileIdentity(path))
            written[path] = WrittenFile{std::move(digest), *identity, revision};
        else
            written.erase(path);
    }
    // What this store knows the file at path holds: only while the file is still the one it wrote or
    // read (no one else replaced or changed it since).
    const WrittenFile* known(const QString& path) const {
        const auto found = written.find(path);
        if (found == written.end() || sessionFileIdentity(path) != found->second.identity) return nullptr;
        return &found->second;
    }
    // Replaces a large text's file with its UTF-8 form unless it holds that text already: the same
    // revision as the last one written there, else the same digest. A text written with its revision
    // is not hashed: while a worker holds a tab's live text, a key typed copies all of it on the main
    // thread, so the worker holds it only to encode and write it, and its revision tells next time.
    // One without (a baseline, replaced whole and never edited where it is) is hashed as it is
    // written. `text` (this share of it) is let go once its last slice is written, before the file is
    // synced and put in place.
    std::expected<void, QString> writeTextIfChanged(const QString& path, QString& text,
                                                    std::optional<Revision> revision) {
        if (const WrittenFile* file = known(path)) {
            if (revision && file->revision == revision) {
                text = QString();
                return {};
            }
            if (!file->digest.isEmpty() && textDigest(text) == file->digest) {
                written[path].revision = revision;
                text = QString();
                return {};
            }
        }
        written.erase(path);
        std::optional<QCryptographicHash> hash;
        if (!revision) hash.emplace(digestAlgorithm);
        auto slices = std::make_optional<Utf8Slices>(text);
        auto done = AtomicFile::writeSlices(
            path,
            [&]() -> std::expected<QByteArrayView, QString> {
                const QByteArrayView bytes = slices->next();
                if (bytes.isEmpty()) {
                    slices.reset();
                    text = QString(); // the key stays, as readers require it
                } else if (hash) {
                    hash->addData(bytes);
                }
                return bytes;
            },
            AtomicFile::Access::ownerOnly);
        text = QString();
        if (!done) return std::unexpected(done.error().description());
        remember(path, hash ? hash->result() : QByteArray(), revision);
        return {};
    }
    // writeTextIfChanged for a live text, whose slices the main thread encodes as this asks. Unless
    // the file holds its revision already, it is written (and hashed where a digest tells whether it
    // changed: an unchanged file is left in place). A text edited before its last slice is not put in
    // place, and the file, untouched, keeps what it held. A text UTF-8 can't hold comes back in
    // `inlineText` for its record, and nothing is written.
    std::expected<void, QString> writeLiveText(const QString& path, LiveFeed& f,
                                               std::optional<Revision> revision, QString& inlineText) {
        QByteArray knownDigest;
        if (const WrittenFile* file = known(path)) {
            if (revision && file->revision == revision) return {};
            knownDigest = file->digest;
        }
        {
            std::lock_guard lock(queueMutex);
            feed = &f;
        }
        std::optional<QCryptographicHash> hash;
        if (!knownDigest.isEmpty()) hash.emplace(digestAlgorithm);
        QByteArray current;
        bool unchanged = false;
        auto done = AtomicFile::writeSlices(
            path,
            [&]() -> std::expected<QByteArrayView, QString> {
                auto next = takeSlice(f);
                if (!next) return std::unexpected(u"The text changed as it was written."_s);
                current = std::move(*next);
                if (hash && current.isEmpty() && hash->result() == knownDigest) {
                    unchanged = true;
                    return std::unexpected(u"The text is the one the file holds."_s);
                }
                if (hash) hash->addData(current);
                return QByteArrayView(current);
            },
            AtomicFile::Access::ownerOnly);
        endFeed(f);
        if (unchanged) {
            remember(path, std::move(knownDigest), revision);
            return {};
        }
        if (f.stopped == LiveFeed::Stop::notUtf8) {
            inlineText = std::move(f.whole);
            return {};
        }
        // Edited meanwhile: the file is still the one this store knows. Else it may not be.
        if (!f.stopped) written.erase(path);
        if (!done) return std::unexpected(done.error().description());
        remember(path, QByteArray(), revision);
        return {};
    }
    std::expected<void, QString> writeLayout(const QString& directory, const EditorLayoutState& layout) {
        std::lock_guard lock(writeMutex);
        auto result = writeIfChanged(directory + QStringLiteral("/editor-layout.json"),
                                     JsonWriter::compact(layout.toJson()));
        if (!result) failed = true;
        return result;
    }
    // Replaces the file unless it still holds exactly these bytes from this store's last write. The
    // bytes are hashed once: a large text's hash costs the worker a pass over all of it.
    std::expected<void, QString> writeIfChanged(const QString& path, const QByteArray& bytes) {
        QByteArray digest = sessionDigest(bytes);
        const auto known = written.find(path);
        if (known != written.end() && known->second.digest == digest &&
            sessionFileIdentity(path) == known->second.identity)
            return {};
        written.erase(path);
        if (auto done = writeFile(path, bytes, AtomicFile::Access::ownerOnly); !done) return done;
        remember(path, std::move(digest));
        return {};
    }
};

EditorSessionStore::EditorSessionStore(QString directory)
    : m_directory(QDir::cleanPath(std::move(directory)))
    , m_state(std::make_unique<State>()) {}

EditorSessionStore::~EditorSessionStore() {
    flush(); // a live text's write needs this thread to the end
    {
        std::lock_guard lock(m_state->queueMutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    if (m_state->thread.joinable()) m_state->thread.join();
}

QString EditorSessionStore::url() const {
    return m_directory + u'/' + sessionName();
}

QString EditorSessionStore::textsDirectory() const {
    return m_directory + u"/editor-session-texts"_s;
}

std::expected<void, QString>
EditorSessionStore::save(const std::vector<EditorTabState>& tabs,
                         const std::vector<std::optional<Revision>>& revisions) const {
    // Here and wherever the main thread takes the write lock: a background write of a live text
    // holds it while it waits for this thread.
    flush();
    std::vector<EditorTabState> records = tabs; // the texts are shared, not copied
    return saveTaking(records, revisions);
}

std::expected<void, QString>
EditorSessionStore::saveTaking(std::vector<EditorTabState>& tabs,
                               const std::vector<std::optional<Revision>>& revisions,
                               const std::vector<std::shared_ptr<const LiveText>>& live) const {
    std::lock_guard lock(m_state->writeMutex);
    const QString folder = textsDirectory();
    const auto apart = [&](QString& text, const QUuid& id, bool baseline,
                           std::optional<Revision> revision) -> std::expected<QString, QString> {
        const QString name = textFileName(id, baseline);
        if (auto done = m_state->writeTextIfChanged(folder + u'/' + name, text, revision); !done)
            return std::unexpected(done.error());
        return name;
    };
    std::expected<void, QString> result;
    QJsonArray array;
    std::set<QString> named;
    for (size_t i = 0; i < tabs.size(); ++i) {
        EditorTabState record = std::move(tabs[i]);
        const std::optional<Revision> revision = i < revisions.size() ? revisions[i] : std::nullopt;
        record.textFile.reset();
        record.baselineTextFile.reset();
        // The large texts first, so that the session file names only whole files.
        if (const auto& source = i < live.size() ? live[i] : nullptr; source) {
            const QString name = textFileName(record.id, false);
            LiveFeed feed;
            feed.source = source;
            QString inlineText;
            if (auto done = m_state->writeLiveText(folder + u'/' + name, feed, revision, inlineText); !done) {
                result = std::unexpected(done.error());
                break;
            }
            if (!inlineText.isNull()) {
                record.text = std::move(inlineText);
            } else {
                named.insert(name);
                record.textFile = name;
            }
        } else if (!record.textOnDisk && keptApart(record.text)) {
            auto name = apart(record.text, record.id, false, revision);
            if (!name) {
                result = std::unexpected(name.error());
                break;
            }
            named.insert(*name);
            record.textFile = std::move(*name);
        }
        if (record.baselineText && keptApart(*record.baselineText)) {
            // A baseline is replaced whole, never edited where it is: its digest tells.
            auto name = apart(*record.baselineText, record.id, true, std::nullopt);
            if (!name) {
                result = std::unexpected(name.error());
                break;
            }
            named.insert(*name);
            record.baselineTextFile = std::move(*name);
        }
        array.append(record.toJson());
    }
    if (result) result = m_state->writeIfChanged(url(), JsonWriter::compact(array));
    // Only once the session that no longer names them is written: the files of tabs that are gone,
    // and what a write cut short left behind.
    if (result) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (named.contains(name) || !uuidFromText(name.left(36))) continue;
            QFile::remove(dir.filePath(name));
            m_state->written.erase(dir.filePath(name));
        }
    }
    m_state->failed = !result;
    return result;
}

QStringList EditorSessionStore::readTexts(std::vector<EditorTabState>& tabs) const {
    std::lock_guard lock(m_state->writeMutex);
    const QString folder = textsDirectory();
    // The file a record names, only if it is its tab's own.
    const auto read = [&](const EditorTabState& tab, const QString& name,
                          bool baseline) -> std::expected<QString, QString> {
        if (name != textFileName(tab.id, baseline))
            return std::unexpected(u"\u201C"_s + name + u"\u201D isn\u2019t a file of this tab"_s);
        const QString path = folder + u'/' + name;
        auto bytes = readFile(path);
        if (!bytes)
            return std::unexpected(u"\u201C"_s + name + u"\u201D couldn\u2019t be read: "_s + bytes.error());
        m_state->remember(path, sessionDigest(*bytes));
        return QString::fromUtf8(*bytes);
    };
    QStringList unread;
    for (EditorTabState& tab : tabs) {
        QStringList reasons;
        if (tab.textFile) {
            if (auto text = read(tab, *tab.textFile, false))
                tab.text = std::move(*text);
            else
                reasons << text.error();
            tab.textFile.reset();
        }
        if (tab.baselineTextFile) {
            if (auto text = read(tab, *tab.baselineTextFile, true)) {
                tab.baselineText = std::move(*text);
            } else {
                reasons << text.error();
                // Still a baseline apart from the text: the tab keeps counting as edited.
                tab.baselineText = QString();
            }
            tab.baselineTextFile.reset();
        }
        if (!reasons.isEmpty())
            unread << u"\u201C"_s + tab.title + u"\u201D ("_s + reasons.join(u"; "_s) + u')';
    }
    return unread;
}

std::expected<std::vector<EditorTabState>, QString> EditorSessionStore::load() const {
    flush();
    auto read = readSession(url());
    if (!read) return std::unexpected(read.error());
    std::vector<EditorTabState> out;
    for (qsizetype i = 0; i < read->array.size(); ++i) {
        auto state = EditorTabState::fromJson(read->array.at(i));
        if (!state) return std::unexpected(QStringLiteral("Saved tab %1: %2").arg(i + 1).arg(state.error()));
        out.push_back(std::move(*state));
    }
    (void)readTexts(out);
    return out;
}

std::expected<EditorSessionStore::Loaded, QString>
EditorSessionStore::loadKeepingReadable(const QDateTime& now) const {
    flush();
    const QString path = url();
    auto read = readSession(path);
    if (!read) return std::unexpected(read.error());
    auto entries = readableEntries<EditorTabState>(read->array, EditorTabState::fromJson);
    if (entries.unreadable == 0) {
        if (!read->bytes.isEmpty()) {
            std::lock_guard lock(m_state->writeMutex);
            m_state->remember(path, sessionDigest(read->bytes)); // an unchanged session is not written again
        }
        QStringList unread = readTexts(entries.records);
        return Loaded{std::move(entries.records), std::nullopt, 0, std::move(unread)};
    }
    // Not one tab to keep: the whole file is damaged, as load() says.
    if (entries.records.empty()) return std::unexpected(load().error());
    const StoreError notice = JsonFileIO::keepReadable(
        path, entries.readable, entries.unreadable, entries.firstReason,
        [this, &now] { return moveAside(now); },
        [&path](const QJsonArray& readable) {
            return AtomicFile::write(path, JsonWriter::compact(readable), AtomicFile::Access::ownerOnly);
        });
    QStringList unread = readTexts(entries.records);
    return Loaded{std::move(entries.records), notice, entries.unreadable, std::move(unread)};
}

void EditorSessionStore::saveInBackground(Snapshot snapshot) const {
    State& state = *m_state;
    std::optional<Snapshot> dropped;
    {
        std::lock_guard lock(state.queueMutex);
        dropped = std::exchange(state.waiting, std::move(snapshot));
        if (!state.thread.joinable()) {
            state.thread = std::thread([this] {
                State& s = *m_state;
                std::unique_lock lock(s.queueMutex);
                for (;;) {
                    s.wake.wait(lock, [&s] { return s.waiting || s.stopping; });
                    if (!s.waiting) return; // stopping, with nothing left to write
                    std::optional<Snapshot> next = std::exchange(s.waiting, std::nullopt);
                    s.busy = true;
                    lock.unlock();
                    if (saveTaking(next->tabs, next->revisions, next->live))
                        (void)m_state->writeLayout(m_directory, next->layout);
                    next.reset(); // its texts go before anyone is told the write is over
                    lock.lock();
                    s.busy = false;
                    s.idle.notify_all();
                }
            });
        }
    }
    state.wake.notify_one();
    // `dropped` (a snapshot the newer one replaced) goes here, outside the lock.
}

void EditorSessionStore::flush() const {
    State& s = *m_state;
    std::unique_lock lock(s.queueMutex);
    for (;;) {
        s.idle.wait(lock, [&s] { return (!s.waiting && !s.busy) || (s.feed && s.feed->asked); });
        if (!s.waiting && !s.busy) return;
        lock.unlock();
        s.serve();
        lock.lock();
    }
}

bool EditorSessionStore::lastSaveFailed() const {
    return m_state->failed;
}

std::expected<QString, QString> EditorSessionStore::moveAside(const QDateTime& now) const {
    flush();
    auto target = JsonFileIO::moveAside(url(), now);
    if (!target) return target;
    ::chmod(QFile::encodeName(*target).constData(), 0600); // it holds the tabs' SQL, whoever wrote it
    std::lock_guard lock(m_state->writeMutex);
    m_state->written.erase(url());
    return target;
}

std::expected<void, QString> EditorSessionStore::saveFolder(const std::optional<QString>& folder) const {
    const QJsonValue value = folder ? QJsonValue(QUrl::fromLocalFile(*folder).toString(QUrl::FullyEncoded))
                                    : QJsonValue(QJsonValue::Null);
    return writeFile(m_directory + QStringLiteral("/editor-folder.json"), JsonWriter::compact(value),
                     AtomicFile::Access::ownerOnly);
}

std::optional<QString> EditorSessionStore::loadFolder() const {
    auto bytes = readFile(m_directory + QStringLiteral("/editor-folder.json"));
    if (!bytes) return std::nullopt;
    // A bare JSON value: wrapped so that every Qt version reads it.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + *bytes + "]");
    if (!doc.isArray() || doc.array().size() != 1 || !doc.array().at(0).isString()) return std::nullopt;
    const QUrl url(doc.array().at(0).toString(), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || url.toLocalFile().isEmpty()) return std::nullopt;
    return url.toLocalFile();
}

std::expected<void, QString> EditorSessionStore::saveLayout(const EditorLayoutState& layout) const {
    flush();
    return m_state->writeLayout(m_directory, layout);
}

std::optional<EditorLayoutState> EditorSessionStore::loadLayout() const {
    flush();
    const QString path = m_directory + QStringLiteral("/editor-layout.json");
    auto bytes = readFile(path);
    if (!bytes) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    auto layout = EditorLayoutState::fromJson(doc.object());
    if (layout) {
        std::lock_guard lock(m_state->writeMutex);
        m_state->remember(path, sessionDigest(*bytes)); // an unchanged layout is not written again
    }
    return layout;
}

} // namespace orvek
