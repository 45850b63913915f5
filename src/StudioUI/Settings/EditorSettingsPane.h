#pragma once
// The Editor tab: completion while typing, the question before UPDATE or DELETE without WHERE and,
// right after it, the guard levels before DROP or TRUNCATE per colour tag, the rows a result grid
// keeps, table aliases and index naming. Each setting takes effect as it changes; the row field
// stores what is committed and its readers clamp.

#include <QWidget>

class QCheckBox;
class QComboBox;

namespace orvek {

class DestructiveGuardSection;
class GroupedNumberField;
class IndexNamingSection;
class TableAliasSection;
struct SettingsServices;

class EditorSettingsPane : public QWidget {
    Q_OBJECT
public:
    explicit EditorSettingsPane(const SettingsServices& services, QWidget* parent = nullptr);

    QCheckBox* completionSwitch() const { return m_completion; }
    QComboBox* guardMenu() const { return m_guard; }
    DestructiveGuardSection* destructiveGuard() const { return m_destructiveGuard; }
    GroupedNumberField* rowCapField() const { return m_rowCap; }
    TableAliasSection* aliasSection() const { return m_aliases; }
    IndexNamingSection* indexNamingSection() const { return m_indexNaming; }

private:
    QCheckBox* m_completion = nullptr;
    QComboBox* m_guard = nullptr;
    DestructiveGuardSection* m_destructiveGuard = nullptr;
    GroupedNumberField* m_rowCap = nullptr;
    TableAliasSection* m_aliases = nullptr;
    IndexNamingSection* m_indexNaming = nullptr;
};

} // namespace orvek
