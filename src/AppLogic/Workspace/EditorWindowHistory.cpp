// The editor window's side of the local history: which tab texts become versions and when, the
// keys they go under, and reverting to or opening a stored version.
#include "AppLogic/Workspace/EditorWindowModel.h"

#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

constexpr qint64 autoVersionAfterSeconds = 300;

QString digest(const QString& text) {
    return LocalHistoryStore::sha256(text.toUtf8());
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
    if (m_localHistory) m_localHistory->recordInBackground(text, historyKey(tab), reason);
    historyMarks[tab.id()] = HistoryMark{digest(text), std::nullopt};
    Q_EMIT localHistoryRecorded(tab.id(), text, reason);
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
    co_return all;
}

QString EditorWindowModel::textDigest(const EditorTabModel& tab) {
    TextDigest& kept = m_textDigests[tab.id()];
    if (kept.tab != &tab || kept.edits != tab.textEdits() || kept.digest.isEmpty())
        kept = TextDigest{&tab, tab.textEdits(), digest(tab.text())};
    return kept.digest;
}

void EditorWindowModel::snapshotEdits(const QDateTime& now) {
    // Every few seconds over every tab: a text hashed again only when it changed, as thirty large
    // scripts hashed each time held the window for tens of milliseconds.
    QSet<QUuid> present;
    qsizetype firstMarkUnits = 0;
    for (EditorTabModel* tab : tabs()) {
        if (!tab->kind().isQuery()) continue;
        present.insert(tab->id());
        auto mark = historyMarks.find(tab->id());
        if (mark == historyMarks.end() && m_marksAsked.contains(tab->id())) continue; // on its way
        if (mark == historyMarks.end()) {
            // Tabs not marked yet (a restored session) are marked over a few ticks.
            const qsizetype units = tab->text().size();
            if (firstMarkUnits > 0 && firstMarkUnits + units > firstMarkUnitsPerTick) continue;
            firstMarkUnits += units;
        }
        const QString current = textDigest(*tab);
        if (mark == historyMarks.end()) {
            if (m_localHistory) {
                // The history's last version is the baseline: asked for, and the mark made when the
                // queue answers, as a record of a long text may keep it busy for a while.
                m_marksAsked.insert(tab->id());
                markFromHistory(tab->id(), historyKey(*tab), current, now);
                continue;
            }
            historyMarks.insert(tab->id(), HistoryMark{current, std::nullopt});
            continue;
        }
        if (current == mark->hash) {
            mark->editedSince.reset();
        } else if (!mark->editedSince) {
            mark->editedSince = now;
        } else if (mark->editedSince->secsTo(now) >= autoVersionAfterSeconds) {
            recordLocalHistory(*tab, tab->text(), LocalHistoryReason::auto_);
        }
    }
    for (auto kept = m_textDigests.begin(); kept != m_textDigests.end();)
        kept = present.contains(kept.key()) ? std::next(kept) : m_textDigests.erase(kept);
}

QCoro::Task<> EditorWindowModel::markFromHistory(QUuid tabID, QString key, QString asked, QDateTime now) {
    QPointer<EditorWindowModel> self(this);
    auto read = m_localHistory->readLatestHash(key);
    const std::optional<QString> latest = co_await read;
    if (!self) co_return;
    self->m_marksAsked.remove(tabID);
    // A version recorded meanwhile made the mark already; a closed tab needs none.
    EditorTabModel* tab = self->tab(tabID);
    if (!tab || !tab->kind().isQuery() || self->historyMarks.contains(tabID)) co_return;
    // Without a version, the text as it was when asked; edits since then count from the asking tick.
    HistoryMark fresh{latest.value_or(asked), std::nullopt};
    if (fresh.hash != self->textDigest(*tab)) fresh.editedSince = now;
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
