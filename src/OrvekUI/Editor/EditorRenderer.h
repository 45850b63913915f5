#pragma once
// How one editor pane looks and what it draws over Scintilla's own paint, and where: the text's
// colours and the pane's indicators (statement shading, brackets, run errors, occurrences), the
// squiggles and dashes under problems, the navigation flash, the gutter (its width, numbers,
// run-error icons and lightbulb), the aids' drawing, and the tool tips of the problems drawn. Geometry comes
// from Scintilla's positions, in viewport pixels. It reads the text through its Client, the pane, the
// problems through the pane's EditorProblems and the aids through its EditorAids. Main thread only.

#include "OrvekUI/Editor/EditorDiagnosticsState.h"
#include "OrvekUI/Editor/LineLabel.h"
#include "SQLKit/Diagnostics/SQLDiagnostic.h"
#include "SQLKit/Text/TextRange.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace orvek {

class EditorAids;
class EditorProblems;
class LineLexCache;
class SQLTextView;
class Utf16Positions;

class EditorRenderer : public QObject {
    Q_OBJECT
public:
    // What the drawing reads of the pane and asks it to do.
    class Client {
    public:
        virtual const QString& text() const = 0;
        virtual TextRange selection() const = 0;
        // The gutter's icons and the problems show for T-SQL alone.
        virtual bool runsSQL() const = 0;
        virtual const LineLexCache& lexCache() const = 0;
        // The lines of a text or paste still going in by wrapped stretches, for the gutter's width.
        virtual qsizetype gutterLinesComing() const = 0;
        // The lightbulb was clicked.
        virtual void openQuickFixes() = 0;
        // The pane's place among the panes over its document: its indicators are its own.
        virtual int paneSlot() const = 0;

    protected:
        ~Client() = default;
    };

    // `view`, `problems` and `aids` must outlive this.
    EditorRenderer(Client& client, SQLTextView& view, const Utf16Positions& positions,
                   EditorProblems& problems, const EditorAids& aids);
    ~EditorRenderer() override;

    // Everything drawn over Scintilla's own paint.
    void paint(QPainter& painter, const QRect& dirty);

    // ---- Indicators and colours ----
    // The pane's own Scintilla indicators: the current statement's shading, the matched brackets,
    // a run's errors and the occurrence boxes. The values live in the shared document, the styles
    // in each view.
    int statementIndicator() const;
    int bracketIndicator() const;
    int runIndicator() const;
    int occurrenceIndicator() const;
    void fillIndicator(int indicator, TextRange range, bool on);
    // Fills the run's errors anew.
    void fillRunIndicators();
    // What a run's errors show: the ranges the run-error fill covers, read back from the view.
    std::vector<TextRange> runErrorFills() const;
    // The text's colours, the caret line, the selection and the indicators' styles, from the palette.
    void applyTheme();

    // ---- Geometry ----
    // The text of the lines in view.
    TextRange visibleRange() const;
    // The text of the lines laid out in a viewport rectangle, from the first line's start to the
    // last line's end.
    TextRange textShownIn(const QRect& rect) const;
    // The problems touching the text laid out in a viewport rectangle, and a range's row rectangles.
    std::vector<SQLDiagnostic> diagnostics(const QRect& rect) const;
    std::vector<QRect> diagnosticRects(TextRange range) const;
    // What diagnosticRects gives for each of many ranges, each line's positions and place read once
    // for all of them: one paint's squiggles.
    std::vector<std::vector<QRect>> diagnosticRects(const std::vector<TextRange>& ranges) const;

    // ---- Gutter ----
    bool showLineNumbers() const { return m_showLineNumbers; }
    void setShowLineNumbers(bool on);
    int gutterWidth() const;
    void updateGutterWidth();
    std::vector<LineLabel> lineLabels() const;
    // The caret's line (0-based) while nothing is selected.
    std::optional<qsizetype> caretLine() const;
    // The lightbulb's line (0-based) and left edge, when one shows.
    std::optional<qsizetype> lightbulbLine() const;
    int lightbulbX() const;
    // Whether a click at a viewport point hits the lightbulb; it then opens the quick fixes.
    bool gutterClick(QPoint point);

    // ---- Tool tips ----
    void scheduleTooltipRefresh();
    void refreshTooltips();
    QString toolTipAt(QPoint viewportPoint) const;
    // The areas of the problems drawn in the text and of the run errors in the gutter, with their tips.
    const std::vector<TipArea>& textTips() const { return m_textTips; }
    const std::vector<TipArea>& rulerTips() const { return m_rulerTips; }
    // The title of a known analysis rule, for tips.
    static std::optional<QString> ruleTitle(const QString& ruleID);

private:
    void paintSquiggles(QPainter& painter, const QRect& dirty);
    void paintGutter(QPainter& painter, const QRect& dirty);

    Client& m_client;
    SQLTextView& m_view;
    const Utf16Positions& m_positions;
    EditorProblems& m_problems;
    const EditorAids& m_aids;
    bool m_showLineNumbers = true;
    int m_gutterWidth = -1;
    std::vector<TipArea> m_textTips;  // viewport coordinates
    std::vector<TipArea> m_rulerTips; // viewport coordinates, inside the gutter
    bool m_tipRefreshPending = false;
};

} // namespace orvek
