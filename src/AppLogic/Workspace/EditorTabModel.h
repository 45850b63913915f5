#pragma once
// One tab of the editor window: what it shows, the text of a query or file tab with its caret, the
// saved connection and database it works against, its catalog snapshot and run model, the file
// behind a file tab, and its small settings. Setters notify only on change, except `runModel`,
// `browser` and `parameterMemory`, which notify on every set. Main thread only.

#include "AppLogic/Connections/ConnectionState.h"
#include "AppLogic/FileOperations/FileStamp.h"
#include "AppLogic/FileOperations/TextFileCodec.h"
#include "AppLogic/Query/QueryParameterMemory.h"
#include "AppLogic/Query/TransactionMode.h"
#include "AppLogic/Workspace/EditorSavePoint.h"
#include "AppLogic/Workspace/EditorTabKind.h"
#include "AppLogic/Workspace/SavedMark.h"
#include "AppLogic/Workspace/SettleTransaction.h"
#include "SQLKit/Language/EditorLanguage.h"
#include "SQLKit/Plans/PlanDocument.h"
#include "SQLKit/Schema/SchemaSnapshot.h"
#include "SQLKit/Text/TextChangeSpan.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

class CompareModel;
class DataBrowserModel;
class GridEditModel;
class QueryRunModel;
class TabDialect;
struct EditorTabState;
struct FileSaveTask;
struct LoadedFile;

class EditorTabModel : public QObject {
    Q_OBJECT
public:
    // A new identifier, an empty title and text, no connection.
    explicit EditorTabModel(EditorTabKind kind = EditorTabKind::query, QObject* parent = nullptr);
    // The baseline is the text.
    EditorTabModel(QUuid id, EditorTabKind kind, QString title, QString text,
                   std::optional<QUuid> connectionID, std::optional<QString> database,
                   QObject* parent = nullptr);
    ~EditorTabModel() override;

    const QUuid& id() const { return m_id; }
    const EditorTabKind& kind() const { return m_kind; }

    // The model a compare tab shows; the tab owns it.
    CompareModel* compare() const { return m_compare.get(); }
    void setCompare(std::unique_ptr<CompareModel> model);
    const std::shared_ptr<DataBrowserModel>& browser() const { return m_browser; }
    void setBrowser(std::shared_ptr<DataBrowserModel> browser);
    const std::optional<PlanDocument>& planDocument() const { return m_planDocument; }
    void setPlanDocument(std::optional<PlanDocument> document);
    const std::optional<QString>& planURL() const { return m_planURL; }
    void setPlanURL(std::optional<QString> path);
    const std::optional<QString>& toolSystemImage() const { return m_toolSystemImage; }
    void setToolSystemImage(std::optional<QString> name);
    int schemaVersion() const { return m_schemaVersion; }
    const QString& title() const { return m_title; }
    void setTitle(QString title);
    // The editor's own text while one follows it (followEditorText), the tab's otherwise.
    const QString& text() const { return m_editorText ? m_editorText() : m_text; }
    // Takes the text as the tab's own; an editor followed until now is no longer.
    void setText(QString text);
    // From now on text() reads the text an editor holds, and the tab keeps no share of it: a share
    // kept here made the editor's next edit, made in place only while no one else holds the text,
    // copy all of it, so that each key typed into a long script copied the whole script. `read`
    // stays callable until releaseEditorText or the tab's end. With the editor's trail of edits,
    // whether the text is as saved is told by comparing only what the edits since the last look
    // touched, not the whole of both texts on every key; with its save point, whether an undo went
    // back to the saved text.
    void followEditorText(std::function<const QString&()> read, TextChangeTrail trail = {},
                          EditorSavePoint savePoint = {});
    bool followsEditorText() const { return bool(m_editorText); }
    // The followed editor changed its text: counted as an edit, and textChanged.
    void editorTextChanged();
    // The editor goes: the tab takes a share of its text as it is now and keeps it as its own.
    void releaseEditorText();
    qsizetype cursor() const { return m_cursor; }
    void setCursor(qsizetype cursor);
    bool isPinned() const { return m_isPinned; }
    void setPinned(bool pinned);
    // A tab whose text came from a link: it names its connection but sends nothing to the server (no
    // session, no schema, no live check) until the user acts on it, across restarts too.
    bool isHeld() const { return m_held; }
    void setHeld(bool held) { m_held = held; }
    const std::optional<QUuid>& connectionID() const { return m_connectionID; }
    void setConnectionID(std::optional<QUuid> id);
    const std::optional<QString>& database() const { return m_database; }
    void setDatabase(std::optional<QString> database);
    const std::optional<SchemaSnapshot>& schema() const { return m_schema; }
    const std::optional<QString>& schemaStatus() const { return m_schemaStatus; }
    const ConnectionState& connectionState() const { return m_connectionState; }
    void setConnectionState(ConnectionState state);
    QueryRunModel* runModel() const { return m_runModel.get(); }
    TransactionMode transactionMode() const { return m_transactionMode; }
    // Also brings the run model's mode in line when the tab's own mode is unchanged.
    void setTransactionMode(TransactionMode mode);
    bool resultsHidden() const { return m_resultsHidden; }
    void setResultsHidden(bool hidden);
    const QueryParameterMemory& parameterMemory() const { return m_parameterMemory; }
    void setParameterMemory(QueryParameterMemory memory);
    TabDialect& dialect() const { return *m_dialect; }
    const std::optional<QString>& fileURL() const { return m_fileURL; }
    void setFileURL(std::optional<QString> path);
    EditorLanguage language() const { return m_language; }
    void setLanguage(EditorLanguage language);
    // What the tab knows of the text last read from the file or saved to it: its mark, not the text.
    const std::optional<SavedMark>& savedMark() const { return m_saved; }
    bool hasSavedText() const { return m_saved.has_value(); }
    // The mark of `text` (made here, one pass over it: a long text's mark is made on a worker and
    // given to setSavedMark). `wellFormed`: whether the text is well-formed UTF-16, when the caller
    // knows it.
    void setSavedText(std::optional<QString> text, std::optional<bool> wellFormed = {});
    // `isTheText`: the marked text is the tab's text as it is now, known without a look at it.
    void setSavedMark(std::optional<SavedMark> mark, bool isTheText = false);
    // A text this long (UTF-16 units) is never hashed whole on the main thread to tell whether it is
    // as saved: the edits since the saved text and the editor's save point tell it, or it counts as
    // edited. Its last share goes on a worker, and a save packs it.
    static constexpr qsizetype longTextFrom = 1 << 20;
    // A save takes a snapshot of the text: from now on the tab keeps track of how far its text moves
    // from it, and the editor's save point is set at it. Returns the snapshot's number.
    quint64 beginSaveSnapshot();
    // The save of snapshot `snapshot` wrote the text marked `mark`, which becomes the saved text:
    // `changed` whether it differs from the saved text before (told on the save's worker). How the
    // tab's text stands against it is known from the edits since the snapshot, without comparing.
    void takeSavedText(SavedMark mark, bool changed, quint64 snapshot);
    // Whether the saved text is well-formed UTF-16 (true without one).
    bool savedTextIsWellFormed() const;
    TextFileEncoding fileEncoding() const { return m_fileEncoding; }
    void setFileEncoding(TextFileEncoding encoding);
    const std::optional<FileStamp>& diskStamp() const { return m_diskStamp; }
    void setDiskStamp(std::optional<FileStamp> stamp);
    bool diskChanged() const { return m_diskChanged; }
    void setDiskChanged(bool changed);
    int textRevision() const { return m_textRevision; }
    // Counts every change of the text, whoever made it: equal counts of the same tab, equal texts.
    quint64 textEdits() const { return m_textEdits; }
    const QString& queryBaseline() const { return m_queryBaseline; }
    void setQueryBaseline(QString text);

    // The data browser's editor, then the editable results of the run model (in result order).
    std::vector<GridEditModel*> gridEditors() const;
    bool hasPendingEdits() const;
    // The counts of all grid editors added up: "2 updated · 1 deleted", or "No changes".
    QString pendingEditsSummary() const;
    // The tab's latest save, while it runs; later saves wait for it. Not observed.
    std::shared_ptr<FileSaveTask> saveTask;

    // Makes the tab the tab of that file: its path, name, language, encoding, saved text and stamp;
    // clears diskChanged and the query baseline. The text is the caller's.
    void adoptFile(const QString& path, const LoadedFile& loaded);

    // A file tab whose saved text is absent or differs from its text; never a tab without a file.
    bool isDirty() const;
    // The query baseline of a tab without a file; none for a file tab, whose saved text is its file's.
    std::optional<QString> baselineText() const;
    // A file tab: isDirty. Another query tab: edited and not blank. Any other kind: never.
    bool needsCloseConfirmation() const;

    // The run model's possibly open transaction; false without a run model.
    bool hasOpenTransaction() const;

    // Gives the tab a connection, a database and a run model (or none): clears the snapshot and its
    // status, raises schemaVersion, resets the connection state and follows the run model's reports.
    // The previous run model is released.
    void attach(std::optional<QUuid> connectionID, std::optional<QString> database,
                std::unique_ptr<QueryRunModel> runModel);
    // The same, once an open transaction of the present run model is settled: when `settle` answers
    // false (or is missing while a transaction may be open) nothing changes and the result is false.
    QCoro::Task<bool> attachSettling(std::optional<QUuid> connectionID, std::optional<QString> database,
                                     std::unique_ptr<QueryRunModel> runModel, SettleTransaction settle);
    // attachSettling with the tab's present connection and database.
    QCoro::Task<bool> replaceRunModel(std::unique_ptr<QueryRunModel> next, SettleTransaction settle);

    // Raises schemaVersion when the snapshot differs; always takes the status.
    void setSchema(std::optional<SchemaSnapshot> schema, std::optional<QString> status);
    // Text replaced from outside the editor: always counts a revision and tells the editor view.
    void replaceText(const QString& text);

    // The saved record, without isPinned and resultsHidden (the window adds those).
    EditorTabState sessionState() const;
    // Language, transaction mode, file and baseline fields of a record; the file is not read. A clean
    // file tab's text read from its file comes with its mark, `readMark`, made where it was read.
    void restoreFile(const EditorTabState& state, std::optional<SavedMark> readMark = {});

Q_SIGNALS:
    // The text was replaced from outside the editor (replaceText); the tab's editor takes it over.
    void textReplacedExternally(const QString& text);
    void compareChanged();
    void browserChanged();
    void planDocumentChanged();
    void planURLChanged();
    void toolSystemImageChanged();
    void schemaVersionChanged();
    void titleChanged();
    void textChanged();
    void cursorChanged();
    void isPinnedChanged();
    void connectionIDChanged();
    void databaseChanged();
    void schemaChanged();
    void schemaStatusChanged();
    void connectionStateChanged();
    void runModelChanged();
    void transactionModeChanged();
    void resultsHiddenChanged();
    void parameterMemoryChanged();
    void fileURLChanged();
    void languageChanged();
    void savedTextChanged();
    void fileEncodingChanged();
    void diskStampChanged();
    void diskChangedChanged();
    void textRevisionChanged();
    void queryBaselineChanged();

private:
    template <typename T, typename U>
    void assign(T& field, U&& value, void (EditorTabModel::*signal)()) {
        if (field == value) return;
        field = std::forward<U>(value);
        Q_EMIT(this->*signal)();
    }
    void setSchemaVersion(int version);

    QUuid m_id;
    EditorTabKind m_kind;
    std::unique_ptr<CompareModel> m_compare;
    std::shared_ptr<DataBrowserModel> m_browser;
    std::optional<PlanDocument> m_planDocument;
    std::optional<QString> m_planURL;
    std::optional<QString> m_toolSystemImage;
    int m_schemaVersion = 0;
    QString m_title;
    QString m_text;                               // empty while an editor's text is followed
    std::function<const QString&()> m_editorText; // the followed editor's text
    TextChangeTrail m_trail;                      // its edits, when the editor keeps them
    EditorSavePoint m_savePoint;                  // its save point, when it has one
    // Whether the editor's save point is at the saved text: not known, set by a save still under
    // way (its snapshot's number), or known.
    enum class SavePointState { unknown, pending, atSaved };
    mutable SavePointState m_savePointState = SavePointState::unknown;
    quint64 m_savePointSnapshot = 0;
    // Sets the save point where the text is known to be the saved text; never over a save's.
    void confirmSavePoint() const;
    // The last whole look at the text against the mark: the edit count it was made at, its answer.
    mutable std::optional<std::pair<quint64, bool>> m_lookedWhole;
    mutable quint64 m_trailStart = 0; // the trail's start the tab last made
    // The saved text against the text (the followed one as of the trail's last restart); none when
    // not known, and then both are compared whole when asked.
    mutable std::optional<TextChangeSpan> m_savedSpan;
    // The text of the save under way against the text (as m_savedSpan is).
    struct SinceSnapshot {
        quint64 id = 0;
        TextChangeSpan span;
    };
    mutable std::optional<SinceSnapshot> m_sinceSnapshot;
    quint64 m_snapshots = 0;
    // Folds how far the followed text moved since the trail's last start into the spans kept
    // against it (each lost when the move is not known), and starts the trail over.
    void foldTrail() const;
    void carry(const std::optional<TextChangeSpan>& moved) const;
    qsizetype m_cursor = 0;
    bool m_isPinned = false;
    bool m_held = false;
    std::optional<QUuid> m_connectionID;
    std::optional<QString> m_database;
    std::optional<SchemaSnapshot> m_schema;
    std::optional<QString> m_schemaStatus;
    ConnectionState m_connectionState = ConnectionState::notConnected();
    std::unique_ptr<QueryRunModel> m_runModel;
    TransactionMode m_transactionMode = TransactionMode::auto_;
    bool m_resultsHidden = false;
    QueryParameterMemory m_parameterMemory;
    std::unique_ptr<TabDialect> m_dialect;
    std::optional<QString> m_fileURL;
    EditorLanguage m_language = EditorLanguage::sql;
    std::optional<SavedMark> m_saved;
    TextFileEncoding m_fileEncoding = TextFileEncoding::utf8;
    std::optional<FileStamp> m_diskStamp;
    bool m_diskChanged = false;
    int m_textRevision = 0;
    quint64 m_textEdits = 0;
    QString m_queryBaseline;
};

} // namespace orvek
