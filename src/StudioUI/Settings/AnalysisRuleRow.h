#pragma once
// One built-in analysis rule in the Code Analysis pane: whether it runs, its ID, title and rule
// collection, and the severity it is reported with; disclosed, its explanation. Shows the severity
// the stored settings give it when a schema is loaded; a change is announced, and the pane stores it.

#include "SQLKit/Analysis/AnalysisSeverity.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;

namespace orvek {

class AnalysisRule;
struct CodeAnalysisSettings;

class AnalysisRuleRow : public QWidget {
    Q_OBJECT
public:
    AnalysisRuleRow(const AnalysisRule& rule, int idWidth, QWidget* parent = nullptr);

    const AnalysisRule& rule() const { return m_rule; }
    void showSettings(const CodeAnalysisSettings& settings);
    void setExpanded(bool on);
    bool expanded() const { return m_expanded; }

    QCheckBox* toggle() const { return m_toggle; }
    QComboBox* severityPicker() const { return m_severity; }
    QToolButton* disclosure() const { return m_disclosure; }
    QLabel* explanationLabel() const { return m_explanation; }
    // "Off by default…" under the explanation of a rule that needs a schema; null otherwise.
    QLabel* schemaNote() const { return m_schemaNote; }

Q_SIGNALS:
    // The severity the user chose (turning the rule on chooses its default, or warning when that
    // is off).
    void severityChosen(orvek::AnalysisSeverity severity);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void set(AnalysisSeverity severity);
    void fitExplanation();

    const AnalysisRule& m_rule;
    bool m_expanded = false;
    QCheckBox* m_toggle = nullptr;
    QComboBox* m_severity = nullptr;
    QToolButton* m_disclosure = nullptr;
    QWidget* m_details = nullptr;
    QLabel* m_explanation = nullptr;
    QLabel* m_schemaNote = nullptr;
};

} // namespace orvek
