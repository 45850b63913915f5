#pragma once
// The General tab: how many event rows a trace keeps in memory, and whether the object explorer
// groups objects by schema. Both take effect at once.

#include <QWidget>

class QCheckBox;

namespace orvek {

class GroupedNumberField;
struct SettingsServices;

class GeneralSettingsPane : public QWidget {
    Q_OBJECT
public:
    explicit GeneralSettingsPane(const SettingsServices& services, QWidget* parent = nullptr);

    GroupedNumberField* rowsField() const { return m_rows; }
    QCheckBox* groupBySchemaSwitch() const { return m_groupBySchema; }

private:
    GroupedNumberField* m_rows = nullptr;
    QCheckBox* m_groupBySchema = nullptr;
};

} // namespace orvek
