#pragma once
// The card of one finding in a server report: its severity, title, what was found, why it matters,
// the evidence, and, when it has one, its fix script (opened unrun in a new query tab, shown in
// place, or copied).

#include "AppLogic/ServerAnalysis/ServerReport.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace orvek {

class FindingCard : public QWidget {
    Q_OBJECT
public:
    using OnFix = std::function<void(const ServerFinding&)>;

    FindingCard(ServerFinding finding, OnFix onFix, QWidget* parent = nullptr);

    // The severity's colour: red, orange, blue, green in the house hues of the palette.
    static QColor severityColour(FindingSeverity severity, const QPalette& palette);
    // The outline of a card: the severity's colour at half strength; the separator for a pass.
    static QColor borderColour(FindingSeverity severity, const QPalette& palette);

    const ServerFinding& finding() const { return m_finding; }
    bool showsScript() const { return m_showScript; }
    QLabel* titleLabel() const { return m_title; }
    // None without a fix script.
    QPushButton* openFixButton() const { return m_openFix; }
    QPushButton* scriptToggle() const { return m_toggle; }
    QPushButton* copyButton() const { return m_copy; }
    QLabel* scriptLabel() const { return m_script; }
    QList<QLabel*> evidenceLabels() const { return m_evidence; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setShowScript(bool shown);
    void applyColours();

    ServerFinding m_finding;
    OnFix m_onFix;
    bool m_showScript = false;
    QLabel* m_badge = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_why = nullptr;
    QList<QLabel*> m_evidence;
    QPushButton* m_openFix = nullptr;
    QPushButton* m_toggle = nullptr;
    QPushButton* m_copy = nullptr;
    QLabel* m_script = nullptr;
};

} // namespace orvek
