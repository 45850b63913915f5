#pragma once
// The lower pane of a trace window: everything about the one selected event. Nothing selected says
// so; an event carrying a deadlock report (an empty one too) shows the deadlock details; any other
// event shows its statement coloured by token kind with, for a reported error, its error line and,
// beside it, a grid of its other values. The pane is rebuilt only when the selection moves to
// another event or is cleared, never when the same event is set again as new events arrive.

#include "Persistence/Trace/Column.h"
#include "ProfilerCore/SQLHighlighter.h"
#include "ProfilerCore/TraceEvent.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;
class QSplitter;
class QTextDocument;
class QTextEdit;
class QVBoxLayout;

namespace orvek {

class DeadlockDetails;

class EventDetailsPane : public QWidget {
    Q_OBJECT
public:
    // Whether an event with a statement offers "Open in Editor": a pane with no editor to open
    // into shows no button.
    enum class EditorButton { offered, none };

    explicit EventDetailsPane(EditorButton editorButton, QWidget* parent = nullptr);

    // The selected event, or none. The same event id again keeps the pane as it is.
    void setEvent(std::optional<TraceEvent> event);
    const std::optional<TraceEvent>& event() const { return m_event; }
    // Both none, or both events with the same id.
    static bool sameEvent(const std::optional<TraceEvent>& a, const std::optional<TraceEvent>& b);

    static QString placeholderText();
    static QString openInEditorHelp();
    // "Error 547, severity 16: The INSERT statement conflicted…"; "?" for a missing number or severity.
    static QString errorLine(const TraceEvent& event);
    // The grid's rows: every column but the text, in column order, whose value is not empty.
    static std::vector<std::pair<Column, QString>> fields(const TraceEvent& event);
    // The colour of a token kind's text; invalid (the default text colour) for plain text.
    static QColor kindColour(SQLTokenKind kind, const QPalette& palette);
    // Fills the document with the text as plain characters, each highlighter run in its kind's
    // colour. Line breaks of any form become the document's paragraph breaks.
    static void fillColoured(QTextDocument& document, const QString& text, const QPalette& palette);

    // Parts, for tests: what the pane shows right now (none where it shows something else).
    QLabel* placeholder() const { return m_placeholder; }
    DeadlockDetails* deadlockDetails() const { return m_deadlock; }
    QSplitter* split() const { return m_split; }
    QLabel* errorLabel() const { return m_error; }
    QPushButton* openButton() const { return m_open; }
    QTextEdit* statementView() const { return m_statement; }
    QWidget* fieldGrid() const { return m_grid; }
    // How many times the content was built; the window's equality keeps it from growing on arrivals.
    int builds() const { return m_builds; }

Q_SIGNALS:
    // "Open in Editor" was clicked for the event shown.
    void openInEditorRequested(const TraceEvent& event);

protected:
    void changeEvent(QEvent* event) override;

private:
    void build();
    QWidget* buildSplit(const TraceEvent& event);

    EditorButton m_editorButton;
    std::optional<TraceEvent> m_event;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_placeholder = nullptr;
    DeadlockDetails* m_deadlock = nullptr;
    QSplitter* m_split = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_open = nullptr;
    QTextEdit* m_statement = nullptr;
    QWidget* m_grid = nullptr;
    int m_builds = 0;
};

} // namespace orvek
