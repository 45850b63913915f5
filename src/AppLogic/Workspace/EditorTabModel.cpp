#include "AppLogic/Workspace/EditorTabModel.h"

#include "AppLogic/Async/ReleaseOffMainThread.h"
#include "AppLogic/DataTools/DataBrowserModel.h"
#include "AppLogic/Dialect/TabDialect.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Results/GridEditModel.h"
#include "AppLogic/Workspace/CompareModel.h"
#include "AppLogic/Workspace/EditorTabState.h"
#include "AppLogic/Workspace/LoadedFile.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace orvek {

EditorTabModel::EditorTabModel(EditorTabKind kind, QObject* parent)
    : EditorTabModel(QUuid::createUuid(), std::move(kind), {}, {}, std::nullopt, std::nullopt, parent) {}

EditorTabModel::EditorTabModel(QUuid id, EditorTabKind kind, QString title, QString text,
                               std::optional<QUuid> connectionID, std::optional<QString> database,
                               QObject* parent)
    : QObject(parent)
    , m_id(id)
    , m_kind(std::move(kind))
    , m_title(std::move(title))
    , m_text(std::move(text))
    , m_connectionID(connectionID)
    , m_database(std::move(database))
    , m_dialect(std::make_unique<TabDialect>())
    , m_queryBaseline(m_text) {}

EditorTabModel::~EditorTabModel() = default;

void EditorTabModel::setCompare(std::unique_ptr<CompareModel> model) {
    m_compare = std::move(model);
    Q_EMIT compareChanged();
}

void EditorTabModel::setBrowser(std::shared_ptr<DataBrowserModel> browser) {
    m_browser = std::move(browser);
    Q_EMIT browserChanged();
}

void EditorTabModel::setPlanDocument(std::optional<PlanDocument> document) {
    assign(m_planDocument, std::move(document), &EditorTabModel::planDocumentChanged);
}
void EditorTabModel::setPlanURL(std::optional<QString> path) {
    assign(m_planURL, std::move(path), &EditorTabModel::planURLChanged);
}
void EditorTabModel::setToolSystemImage(std::optional<QString> name) {
    assign(m_toolSystemImage, std::move(name), &EditorTabModel::toolSystemImageChanged);
}
void EditorTabModel::setSchemaVersion(int version) {
    assign(m_schemaVersion, version, &EditorTabModel::schemaVersionChanged);
}
void EditorTabModel::setTitle(QString title) {
    assign(m_title, std::move(title), &EditorTabModel::titleChanged);
}
void EditorTabModel::setText(QString text) {
    if (m_editorText) {
        const bool same = m_editorText() == text;
        m_editorText = nullptr;
        m_trail = {};
        m_savePoint = {};
        m_savePointState = SavePointState::unknown;
        m_savedSpan.reset();
        m_sinceSnapshot.reset();
        m_text = std::move(text);
        if (same) return;
    } else {
        if (m_text == text) return;
        m_text = std::move(text);
        m_savedSpan.reset();
        m_sinceSnapshot.reset();
    }
    ++m_textEdits;
    Q_EMIT textChanged();
}

void EditorTabModel::followEditorText(std::function<const QString&()> read, TextChangeTrail trail,
                                      EditorSavePoint savePoint) {
    if (!read) return;
    // What the saved text is to the tab's text carries over to the editor's when the editor's trail
    // starts at this very text, set into it whole.
    std::optional<TextChangeSpan> moved;
    if (trail && !m_editorText)
        if (const auto since = trail.read();
            since && since->origin == m_text.constData() && since->span.before == m_text.size())
            moved = since->span;
    // An editor that keeps a trail is followed from one of its edits, or from a text it took in
    // whole and has not changed: counting it as a change unless the trail says it is the same spares
    // comparing two whole texts on the key that starts the following.
    const QString& now = read();
    const bool same = trail ? (now.size() == text().size() && now.constData() == text().constData()) ||
                                  (moved && moved->surelySame())
                            : text() == now;
    m_editorText = std::move(read);
    m_trail = std::move(trail);
    m_savePoint = std::move(savePoint);
    m_savePointState = SavePointState::unknown;
    if (m_trail) m_trailStart = m_trail.restart();
    carry(moved);
    // The editor takes the text as saved, as a file's just read: its save point marks it from now on.
    if (m_saved && m_savedSpan && m_savedSpan->surelySame()) confirmSavePoint();
    // The editor's copy is the one; the text it was given may be the last share of a long file's.
    if (m_text.size() >= longTextFrom)
        releaseOffMainThread(std::exchange(m_text, QString()));
    else
        m_text = QString();
    if (same) return;
    ++m_textEdits;
    Q_EMIT textChanged();
}

void EditorTabModel::editorTextChanged() {
    ++m_textEdits;
    Q_EMIT textChanged();
}

void EditorTabModel::releaseEditorText() {
    if (!m_editorText) return;
    m_text = m_editorText();
    m_editorText = nullptr;
    m_trail = {};
    m_savePoint = {};
    m_savePointState = SavePointState::unknown;
    m_savedSpan.reset();
    m_sinceSnapshot.reset();
}
void EditorTabModel::setCursor(qsizetype cursor) {
    assign(m_cursor, cursor, &EditorTabModel::cursorChanged);
}
void EditorTabModel::setPinned(bool pinned) {
    assign(m_isPinned, pinned, &EditorTabModel::isPinnedChanged);
}
void EditorTabModel::setConnectionID(std::optional<QUuid> id) {
    assign(m_connectionID, id, &EditorTabModel::connectionIDChanged);
}
void EditorTabModel::setDatabase(std::optional<QString> database) {
    assign(m_database, std::move(database), &EditorTabModel::databaseChanged);
}
void EditorTabModel::setConnectionState(ConnectionState state) {
    // Only a command of the user's opens a held tab's session (a run, a plan): the hold is over.
    if (state.kind == ConnectionState::Kind::connected) m_held = false;
    assign(m_connectionState, std::move(state), &EditorTabModel::connectionStateChanged);
}
void EditorTabModel::setResultsHidden(bool hidden) {
    assign(m_resultsHidden, hidden, &EditorTabModel::resultsHiddenChanged);
}
void EditorTabModel::setParameterMemory(QueryParameterMemory memory) {
    m_parameterMemory = std::move(memory);
    Q_EMIT parameterMemoryChanged();
}
void EditorTabModel::setFileURL(std::optional<QString> path) {
    assign(m_fileURL, std::move(path), &EditorTabModel::fileURLChanged);
}
void EditorTabModel::setLanguage(EditorLanguage language) {
    assign(m_language, language, &EditorTabModel::languageChanged);
}
void EditorTabModel::setSavedText(std::optional<QString> text, std::optional<bool> wellFormed) {
    if (!text) {
        setSavedMark(std::nullopt);
        return;
    }
    // The tab's very text (a file just read) is the same without comparing: known now, no later look
    // compares the whole of it on the main thread.
    const bool isTheText =
        !m_editorText && text->size() == m_text.size() && text->constData() == m_text.constData();
    setSavedMark(wellFormed ? SavedMark::of(*text, *wellFormed) : SavedMark::of(*text), isTheText);
}

void EditorTabModel::setSavedMark(std::optional<SavedMark> mark, bool isTheText) {
    const bool same = mark && m_saved ? mark->sameText(*m_saved) : mark.has_value() == m_saved.has_value();
    m_saved = std::move(mark);
    m_lookedWhole.reset();
    m_savedSpan.reset();
    if (!same && m_savePointState != SavePointState::pending) m_savePointState = SavePointState::unknown;
    if (m_saved && isTheText) {
        foldTrail();
        m_savedSpan = TextChangeSpan::unchanged(text().size());
        confirmSavePoint();
    }
    if (!same) Q_EMIT savedTextChanged();
}

void EditorTabModel::confirmSavePoint() const {
    if (!m_savePoint || !m_editorText || m_savePointState != SavePointState::unknown) return;
    m_savePoint.set();
    m_savePointState = SavePointState::atSaved;
}

quint64 EditorTabModel::beginSaveSnapshot() {
    foldTrail();
    m_sinceSnapshot = SinceSnapshot{++m_snapshots, TextChangeSpan::unchanged(text().size())};
    // The text the save writes is the editor's as of now: once written, the editor is at its save
    // point whenever its undo history brings it back to this.
    if (m_savePoint && m_editorText) {
        m_savePoint.set();
        m_savePointState = SavePointState::pending;
        m_savePointSnapshot = m_snapshots;
    }
    return m_snapshots;
}

void EditorTabModel::takeSavedText(SavedMark mark, bool changed, quint64 snapshot) {
    foldTrail();
    // The saved text is the snapshot's: the edits since it tell how the tab's text stands against it.
    std::optional<TextChangeSpan> since;
    if (m_sinceSnapshot && m_sinceSnapshot->id == snapshot) since = m_sinceSnapshot->span;
    m_sinceSnapshot.reset();
    m_savedSpan = since;
    m_lookedWhole.reset();
    if (m_savePointState == SavePointState::pending && m_savePointSnapshot == snapshot)
        m_savePointState = SavePointState::atSaved;
    else if (m_savePointState != SavePointState::pending)
        m_savePointState = SavePointState::unknown;
    const bool had = m_saved.has_value();
    m_saved = mark;
    if (!changed && had) return; // the saved text was this one already
    Q_EMIT savedTextChanged();
}

void EditorTabModel::carry(const std::optional<TextChangeSpan>& moved) const {
    m_savedSpan = m_savedSpan && moved ? m_savedSpan->then(*moved) : std::nullopt;
    if (m_sinceSnapshot) {
        if (const auto next = moved ? m_sinceSnapshot->span.then(*moved) : std::nullopt)
            m_sinceSnapshot->span = *next;
        else
            m_sinceSnapshot.reset();
    }
}

void EditorTabModel::foldTrail() const {
    if (!m_editorText || !m_trail) return;
    std::optional<TextChangeSpan> moved;
    // A trail started over since the tab's last look (a text set whole) counts from elsewhere.
    if (const auto since = m_trail.read(); since && since->start == m_trailStart) moved = since->span;
    // A text set whole empties the editor's undo history, and with it the save point: it is at the
    // new text now, whatever that is.
    if (!moved) m_savePointState = SavePointState::unknown;
    // A whole-text set reports no edit to count: the last whole look holds only for the same text.
    if (!moved || !moved->surelySame()) m_lookedWhole.reset();
    carry(moved);
    m_trailStart = m_trail.restart();
}

bool EditorTabModel::savedTextIsWellFormed() const {
    return !m_saved || m_saved->wellFormed;
}
void EditorTabModel::setFileEncoding(TextFileEncoding encoding) {
    assign(m_fileEncoding, encoding, &EditorTabModel::fileEncodingChanged);
}
void EditorTabModel::setDiskStamp(std::optional<FileStamp> stamp) {
    assign(m_diskStamp, std::move(stamp), &EditorTabModel::diskStampChanged);
}
void EditorTabModel::setDiskChanged(bool changed) {
    assign(m_diskChanged, changed, &EditorTabModel::diskChangedChanged);
}
void EditorTabModel::setQueryBaseline(QString text) {
    assign(m_queryBaseline, std::move(text), &EditorTabModel::queryBaselineChanged);
}

void EditorTabModel::setTransactionMode(TransactionMode mode) {
    assign(m_transactionMode, mode, &EditorTabModel::transactionModeChanged);
    if (m_runModel && m_runModel->transactionMode() != m_transactionMode)
        m_runModel->setTransactionMode(m_transactionMode);
}

bool EditorTabModel::isDirty() const {
    if (!m_fileURL) return false;
    if (!m_saved) return true;
    const QString& now = text();
    if (now.size() != m_saved->size) return true;
    // Asked on every key (the tab's mark, the session): the edits since the saved text tell it when
    // they undo one another; then the editor's save point, when an undo went back to it.
    foldTrail();
    // A tab following an editor without a trail knows nothing of how its text moved.
    const bool kept = !m_editorText || m_trail;
    if (kept && m_savedSpan && m_savedSpan->surelySame()) {
        confirmSavePoint();
        return false;
    }
    if (m_editorText && m_savePoint && m_savePointState == SavePointState::atSaved && m_savePoint.reached()) {
        if (kept) m_savedSpan = TextChangeSpan::unchanged(now.size());
        return false;
    }
    // Else the text is looked at whole, once an edit, where that is cheap or no editor tells more.
    if (m_editorText && now.size() >= longTextFrom) return true;
    if (!m_lookedWhole || m_lookedWhole->first != m_textEdits)
        m_lookedWhole = std::pair{m_textEdits, m_saved->marks(now)};
    if (!m_lookedWhole->second) return true;
    if (kept) m_savedSpan = TextChangeSpan::unchanged(now.size());
    confirmSavePoint();
    return false;
}

bool EditorTabModel::hasOpenTransaction() const {
    return m_runModel && m_runModel->mayHaveOpenTransaction();
}

std::optional<QString> EditorTabModel::baselineText() const {
    if (m_fileURL) return std::nullopt;
    return m_queryBaseline;
}

bool EditorTabModel::needsCloseConfirmation() const {
    if (m_fileURL) return isDirty();
    if (!m_kind.isQuery()) return false;
    const QString& now = text();
    return now != m_queryBaseline && !QStringView(now).trimmed().isEmpty();
}

void EditorTabModel::attach(std::optional<QUuid> connectionID, std::optional<QString> database,
                            std::unique_ptr<QueryRunModel> runModel) {
    setConnectionID(connectionID);
    setDatabase(std::move(database));
    m_runModel = std::move(runModel);
    Q_EMIT runModelChanged();
    if (m_runModel && m_runModel->transactionMode() != m_transactionMode)
        m_runModel->setTransactionMode(m_transactionMode);
    assign(m_schema, std::optional<SchemaSnapshot>(), &EditorTabModel::schemaChanged);
    assign(m_schemaStatus, std::optional<QString>(), &EditorTabModel::schemaStatusChanged);
    setSchemaVersion(m_schemaVersion + 1);
    setConnectionState(ConnectionState::notConnected());
    if (m_runModel) {
        connect(m_runModel.get(), &QueryRunModel::connectionStateReported, this,
                [this](ConnectionState state) { setConnectionState(std::move(state)); });
    }
}

QCoro::Task<bool> EditorTabModel::attachSettling(std::optional<QUuid> connectionID,
                                                 std::optional<QString> database,
                                                 std::unique_ptr<QueryRunModel> runModel,
                                                 SettleTransaction settle) {
    if (!hasOpenTransaction()) {
        attach(connectionID, std::move(database), std::move(runModel));
        co_return true;
    }
    if (!settle) co_return false;
    QPointer<EditorTabModel> self(this);
    const bool settled = co_await settle(*this);
    if (!self || !settled) co_return false;
    // The answer was awaited: a run may have opened a transaction again meanwhile.
    if (self->hasOpenTransaction()) co_return false;
    self->attach(connectionID, std::move(database), std::move(runModel));
    co_return true;
}

QCoro::Task<bool> EditorTabModel::replaceRunModel(std::unique_ptr<QueryRunModel> next,
                                                  SettleTransaction settle) {
    return attachSettling(m_connectionID, m_database, std::move(next), std::move(settle));
}

void EditorTabModel::setSchema(std::optional<SchemaSnapshot> schema, std::optional<QString> status) {
    if (schema != m_schema) setSchemaVersion(m_schemaVersion + 1);
    assign(m_schema, std::move(schema), &EditorTabModel::schemaChanged);
    assign(m_schemaStatus, std::move(status), &EditorTabModel::schemaStatusChanged);
}

void EditorTabModel::replaceText(const QString& text) {
    setText(text);
    ++m_textRevision;
    Q_EMIT textRevisionChanged();
    Q_EMIT textReplacedExternally(text);
}

EditorTabState EditorTabModel::sessionState() const {
    EditorTabState s(m_id, m_title, m_connectionID, m_database, text(), m_cursor);
    s.language = m_language;
    s.fileURL = m_fileURL;
    if (m_transactionMode == TransactionMode::manual) s.transactionMode = TransactionMode::manual;
    if (m_held) s.isHeld = true;
    if (!m_fileURL) {
        if (m_queryBaseline != s.text) s.baselineText = m_queryBaseline;
        return s;
    }
    s.encoding = m_fileEncoding;
    s.isDirty = isDirty();
    if (!*s.isDirty) { // the file holds it
        s.text.clear();
        s.textOnDisk = true;
    }
    s.diskStamp = m_diskStamp;
    return s;
}

void EditorTabModel::restoreFile(const EditorTabState& state, std::optional<SavedMark> readMark) {
    setLanguage(state.language.value_or(EditorLanguage::sql));
    setTransactionMode(state.transactionMode.value_or(TransactionMode::auto_));
    setFileURL(state.fileURL);
    if (!state.fileURL) {
        setQueryBaseline(state.baselineText.value_or(state.text));
        return;
    }
    setFileEncoding(state.encoding.value_or(TextFileEncoding::utf8));
    setDiskStamp(state.diskStamp);
    if (state.isDirty.value_or(false))
        setSavedMark(std::nullopt);
    else if (readMark)
        setSavedMark(*readMark, !m_editorText && m_text.size() == readMark->size);
    else
        setSavedText(state.text);
}

void EditorTabModel::adoptFile(const QString& path, const LoadedFile& loaded) {
    setFileURL(path);
    const QFileInfo info(path);
    setTitle(info.fileName());
    setLanguage(editorLanguageFromUrl(QUrl::fromLocalFile(path)));
    setFileEncoding(loaded.encoding);
    // The text read is the tab's own when it was made of it, as a file opened into a new tab is.
    const bool isTheText =
        !m_editorText && loaded.text.size() == m_text.size() && loaded.text.constData() == m_text.constData();
    setSavedMark(loaded.mark         ? *loaded.mark
                 : loaded.wellFormed ? SavedMark::of(loaded.text, *loaded.wellFormed)
                                     : SavedMark::of(loaded.text),
                 isTheText);
    // A file tab's baseline is its file; the query baseline would only keep a second share of the
    // text as read.
    setQueryBaseline(QString());
    setDiskStamp(loaded.stamp);
    setDiskChanged(false);
}

std::vector<GridEditModel*> EditorTabModel::gridEditors() const {
    std::vector<GridEditModel*> out;
    if (m_browser)
        if (GridEditModel* edits = m_browser->edits()) out.push_back(edits);
    if (m_runModel)
        for (const ResultEditorState& state : m_runModel->resultEditors())
            if (GridEditModel* editor = state.editor()) out.push_back(editor);
    return out;
}

bool EditorTabModel::hasPendingEdits() const {
    const auto editors = gridEditors();
    return std::any_of(editors.begin(), editors.end(),
                       [](const GridEditModel* e) { return e->hasChanges(); });
}

QString EditorTabModel::pendingEditsSummary() const {
    PendingEdits::Counts total;
    for (const GridEditModel* editor : gridEditors()) {
        const PendingEdits::Counts c = editor->pending().counts();
        total.updated += c.updated;
        total.inserted += c.inserted;
        total.deleted += c.deleted;
    }
    return PendingEdits::summary(total);
}

} // namespace orvek
