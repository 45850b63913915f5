/*
 * Holds a deadlock report as text and shows it in one content area under a mode switch. The
 * constructor and each mode change go through the same build step, which throws the old content
 * away and creates the new one from the stored text. Nothing is carried over between builds, so
 * scroll position and selection are lost on a switch.
 */
#include "StudioUI/Trace/DeadlockDetails.h"

#include "OrvekUI/Diagrams/DeadlockGraphView.h"
#include "OrvekUI/Style/Divider.h"
#include "ProfilerCore/DeadlockGraph.h"
#include "StudioUI/Trace/TraceSegmentedControl.h"
#include "ToolsUI/Tools/ToolLabel.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

DeadlockDetails::DeadlockDetails(QString xml, QWidget* parent)
    : QWidget(parent)
    , m_xml(std::move(xml)) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    auto* modeRow = new QHBoxLayout;
    modeRow->setContentsMargins(8, 8, 8, 8);
    m_mode = new TraceSegmentedControl({u"Graph"_s, u"XML"_s}, this);
    m_mode->setAccessibleName(u"Show the deadlock as"_s);
    connect(m_mode, &TraceSegmentedControl::chosen, this, [this](int index) { setShowXML(index == 1); });
    modeRow->addWidget(m_mode);
    modeRow->addStretch(1);
    m_column->addLayout(modeRow);

    m_column->addWidget(Divider::sunken(this));
    build();
}

QString DeadlockDetails::failureText() {
    return u"This deadlock report couldn't be drawn."_s;
}

// Rebuilds even when the mode stays the same, so a pointer taken earlier from the part accessors
// is no longer valid after this call.
void DeadlockDetails::setShowXML(bool showXML) {
    m_showXML = showXML;
    m_mode->setCurrent(showXML ? 1 : 0);
    build();
}

QPlainTextEdit* DeadlockDetails::rawXMLView(const QString& xml, QWidget* parent) {
    auto* view = new QPlainTextEdit(parent);
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setFrameShape(QFrame::NoFrame);
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The size comes from the parent's caption font, or from the default font when there is no
    // parent.
    mono.setPointSizeF(ToolFonts::caption(parent ? parent->font() : QFont()).pointSizeF());
    view->setFont(mono);
    view->document()->setDocumentMargin(10);
    view->setPlainText(xml); // as received, never reformatted
    return view;
}

void DeadlockDetails::build() {
    if (m_content) {
        m_column->removeWidget(m_content);
        // Deletes the content at once, along with its children. The mode control lies outside it,
        // so a click there never deletes its own sender.
        delete m_content;
    }
    // These point into the content just deleted, so they are cleared before a branch sets the ones
    // it creates.
    m_graph = nullptr;
    m_failure = nullptr;
    m_raw = nullptr;

    if (m_showXML) {
        m_raw = rawXMLView(m_xml, this);
        m_content = m_raw;
    } else if (auto graph = DeadlockGraph::parse(m_xml)) {
        m_graph = new DeadlockGraphView(std::move(*graph), this);
        m_content = m_graph;
    } else {
        // The parser's reason is not shown: the report itself, below, is what the user can read.
        auto* column = new QWidget(this);
        auto* lines = new QVBoxLayout(column);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(0);
        auto* note = new ToolLabel(failureText(), ToolLabel::Tone::secondary, column);
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        note->setContentsMargins(10, 10, 10, 0);
        m_failure = note;
        lines->addWidget(note);
        // The raw view is a child of the column here, so deleting the column on the next build
        // takes the note and the XML with it.
        m_raw = rawXMLView(m_xml, column);
        lines->addWidget(m_raw, 1);
        m_content = column;
    }
    // The content is the only stretched item, so it takes all the height left by the switch and
    // the divider.
    m_column->addWidget(m_content, 1);
}

} // namespace orvek
