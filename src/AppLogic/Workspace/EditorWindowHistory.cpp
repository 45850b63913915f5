// The editor window's side of the local history: which tab texts become versions and when, the
// keys they go under, and reverting to or opening a stored version.
#include "AppLogic/FileOperations/TextFileCodec.h"
#include "AppLogic/LocalHistory/LocalHistoryStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"

#include "AppLogic/Async/OffMainThread.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QStringEncoder>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

constexpr qint64 autoVersionAfterSeconds = 300;
// A text up to this long (UTF-16 units) is hashed for its mark at once: well under a millisecond.
constexpr qsizetype markAtOnceUnits = 64 * 1024;

QString digest(const QString& text) {
    return LocalHistoryStore::textSha256(text);
}
QString digest(const PackedText& text) {
    return LocalHistoryStore::textSha256(text);
}

} // namespace

QString EditorWindowModel::historyKey(const EditorTabModel& tab) {
    return historyKeys(tab).front();
}

QStringList EditorWindowModel::historyKeys(const EditorTabModel& tab) {
    QStringList keys;
    if (const auto& file = tab.fileURL()) {
        const QFileInfo info(*file);
        const QString real = info.canonicalFilePath();
        keys << u"file:"_s + (real.isEmpty() ? QFileInfo(info.absoluteFilePath()).absoluteFilePath() : real);
    }
    keys << u"tab:"_s + tab.id().toString(QUuid::WithoutBraces).toUpper();
    return keys;
}

void EditorWindowModel::recordLocalHistory(EditorTabModel& tab, const QString& text,
                                           LocalHistoryReason reason) {
    if (!tab.kind().isQuery()) return;
    // A view: trimming a copy of a long text cost the window a copy of it on every save.
    if (QStringView(text).trimmed().isEmpty()) return;
    // A long text is hashed on the pool: on the main thread a save of a 30 MB script held the
    // window for half a second. Its version is queued now all the same, so it comes before anything
    // asked of the history later, and a quit right after still writes it.
    keepVersion(tab, PackedText(text),
                text.size() <= markAtOnceUnits ? std::optional<QString>(digest(text)) : std::nullopt, reason);
}

void EditorWindowModel::recordLocalHistory(EditorTabModel& tab, const PackedText& text,
                                           LocalHistoryReason reason) {
    if (!text.isPacked()) {
        recordLocalHistory(tab, text.toString(), reason);
        return;
    }
    if (!tab.kind().isQuery()) return;
    keepVersion(tab, text, std::nullopt, reason);
}

void EditorWindowModel::recordLocalHistoryFromFile(EditorTabModel& tab, std::shared_ptr<QFile> file,
                                                   TextFileEncoding encoding, LocalHistoryReason reason) {
    if (!tab.kind().isQuery() || !file) return;
    if (m_localHistory) {
        // UTF-8 is the history's own form, byte for byte past its mark; any other is decoded there.
        bool asUtf8 = encoding == TextFileEncoding::utf8;
        if (encoding == TextFileEncoding::utf8BOM && file->peek(3) == QByteArray("\xEF\xBB\xBF", 3)) {
            file->skip(3);
            asUtf8 = true;
        }
        auto decode = [](const QByteArray& bytes) -> std::optional<QString> {
            auto decoded = TextFileCodec::decode(bytes);
            if (!decoded) return std::nullopt;
            return std::move(decoded->text);
        };
        m_localHistory->recordFileInBackground(std::move(file), asUtf8, std::move(decode), historyKey(tab),
                                               reason);
        // The tab's mark is the hash the history named the version by, once it is recorded.
        const quint64 turn = ++m_markTurns[tab.id()];
        m_marksHashing.insert(tab.id());
        markFromHistory(tab.id(), historyKey(tab), turn);
    }
    Q_EMIT localHistoryRecorded(tab.id(), PackedText(), reason);
}

QCoro::Task<> EditorWindowModel::markFromHistory(QUuid tabID, QString key, quint64 turn) {
    QPointer<EditorWindowModel> self(this);
    auto reading = m_localHistory->readLatestHash(key);
    const std::optional<QString> hash = co_await reading;
    if (!self || self->m_markTurns.value(tabID) != turn) co_return;
    self->m_marksHashing.remove(tabID);
    if (!hash || !self->tab(tabID)) {
        if (!self->tab(tabID)) self->m_markTurns.remove(tabID);
        co_return;
    }
    self->historyMarks[tabID] = HistoryMark{*hash, std::nullopt};
}

void EditorWindowModel::keepVersion(EditorTabModel& tab, const PackedText& text, std::optional<QString> hash,
                                    LocalHistoryReason reason) {
    if (m_localHistory) m_localHistory->recordInBackground(text, historyKey(tab), reason);
    const quint64 turn = ++m_markTurns[tab.id()];
    if (hash) {
        m_marksHashing.remove(tab.id());
        historyMarks[tab.id()] = HistoryMark{*hash, std::nullopt};
    } else {
        m_marksHashing.insert(tab.id());
        markOffMainThread(tab.id(), text, turn);
    }
    Q_EMIT localHistoryRecorded(tab.id(), text, reason);
}

QCoro::Task<> EditorWindowModel::markOffMainThread(QUuid tabID, PackedText text, quint64 turn) {
    QPointer<EditorWindowModel> self(this);
    auto hashing = offMainThread([text = std::move(text)] { return digest(text); });
    const QString hash = co_await hashing;
    // A later version's mark is the one that counts; a closed tab needs none.
    if (!self || self->m_markTurns.value(tabID) != turn) co_return;
    self->m_marksHashing.remove(tabID);
    if (!self->tab(tabID)) {
        self->m_markTurns.remove(tabID);
        co_return;
    }
    self->historyMarks[tabID] = HistoryMark{hash, std::nullopt};
}

void EditorWindowModel::recordLocalHistory(EditorTabModel& tab, LocalHistoryReason reason) {
    recordLocalHistory(tab, tab.text(), reason);
}

QCoro::Task<std::vector<LocalHistoryVersion>>
EditorWindowModel::localVersions(const EditorTabModel& tab) const {
    if (!m_localHistory) co_return std::vector<LocalHistoryVersion>{};
    auto read = m_localHistory->readVersions(historyKeys(tab));
    std::vector<LocalHistoryVersion> all = co_await read;
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.date > b.date; });
    // One text kept under two keys one after the other (an untitled tab's last version, then the same
    // text as its Save As kept it under the file's) is one version to the user, listed as the newer.
    // A key never keeps the same text twice in a row, so only such pairs meet here.
    all.erase(
        std::unique(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.hash == b.hash; }),
        all.end());
    co_return all;
}

std::optional<QString> EditorWindowModel::knownDigest(const EditorTabModel& tab) const {
    const auto kept = m_textDigests.constFind(tab.id());
    if (kept == m_textDigests.cend() || kept->tab != &tab || kept->edits != tab.textEdits())
        return std::nullopt;
    return kept->digest;
}

void EditorWindowModel::snapshotEdits(const QDateTime& now) {
    // Every few seconds over every tab: a text is hashed again only when it changed, and then off
    // the main thread, as hashing a 30 MB script there held the window for a quarter of a second.
    QSet<QUuid> present;
    qsizetype firstMarkUnits = 0;
    for (EditorTabModel* tab : tabs()) {
        if (!tab->kind().isQuery()) continue;
        present.insert(tab->id());
        // A version's mark on its way knows better than this tick.
        if (m_marksHashing.contains(tab->id())) continue;
        const bool marked = historyMarks.contains(tab->id());
        if (!marked && m_marksAsked.contains(tab->id())) continue; // on its way
        if (!marked) {
            // Tabs not marked yet (a restored session) are marked over a few ticks.
            const qsizetype units = tab->text().size();
            if (firstMarkUnits > 0 && firstMarkUnits + units > firstMarkUnitsPerTick) continue;
            firstMarkUnits += units;
        }
        if (const auto current = knownDigest(*tab)) {
            markEdits(*tab, *current, tab->textEdits(), now);
            continue;
        }
        // A hash still under way answers for the tick that asked; this one has nothing to add.
        if (m_digestsAsked.contains(tab->id())) continue;
        m_digestsAsked.insert(tab->id());
        digestOffMainThread(tab, now);
    }
    for (auto kept = m_textDigests.begin(); kept != m_textDigests.end();)
        kept = present.contains(kept.key()) ? std::next(kept) : m_textDigests.erase(kept);
    for (auto turn = m_markTurns.begin(); turn != m_markTurns.end();) {
        if (present.contains(turn.key())) {
            ++turn;
            continue;
        }
        m_marksHashing.remove(turn.key());
        turn = m_markTurns.erase(turn);
    }
}

void EditorWindowModel::markEdits(EditorTabModel& tab, const QString& current, quint64 edits,
                                  const QDateTime& now) {
    auto mark = historyMarks.find(tab.id());
    if (mark == historyMarks.end()) {
        if (m_localHistory) {
            // The history's last version is the baseline: asked for, and the mark made when the
            // queue answers, as a record of a long text may keep it busy for a while.
            m_marksAsked.insert(tab.id());
            markFromHistory(tab.id(), historyKey(tab), current, edits, now);
            return;
        }
        historyMarks.insert(tab.id(), HistoryMark{current, std::nullopt});
        return;
    }
    if (current == mark->hash) {
        mark->editedSince.reset();
    } else if (!mark->editedSince) {
        mark->editedSince = now;
    } else if (mark->editedSince->secsTo(now) >= autoVersionAfterSeconds && edits == tab.textEdits()) {
        // Only with the hash of the text as it is now; a later tick hashes a text edited since.
        keepVersion(tab, PackedText(tab.text()), current, LocalHistoryReason::auto_);
    }
}

QCoro::Task<> EditorWindowModel::digestOffMainThread(QPointer<EditorTabModel> tab, QDateTime now) {
    QPointer<EditorWindowModel> self(this);
    const QUuid tabID = tab->id();
    const quint64 edits = tab->textEdits();
    // The record that was there when asked: one made meanwhile (a save, a run) knows better.
    const std::optional<QString> markedAs =
        historyMarks.contains(tabID) ? std::optional<QString>(historyMarks.value(tabID).hash) : std::nullopt;
    const quint64 turn = m_markTurns.value(tabID);
    QString hash;
    if (tab->text().size() <= LocalHistoryStore::hashSlice) {
        // A short text is shared with the tab, not copied: the pool reads it as it was when asked.
        auto hashing = offMainThread([text = tab->text()] { return digest(text); });
        hash = co_await hashing;
        if (!self) co_return;
    } else {
        // A long one goes to the pool a copied slice at a time, so that no worker holds a share of
        // the tab's text while it hashes: a key typed meanwhile would copy all of it on the main
        // thread. An edit between two slices ends this hash; the next tick hashes the text anew.
        // Each slice goes through the same two buffers, made once: fresh ones for every slice, made
        // on whichever pool thread ran it, stayed behind in each thread's heap.
        struct SliceHashing {
            QCryptographicHash hash{QCryptographicHash::Sha256};
            QStringEncoder encoder{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
            QString slice;    // filled on the main thread while no slice is on the pool
            QByteArray bytes; // its UTF-8 form, made on the pool
        };
        auto running = std::make_shared<SliceHashing>();
        running->slice.reserve(LocalHistoryStore::hashSlice + 1);
        for (qsizetype at = 0;;) {
            if (!tab || tab->textEdits() != edits) {
                self->m_digestsAsked.remove(tabID);
                co_return;
            }
            const QString& text = tab->text();
            if (at >= text.size()) break;
            const qsizetype end = LocalHistoryStore::hashSliceEnd(text, at);
            running->slice.resize(end - at);
            std::copy_n(text.constData() + at, end - at, running->slice.data());
            at = end;
            auto hashing = offMainThread([running] {
                SliceHashing& h = *running;
                // A half pair alone is written as toUtf8 writes it (a question mark), where the
                // encoder writes a replacement character: the hash must be the history's.
                if (!QStringView(h.slice).isValidUtf16()) {
                    h.hash.addData(h.slice.toUtf8());
                    return true;
                }
                if (h.bytes.isEmpty())
                    h.bytes.resize(h.encoder.requiredSpace(LocalHistoryStore::hashSlice + 1));
                const char* encoded = h.encoder.appendToBuffer(h.bytes.data(), h.slice);
                h.hash.addData(QByteArrayView(h.bytes.constData(), encoded - h.bytes.constData()));
                return true;
            });
            co_await hashing;
            if (!self) co_return;
        }
        hash = QString::fromLatin1(running->hash.result().toHex());
    }
    self->m_digestsAsked.remove(tabID);
    if (!tab || self->tab(tabID) != tab.data() || !tab->kind().isQuery()) co_return;
    self->m_textDigests[tabID] = TextDigest{tab.data(), edits, hash};
    const auto mark = self->historyMarks.constFind(tabID);
    const std::optional<QString> markedNow =
        mark != self->historyMarks.cend() ? std::optional<QString>(mark->hash) : std::nullopt;
    if (markedNow != markedAs || self->m_markTurns.value(tabID) != turn ||
        (!markedNow && self->m_marksAsked.contains(tabID)))
        co_return;
    // What the asking tick would have concluded had it hashed the text itself.
    self->markEdits(*tab, hash, edits, now);
}

QCoro::Task<> EditorWindowModel::markFromHistory(QUuid tabID, QString key, QString asked, quint64 edits,
                                                 QDateTime now) {
    QPointer<EditorWindowModel> self(this);
    auto read = m_localHistory->readLatestHash(key);
    const std::optional<QString> latest = co_await read;
    if (!self) co_return;
    self->m_marksAsked.remove(tabID);
    // A version recorded meanwhile made the mark already; a closed tab needs none.
    EditorTabModel* tab = self->tab(tabID);
    if (!tab || !tab->kind().isQuery() || self->historyMarks.contains(tabID) ||
        self->m_marksHashing.contains(tabID))
        co_return;
    // Without a version, the text as it was when asked; edits since then count from the asking tick
    // (a later tick, with the text hashed again, stops the count if they came back to it).
    HistoryMark fresh{latest.value_or(asked), std::nullopt};
    const std::optional<QString> current = tab->textEdits() == edits ? asked : self->knownDigest(*tab);
    if (!current || fresh.hash != *current) fresh.editedSince = now;
    self->historyMarks.insert(tabID, fresh);
}

QCoro::Task<bool> EditorWindowModel::revert(EditorTabModel& tab, LocalHistoryVersion version) {
    if (!m_localHistory) co_return false;
    QPointer<EditorWindowModel> self(this);
    QPointer<EditorTabModel> target(&tab);
    auto read = m_localHistory->readText(version);
    const std::optional<QString> text = co_await read;
    if (!self || !target || !text || *text == target->text()) co_return false;
    self->recordLocalHistory(*target, target->text(), LocalHistoryReason::auto_);
    target->replaceText(*text);
    co_return true;
}

QCoro::Task<EditorTabModel*> EditorWindowModel::openVersionAsNewTab(const EditorTabModel& tab,
                                                                    LocalHistoryVersion version) {
    if (!m_localHistory) co_return nullptr;
    QPointer<EditorWindowModel> self(this);
    // The source tab's values, read now: the tab may be gone, or the tabs moved, by the answer.
    const QString title = tab.title();
    const EditorLanguage language = tab.language();
    const auto connectionID = tab.connectionID();
    const auto database = tab.database();
    auto read = m_localHistory->readText(version);
    const std::optional<QString> text = co_await read;
    if (!self || !text) co_return nullptr;
    EditorTabModel* opened = self->newTab(connectionID, database, *text);
    if (!opened) co_return nullptr;
    if (opened->language() != language) opened->setLanguage(language);
    opened->setTitle(title + u" ("_s + LocalHistoryReasons::label(version.reason) + u")"_s);
    co_return opened;
}

} // namespace orvek
