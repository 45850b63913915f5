#pragma once
// The text that one or more editor panes show. Scintilla keeps the bytes and the styles in the
// QsciDocument the panes share; this keeps, beside them, the one UTF-16 copy of the text and the one set of
// line caches, both changed in place on every modification, and passes each edit on to every pane (a document
// has many views but must answer each modification once).

#include "SQLKit/Language/EditorLanguage.h"
#include "SQLKit/Lexing/LineLexCache.h"
#include "SQLKit/Markup/MarkupLineCache.h"
#include "SQLKit/Text/TextChangeSpan.h"
#include "SQLKit/Text/TextHistory.h"
#include "SQLKit/Text/TextRange.h"

#include "OrvekUI/Editor/Qsci.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

class QsciScintillaBase;

namespace orvek {

class EditorPane;

class EditorDocument : public QObject {
    Q_OBJECT
public:
    // The most panes one text can have: each owns a pair of the document's shading indicators.
    static constexpr int maxPanes = 6;

    EditorDocument();

    // The text and its caches; an insertion Scintilla has just made is taken in first.
    const QString& text() const {
        const_cast<EditorDocument*>(this)->applyPendingInsert();
        return m_text;
    }
    EditorLanguage language() const { return m_language; }
    const LineLexCache& lexCache() const {
        const_cast<EditorDocument*>(this)->applyPendingInsert();
        return m_lexCache;
    }
    const std::optional<MarkupLineCache>& markupCache() const {
        const_cast<EditorDocument*>(this)->applyPendingInsert();
        return m_markupCache;
    }

    // Joins a pane; drops panes that are gone. Returns the pane's slot (its indicator pair).
    int add(EditorPane* pane);
    // The live panes in joining order.
    QList<EditorPane*> panes() const;

    // Rebuilds the caches for a language; true when it changed.
    bool setLanguage(EditorLanguage language);

    // Brackets one input or programmatic change: at the outermost end, the pane that made it runs
    // its text-change step once. Changes outside any bracket (a menu's undo) are settled on the
    // next pass of the event loop, in the focused pane.
    void beginInput(EditorPane* editor);
    void endInput();
    // Forgets the pending change: the whole-text setter reports none.
    void discardChange() {
        applyPendingInsert();
        m_changed = false;
    }

    // A modification announced by a view just before Scintilla makes it; only the first live
    // pane's notices count. A deletion is taken in at once; an insertion, whose bytes the notice
    // lacks, when the next notice comes or anything reads the text, its caches or its styles.
    void modified(EditorPane* from, qint64 position, int type, const char* bytes, qint64 length);
    // Takes in an announced insertion, which Scintilla has made by now.
    void applyPendingInsert();
    // The whole-text setter's text, whose UTF-8 form of `bytes` bytes Scintilla is about to take:
    // when the insertion that follows is exactly that, the copy here is this text itself rather
    // than one read back and decoded. `text` must be well-formed UTF-16, which decodes unchanged.
    void expectWholeText(const QString& text, qint64 bytes) {
        m_expected = ExpectedText{text, 0, bytes, {}, -1};
    }
    // The same for a text appended at the end, whose UTF-8 form Scintilla takes at byte `position`.
    void expectAppend(const QString& text, qint64 position, qint64 bytes) {
        m_expected = ExpectedText{text, position, bytes, {}, -1};
    }
    // The same for a stretch Scintilla takes at byte `position`, unit `at`, anywhere in the text: a
    // paste's slice. `text` must outlive the insertion and be well-formed UTF-16.
    void expectInsert(QStringView text, qint64 position, qsizetype at, qint64 bytes) {
        m_expected = ExpectedText{{}, position, bytes, text, at};
    }
    void forgetExpectedText() { m_expected.reset(); }
    // Room for a text of `units` UTF-16 units that is about to come in by appends.
    void reserveText(qsizetype units) {
        applyPendingInsert();
        m_text.reserve(units);
    }
    // Takes in the whole of a text being loaded, of which the document holds the start: its copy and
    // caches made off the main thread for `builtFor` (made again here if the language changed
    // meanwhile), Scintilla's document already switched to one holding all of it. The panes take it
    // as the edit appending the rest; it is no change to report.
    void takeLoadedText(QString whole, LineLexCache lexCache, std::optional<MarkupLineCache> markupCache,
                        EditorLanguage builtFor);
    // Makes a background task's share of the text a copy of its own, on the task's thread, as the
    // task's first step: while the task held the text shared, the next keystroke would copy all of
    // it on the main thread before taking the edit.
    static void unshare(QString& text) {
        if (!text.isDetached()) text = QString(text.constData(), text.size());
    }
    // How far the text has moved since the trail last started over, edit by edit; none until it is
    // first started, and again once a loaded text has replaced the text wholesale.
    std::optional<TextChangeTrail::Since> changesSinceRestart() {
        applyPendingInsert();
        if (!m_changes) return std::nullopt;
        return TextChangeTrail::Since{*m_changes, m_changesStart, m_changesOrigin};
    }
    // Starts the trail over from the text as it is; from a text set whole, which the text now is,
    // naming it as the trail's origin.
    quint64 restartChanges(const QString* setWhole = nullptr) {
        applyPendingInsert();
        m_changes = TextChangeSpan::unchanged(m_text.size());
        m_changesOrigin = setWhole && setWhole->size() == m_text.size() ? setWhole->constData() : nullptr;
        return ++m_changesStart;
    }
    // A history of the text's changes kept beside Scintilla's, from the text as it is now, while
    // the text is edited where Scintilla's own undo would hold the window (TextHistory).
    void keepHistory(bool atSaved) { m_history.emplace(atSaved); }
    void dropHistory() { m_history.reset(); }
    TextHistory* history() { return m_history ? &*m_history : nullptr; }
    // Whether the Scintilla document `view` shows keeps no styles (a very large text, loaded plain):
    // nothing is styled in it, and it shows uncoloured.
    static bool isPlain(const QsciScintillaBase* view);
    // Styles whole lines touching `range` through `view` (styles live in the document).
    void style(QsciScintillaBase* view, TextRange range);
    // Styles what an edit changed. A stretch longer than maxStyleGap (a large paste, a comment
    // opened above a long text) is handed back to Scintilla as unstyled instead: it asks for the
    // screen's share when it paints, and styleNeeded leaves what lies far from the screen for later.
    void restyle(QsciScintillaBase* view, TextRange range);
    // Styles from Scintilla's end-styled position up to `position`.
    void styleNeeded(EditorPane* from, qint64 position);
    // Styles the stretches left for later that are now in view.
    void styleVisible(EditorPane* from);
    // A stretch longer than this between Scintilla's styled end and the screen is left for later.
    static constexpr qsizetype maxStyleGap = 256 * 1024;

private:
    struct ExpectedText {
        QString text;
        qint64 position = 0;
        qint64 bytes = 0;
        // An insertion anywhere takes the text by view, copied only into the text here.
        QStringView view;
        qsizetype at = -1; // -1: at the end
    };
    // A pane, and a guard on the object that ends it.
    struct Joined {
        EditorPane* pane = nullptr;
        QPointer<QObject> alive;
        EditorPane* live() const { return alive ? pane : nullptr; }
    };
    struct PendingInsert {
        qint64 position = 0; // in bytes
        qint64 length = 0;
    };

    void settle();
    void queueSettle();
    void apply(const QList<EditorPane*>& live, TextRange edited, qsizetype delta);
    void shiftUnstyled(TextRange edited, qsizetype delta);

    QString m_text;
    EditorLanguage m_language = EditorLanguage::sql;
    LineLexCache m_lexCache;
    std::optional<MarkupLineCache> m_markupCache;
    std::vector<TextRange> m_unstyled; // skipped stretches, coloured when they come into view
    std::optional<TextChangeSpan> m_changes;
    quint64 m_changesStart = 0;
    const QChar* m_changesOrigin = nullptr;
    std::optional<PendingInsert> m_pendingInsert;
    std::optional<ExpectedText> m_expected;
    std::optional<TextHistory> m_history;
    QList<Joined> m_panes;
    QList<int> m_slots;
    Joined m_editor;
    int m_inputDepth = 0;
    bool m_changed = false;
    bool m_settleQueued = false;
};

} // namespace orvek
