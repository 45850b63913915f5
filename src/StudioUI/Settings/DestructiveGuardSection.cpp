/*
 * Shows one menu of guard levels per connection colour tag. Each menu starts at the level the
 * model gives for its tag and passes the user's choice straight back to the model, with no
 * separate apply step.
 */
#include "StudioUI/Settings/DestructiveGuardSection.h"

#include "StudioUI/Settings/DestructiveGuardSettingsModel.h"
#include "StudioUI/Settings/SettingsText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

#include <ranges>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QString guardRowLabel(ConnectionColorTag tag) {
    return tag == ConnectionColorTag::none ? QObject::tr("Untagged connections")
                                           : ConnectionColorTags::displayName(tag);
}

} // namespace

// The model is a child of this group box, so it lives as long as the menus whose handlers use it.
DestructiveGuardSection::DestructiveGuardSection(UserDefaults& defaults, QWidget* parent)
    : QGroupBox(tr("Before DROP, TRUNCATE or DROP COLUMN"), parent)
    , m_model(new DestructiveGuardSettingsModel(defaults, this)) {
    auto* form = new QFormLayout(this);
    // The most guarded environment first.
    for (ConnectionColorTag tag : ConnectionColorTags::allCases | std::views::reverse) {
        auto* menu = new QComboBox(this);
        // levelMenu() finds the menu by this name, so both must build it the same way.
        menu->setObjectName(u"guardLevel-"_s + ConnectionColorTags::rawValue(tag));
        for (GuardLevel level : GuardLevels::allCases)
            menu->addItem(GuardLevels::title(level), int(level));
        menu->setCurrentIndex(menu->findData(int(m_model->level(tag))));
        // activated fires only on a user's choice, so showing the current level above never writes
        // it back.
        connect(menu, &QComboBox::activated, this, [this, tag, menu](int index) {
            m_model->set(GuardLevel(menu->itemData(index).toInt()), tag);
        });
        form->addRow(guardRowLabel(tag), menu);
    }
    m_note = SettingsText::help(
        tr("Temp tables and table variables never ask. Statements inside CREATE or ALTER PROCEDURE don't "
           "run, so they never ask either. On \u201CType the database name\u201D, an UPDATE or DELETE "
           "without WHERE also needs the name typed."),
        this);
    form->addRow(m_note);
}

// Null when no menu was made for the tag.
QComboBox* DestructiveGuardSection::levelMenu(ConnectionColorTag tag) const {
    return findChild<QComboBox*>(u"guardLevel-"_s + ConnectionColorTags::rawValue(tag));
}

} // namespace orvek
