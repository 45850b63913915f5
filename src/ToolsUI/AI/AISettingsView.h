#pragma once
// The assistant's pane of the settings window: the OpenAI-compatible endpoint (base URL with
// presets, model with the server's list, key, temperature), Test, Turn On/Off and Clear, what
// context goes with each request (table definitions, SQL rule files and text), and what the
// assistant can do. Every control writes straight into the one settings model, which saves at
// once; the key goes only to the keyring through it. While the keyring is asked for the key (or to
// keep it) a line under the key says so, with Cancel to stop waiting; a keyring that refused says why
// there. Main thread only.

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace orvek {

class AIAssistantSettings;

class AISettingsView : public QWidget {
    Q_OBJECT
public:
    explicit AISettingsView(AIAssistantSettings& settings, QWidget* parent = nullptr);

    // The open panel for rule files, through the tool views' file chooser; the chosen paths in
    // order, none when cancelled.
    static QStringList pickRuleFiles(QWidget* parent);

    QLineEdit* baseURLField() const { return m_baseURL; }
    QToolButton* presetsButton() const { return m_presets; }
    QLineEdit* modelField() const { return m_model; }
    QToolButton* modelsButton() const { return m_models; }
    QLabel* modelsErrorLabel() const { return m_modelsError; }
    QLineEdit* keyField() const { return m_key; }
    QLabel* insecureLabel() const { return m_insecure; }
    // The line under the key while the keyring is asked, or when it refused; its Cancel button.
    QLabel* keyringLabel() const { return m_keyring; }
    QPushButton* keyringCancelButton() const { return m_keyringCancel; }
    QSlider* temperatureSlider() const { return m_temperature; }
    QLabel* temperatureLabel() const { return m_temperatureLabel; }
    QPushButton* testButton() const { return m_test; }
    QPushButton* onOffButton() const { return m_onOff; }
    QPushButton* clearButton() const { return m_clear; }
    // The status at the end of the action row, as text, and its spinner.
    QLabel* statusLabel() const { return m_status; }
    QWidget* statusSpinner() const { return m_spinner; }
    QComboBox* scopePicker() const { return m_scope; }
    QCheckBox* rulesSwitch() const { return m_rulesOn; }
    QPushButton* addRuleFilesButton() const { return m_addFiles; }
    QPlainTextEdit* rulesField() const { return m_rulesText; }
    // One row per rule file, in order; each holds its remove button.
    QList<QWidget*> ruleFileRows() const;

private:
    QWidget* endpointSection();
    QWidget* actionRow();
    QWidget* contextSection();
    QWidget* capabilitiesSection();
    void fillModelsMenu();
    void confirmClear();
    void sync();
    void syncFiles();

    QPointer<AIAssistantSettings> m_settings;
    QLineEdit* m_baseURL = nullptr;
    QToolButton* m_presets = nullptr;
    QLineEdit* m_model = nullptr;
    QToolButton* m_models = nullptr;
    QLabel* m_modelsError = nullptr;
    QLineEdit* m_key = nullptr;
    QWidget* m_keyringRow = nullptr;
    QWidget* m_keyringSpinner = nullptr;
    QLabel* m_keyring = nullptr;
    QPushButton* m_keyringCancel = nullptr;
    QWidget* m_insecureRow = nullptr;
    QLabel* m_insecure = nullptr;
    QSlider* m_temperature = nullptr;
    QLabel* m_temperatureLabel = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_onOff = nullptr;
    QPushButton* m_clear = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_spinner = nullptr;
    QComboBox* m_scope = nullptr;
    QCheckBox* m_rulesOn = nullptr;
    QWidget* m_files = nullptr;
    QVBoxLayout* m_fileRows = nullptr;
    QPushButton* m_addFiles = nullptr;
    QPlainTextEdit* m_rulesText = nullptr;
};

} // namespace orvek
