#include "StudioUI/Settings/GeneralSettingsPane.h"

#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Settings/AppSettings.h"
#include "Persistence/UserDefaults.h"
#include "StudioUI/Settings/GroupedNumberField.h"
#include "StudioUI/Settings/SettingsServices.h"
#include "StudioUI/Settings/SettingsText.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

GeneralSettingsPane::GeneralSettingsPane(const SettingsServices& services, QWidget* parent)
    : QWidget(parent) {
    UserDefaults* defaults = services.defaults;
    ObjectExplorerModel* explorer = services.explorer;

    auto* form = new QWidget(this);
    form->setFixedWidth(440);
    auto* layout = new QFormLayout(form);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    m_rows = new GroupedNumberField(form);
    m_rows->setObjectName(u"maxRowsField"_s);
    // The field shows what is stored, whatever it is; only Return writes the clamped value back.
    const qint64 stored = defaults->integer(AppSettings::maxRowsKey()).value_or(AppSettings::defaultMaxRows);
    m_rows->setValue(int(std::clamp<qint64>(stored, m_rows->minimum(), m_rows->maximum())));
    layout->addRow(tr("Rows kept in memory"), m_rows);
    connect(m_rows, &QSpinBox::editingFinished, this, [this, defaults] {
        defaults->setInteger(AppSettings::maxRowsKey(), m_rows->value());
        defaults->sync();
    });
    connect(m_rows, &GroupedNumberField::returnPressed, this, [this, defaults] {
        const qint64 clamped = AppSettings::maxRows(*defaults);
        defaults->setInteger(AppSettings::maxRowsKey(), clamped);
        defaults->sync();
        m_rows->setValue(int(clamped));
    });
    layout->addRow(SettingsText::help(
        tr("When a trace has more rows than this, the oldest are removed. Applies to new traces "
           "(1,000 – 5,000,000).")));

    m_groupBySchema = new QCheckBox(tr("Object Explorer: group objects by schema"), form);
    m_groupBySchema->setObjectName(u"groupBySchemaSwitch"_s);
    m_groupBySchema->setChecked(explorer
                                    ? explorer->groupBySchema()
                                    : AppSettings::storeBoolean(*defaults, AppSettings::groupBySchemaKey()));
    connect(m_groupBySchema, &QCheckBox::toggled, this, [explorer, defaults](bool on) {
        if (explorer) {
            explorer->setGroupBySchema(on);
            return;
        }
        defaults->setBoolean(AppSettings::groupBySchemaKey(), on);
        defaults->sync();
    });
    if (explorer)
        connect(explorer, &ObjectExplorerModel::groupBySchemaChanged, m_groupBySchema,
                [this, explorer] { m_groupBySchema->setChecked(explorer->groupBySchema()); });
    layout->addRow(m_groupBySchema);
    layout->addRow(SettingsText::help(
        tr("Tables, views, procedures and functions get one folder per schema when a database has more "
           "than one.")));

    // Centred by stretches, not by alignment, so the wrapped help texts get their full height.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(form);
    row->addStretch();
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(row);
    outer->addStretch();
}

} // namespace orvek
