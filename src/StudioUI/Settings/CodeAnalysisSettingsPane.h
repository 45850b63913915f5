#pragma once
// The Code Analysis tab of the settings window: analysis as you type on or off, every built-in
// rule's switch and severity by category ("Restore Defaults" returns the severities alone), the
// user's custom rules with their editor sheets, and the external linters. The pane keeps no
// settings of its own: it shows what the code analysis settings file holds (read again whenever it
// is shown and after every change), and each change is saved at once through
// AnalysisSettingsAccess, which alerts on a failed save and always runs the reload hook. There is
// no Apply: only the rule sheets gather an edit before it is saved. Main thread only.

#include "AppLogic/CodeAnalysisSettings/CodeAnalysisSettings.h"
#include "StudioUI/Settings/AnalysisSettingsAccess.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <map>
#include <optional>
#include <vector>

class QCheckBox;
class QDialog;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace orvek {

class AnalysisRuleRow;
class ExternalLintersSection;

class CodeAnalysisSettingsPane : public QWidget {
    Q_OBJECT
public:
    explicit CodeAnalysisSettingsPane(AnalysisSettingsAccess access, QWidget* parent = nullptr);

    // Reads the file and shows it.
    void refresh();
    const CodeAnalysisSettings& settings() const { return m_settings; }

    // Handed to the JavaScript rule sheets this pane opens: their trial pause, and the folder
    // script paths are read relative to.
    void setTrialPause(std::chrono::milliseconds pause) { m_trialPause = pause; }
    void setHomeFolder(const QString& home) { m_home = home; }

    // The section headers in order, the last ones "Custom Rules" and "External Linters".
    QStringList sectionTitles() const;
    QCheckBox* enabledToggle() const { return m_enabled; }
    QPushButton* restoreButton() const { return m_restore; }
    AnalysisRuleRow* ruleRow(const QString& id) const;
    // The row of the custom rule at `index`; its parts are found by name: "summary", "badge",
    // "severity", "edit", "delete".
    QWidget* customRuleRow(int index) const;
    int customRuleRows() const { return int(m_customRows.size()); }
    QPushButton* addCustomButton() const { return m_addCustom; }
    QPushButton* addJavaScriptButton() const { return m_addJavaScript; }
    ExternalLintersSection* linters() const { return m_linters; }

    // The rule sheet while one is open, the rule it opened on and the place of that rule (none for
    // a new one).
    QDialog* sheet() const { return m_sheet; }
    const std::optional<CustomRuleSpec>& editing() const { return m_editing; }
    std::optional<int> editingIndex() const { return m_editingIndex; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void store(const CodeAnalysisSettings& settings);
    void setRule(const QString& id, AnalysisSeverity standard, AnalysisSeverity chosen);
    void rebuildCustomRules();
    void present(CustomRuleSpec rule, std::optional<int> index);
    void saveEdited(const CustomRuleSpec& rule);

    AnalysisSettingsAccess m_access;
    CodeAnalysisSettings m_settings;
    std::chrono::milliseconds m_trialPause{300};
    QString m_home;

    QCheckBox* m_enabled = nullptr;
    QPushButton* m_restore = nullptr;
    QVBoxLayout* m_sections = nullptr;
    std::vector<QLabel*> m_headers;
    std::map<QString, AnalysisRuleRow*> m_ruleRows;
    QVBoxLayout* m_customList = nullptr;
    std::vector<QWidget*> m_customRows;
    QPushButton* m_addCustom = nullptr;
    QPushButton* m_addJavaScript = nullptr;
    ExternalLintersSection* m_linters = nullptr;

    QPointer<QDialog> m_sheet;
    std::optional<CustomRuleSpec> m_editing;
    std::optional<int> m_editingIndex;
};

} // namespace orvek
