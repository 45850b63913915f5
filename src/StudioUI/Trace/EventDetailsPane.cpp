/*
 * Shows one trace event at a time in a pane whose content is thrown away and built again when the
 * event changes. setEvent stores the event and calls build, which picks a placeholder, a
 * DeadlockDetails or the split from buildSplit and keeps it in m_content. The part pointers, such
 * as m_error and m_open, lead to that content or into it, so build clears them whenever it
 * replaces it. Statement text is coloured by fillColoured, which the text widget runs again on a
 * palette change, while the pane's own changeEvent renews the button's icon.
 */
#include "StudioUI/Trace/EventDetailsPane.h"

#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "StudioUI/Trace/DeadlockDetails.h"
#include "ToolsUI/Tools/ToolLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The statement as selectable text that is as tall as its wrapped lines: the pane around it scrolls.
class DetailsStatementText : public QTextEdit {
public:
    // The text is kept in m_text beside the document because recolour refills the document from
    // it.
    DetailsStatementText(QString text, QWidget* parent)
        : QTextEdit(parent)
        , m_text(std::move(text)) {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameShape(QFrame::NoFrame);
        setLineWrapMode(QTextEdit::WidgetWidth);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false); // text on the pane, not in a field
        // The default margin would be counted in the document's height and would indent the
        // statement against the labels above it.
        document()->setDocumentMargin(0);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(font().pointSizeF());
        setFont(mono);
        // fillColoured sets no font on its runs, so they take this default font of the document.
        document()->setDefaultFont(mono);
        // A new width wraps the lines anew and changes the document's height, and the widget
        // follows it here. The height is rounded up so that the last line is not clipped: 50.2
        // becomes 51, plus the frame on both sides.
        connect(
            document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this](const QSizeF& size) { setFixedHeight(int(std::ceil(size.height())) + 2 * frameWidth()); });
        recolour();
    }

    // Refills the whole document, since the colours are stored in its character formats and do not
    // follow the palette by themselves. A refill drops the user's text selection. The height is
    // set here too, so it is right even if the refill ends at the same size and no size change is
    // signalled.
    void recolour() {
        EventDetailsPane::fillColoured(*document(), m_text, palette());
        setFixedHeight(int(std::ceil(document()->size().height())) + 2 * frameWidth());
    }

protected:
    void changeEvent(QEvent* event) override {
        QTextEdit::changeEvent(event);
        if (event->type() == QEvent::PaletteChange) recolour();
    }

private:
    QString m_text;
};

// A grid label in caption type: secondary names, selectable values.
QLabel* detailsGridLabel(const QString& text, bool value, QWidget* parent) {
    QLabel* label =
        value ? new QLabel(text, parent) : new ToolLabel(text, ToolLabel::Tone::secondary, parent);
    // Values come from the traced event and may contain angle brackets; plain text keeps QLabel
    // from reading them as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(ToolFonts::caption(parent->font()));
    if (value) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setWordWrap(true);
    }
    return label;
}

} // namespace

// The first build runs with no event set, so a new pane starts with the placeholder and builds()
// at 1.
EventDetailsPane::EventDetailsPane(EditorButton editorButton, QWidget* parent)
    : QWidget(parent)
    , m_editorButton(editorButton) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    build();
}

QString EventDetailsPane::placeholderText() {
    return u"Select a row to see its full text."_s;
}

QString EventDetailsPane::openInEditorHelp() {
    return u"Opens this query in a query tab (sp_executesql becomes DECLAREs + the statement)"_s;
}

// Compares ids alone: an event with a known id but other contents counts as the same and does not
// refresh the pane. If just one side is missing, the result is false.
bool EventDetailsPane::sameEvent(const std::optional<TraceEvent>& a, const std::optional<TraceEvent>& b) {
    if (!a || !b) return !a && !b;
    return a->id == b->id;
}

void EventDetailsPane::setEvent(std::optional<TraceEvent> event) {
    if (sameEvent(event, m_event)) return;
    // Stored before build, which reads m_event and takes no argument.
    m_event = std::move(event);
    build();
}

// A missing message leaves the line ending after the colon: error 50000 with severity 16 and no
// message gives "Error 50000, severity 16: ".
QString EventDetailsPane::errorLine(const TraceEvent& event) {
    const auto number = [](const OptionalInteger& value) {
        return value ? QString::number(*value) : u"?"_s; // plain digits, no grouping
    };
    return u"Error "_s + number(event.errorNumber) + u", severity "_s + number(event.severity) + u": "_s +
           event.message.value_or(QString());
}

// The order is that of Columns::allCases, not the order the user gave the table's columns.
std::vector<std::pair<Column, QString>> EventDetailsPane::fields(const TraceEvent& event) {
    std::vector<std::pair<Column, QString>> rows;
    for (Column column : Columns::allCases) {
        if (column == Column::text) continue; // the statement has its own pane
        QString value = event.displayValue(column);
        if (!value.isEmpty()) rows.emplace_back(column, std::move(value));
    }
    return rows;
}

// A kind without a colour gives an invalid QColor, which fillColoured takes as a sign to set no
// foreground, so the text keeps the default colour.
QColor EventDetailsPane::kindColour(SQLTokenKind kind, const QPalette& palette) {
    using H = ExplorerColors::Hue;
    switch (kind) {
    case SQLTokenKind::keyword:
        return ExplorerColors::hue(H::purple, palette);
    case SQLTokenKind::string:
        return ExplorerColors::hue(H::red, palette);
    case SQLTokenKind::comment:
        return ExplorerColors::hue(H::green, palette);
    case SQLTokenKind::number:
        return ExplorerColors::hue(H::blue, palette);
    case SQLTokenKind::variable:
        return ExplorerColors::hue(H::teal, palette);
    case SQLTokenKind::plain:
        return {};
    }
    return {};
}

// Replaces whatever the document held. Only text covered by a highlighter run is copied, so the
// runs must cover the whole text in order, with positions counted in QString's UTF-16 units.
void EventDetailsPane::fillColoured(QTextDocument& document, const QString& text, const QPalette& palette) {
    document.clear();
    QTextCursor cursor(&document);
    // One edit block makes the many insertions a single change for the layout, instead of one for
    // each run.
    cursor.beginEditBlock();
    bool afterCR = false; // a CR ended the last piece: a LF opening the next one belongs to it
    for (const SQLTokenRun& run : SQLHighlighter::highlight(text)) {
        QString piece = text.mid(run.location, run.length);
        // A CRLF can be split between two runs: "a\r" followed by "\nb" is inserted as "a\r" and
        // "b", which gives one break and not two.
        if (afterCR && piece.startsWith(u'\n')) piece.remove(0, 1);
        afterCR = piece.endsWith(u'\r');
        // One break per CRLF: the cursor makes a paragraph of each CR and each LF on its own.
        piece.replace(u"\r\n"_s, u"\n"_s);
        // A run that was just the LF of a split CRLF has nothing left to insert.
        if (piece.isEmpty()) continue;
        QTextCharFormat format;
        if (const QColor colour = kindColour(run.kind, palette); colour.isValid())
            format.setForeground(colour);
        cursor.insertText(piece, format); // characters, never markup
    }
    cursor.endEditBlock();
}

// Replaces the content according to m_event. The deadlock test comes before the split, so an event
// with both a report and a statement shows the report alone.
void EventDetailsPane::build() {
    ++m_builds;
    // There is no content yet on the first call, made by the constructor.
    if (m_content) {
        m_column->removeWidget(m_content);
        delete m_content;
    }
    // Deleting the content deleted its child widgets too, so these pointers would dangle. The
    // branches below set just the parts they create, and the accessors return null for the others.
    m_placeholder = nullptr;
    m_deadlock = nullptr;
    m_split = nullptr;
    m_error = nullptr;
    m_open = nullptr;
    m_statement = nullptr;
    m_grid = nullptr;

    if (!m_event) {
        auto* label = new ToolLabel(placeholderText(), ToolLabel::Tone::secondary, this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        m_placeholder = label;
        m_content = label;
    } else if (m_event->deadlockXML) { // an empty report is still a deadlock
        m_deadlock = new DeadlockDetails(*m_event->deadlockXML, this);
        m_content = m_deadlock;
    } else {
        m_content = buildSplit(*m_event);
    }
    m_column->addWidget(m_content, 1);
}

// Builds the two-sided view for an event without a deadlock report and sets m_split, m_statement
// and m_grid, plus m_error and m_open where they apply. The caller puts the result into the
// layout.
QWidget* EventDetailsPane::buildSplit(const TraceEvent& event) {
    m_split = new QSplitter(Qt::Horizontal, this);
    // Dragging the handle stops at each side's minimum width, 300 on the left and 200 on the
    // right, instead of hiding the side.
    m_split->setChildrenCollapsible(false);

    // Left: the error line, the way to the editor and the statement.
    auto* left = new QScrollArea(m_split);
    left->setWidgetResizable(true);
    left->setFrameShape(QFrame::NoFrame);
    left->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    left->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    left->setMinimumWidth(300);
    auto* leftContent = new QWidget(left);
    auto* items = new QVBoxLayout(leftContent);
    items->setContentsMargins(10, 10, 10, 10);
    items->setSpacing(8);
    if (event.kind == EventKind::error_reported) {
        m_error = new ToolLabel(errorLine(event), ToolLabel::Tone::failure, leftContent);
        m_error->setTextFormat(Qt::PlainText);
        m_error->setWordWrap(true);
        m_error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        items->addWidget(m_error);
    }
    // Both conditions must hold: the pane offers the button and the event has statement text.
    // Without text the statement widget below is still made, just empty.
    if (m_editorButton == EditorButton::offered && event.text && !event.text->isEmpty()) {
        m_open = new QPushButton(u"Open in Editor"_s, leftContent);
        m_open->setIcon(ExplorerIcons::icon(u"square.and.pencil"_s, palette().color(QPalette::ButtonText)));
        m_open->setToolTip(openInEditorHelp());
        // Inside a dialog, a push button is otherwise an auto-default one that the Enter key can
        // press.
        m_open->setAutoDefault(false);
        // The click handler holds its own copy, because event refers to the pane's m_event, which
        // setEvent overwrites. The request therefore carries the event this button was built for.
        const TraceEvent shown = event;
        connect(m_open, &QPushButton::clicked, this, [this, shown] { Q_EMIT openInEditorRequested(shown); });
        items->addWidget(m_open, 0, Qt::AlignLeft);
    }
    m_statement = new DetailsStatementText(event.text.value_or(QString()), leftContent);
    items->addWidget(m_statement);
    // Takes up the spare height, so a short statement stays at the top under the error line and
    // button.
    items->addStretch(1);
    left->setWidget(leftContent);

    // Right: every other value the event has.
    auto* right = new QScrollArea(m_split);
    right->setWidgetResizable(true);
    right->setFrameShape(QFrame::NoFrame);
    right->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    right->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    right->setMinimumWidth(200);
    right->setMaximumWidth(360);
    m_grid = new QWidget(right);
    auto* grid = new QGridLayout(m_grid);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(3);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    int row = 0;
    for (const auto& [column, value] : fields(event)) {
        grid->addWidget(detailsGridLabel(Columns::displayName(column), false, m_grid), row, 0,
                        Qt::AlignLeft | Qt::AlignTop);
        // No alignment: the value takes the column's width, so a long one wraps onto lines of its own.
        grid->addWidget(detailsGridLabel(value, true, m_grid), row, 1);
        ++row;
    }
    // The value column gets the width the names leave over, and that width decides where long
    // values wrap.
    grid->setColumnStretch(1, 1);
    right->setWidget(m_grid);

    m_split->addWidget(left);
    m_split->addWidget(right);
    // Extra width goes to the statement when the pane grows; the grid keeps its width, which is at
    // most 360. The indexes follow the order of the two addWidget calls above.
    m_split->setStretchFactor(0, 1);
    m_split->setStretchFactor(1, 0);
    m_split->setSizes({600, 260});
    return m_split;
}

void EventDetailsPane::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The icon was made with the old palette's text colour and has to be made again. m_open is
    // null while the pane shows no button.
    if (event->type() == QEvent::PaletteChange && m_open)
        m_open->setIcon(ExplorerIcons::icon(u"square.and.pencil"_s, palette().color(QPalette::ButtonText)));
}

} // namespace orvek
