#pragma once
// "Index naming": the four prefixes of suggested index names, with the names they give a sample
// table. Edits the given IndexNamingSettings, which stores each keystroke at once.

#include <QGroupBox>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvek {

class IndexNamingSettings;

class IndexNamingSection : public QGroupBox {
    Q_OBJECT
public:
    explicit IndexNamingSection(IndexNamingSettings& settings, QWidget* parent = nullptr);

    // Nonclustered, unique nonclustered, clustered, primary key.
    QLineEdit* field(int index) const { return m_fields[index]; }
    QLabel* previewLabel() const { return m_preview; }
    QPushButton* restoreButton() const { return m_restore; }

private:
    void refresh();

    IndexNamingSettings& m_settings;
    QLineEdit* m_fields[4] = {};
    QLabel* m_preview = nullptr;
    QPushButton* m_restore = nullptr;
};

} // namespace orvek
