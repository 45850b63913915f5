#pragma once
// The sheet that writes or changes one regular-expression analysis rule. It edits its own copy,
// says in red why the rule can't be saved yet (Save stays disabled meanwhile), and tries the rule
// on a sample script at every keystroke, listing where it matches ("1 match", the first eight of
// more). Save announces the rule and closes the sheet; Cancel only closes it. The script
// fields of the rule pass through untouched. Main thread only.

#include "SQLKit/Analysis/CustomRuleSpec.h"
#include "StudioUI/Settings/RuleSheetParts.h"

#include <QDialog>
#include <QSet>
#include <QStringList>

#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace orvek {

class CustomRuleEditor : public QDialog {
    Q_OBJECT
public:
    // `existingIDs`: the other custom rules' identifiers, upper-cased.
    CustomRuleEditor(CustomRuleSpec rule, QSet<QString> existingIDs, QWidget* parent = nullptr);

    // The rule as edited, and what is derived from it and the sample.
    const CustomRuleSpec& rule() const { return m_rule; }
    const std::optional<QString>& problem() const { return m_problem; }
    const QStringList& matches() const { return m_matches; }

    QLineEdit* idField() const { return m_id; }
    QLineEdit* messageField() const { return m_message; }
    QComboBox* severityPicker() const { return m_severity; }
    QComboBox* scopePicker() const { return m_scope; }
    QLineEdit* matchField() const { return m_match; }
    QLineEdit* unlessField() const { return m_unless; }
    QPlainTextEdit* explanationField() const { return m_explanation; }
    QPlainTextEdit* sampleEditor() const { return m_sample; }
    QLabel* problemLabel() const { return m_area.problem; }
    QLabel* countLabel() const { return m_area.count; }
    // The listed matches, as many as are shown.
    QStringList shownMatches() const;
    QPushButton* saveButton() const { return m_area.save; }
    QPushButton* cancelButton() const { return m_area.cancel; }

    static constexpr int listedMatches = 8;

Q_SIGNALS:
    // Save, with the rule as edited; the sheet closes next.
    void ruleSaved(const orvek::CustomRuleSpec& rule);

private:
    void takeFields();
    void follow();
    void save();

    CustomRuleSpec m_rule;
    QSet<QString> m_existing;
    std::optional<QString> m_problem;
    QStringList m_matches;

    QLineEdit* m_id = nullptr;
    QLineEdit* m_message = nullptr;
    QComboBox* m_severity = nullptr;
    QComboBox* m_scope = nullptr;
    QLineEdit* m_match = nullptr;
    QLineEdit* m_unless = nullptr;
    QPlainTextEdit* m_explanation = nullptr;
    QPlainTextEdit* m_sample = nullptr;
    RuleSheetParts::ResultArea m_area; // the matches are its lines
};

} // namespace orvek
