/*
 * Builds the whole tab in the constructor as one form inside a scroll area. Each plain control is
 * filled from the user defaults first and connected afterwards, so opening the tab writes nothing;
 * from then on a change goes to the defaults and is synced at once. The guard, alias and naming
 * sections are widgets of their own that receive their data source here.
 */
#include "StudioUI/Settings/EditorSettingsPane.h"

#include "AppLogic/Settings/AppSettings.h"
#include "AppLogic/Settings/DMLGuard.h"
#include "Persistence/UserDefaults.h"
#include "StudioUI/Settings/DestructiveGuardSection.h"
#include "StudioUI/Settings/GroupedNumberField.h"
#include "StudioUI/Settings/IndexNamingSection.h"
#include "StudioUI/Settings/SettingsServices.h"
#include "StudioUI/Settings/SettingsText.h"
#include "StudioUI/Settings/TableAliasSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

EditorSettingsPane::EditorSettingsPane(const SettingsServices& services, QWidget* parent)
    : QWidget(parent) {
    // The handlers below keep this pointer, so the defaults must outlive the pane. It is
    // dereferenced unchecked, as are the alias and naming services further down: all three must be
    // set.
    UserDefaults* defaults = services.defaults;
    auto* content = new QWidget;
    auto* form = new QFormLayout(content);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    m_completion = new QCheckBox(tr("Show completions while typing"), content);
    // With nothing stored the box shows as on.
    m_completion->setChecked(defaults->boolean(AppSettings::autoCompletionKey()).value_or(true));
    connect(m_completion, &QCheckBox::toggled, this, [defaults](bool on) {
        defaults->setBoolean(AppSettings::autoCompletionKey(), on);
        defaults->sync();
    });
    form->addRow(m_completion);
    form->addRow(
        SettingsText::help(tr("Ctrl+Space always shows completions. Tab or Return accepts; Tab after a "
                              "snippet name (e.g. ssf) expands it.")));

    m_guard = new QComboBox(content);
    for (DMLGuard guard : DMLGuards::allCases)
        m_guard->addItem(DMLGuards::title(guard), DMLGuards::rawValue(guard));
    // A stored text that is none of the three leaves the menu without a choice; readers take it as
    // "On every connection".
    m_guard->setCurrentIndex(m_guard->findData(
        defaults->text(AppSettings::dmlGuardKey()).value_or(DMLGuards::rawValue(DMLGuard::everyConnection))));
    // Sent for a choice the user makes, not for setCurrentIndex above, so a menu left without a
    // choice does not overwrite the stored text.
    connect(m_guard, &QComboBox::activated, this, [this, defaults](int index) {
        defaults->setText(AppSettings::dmlGuardKey(), m_guard->itemData(index).toString());
        defaults->sync();
    });
    form->addRow(tr("Ask before UPDATE or DELETE without WHERE"), m_guard);
    form->addRow(SettingsText::help(tr("A statement that would change every row asks first — also inside IF, "
                                       "BEGIN…END, TRY/CATCH or after a CTE.")));

    m_destructiveGuard = new DestructiveGuardSection(*defaults, content);
    form->addRow(m_destructiveGuard);

    m_rowCap = new GroupedNumberField(content);
    const qint64 stored =
        defaults->integer(AppSettings::editorRowCapKey()).value_or(AppSettings::defaultEditorRowCap);
    // Clamped as a 64-bit number before it becomes an int. A stored 5000000000 thus shows the
    // field's maximum; narrowed first, it would wrap to 705032704.
    m_rowCap->setValue(int(std::clamp<qint64>(stored, m_rowCap->minimum(), m_rowCap->maximum())));
    // Comes with Return or when the field loses focus, not per typed digit. It also comes when
    // nothing was typed, and then stores the clamped number shown.
    connect(m_rowCap, &QSpinBox::editingFinished, this, [this, defaults] {
        defaults->setInteger(AppSettings::editorRowCapKey(), m_rowCap->value());
        defaults->sync();
    });
    form->addRow(tr("Rows kept per result"), m_rowCap);
    form->addRow(
        SettingsText::help(tr("Larger results still stream; the grid keeps the first rows and says how "
                              "many there were. Applies to new tabs.")));

    m_aliases = new TableAliasSection(*services.aliases, content);
    form->addRow(m_aliases);
    m_indexNaming = new IndexNamingSection(*services.indexNaming, content);
    form->addRow(m_indexNaming);

    // The sections are taller than the tab; the form scrolls.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

} // namespace orvek
