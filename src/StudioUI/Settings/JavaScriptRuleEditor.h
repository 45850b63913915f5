#pragma once
// The sheet that writes or changes one JavaScript analysis rule, its script typed in (Inline) or
// kept in a file (File). Both the typed script and the path stay while the user switches between
// them; Save stores only the one chosen. Below the fields the rule runs on a sample text through
// the same analysis the editors use: a pause after the last change of script, sample or ID (300 ms
// unless set), then a run on a worker thread under a JavaScript session of its own, so a rule that
// ran over its time budget runs again next time. Findings are listed ("3 findings", the first
// eight), the engine's notes about a failing rule in orange. A result overtaken by a later change
// is dropped. Save announces the rule and closes the sheet; Cancel only closes it.
// Main thread only.

#include "SQLKit/Analysis/CustomRuleSpec.h"
#include "StudioUI/Settings/RuleSheetParts.h"

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTimer;

namespace orvek {

class JavaScriptRuleEditor : public QDialog {
    Q_OBJECT
public:
    // `existingIDs`: the other custom rules' identifiers, upper-cased. Script paths are read
    // relative to `home`.
    JavaScriptRuleEditor(CustomRuleSpec rule, QSet<QString> existingIDs, QString home,
                         QWidget* parent = nullptr);

    // The pause between the last change and the trial run; a pending run restarts with it.
    void setTrialPause(std::chrono::milliseconds pause);

    // The rule as Save would store it; the same with its script file read; why it can't be saved.
    CustomRuleSpec saved() const;
    CustomRuleSpec resolved() const;
    const std::optional<QString>& problem() const { return m_problem; }
    bool fromFile() const { return m_fromFile; }
    // The lines of the last trial run ("!" starts an engine note), and how many runs started.
    const QStringList& results() const { return m_results; }
    int trialRuns() const { return m_trialRuns; }
    bool trialPending() const;

    QLineEdit* idField() const { return m_id; }
    QLineEdit* titleField() const { return m_title; }
    QComboBox* severityPicker() const { return m_severity; }
    QPushButton* inlineButton() const { return m_inline; }
    QPushButton* fileButton() const { return m_file; }
    QLineEdit* scriptField() const { return m_scriptPath; }
    QPushButton* chooseButton() const { return m_choose; }
    QPlainTextEdit* explanationField() const { return m_explanation; }
    QPlainTextEdit* scriptEditor() const { return m_script; }
    QPlainTextEdit* sampleEditor() const { return m_sample; }
    QLabel* problemLabel() const { return m_area.problem; }
    QLabel* summaryLabel() const { return m_area.count; }
    // The shown result lines, each with whether it is drawn as a note (orange).
    std::vector<std::pair<QString, bool>> shownLines() const;
    QPushButton* saveButton() const { return m_area.save; }
    QPushButton* cancelButton() const { return m_area.cancel; }

    static constexpr int listedLines = 8;

Q_SIGNALS:
    // A trial run stored its lines.
    void trialFinished();
    // Save, with the rule as it stores it; the sheet closes next.
    void ruleSaved(const orvek::CustomRuleSpec& rule);

protected:
    void changeEvent(QEvent* event) override;

private:
    void setFromFile(bool on);
    void chooseFile();
    void follow();
    void showResults();
    void runTrial(quint64 generation);
    void save();

    CustomRuleSpec m_rule; // id, message, severity, explanation as edited; the rest as given
    std::optional<QString> m_js;
    std::optional<QString> m_scriptText;
    bool m_fromFile = false;
    QSet<QString> m_existing;
    QString m_home;
    std::optional<QString> m_problem;
    QStringList m_results;
    QString m_trialKey;
    bool m_keySet = false;
    quint64 m_generation = 0;
    int m_trialRuns = 0;
    QTimer* m_pause = nullptr;

    QLineEdit* m_id = nullptr;
    QLineEdit* m_title = nullptr;
    QComboBox* m_severity = nullptr;
    QPushButton* m_inline = nullptr;
    QPushButton* m_file = nullptr;
    QWidget* m_fileRow = nullptr;
    QLineEdit* m_scriptPath = nullptr;
    QPushButton* m_choose = nullptr;
    QPlainTextEdit* m_explanation = nullptr;
    QPlainTextEdit* m_script = nullptr;
    QPlainTextEdit* m_sample = nullptr;
    RuleSheetParts::ResultArea m_area; // the count is the findings' summary
};

} // namespace orvek
