#include "StudioUI/SettingsPanes/DestructiveGuardSection.h"

#include "AppLogic/Settings/AppSettings.h"
#include "Persistence/UserDefaults.h"

#include <QComboBox>
#include <QFormLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

DestructiveGuardSection::DestructiveGuardSection(UserDefaults& defaults, QWidget* parent)
    : QGroupBox(tr("Destructive statements"), parent)
    , m_defaults(defaults) {
    auto* form = new QFormLayout(this);
    const DestructiveGuardLevels stored = AppSettings::destructiveGuard(m_defaults);
    for (ConnectionColorTag tag : ConnectionColorTags::allCases) {
        auto* menu = new QComboBox(this);
        menu->setObjectName(u"guardLevel-"_s + ConnectionColorTags::rawValue(tag));
        for (GuardLevel level : GuardLevels::allCases)
            menu->addItem(GuardLevels::title(level), int(level));
        menu->setCurrentIndex(menu->findData(int(stored.level(tag))));
        connect(menu, &QComboBox::activated, this, [this, tag, menu](int index) {
            DestructiveGuardLevels levels = AppSettings::destructiveGuard(m_defaults);
            levels.set(GuardLevel(menu->itemData(index).toInt()), tag);
            AppSettings::setDestructiveGuard(levels, m_defaults);
            m_defaults.sync();
        });
        form->addRow(ConnectionColorTags::displayName(tag), menu);
    }
}

QComboBox* DestructiveGuardSection::levelMenu(ConnectionColorTag tag) const {
    return findChild<QComboBox*>(u"guardLevel-"_s + ConnectionColorTags::rawValue(tag));
}

} // namespace orvek
