// The editor window's side of the local history: which tab texts become versions and when, the
// keys they go under, and reverting to or opening a stored version.
#include "AppLogic/Workspace/EditorWindowModel.h"

#include <QFileInfo>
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
    if (text.trimmed().isEmpty()) return;
    if (m_localHistory) m_localHistory->recordInBackground(text, historyKey(tab), reason);
    historyMarks[tab.id()] = HistoryMark{digest(text), std::nullopt};
    Q_EMIT localHistoryRecorded(tab.id(), text, reason);
}

void EditorWindowModel::recordLocalHistory(EditorTabModel& tab, LocalHistoryReason reason) {
    recordLocalHistory(tab, tab.text(), reason);
}

std::vector<LocalHistoryVersion> EditorWindowModel::localVersions(const EditorTabModel& tab) const {
    std::vector<LocalHistoryVersion> all;
    if (!m_localHistory) return all;
    for (const QString& key : historyKeys(tab)) {
        auto versions = m_localHistory->versions(key);
        all.insert(all.end(), versions.begin(), versions.end());
    }
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.date > b.date; });
    return all;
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
        if (mark == historyMarks.end()) {
            // Tabs not marked yet (a restored session) are marked over a few ticks.
            const qsizetype units = tab->text().size();
            if (firstMarkUnits > 0 && firstMarkUnits + units > firstMarkUnitsPerTick) continue;
            firstMarkUnits += units;
        }
        const QString current = textDigest(*tab);
        if (mark == historyMarks.end()) {
            std::optional<QString> latest;
            if (m_localHistory) latest = m_localHistory->latestHash(historyKey(*tab));
            const QString baseline = latest.value_or(current);
            HistoryMark fresh{baseline, std::nullopt};
            if (baseline != current) fresh.editedSince = now;
            historyMarks.insert(tab->id(), fresh);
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

void EditorWindowModel::revert(EditorTabModel& tab, const LocalHistoryVersion& version) {
    if (!m_localHistory) return;
    const auto text = m_localHistory->text(version);
    if (!text || *text == tab.text()) return;
    recordLocalHistory(tab, tab.text(), LocalHistoryReason::auto_);
    tab.replaceText(*text);
}

EditorTabModel* EditorWindowModel::openVersionAsNewTab(const EditorTabModel& tab,
                                                       const LocalHistoryVersion& version) {
    if (!m_localHistory) return nullptr;
    const auto text = m_localHistory->text(version);
    if (!text) return nullptr;
    // The source tab's values, read before the new tab may move the tabs around.
    const QString title = tab.title();
    const EditorLanguage language = tab.language();
    EditorTabModel* opened = newTab(tab.connectionID(), tab.database(), *text);
    if (!opened) return nullptr;
    if (opened->language() != language) opened->setLanguage(language);
    opened->setTitle(title + u" ("_s + LocalHistoryReasons::label(version.reason) + u")"_s);
    return opened;
}

} // namespace orvek
