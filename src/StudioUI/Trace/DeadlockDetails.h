#pragma once
// A deadlock event's details: the report drawn as a graph, or its XML as received, switched by a
// two-segment control that starts at Graph. The graph is parsed again each time Graph is chosen; a
// report that can't be parsed (not XML, no deadlock in it, or empty) shows "This deadlock report
// couldn't be drawn." above the raw XML.

#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace orvek {

class DeadlockGraphView;
class TraceSegmentedControl;

class DeadlockDetails : public QWidget {
    Q_OBJECT
public:
    explicit DeadlockDetails(QString xml, QWidget* parent = nullptr);

    static QString failureText();

    const QString& xml() const { return m_xml; }
    bool showsXML() const { return m_showXML; }
    // As choosing the segment does; choosing Graph again parses the report again.
    void setShowXML(bool showXML);

    // Parts, for tests: what the content shows right now (none where it shows something else).
    TraceSegmentedControl* modeControl() const { return m_mode; }
    DeadlockGraphView* graphView() const { return m_graph; }
    QLabel* failureNote() const { return m_failure; }
    QPlainTextEdit* xmlView() const { return m_raw; }

    // The report as selectable monospaced text, padded by 10, not reformatted.
    static QPlainTextEdit* rawXMLView(const QString& xml, QWidget* parent);

private:
    void build();

    QString m_xml;
    bool m_showXML = false;
    TraceSegmentedControl* m_mode = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_content = nullptr;
    DeadlockGraphView* m_graph = nullptr;
    QLabel* m_failure = nullptr;
    QPlainTextEdit* m_raw = nullptr;
};

} // namespace orvek
