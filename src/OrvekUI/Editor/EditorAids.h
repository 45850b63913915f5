#pragma once
// The passive aids of one editor pane: the boxes around the other uses of the name at the caret and
// the quick fixes found there (the assists pass, run off the main thread), the statement timings of
// the last run, the insert-hint chips, and the drawing of those with the indent guides. It reads
// the text through its Client, the pane, and the problems through the pane's EditorProblems.
// Main thread only.

#include "AppLogic/Async/SingleFlight.h"
#include "OrvekUI/Editor/EditorAssists.h"
#include "OrvekUI/Editor/EditorDelays.h"
#include "OrvekUI/Editor/EditorStatementTiming.h"
#include "SQLKit/Editing/QuickFix.h"
#include "SQLKit/Text/TextRange.h"

#include <QObject>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QRect;

namespace orvek {

class EditorProblems;
class LineLexCache;
class SQLTextView;
class Utf16Positions;

class EditorAids : public QObject {
    Q_OBJECT
public:
    // What the aids read of the pane and ask it to do.
    class Client {
    public:
        virtual const QString& text() const = 0;
        virtual TextRange selection() const = 0;
        // The aids show for T-SQL alone.
        virtual bool runsSQL() const = 0;
        // The count of the text's edits taken in so far: an answer found at another count is dropped.
        virtual quint64 editCount() const = 0;
        // Takes in an insertion Scintilla has just made: what the aids hold moves with each edit.
        virtual void takeInPendingEdit() const = 0;
        // The lines around an offset that a pass over a long text reads.
        virtual TextRange contextWindow(qsizetype offset) const = 0;
        virtual const LineLexCache& lexCache() const = 0;
        virtual const EditorDelays& delays() const = 0;
        // The assists' question about the text and selection as they are now.
        virtual EditorAssistRequest assistRequest() const = 0;
        // The text of the lines in view, and the gutter's width the drawing starts right of.
        virtual TextRange visibleRange() const = 0;
        virtual int gutterWidth() const = 0;
        // The pane's own indicator for the occurrence boxes, and a fill of it.
        virtual int occurrenceIndicator() const = 0;
        virtual void fillIndicator(int indicator, TextRange range, bool on) = 0;

    protected:
        ~Client() = default;
    };

    // `view` and `problems` must outlive this.
    EditorAids(Client& client, SQLTextView& view, const Utf16Positions& positions,
               const EditorProblems& problems);
    ~EditorAids() override;

    // ---- Occurrences and quick fixes ----
    const std::vector<TextRange>& occurrences() const;
    const std::vector<QuickFix>& quickFixes() const;
    // Whether a fix at the caret lights the gutter's bulb.
    bool lightsBulb() const;
    // Looks for the occurrences and fixes at the caret again, in the background.
    void update();
    using Request = EditorAssistRequest;
    // The assists for a request, on any thread.
    static EditorAssists find(const Request& request);
    // An edit of the text: what was found for the text before it goes.
    void dropFound();
    // Everything shown goes (the language is no longer T-SQL).
    void clear();

    // ---- Statement timings ----
    const std::vector<EditorStatementTiming>& timings() const;
    void setTimings(std::vector<EditorStatementTiming> timings);
    // The lines `first` to `last` were edited and the text has `delta` lines more: their timings
    // go, those after move.
    void adjustTimings(qsizetype first, qsizetype last, qsizetype delta);
    void clearTimings() { m_timings.clear(); }
    static QString timingLabel(qint64 ms);

    // ---- Insert hints ----
    // Character index to column name; a chip shows after the character when the blank is wide
    // enough, else the column is the value's tool tip.
    const std::map<qsizetype, QString>& insertHints() const;
    void scheduleHints();
    void refreshHints();
    void applyHints(const std::vector<std::pair<qsizetype, QString>>& hints);
    // The hints after the edited range move with the text until the next refresh replaces them.
    void moveHints(TextRange edited, qsizetype delta);
    // After a scroll: the hints of the lines now in view, when they are outside those looked at.
    void followScroll();
    // The column named at a point's character, for a value whose chip found no room.
    std::optional<QString> hintAt(qsizetype at) const;
    static constexpr int maxHints = 3000;

    // The guides, chips and timings over the text.
    void paint(QPainter& painter, const QRect& dirty) const;

private:
    void show(EditorAssists found, quint64 generation, TextRange asked, quint64 pass);
    void showOccurrences(std::vector<TextRange> ranges);

    Client& m_client;
    SQLTextView& m_view;
    const Utf16Positions& m_positions;
    const EditorProblems& m_problems;
    std::vector<TextRange> m_occurrences;
    std::vector<QuickFix> m_quickFixes;
    std::vector<EditorStatementTiming> m_timings;
    std::map<qsizetype, QString> m_hints;
    // The lines of a long text the hints were last looked for in: the view's surroundings
    // (contextWindow of its first line); none while they cover the whole text.
    std::optional<TextRange> m_hintWindow;
    quint64 m_hintRequest = 0;
    quint64 m_assistPass = 0;
    // The background passes over the whole text, each one run at a time.
    SingleFlight m_assistFlight;
    SingleFlight m_hintFlight;
};

} // namespace orvek
