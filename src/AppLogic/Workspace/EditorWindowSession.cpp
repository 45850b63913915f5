// The saved editor session: the query tabs brought back at the first restore, in front of any tab
// opened before it, with their connections and the saved split; and the save that writes them.

#include "AppLogic/Workspace/EditorSessionStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorTabState.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/LoadedFile.h"
#include "TextKit/NumberText.h"

#include <QFileInfo>
#include <QPointer>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The number of a restored "Query <n>" title: every "Query " removed, what remains must be an
// optional sign and decimal digits. None when it isn't, or does not fit.
std::optional<qint64> queryNumber(QString title) {
    title.remove(QStringLiteral("Query "));
    return NumberText::parseInt64AllowingPlus(title);
}

// A tab's text as its editor holds it, while no edit came since the save took it.
class TabLiveText final : public EditorSessionStore::LiveText {
public:
    explicit TabLiveText(const EditorTabModel& tab)
        : m_tab(&tab)
        , m_edits(tab.textEdits()) {}
    const QString* current() const override {
        return m_tab && m_tab->textEdits() == m_edits ? &m_tab->text() : nullptr;
    }

private:
    QPointer<const EditorTabModel> m_tab;
    quint64 m_edits;
};

} // namespace

void EditorWindowModel::restoreSession() {
    if (m_sessionRestored) return;
    m_sessionRestored = true;
    if (!m_sessionStore) return;
    auto loaded = m_sessionStore->loadKeepingReadable(now());
    if (!loaded) {
        auto moved = m_sessionStore->moveAside(now());
        if (moved) {
            const QFileInfo info(*moved);
            setSessionNotice(
                QStringLiteral("The saved editor session couldn't be read, so it was moved to ") +
                info.fileName() + QStringLiteral(" in ") + info.absolutePath() +
                QStringLiteral(" and a new session was started. (") + loaded.error() + u')');
        } else {
            m_sessionSaveBlocked = true;
            setSessionNotice(
                QStringLiteral("The saved editor session couldn't be read or moved aside, so open tabs "
                               "won't be saved until editor-session.json is fixed or removed. (") +
                moved.error() + u')');
        }
        return;
    }
    // Tabs that couldn't be read are left out; the others come back. The file as it was, bad records
    // included, went aside; when it couldn't, it is never saved over.
    std::optional<QString> partial;
    if (loaded->setAside) {
        partial = loaded->setAside->text;
        if (loaded->setAside->setAsideAs.isEmpty()) m_sessionSaveBlocked = true;
    }
    if (loaded->tabs.empty()) return;

    const std::optional<QUuid> previousSelection = selectedTabID();
    std::vector<QUuid> old = tabIDs();
    std::vector<std::unique_ptr<EditorTabModel>> earlier = std::move(m_tabs);
    m_tabs.clear();
    tabsDidChange(old);
    QSet<QUuid> earlierIDs;
    for (const auto& t : earlier)
        earlierIDs.insert(t->id());

    QStringList unopened;
    qsizetype restored = 0;
    for (EditorTabState& record : loaded->tabs) {
        if (earlierIDs.contains(record.id)) continue;
        // A clean file tab's text is read from its file, as it is now.
        std::optional<SavedMark> readMark;
        if (record.textOnDisk) {
            auto file = LoadedFile::read(*record.fileURL);
            if (!file) {
                unopened << u'\u201C' + QFileInfo(*record.fileURL).fileName() + u"\u201D ("_s + file.error() +
                                u')';
                continue;
            }
            record.text = std::move(file->text);
            readMark = file->mark;
            // A file untouched since keeps the encoding its tab had; a changed one is read as it is now.
            if (!record.diskStamp || record.diskStamp != file->stamp) record.encoding = file->encoding;
            record.diskStamp = file->stamp;
        }
        auto made = std::make_unique<EditorTabModel>(record.id, EditorTabKind::query, record.title,
                                                     record.text, std::nullopt, std::nullopt);
        made->setCursor(qsizetype(record.cursor));
        made->setPinned(record.isPinned.value_or(false));
        made->setResultsHidden(record.resultsHidden.value_or(false));
        made->restoreFile(record, readMark);
        // Held before it gets its connection and any view sees it: a link's tab stays off its server
        // after a restart as it did before, until the user acts on it.
        made->setHeld(record.isHeld.value_or(false));
        EditorTabModel* raw = append(std::move(made));
        ++restored;
        attachConnection(record.connectionID, record.database, *raw);
        if (const auto number = queryNumber(record.title); number && *number >= m_nextNumber)
            m_nextNumber = *number < std::numeric_limits<qint64>::max() ? *number + 1 : *number;
    }
    old = tabIDs();
    for (auto& t : earlier)
        m_tabs.push_back(std::move(t));
    tabsDidChange(old);

    if (auto layout = m_sessionStore->loadLayout()) applyLayout(*layout);
    if (previousSelection) setSelectedTabID(previousSelection);
    if (!selectedTabID() && !m_tabs.empty()) setSelectedTabID(m_tabs.front()->id());
    QStringList notices;
    // The tabs that came back did: the title says how many of the saved ones didn't, the text first
    // that the others are back, then what became of each that isn't.
    const qsizetype missing = loaded->unreadable + unopened.size();
    if (missing > 0 && restored > 0) {
        const qsizetype total = restored + missing;
        m_sessionNoticeTitle = QString::number(missing) + u" of "_s + QString::number(total) +
                               u" tabs couldn\u2019t be restored"_s;
        notices << (restored == 1 ? u"The other tab came back."_s
                                  : u"The other "_s + QString::number(restored) + u" tabs came back."_s);
    } else if (missing == 0) {
        m_sessionNoticeTitle = u"Some tabs\u2019 saved text couldn\u2019t be read"_s;
    }
    if (partial) notices << *partial;
    if (!unopened.isEmpty())
        notices << u"These files couldn\u2019t be opened again, so their tabs were left out: "_s +
                       unopened.join(u", "_s) + u'.';
    if (!loaded->unreadTexts.isEmpty())
        notices << u"The saved text of these tabs couldn\u2019t be read, so they came back with what the "
                   u"session held: "_s +
                       loaded->unreadTexts.join(u", "_s) + u'.';
    if (!notices.isEmpty()) setSessionNotice(notices.join(u"\n\n"_s));
}

std::pair<EditorSessionStore::Snapshot, EditorWindowModel::SessionMark>
EditorWindowModel::sessionToSave(bool live) const {
    EditorSessionStore::Snapshot snapshot;
    SessionMark mark;
    for (const auto& t : m_tabs) {
        if (!t->kind().isQuery()) continue;
        EditorTabState s = t->sessionState(); // the texts are shared, not copied
        if (t->isPinned()) s.isPinned = true;
        if (t->resultsHidden()) s.resultsHidden = true;
        EditorTabState record = s;
        record.text = QString();
        mark.records.push_back(std::move(record));
        mark.texts.emplace_back(quintptr(t.get()), t->textEdits(), s.text.size());
        // The store writes a large text again only for another revision than the one it wrote.
        snapshot.revisions.push_back(EditorSessionStore::Revision{quintptr(t.get()), t->textEdits()});
        if (live && !s.textOnDisk && s.text.size() > EditorSessionStore::largeText) {
            snapshot.live.push_back(std::make_shared<TabLiveText>(*t));
            s.text = QString();
        } else {
            snapshot.live.push_back(nullptr);
        }
        snapshot.tabs.push_back(std::move(s));
    }
    snapshot.layout = layoutState();
    mark.layout = snapshot.layout;
    return {std::move(snapshot), std::move(mark)};
}

std::expected<void, QString> EditorWindowModel::saveSession() {
    restoreSession();
    if (m_sessionSaveBlocked || !m_sessionStore) return {};
    // A background write still waiting or under way lands first; this one, newer, lands over it.
    m_sessionStore->flush();
    auto [snapshot, mark] = sessionToSave(false);
    // Each file is still compared with what is on disk, so an unchanged one is not written again.
    m_sessionMark.reset();
    if (auto saved = m_sessionStore->save(snapshot.tabs, snapshot.revisions); !saved) return saved;
    if (auto saved = m_sessionStore->saveLayout(snapshot.layout); !saved) return saved;
    m_sessionMark = std::move(mark);
    return {};
}

void EditorWindowModel::saveSessionInBackground() {
    restoreSession();
    if (m_sessionSaveBlocked || !m_sessionStore) return;
    auto [snapshot, mark] = sessionToSave(true);
    if (mark == m_sessionMark && !m_sessionStore->lastSaveFailed()) return;
    m_sessionMark = std::move(mark);
    m_sessionStore->saveInBackground(std::move(snapshot));
}

} // namespace orvek
