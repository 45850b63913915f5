#pragma once
// "Table aliases": how the editor makes up an alias for a table (style, letters, whether completion
// adds one, prefixes to ignore, fixed pairs), with a preview of four sample tables. Edits the given
// AliasSettings, which stores and publishes each change at once.

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace orvek {

class AliasSettings;

class TableAliasSection : public QGroupBox {
    Q_OBJECT
public:
    explicit TableAliasSection(AliasSettings& settings, QWidget* parent = nullptr);

    // The ignored-prefixes text: split at commas, pieces trimmed of spaces and tabs, empty ones
    // dropped, order, case and duplicates kept.
    static QStringList parsePrefixes(const QString& text);

    QComboBox* styleMenu() const { return m_style; }
    QSpinBox* lettersStepper() const { return m_letters; }
    QCheckBox* completionSwitch() const { return m_onCompletion; }
    QLineEdit* prefixesField() const { return m_prefixes; }
    QLabel* previewLabel() const { return m_preview; }
    QLineEdit* newTableField() const { return m_newTable; }
    QLineEdit* newAliasField() const { return m_newAlias; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* restoreButton() const { return m_restore; }
    // The listed pairs as "table → alias", in order.
    QStringList rowTexts() const;
    // Presses the minus button of the row of `table`.
    void removeRow(const QString& table);

private:
    void refresh();
    void rebuildRows();
    void updateAdd();

    AliasSettings& m_settings;
    QComboBox* m_style = nullptr;
    QSpinBox* m_letters = nullptr;
    QCheckBox* m_onCompletion = nullptr;
    QLineEdit* m_prefixes = nullptr;
    QLabel* m_preview = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QLineEdit* m_newTable = nullptr;
    QLineEdit* m_newAlias = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_restore = nullptr;
};

} // namespace orvek
